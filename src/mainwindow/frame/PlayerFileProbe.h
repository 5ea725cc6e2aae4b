#pragma once

#include "model/MediaTools.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class MoviePlayer;
class ToolRun;

// Hands a player what ffprobe finds in each file it opens and Qt's player
// does not take from the file itself. Each file is asked of ffprobe, and
// whatever follows is made, without waiting for either:
// - the shape of the film's pixels (MediaTools::MediaProbe::pixelAspect)
//   goes to the player's video view, so that anamorphic footage (16:9
//   stored 720 x 576) is drawn at its width, not squeezed: Qt's frames come
//   at their stored size alone. Until the answer the pixels are square.
// - for a player whose sound may be heard, the audio stream that the routed
//   files and the waveform are made of (MediaTools::MediaProbe::audioStream,
//   ffmpeg's own choice), so that what is heard is what the waveform shows.
//   A player that selects its audio stream itself
//   (MoviePlayer::choosesAudioStream) is told the chosen stream, and
//   nothing is written for it. Left alone, Qt's player plays the first
//   audio stream of a file.
//   Switching its audio track is not safe on GStreamer: the switch is
//   flushed with the next play, pause or seek, and that flush can deadlock
//   the pipeline and the calling (GUI) thread for good. So the player's
//   track is never switched. When the chosen stream is not the first,
//   ffmpeg writes it to a WAV file of its own, which the window plays in its
//   hidden routed-audio player while the player of the file is muted, as it
//   plays a routed file. The stream written last is kept until another is
//   written, for when its file is opened again; a write stopped on the way
//   (the player took another file) takes its part-written file with it,
//   and the folder of the streams lives as the working folders do
//   (StreamFolders). A write that fails is told to the user once per file
//   (writeFailed): the player's first stream is heard then, while the
//   waveform shows the chosen one.
// The answers for the files asked lately are kept too: a track loaded again
// (through a silent placeholder) gets its shape at once, not asked again.
// Files of the audio type (WAV, MP3, CAF) hold one stream and no film and
// are not asked.
class PlayerFileProbe : public QObject {
    Q_OBJECT
public:
    enum class Sound { Silent, MayBeHeard };
    // Watches the player for as long as both live (a child of the player).
    static PlayerFileProbe* attach(MoviePlayer* player, Sound sound);
    // The probe attached to the player; null when it has none.
    static PlayerFileProbe* of(const MoviePlayer* player);
    ~PlayerFileProbe() override;

    // The WAV file of the chosen stream of the player's file, once made;
    // empty while it is made, for a silent player, and when the player
    // plays the chosen stream by itself (one audio stream, or the chosen
    // one is the first).
    const QString& chosenStreamFile() const { return mChosenFile; }
    // A probe or a write is under way.
    bool isWorking() const { return !mRun.isNull(); }

signals:
    // chosenStreamFile() has changed.
    void chosenStreamFileChanged();
    // The chosen stream of the player's file could not be written: a
    // sentence for the user that says which stream is heard instead.
    void writeFailed(const QString& message);

private:
    PlayerFileProbe(MoviePlayer* player, Sound sound);
    void playerChanged();
    void probed(const QString& file, const MediaTools::MediaProbe& found);
    bool needsStreamWritten(const MediaTools::MediaProbe& found) const;
    // The player is heard and selects the chosen stream itself.
    bool choosesStream() const;
    void writeChosenStream(const QString& file, const MediaTools::MediaProbe& found);
    void stopRun();
    void tellWriteFailed(const QString& file, const QString& stamp, const MediaTools::MediaProbe& found,
                         const QString& why);
    void setChosenFile(const QString& file);
    void setPixelAspect(double aspect);

    MoviePlayer* mPlayer;
    const Sound mSound;
    // The file the player held when it last changed.
    QString mFile;
    QPointer<ToolRun> mRun;
    // The files asked lately: as they were then, and the answers.
    struct Answer {
        QString stamp;
        MediaTools::MediaProbe probe;
    };
    QHash<QString, Answer> mAnswers;
    QString mChosenFile;
    // The stream written last, of which file (as it was then).
    QString mWritten;
    QString mWrittenOf;
    QString mWrittenStamp;
    // The file being written; it goes when the write is stopped.
    QString mWriting;
    // Where the chosen streams are written; made at the first one.
    QString mFolder;
    int mMade = 0;
    // The files (as they were) whose failed write the user has been told.
    QSet<QString> mToldFailed;
};

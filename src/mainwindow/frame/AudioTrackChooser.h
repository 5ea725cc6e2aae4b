#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class MoviePlayer;
namespace MediaTools {
struct MediaProbe;
}
class QTemporaryDir;
class ToolRun;

// Finds the audio stream that the routed files and the waveform are made of
// (MediaTools::MediaProbe::audioStream, ffmpeg's own choice) for the file a
// player holds, so that what is heard is what the waveform shows.
//
// Left alone, Qt's player plays the first audio stream of a file. Switching
// its audio track is not safe on GStreamer: the switch is flushed with the
// next play, pause or seek, and that flush can deadlock the pipeline and
// the calling (GUI) thread for good. So the player's track is never
// switched. When the chosen stream is not the first, ffmpeg writes it to a
// WAV file of its own, which the window plays in its hidden routed-audio
// player while the player of the file is muted, as it plays a routed file.
//
// Each file the player opens is asked of ffprobe, and the stream written,
// without waiting for either. Files of the audio type (WAV, MP3, CAF) hold
// one stream and are not asked. The stream written last is kept until
// another is written, for when its file is opened again.
class AudioTrackChooser : public QObject {
    Q_OBJECT
public:
    // Watches the player for as long as both live (a child of the player).
    static AudioTrackChooser* attach(MoviePlayer* player);
    // The chooser attached to the player; null when it has none.
    static AudioTrackChooser* of(const MoviePlayer* player);
    ~AudioTrackChooser() override;

    // The WAV file of the chosen stream of the player's file, once made;
    // empty while it is made, and when the player plays the chosen stream
    // by itself (one audio stream, or the chosen one is the first).
    const QString& chosenStreamFile() const { return mChosenFile; }
    // A probe or a write is under way.
    bool isWorking() const { return !mRun.isNull(); }

signals:
    // chosenStreamFile() has changed.
    void chosenStreamFileChanged();

private:
    explicit AudioTrackChooser(MoviePlayer* player);
    void playerChanged();
    void probed(const QString& file, const MediaTools::MediaProbe& found);
    void setChosenFile(const QString& file);

    MoviePlayer* mPlayer;
    // The file the player held when it last changed.
    QString mFile;
    QPointer<ToolRun> mRun;
    QString mChosenFile;
    // The stream written last, of which file (as it was then).
    QString mWritten;
    QString mWrittenOf;
    QString mWrittenStamp;
    // Where the chosen streams are written; made at the first one.
    std::unique_ptr<QTemporaryDir> mFolder;
    int mMade = 0;
};

#pragma once

#include "model/MediaTools.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class MoviePlayer;
class ToolRun;

// Tells a player whose sound may be heard which audio stream of each file
// it opens to play: the one the routed files and the waveform are made of
// (MediaTools::MediaProbe::audioTrack, ffmpeg's own choice), so that what
// is heard is what the waveform shows. Each file is asked of ffprobe
// without waiting; until the answer the player plays the file's default
// stream. The answers for the files asked lately are kept: a track loaded
// again (through a silent placeholder) gets its stream at once, not asked
// again. Files of the audio type (WAV, MP3, CAF) hold one stream and are
// not asked.
class PlayerFileProbe : public QObject {
    Q_OBJECT
public:
    enum class Sound { Silent, MayBeHeard };
    // Watches the player for as long as both live (a child of the player).
    static PlayerFileProbe* attach(MoviePlayer* player, Sound sound);
    // The probe attached to the player; null when it has none.
    static PlayerFileProbe* of(const MoviePlayer* player);
    ~PlayerFileProbe() override;

    // A probe is under way.
    bool isWorking() const { return !mRun.isNull(); }

private:
    PlayerFileProbe(MoviePlayer* player, Sound sound);
    void playerChanged();
    void stopRun();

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
};

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class MoviePlayer;
class ToolRun;

// Makes a player play the audio stream that the routed files and the
// waveform are made of (MediaTools::MediaProbe::audioStream, ffmpeg's own
// choice), so that what is heard is what the waveform shows. Left alone, Qt's
// player plays the first audio stream of a file. Each file the player opens
// is asked of ffprobe, without waiting for the answer, and the chosen
// stream goes to the player as its audio track. Files of the audio type
// (WAV, MP3, CAF) hold one stream and are not asked.
class AudioTrackChooser : public QObject {
    Q_OBJECT
public:
    // Watches the player for as long as both live (a child of the player).
    static AudioTrackChooser* attach(MoviePlayer* player);

private:
    explicit AudioTrackChooser(MoviePlayer* player);
    void playerChanged();

    MoviePlayer* mPlayer;
    // The file the player held when it last changed.
    QString mFile;
    QPointer<ToolRun> mProbe;
};

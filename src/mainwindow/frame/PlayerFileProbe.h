#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class MoviePlayer;
class ToolRun;

// Hands a player what ffprobe finds in each file it opens and Qt's player
// does not take from the file itself. Each file is asked of ffprobe,
// without waiting for the answer:
// - the audio stream that the routed files and the waveform are made of
//   (MediaTools::MediaProbe::audioStream, ffmpeg's own choice) goes to the
//   player as its audio track, so that what is heard is what the waveform
//   shows. Left alone, Qt's player plays the first audio stream of a file.
// - the shape of the film's pixels (MediaTools::MediaProbe::pixelAspect)
//   goes to the player's video view, so that anamorphic footage (16:9
//   stored 720 x 576) is drawn at its width, not squeezed: Qt's frames come
//   at their stored size alone. Until the answer the pixels are square.
// Files of the audio type (WAV, MP3, CAF) hold one stream and no film and
// are not asked.
class PlayerFileProbe : public QObject {
    Q_OBJECT
public:
    // Watches the player for as long as both live (a child of the player).
    static PlayerFileProbe* attach(MoviePlayer* player);

private:
    explicit PlayerFileProbe(MoviePlayer* player);
    void playerChanged();
    void setPixelAspect(double aspect);

    MoviePlayer* mPlayer;
    // The file the player held when it last changed.
    QString mFile;
    QPointer<ToolRun> mProbe;
};

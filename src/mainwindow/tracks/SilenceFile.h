#pragma once

#include <QString>

// "Silence.wav": the short silent audio file every player is given before a
// track's own files, so that a player whose slot is empty or whose file is
// missing still holds a movie. The file is written once into the
// application's folder the first time it is asked for.
namespace SilenceFile {

// The file's absolute path, written first when it is not there yet; empty
// when it cannot be written.
QString path();
// Its length in seconds.
double duration();
// The WAV bytes: one second of 16-bit mono silence at 8000 Hz.
QByteArray wavBytes();

} // namespace SilenceFile

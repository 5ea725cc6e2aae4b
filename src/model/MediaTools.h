#pragma once

#include "core/global/Enumerations.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// The rules of the outside media programs: where ffmpeg and ffprobe are
// found, how long a run may take, the argument lists of every run, how their
// output is read, and the files and folders the media processing makes.
namespace MediaTools {

// ---- programs and limits ----

// The program to run for "ffmpeg" or "ffprobe": the override when one is
// set, else ModuleGlobal::MediaToolPath. Empty when neither knows it.
QString toolPath(const QString& toolName);
// Points a tool at another program (tests: a missing program, a failing
// script). An empty path removes the override.
void setToolPathOverride(const QString& toolName, const QString& path);
void clearToolPathOverrides();

struct Limits {
    int ffprobeMs = 30 * 1000;
    int ffmpegMs = 10 * 60 * 1000;
    // After a run that reported success, for its output file to appear.
    int outputWaitMs = 10 * 1000;
    // Between two looks for the output file.
    int outputPollMs = 500;
};
const Limits& limits();
void setLimits(const Limits& limits);
void resetLimits();

// ---- paths ----

// Media paths handed to a program must be absolute local paths: a leading
// "/" and no "proto:" form that ffmpeg would read as a protocol.
bool isAcceptablePath(const QString& path);

// The application's folder in the user's data folder ("Vardelos"); tests
// may move it.
QString applicationFolder();
void setApplicationFolderOverride(const QString& folder);

// The media folder name for a primary file at a time in seconds since 1970:
// the seconds, "_", the file's name, with every "." turned into "_".
QString mediaFolderName(double epochSeconds, const QString& primaryFile);

// The application's audio file type (the routed steps keep such a file as
// their source; any other file is first turned into a stereo WAV).
bool isAudioFileType(const QString& path);

// ---- routed audio ----

// "AudioStereo.wav", "AudioLeftMono.wav", "AudioRightMono.wav",
// "AudioLeftSolo.wav", "AudioRightSolo.wav" for settings 0 to 4.
QString routedFileName(ModuleGlobal::TrackAudioSettings setting);
// The name of the Track property and of the setting, as the log shows them.
QString routedPropertyName(ModuleGlobal::TrackAudioSettings setting);
// The TRACK_LIST column that stores the routed file of a setting.
QString routedColumnName(ModuleGlobal::TrackAudioSettings setting);
QString settingLogName(qint64 setting);
bool isValidSetting(qint64 setting);

// ---- argument lists ----

QStringList durationProbeArguments(const QString& mediaFile);
// ffprobe's account of a file's container and streams, as JSON: enough to
// tell sound and film from pictures and text (see parseMediaProbe).
QStringList mediaProbeArguments(const QString& mediaFile);
// The audio stream a run takes: "-map 0:<stream>" for a stream index of
// the file; for -1 (not known) nothing, and ffmpeg chooses by its own rules,
// which audioStream of MediaProbe mirrors.
QStringList audioStreamArguments(int audioStream);
// silenceSeconds above 0: the source is a film without sound, and silence
// of that length (stereo, 48 kHz, made by ffmpeg; the source is not read)
// stands for its sound; audioStream is then of no account.
QStringList routedAudioArguments(const QString& source, ModuleGlobal::TrackAudioSettings setting,
                                 const QString& destination, int audioStream = -1, double silenceSeconds = 0.0);
// ffmpeg's own drawing of the waveform picture: what WaveformDrawing
// reproduces, kept as the reference its tests compare against.
QStringList waveformArguments(const QString& mediaFile, int width, const QString& pictureFile);
// One routed file of a combined run: its setting and the file ffmpeg writes.
struct RoutedOutput {
    ModuleGlobal::TrackAudioSettings setting;
    QString file;
};
// The decoded samples of a file's audio stream (as audioStreamArguments
// chooses it) as a 16-bit WAV: what the waveform picture is drawn from
// (WaveformDrawing). silenceSeconds as for routedAudioArguments.
QStringList waveformSamplesArguments(const QString& mediaFile, const QString& samplesFile,
                                     int audioStream = -1, double silenceSeconds = 0.0);
// One ffmpeg run that decodes one audio stream of the source once (the
// stream of that index; for -1 the first audio stream) and
// writes every routed file (each as its own run with routedAudioArguments
// would) and, when samplesFile is not empty, the samples for the waveform
// (as waveformSamplesArguments would). It reports its progress on
// standard output. silenceSeconds as for routedAudioArguments.
QStringList combinedProcessingArguments(const QString& source, const QList<RoutedOutput>& outputs,
                                        const QString& samplesFile, int audioStream = -1,
                                        double silenceSeconds = 0.0);
// The decoded time in microseconds in a combined run's output so far; -1
// before the first report.
qint64 parseProgressTime(const QByteArray& output);

// A shell-quoted rendering of a run, for the log only.
QString commandLineForLog(const QString& program, const QStringList& arguments);

// ---- results ----

// The duration at the start of ffprobe's output ("213.456000\n" gives
// 213.456; "N/A", an empty text or anything not a number gives 0).
double parseDuration(const QByteArray& output);

struct MediaProbe {
    double duration = 0.0;
    // An audio stream, or a video stream that is a film rather than a
    // picture or text: ffprobe also reads a JPEG as a one-frame video and
    // a text file as a video of text art with a duration.
    bool holdsAudioOrVideo = false;
    int audioStreams = 0;
    // The index of the audio stream ffmpeg takes for a conversion to WAV
    // without -map (the default stream first, then the most channels, then
    // the first), and of the first audio stream; -1 when there is none.
    int audioStream = -1;
    int firstAudioStream = -1;
    // The place of audioStream among the file's audio streams (0: the
    // first), as a player numbers its audio tracks; -1 without one.
    int audioTrack = -1;
    // The width of a pixel of the film's picture over its height (the
    // sample aspect ratio of its first video stream): 64/45 for 16:9 PAL
    // stored 720 wide. 1 for square pixels, and where the file does not say
    // or says something no film has.
    double pixelAspect = 1.0;
    // A film without sound: the length of the silence that stands for its
    // sound in the routed files and the waveform; 0 for anything else.
    double silentFilmSeconds() const { return audioStreams == 0 && holdsAudioOrVideo ? duration : 0.0; }
};
// The answer of a run with mediaProbeArguments; an unreadable answer holds
// no media.
MediaProbe parseMediaProbe(const QByteArray& output);

constexpr int kWaveformHeight = 300;
// floor(duration x 30), at most ModuleGlobal::maxWaveformResolutionLength.
qint64 waveformPixelsNeeded(double durationSeconds);
int waveformWidth(double durationSeconds);

// The picture shown when the processing was cancelled: transparent, with a
// triangle (0, h/2), (w, 0), (w, h) in the text colour at 25 % opacity.
QImage emergencyWaveform(int width, int height);

} // namespace MediaTools

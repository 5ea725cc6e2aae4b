/*
 * Builds the argument lists for ffmpeg and ffprobe, reads what these programs print, and maps the
 * audio settings to their names. It starts no program itself: the lists go to a run, and the run's
 * output comes back to the parse functions. The stream index found by parseMediaProbe() fits the
 * audioStream parameter of the builders, and a silenceSeconds above 0 makes them use generated
 * silence in place of the file. Tool paths, limits and the application folder can be overridden
 * for the whole process through function-local statics.
 */
#include "model/MediaTools.h"

#include "core/global/ModuleGlobal.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPolygonF>
#include <QStandardPaths>

#include <charconv>
#include <cmath>

namespace MediaTools {
namespace {

// Created at the first call and shared by the whole process. There is no lock, so a change must
// not overlap a read on another thread.
QHash<QString, QString>& overrides() {
    static QHash<QString, QString> map;
    return map;
}

Limits& currentLimits() {
    static Limits l;
    return l;
}

QString& applicationFolderOverride() {
    static QString folder;
    return folder;
}

// The one input option every run carries: the input may only be a local file.
QStringList inputArguments(const QString& mediaFile) {
    // The whitelist is an input option and must stand before the -i it belongs to. With it, a
    // playlist given as input cannot make ffmpeg open a network address.
    return {QStringLiteral("-protocol_whitelist"), QStringLiteral("file"), QStringLiteral("-i"), mediaFile};
}

// The sound of a run: the file, or, for a film without sound, silence of its
// length from ffmpeg's own source instead (the file is then not read).
QStringList soundInputArguments(const QString& mediaFile, double silenceSeconds) {
    // Written as a negated comparison so that NaN, like 0 and negative values, selects the file.
    if (!(silenceSeconds > 0.0))
        return inputArguments(mediaFile);
    // The source has no end of its own, so -t sets the length; it must come before -i to count for
    // the input. 12.5 seconds becomes "12.500000".
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-t"),
            QString::number(silenceSeconds, 'f', 6), QStringLiteral("-i"),
            QStringLiteral("anullsrc=r=48000:cl=stereo")};
}

} // namespace

// An override wins over the path that ModuleGlobal gives.
QString toolPath(const QString& toolName) {
    const auto it = overrides().constFind(toolName);
    if (it != overrides().constEnd())
        return it.value();
    return ModuleGlobal::MediaToolPath(toolName);
}

// An empty path takes the override away, so that toolPath() falls back to the regular one.
void setToolPathOverride(const QString& toolName, const QString& path) {
    if (path.isEmpty())
        overrides().remove(toolName);
    else
        overrides().insert(toolName, path);
}

void clearToolPathOverrides() { overrides().clear(); }

// The reference is to the live value: a caller that keeps it sees later calls of setLimits() and
// resetLimits().
const Limits& limits() { return currentLimits(); }
void setLimits(const Limits& l) { currentLimits() = l; }
void resetLimits() { currentLimits() = Limits(); }

// The leading slash also keeps a path from being read as an option, which would begin with a dash.
// A NUL character would end the path early once it is handed to the system as a C string.
bool isAcceptablePath(const QString& path) {
    return path.startsWith(QLatin1Char('/')) && !path.contains(QChar(u'\0'));
}

// An empty override counts as none, so setting an empty string brings the standard location back.
QString applicationFolder() {
    if (!applicationFolderOverride().isEmpty())
        return applicationFolderOverride();
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Vardelos");
}

void setApplicationFolderOverride(const QString& folder) { applicationFolderOverride() = folder; }

QString mediaFolderName(double epochSeconds, const QString& primaryFile) {
    // The dots of the number and of the file name are all replaced: 1.5 and "/a/My.film.mp4" give
    // "1_500000_My_film_mp4".
    QString name = QString::number(epochSeconds, 'f', 6) + QLatin1Char('_') + QFileInfo(primaryFile).fileName();
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    return name;
}

bool isAudioFileType(const QString& path) {
    static const QStringList audio = {QStringLiteral("mp3"), QStringLiteral("swa"), QStringLiteral("wav"),
                                      QStringLiteral("caf")};
    // Only the part after the last dot counts, in lower case, so "Take.1.WAV" is an audio file.
    return audio.contains(QFileInfo(path).suffix().toLower());
}

// The switch has no default label, so the compiler can warn when a new setting lacks a case. A
// value outside the enumeration gives an empty string.
QString routedFileName(ModuleGlobal::TrackAudioSettings setting) {
    switch (setting) {
    case ModuleGlobal::TrackAudioSettingNativeStereo:
        return QStringLiteral("AudioStereo.wav");
    case ModuleGlobal::TrackAudioSettingLeftMono:
        return QStringLiteral("AudioLeftMono.wav");
    case ModuleGlobal::TrackAudioSettingRightMono:
        return QStringLiteral("AudioRightMono.wav");
    case ModuleGlobal::TrackAudioSettingLeftSolo:
        return QStringLiteral("AudioLeftSolo.wav");
    case ModuleGlobal::TrackAudioSettingRightSolo:
        return QStringLiteral("AudioRightSolo.wav");
    }
    return {};
}

// The solo settings lack the word "Solo" here and in routedColumnName(), unlike in the file names,
// so none of the three can be derived from another.
QString routedPropertyName(ModuleGlobal::TrackAudioSettings setting) {
    switch (setting) {
    case ModuleGlobal::TrackAudioSettingNativeStereo:
        return QStringLiteral("trackAudioStereo");
    case ModuleGlobal::TrackAudioSettingLeftMono:
        return QStringLiteral("trackAudioLeftMono");
    case ModuleGlobal::TrackAudioSettingRightMono:
        return QStringLiteral("trackAudioRightMono");
    case ModuleGlobal::TrackAudioSettingLeftSolo:
        return QStringLiteral("trackAudioLeft");
    case ModuleGlobal::TrackAudioSettingRightSolo:
        return QStringLiteral("trackAudioRight");
    }
    return {};
}

QString routedColumnName(ModuleGlobal::TrackAudioSettings setting) {
    switch (setting) {
    case ModuleGlobal::TrackAudioSettingNativeStereo:
        return QStringLiteral("TRACK_AUDIO_PRIMARY_STEREO");
    case ModuleGlobal::TrackAudioSettingLeftMono:
        return QStringLiteral("TRACK_AUDIO_PRIMARY_LEFT_MONO");
    case ModuleGlobal::TrackAudioSettingRightMono:
        return QStringLiteral("TRACK_AUDIO_PRIMARY_RIGHT_MONO");
    case ModuleGlobal::TrackAudioSettingLeftSolo:
        return QStringLiteral("TRACK_AUDIO_PRIMARY_LEFT");
    case ModuleGlobal::TrackAudioSettingRightSolo:
        return QStringLiteral("TRACK_AUDIO_PRIMARY_RIGHT");
    }
    return {};
}

QString settingLogName(qint64 setting) {
    static const char* const names[] = {"native stereo", "LeftMono", "RightMono", "LeftSolo", "RightSolo"};
    // The setting is the index into the array, so the names must stay in the order of the setting
    // numbers, and the check must come first.
    return isValidSetting(setting) ? QString::fromLatin1(names[setting]) : QString();
}

// The upper bound belongs to the five names in settingLogName(); both have to change together.
bool isValidSetting(qint64 setting) { return setting >= 0 && setting <= 4; }

// "csv=p=0" prints the bare number without a section name, which is the form parseDuration()
// reads.
QStringList durationProbeArguments(const QString& mediaFile) {
    return inputArguments(mediaFile) + QStringList{QStringLiteral("-show_entries"), QStringLiteral("format=duration"),
                                                   QStringLiteral("-v"), QStringLiteral("quiet"),
                                                   QStringLiteral("-of"), QStringLiteral("csv=p=0")};
}

// The entries asked for here are the ones parseMediaProbe() looks up; a field dropped from this
// list silently reads as missing there.
QStringList mediaProbeArguments(const QString& mediaFile) {
    return inputArguments(mediaFile) +
           QStringList{
               QStringLiteral("-show_entries"),
               QStringLiteral("format=duration,format_name:stream=index,codec_type,codec_name,channels,"
                              "sample_aspect_ratio:"
                              "stream_disposition=attached_pic,default"),
               QStringLiteral("-v"),
               QStringLiteral("quiet"),
               QStringLiteral("-of"),
               QStringLiteral("json")};
}

namespace {
// The channel routing of a setting; empty when the channels stay as they are.
QString routingFilter(ModuleGlobal::TrackAudioSettings setting) {
    // In a pan filter the left side of "=" is the output channel and the right side the input
    // channel, counted from 0. "c0=c1" in mono thus takes the second channel alone. The solo forms
    // define one channel of a stereo pair, and the other one stays silent.
    switch (setting) {
    case ModuleGlobal::TrackAudioSettingNativeStereo:
        break;
    case ModuleGlobal::TrackAudioSettingLeftMono:
        return QStringLiteral("pan=mono|c0=c0");
    case ModuleGlobal::TrackAudioSettingRightMono:
        return QStringLiteral("pan=mono|c0=c1");
    case ModuleGlobal::TrackAudioSettingLeftSolo:
        return QStringLiteral("pan=stereo|c0=c0");
    case ModuleGlobal::TrackAudioSettingRightSolo:
        return QStringLiteral("pan=stereo|c1=c1");
    }
    return {};
}

// split_channels=1 draws each channel in its own strip instead of mixing them.
QString waveformFilter(int width) {
    return QStringLiteral("showwavespic=s=%1x%2:colors=0x959595:split_channels=1").arg(width).arg(kWaveformHeight);
}
} // namespace

// The index counts all streams of the file, not just the audio ones: 2 gives "-map 0:2", the third
// stream of the first input. A negative index adds no -map, which leaves the choice to ffmpeg.
QStringList audioStreamArguments(int audioStream) {
    if (audioStream < 0)
        return {};
    return {QStringLiteral("-map"), QStringLiteral("0:%1").arg(audioStream)};
}

QStringList routedAudioArguments(const QString& source, ModuleGlobal::TrackAudioSettings setting,
                                 const QString& destination, int audioStream, double silenceSeconds) {
    QStringList args = soundInputArguments(source, silenceSeconds);
    // Generated silence has a single stream of its own, to which an index from the film would not
    // apply.
    if (!(silenceSeconds > 0.0))
        args += audioStreamArguments(audioStream);
    args << QStringLiteral("-f") << QStringLiteral("wav") << QStringLiteral("-ab") << QStringLiteral("192000");
    const QString routing = routingFilter(setting);
    // Native stereo has an empty routing and gets no filter, so its channels pass through
    // unchanged.
    if (!routing.isEmpty())
        args << QStringLiteral("-vn") << QStringLiteral("-af") << routing;
    // Output options count for the file name that follows them, so the destination comes last. -y
    // overwrites an existing file instead of asking.
    args << QStringLiteral("-y") << destination;
    return args;
}

// The filter draws the whole sound into one picture, so a single frame is all there is to write.
QStringList waveformArguments(const QString& mediaFile, int width, const QString& pictureFile) {
    // "-update 1": one picture into one file, whatever characters its path holds.
    return inputArguments(mediaFile) +
           QStringList{QStringLiteral("-filter_complex"),
                       waveformFilter(width),
                       QStringLiteral("-frames:v"),
                       QStringLiteral("1"),
                       QStringLiteral("-update"),
                       QStringLiteral("1"),
                       QStringLiteral("-y"),
                       pictureFile};
}

QStringList waveformSamplesArguments(const QString& mediaFile, const QString& samplesFile, int audioStream,
                                     double silenceSeconds) {
    // The stream the routed files are made of, so that the picture shows
    // what is heard: without a known index, ffmpeg's own choice of one
    // audio stream (nothing else goes into the file). 16-bit samples; RF64
    // past 4 GB.
    QStringList streams = silenceSeconds > 0.0 ? QStringList() : audioStreamArguments(audioStream);
    // Reached for an unknown stream and for silence alike. The options leave out video, subtitles
    // and data, and change nothing for silence.
    if (streams.isEmpty())
        streams = {QStringLiteral("-vn"), QStringLiteral("-sn"), QStringLiteral("-dn")};
    return soundInputArguments(mediaFile, silenceSeconds) + streams +
           QStringList{QStringLiteral("-f"),   QStringLiteral("wav"), QStringLiteral("-rf64"),
                       QStringLiteral("auto"), QStringLiteral("-y"),  samplesFile};
}

// One run writes every routed file and, when samplesFile is given, an unrouted copy of the sound.
// asplit needs at least one branch, so the caller must give an output or a samples file.
QStringList combinedProcessingArguments(const QString& source, const QList<RoutedOutput>& outputs,
                                        const QString& samplesFile, int audioStream, double silenceSeconds) {
    const bool samples = !samplesFile.isEmpty();
    // The samples take the last branch, whose number is therefore outputs.size().
    const qsizetype branches = outputs.size() + (samples ? 1 : 0);
    // The audio stream, decoded once, split into one branch per file.
    // It is turned into 16-bit samples (what every file holds; the routings
    // only copy channels, so the order changes no sample) and into large
    // frames (fewer, larger writes; the last frame is not padded) before the
    // split, so neither happens once per file.
    const bool silence = silenceSeconds > 0.0;
    // A known index is used as it is, counting all streams; without one, the first audio stream is
    // taken.
    const QString input = silence          ? QStringLiteral("[0:a]")
                          : audioStream >= 0 ? QStringLiteral("[0:%1]").arg(audioStream)
                                             : QStringLiteral("[0:a:0]");
    // For one left mono output plus samples the graph ends in
    // "asplit=2[s0][s1];[s0]pan=mono|c0=c0[o0]". Each label made here must be used exactly once,
    // by a routing below or by a -map.
    QString graph = input + QStringLiteral("aformat=sample_fmts=s16,asetnsamples=n=16384:p=0,asplit=%1").arg(branches);
    for (qsizetype i = 0; i < branches; ++i)
        graph += QStringLiteral("[s%1]").arg(i);
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        const QString routing = routingFilter(outputs[i].setting);
        // %1 stands twice and the first arg() fills both. anull passes the sound on unchanged, so
        // that an unrouted branch also gets its [o] label for the -map.
        graph += QStringLiteral(";[s%1]%2[o%1]").arg(i).arg(routing.isEmpty() ? QStringLiteral("anull") : routing);
    }
    QStringList args = soundInputArguments(source, silenceSeconds);
    // How far the decoding is, on standard output (see parseProgressTime).
    args << QStringLiteral("-progress") << QStringLiteral("pipe:1") << QStringLiteral("-nostats");
    args << QStringLiteral("-filter_complex") << graph;
    // Each pass describes one output file: its -map, its options, then its name. The order
    // matters, since options after a file name would count for the next file.
    for (qsizetype i = 0; i < outputs.size(); ++i)
        args << QStringLiteral("-map") << QStringLiteral("[o%1]").arg(i) << QStringLiteral("-f") << QStringLiteral("wav")
             << QStringLiteral("-ab") << QStringLiteral("192000") << QStringLiteral("-y") << outputs[i].file;
    // This branch has no routing step and is mapped straight from the split: with two outputs it
    // is [s2].
    if (samples)
        args << QStringLiteral("-map") << QStringLiteral("[s%1]").arg(outputs.size()) << QStringLiteral("-f")
             << QStringLiteral("wav") << QStringLiteral("-rf64") << QStringLiteral("auto") << QStringLiteral("-y")
             << samplesFile;
    return args;
}

qint64 parseProgressTime(const QByteArray& output) {
    // Blocks of "key=value" lines; the newest complete out_time_us counts.
    static const QByteArray key = QByteArrayLiteral("out_time_us=");
    // The search runs from the end backwards, so the first usable value found is the newest. In
    // "out_time_us=500\nout_time_us=90" the last line has no line end yet and may still grow, so
    // the result is 500.
    qsizetype at = output.lastIndexOf(key);
    while (at >= 0) {
        // The key must begin a line; otherwise a longer key that ends in the same text would
        // match.
        const bool lineStart = at == 0 || output.at(at - 1) == '\n';
        const qsizetype end = output.indexOf('\n', at);
        if (lineStart && end > 0) {
            qint64 value = 0;
            const char* begin = output.constData() + at + key.size();
            const auto [ptr, ec] = std::from_chars(begin, output.constData() + end, value);
            // "N/A" has no digits and fails here, as does a negative time; the search then goes on
            // to the block before.
            if (ec == std::errc() && ptr != begin && value >= 0)
                return value;
        }
        // At position 0 the search must stop: lastIndexOf() takes -1 as "from the end" and would
        // find the same match again, without end.
        at = at > 0 ? output.lastIndexOf(key, at - 1) : -1;
    }
    // -1 says that no time has been reported, which 0 would not.
    return -1;
}

QString commandLineForLog(const QString& program, const QStringList& arguments) {
    const auto quote = [](const QString& word) {
        static const QString plain = QStringLiteral(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./=:,+@%");
        // An empty word needs quotes as well, or the argument would disappear from the line.
        bool safe = !word.isEmpty();
        for (const QChar c : word)
            if (!plain.contains(c))
                safe = false;
        if (safe)
            return word;
        QString quoted = word;
        // A single quote cannot stand inside single quotes, so they are closed, an escaped quote
        // is added and they are opened again: it's becomes 'it'\''s'.
        quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
        return QLatin1Char('\'') + quoted + QLatin1Char('\'');
    };
    QStringList words{quote(program)};
    for (const QString& a : arguments)
        words << quote(a);
    return words.join(QLatin1Char(' '));
}

namespace {
// ffprobe's "64:45"; 0 for "0:1" (not known), "N/A", nothing, and shapes
// far beyond any film's (which would draw a picture of a pixel's height).
double parseAspect(const QString& ratio) {
    const QStringList parts = ratio.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return 0.0;
    bool numOk = false;
    bool denOk = false;
    const double num = parts[0].toDouble(&numOk);
    const double den = parts[1].toDouble(&denOk);
    if (!numOk || !denOk || !(num > 0.0) || !(den > 0.0))
        return 0.0;
    const double aspect = num / den;
    // "64:45" gives about 1.42 and is kept; "1:5" gives 0.2 and counts as not known. Both limits
    // are still accepted.
    return aspect >= 0.25 && aspect <= 4.0 ? aspect : 0.0;
}
} // namespace

double parseDuration(const QByteArray& output) {
    const char* begin = output.constData();
    const char* end = begin + output.size();
    // from_chars() does not skip leading white space, so it is done here.
    while (begin < end && (*begin == ' ' || *begin == '\t' || *begin == '\r' || *begin == '\n'))
        ++begin;
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // from_chars() reads a decimal point whatever the locale and stops at the first character that
    // does not fit: "12.5\n" gives 12.5 and "N/A" gives 0. It also accepts "inf" and "nan", hence
    // the check. A negative number is returned as it is; waveformPixelsNeeded() turns it into 0.
    if (ec != std::errc() || ptr == begin || !std::isfinite(value))
        return 0.0;
    return value;
}

MediaProbe parseMediaProbe(const QByteArray& output) {
    // Containers that hold pictures or text (ffprobe gives a container
    // several names at once, "mov,mp4,m4a,..."; any picture "*_pipe").
    static const QStringList stillOrTextFormats = {
        QStringLiteral("image2"), QStringLiteral("gif"),  QStringLiteral("apng"), QStringLiteral("tty"),
        QStringLiteral("bin"),    QStringLiteral("xbin"), QStringLiteral("adf"),  QStringLiteral("idf")};
    // Text art decoders, in whatever container.
    static const QStringList textCodecs = {QStringLiteral("ansi"), QStringLiteral("bintext"),
                                           QStringLiteral("xbin"), QStringLiteral("idf")};
    MediaProbe probe;
    // Output that is not valid JSON gives an empty object. The lookups below then find nothing and
    // the probe keeps its defaults.
    const QJsonObject root = QJsonDocument::fromJson(output).object();
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    probe.duration = parseDuration(format.value(QStringLiteral("duration")).toString().toUtf8());
    bool stillOrTextContainer = false;
    bool filmSeen = false;
    qint64 bestAudioScore = 0;
    // One matching name out of the list is enough to mark the container.
    for (const QString& name : format.value(QStringLiteral("format_name")).toString().split(QLatin1Char(',')))
        if (stillOrTextFormats.contains(name) || name.endsWith(QLatin1String("_pipe")))
            stillOrTextContainer = true;
    for (const QJsonValue& value : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QStringLiteral("codec_type")).toString();
        if (type == QLatin1String("audio")) {
            probe.holdsAudioOrVideo = true;
            ++probe.audioStreams;
            // ffmpeg's own rule for the audio of an output without -map:
            // the highest score wins, the first of equal ones. (A stream
            // that gave no packet while the file was probed loses to all
            // others there; ffprobe cannot tell that, and such files are
            // not made by anything this program meets.)
            const int index = stream.value(QStringLiteral("index")).toInt(-1);
            const bool isDefault =
                stream.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("default")).toInt() != 0;
            // The default flag outweighs any real channel count: a default stereo stream scores
            // 5000002, a six-channel stream without the flag 6.
            const qint64 score = stream.value(QStringLiteral("channels")).toInt() + (isDefault ? 5000000 : 0);
            // The strict comparison keeps the first of equal streams. As the best score starts at
            // 0, a stream without channels and without the flag is not chosen.
            if (index >= 0 && score > bestAudioScore) {
                bestAudioScore = score;
                probe.audioStream = index;
                // Counted from 0 among the audio streams only. With video at index 0 and audio at
                // 1 and 2, choosing the last gives audioStream 2 and audioTrack 1.
                probe.audioTrack = probe.audioStreams - 1;
            }
            if (index >= 0 && probe.firstAudioStream < 0)
                probe.firstAudioStream = index;
        } else if (type == QLatin1String("video")) {
            const bool coverArt = stream.value(QStringLiteral("disposition"))
                                      .toObject()
                                      .value(QStringLiteral("attached_pic"))
                                      .toInt() != 0;
            const bool text = textCodecs.contains(stream.value(QStringLiteral("codec_name")).toString());
            // Cover art in a music file arrives as a video stream, so without this test such a
            // file would count as a film.
            if (!coverArt && !text && !stillOrTextContainer) {
                // The first film stream is the one a player shows.
                if (!filmSeen) {
                    const double aspect =
                        parseAspect(stream.value(QStringLiteral("sample_aspect_ratio")).toString());
                    if (aspect > 0.0)
                        probe.pixelAspect = aspect;
                }
                // Set even when the aspect was unusable, so that a second film stream does not
                // supply the shape of the first.
                filmSeen = true;
                probe.holdsAudioOrVideo = true;
            }
        }
    }
    return probe;
}

qint64 waveformPixelsNeeded(double durationSeconds) {
    if (!(durationSeconds > 0.0))
        return 0;
    // Thirty pixels per second, rounded down: 10.02 seconds give 300.6 and so 300. NaN and
    // negative durations have already returned 0 above.
    return static_cast<qint64>(std::floor(durationSeconds * 30.0));
}

int waveformWidth(double durationSeconds) {
    const qint64 needed = waveformPixelsNeeded(durationSeconds);
    // The limit is applied in 64 bits, before the value is narrowed to int; a very long duration
    // would not fit otherwise.
    return static_cast<int>(std::min(needed, ModuleGlobal::maxWaveformResolutionLength));
}

QImage emergencyWaveform(int width, int height) {
    // A size without area gives a null image, which callers can tell by isNull().
    if (width <= 0 || height <= 0)
        return {};
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the triangle does not cover all of them.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const ModuleGlobal::Color text = ModuleGlobal::cTextColor;
    // Transparency 75 of 100: a quarter of full opacity.
    painter.setBrush(QColor((text >> 16) & 0xFF, (text >> 8) & 0xFF, text & 0xFF, 64));
    // The tip is at mid-height on the left edge and the base is the whole right edge: 100 by 40
    // gives (0,20), (100,0) and (100,40).
    const QPolygonF triangle{QPointF(0.0, height / 2.0), QPointF(width, 0.0), QPointF(width, height)};
    painter.drawPolygon(triangle);
    // Ended here so that no painter is still active on the picture when it is returned.
    painter.end();
    return picture;
}

} // namespace MediaTools

// Every media extension the track editor takes, in a file of that kind made
// by ffmpeg at test time, played by a real player made as the editor makes
// its players: it loads with the length ffprobe reads, a film shows its
// picture, a place asked for is reached, and it plays on from there. The
// extensions no file can be made of here, or that do not play, are named
// with the reason in kNotPlayed (and in the README).
#include "mainwindow/frame/MoviePlayer.h"
#include "mainwindow/support/RealPlayerMedia.h"
#include "support/TempDir.h"
#include "trackeditor/MediaFileChooser.h"
#include "trackeditor/TrackEditor.h"

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr double kSeconds = 3.0;
constexpr double kFrameTolerance = 0.06;
// GStreamer can only estimate the length of a stream that carries no index
// nor length: of an elementary MPEG video stream from its bit rate, of a
// transport stream from the clock references it has read. On a short file
// that is a few tenths of a second off.
constexpr double kEstimatedLengthTolerance = 0.4;
// The colour of every picture of the films: far from black, from grey and
// from the pictures a broken decoder leaves.
const QColor kFilmColour(48, 112, 208);

enum class Kind { Sound, Film };

struct Format {
    const char* name;      // the test's name: the extension, then what the file holds
    const char* extension; // without the dot
    Kind kind;
    QStringList encoding; // ffmpeg's output options: codecs and container
    // How far the player's length may stand from ffprobe's: about a frame,
    // unless the player can only estimate it.
    double lengthTolerance = kFrameTolerance;
};

// The case's name in the test's report.
void PrintTo(const Format& format, std::ostream* out) {
    *out << format.name;
}

QStringList inputs(Kind kind) {
    const QString length = QString::number(kSeconds);
    QStringList args;
    if (kind == Kind::Film)
        args << "-f"
             << "lavfi"
             << "-i"
             << QStringLiteral("color=c=0x%1:size=320x240:rate=25:duration=%2")
                    .arg(kFilmColour.rgb() & 0xffffff, 6, 16, QLatin1Char('0'))
                    .arg(length);
    args << "-f"
         << "lavfi"
         << "-i"
         << "sine=frequency=440:sample_rate=48000:duration=" + length;
    return args;
}

// A film without sound: its picture alone.
QStringList pictureOnly(const QStringList& encoding) {
    return QStringList{"-map", "0:v"} + encoding;
}

const QStringList kH264 = {"-c:v", "libx264", "-pix_fmt", "yuv420p"};
const QStringList kMpeg1 = {"-c:v", "mpeg1video", "-b:v", "1M"};
const QStringList kMpeg2 = {"-c:v", "mpeg2video", "-b:v", "2M"};

// One case at least for each extension the editor takes.
const std::vector<Format>& formats() {
    static const std::vector<Format> table = {
        // MPEG program (system) streams.
        {"mpg_Mpeg1ProgramStream", "mpg", Kind::Film, kMpeg1 + QStringList{"-c:a", "mp2", "-f", "mpeg"}},
        {"mpg_Mpeg2ProgramStream", "mpg", Kind::Film, kMpeg2 + QStringList{"-c:a", "mp2", "-f", "vob"}},
        {"mpg_DvdLpcmSound", "mpg", Kind::Sound, {"-c:a", "pcm_dvd", "-f", "dvd"}},
        {"mpeg_Mpeg2ProgramStream", "mpeg", Kind::Film, kMpeg2 + QStringList{"-c:a", "mp2", "-f", "vob"}},
        {"mpe_Mpeg2DvdStreamWithAc3", "mpe", Kind::Film, kMpeg2 + QStringList{"-c:a", "ac3", "-f", "dvd"}},
        {"m1s_Mpeg1SystemStream", "m1s", Kind::Film, kMpeg1 + QStringList{"-c:a", "mp2", "-f", "mpeg"}},
        {"m75_Mpeg1SystemStream", "m75", Kind::Film, kMpeg1 + QStringList{"-c:a", "mp2", "-f", "mpeg"}},
        {"m15_Mpeg1SystemStream", "m15", Kind::Film, kMpeg1 + QStringList{"-c:a", "mp2", "-f", "mpeg"}},
        {"mpm_Mpeg1SystemStream", "mpm", Kind::Film, kMpeg1 + QStringList{"-c:a", "mp2", "-f", "mpeg"}},
        // MPEG video and audio elementary streams.
        {"m1v_Mpeg1Video", "m1v", Kind::Film, pictureOnly(kMpeg1 + QStringList{"-f", "mpeg1video"}),
         kEstimatedLengthTolerance},
        {"mpv_Mpeg2Video", "mpv", Kind::Film, pictureOnly(kMpeg2 + QStringList{"-f", "mpeg2video"}),
         kEstimatedLengthTolerance},
        {"m1a_MpegAudioLayer2", "m1a", Kind::Sound, {"-c:a", "mp2", "-f", "mp2"}},
        {"mp2_MpegAudioLayer2", "mp2", Kind::Sound, {"-c:a", "mp2", "-f", "mp2"}},
        {"mpa_MpegAudioLayer3", "mpa", Kind::Sound, {"-c:a", "libmp3lame", "-f", "mp3"}},
        {"mp3_MpegAudioLayer3", "mp3", Kind::Sound, {"-c:a", "libmp3lame", "-f", "mp3"}},
        // MPEG transport streams: a camera's (AVCHD: H.264 and AC-3 in
        // packets of 192 bytes) and a broadcast's (MPEG-2 and MPEG audio).
        {"mts_CameraH264Ac3", "mts", Kind::Film,
         kH264 + QStringList{"-c:a", "ac3", "-f", "mpegts", "-mpegts_m2ts_mode", "1"},
         kEstimatedLengthTolerance},
        {"m2ts_CameraH264Ac3", "m2ts", Kind::Film,
         kH264 + QStringList{"-c:a", "ac3", "-f", "mpegts", "-mpegts_m2ts_mode", "1"},
         kEstimatedLengthTolerance},
        {"ts_BroadcastMpeg2", "ts", Kind::Film, kMpeg2 + QStringList{"-c:a", "mp2", "-f", "mpegts"},
         kEstimatedLengthTolerance},
        // QuickTime and MPEG-4.
        {"mov_H264Aac", "mov", Kind::Film, kH264 + QStringList{"-c:a", "aac", "-f", "mov"}},
        {"qt_H264Pcm", "qt", Kind::Film, kH264 + QStringList{"-c:a", "pcm_s16be", "-f", "mov"}},
        {"moov_Mpeg4Aac", "moov", Kind::Film, QStringList{"-c:v", "mpeg4", "-c:a", "aac", "-f", "mov"}},
        {"mqv_H264Aac", "mqv", Kind::Film, kH264 + QStringList{"-c:a", "aac", "-f", "mov"}},
        {"mp4_H264Aac", "mp4", Kind::Film, kH264 + QStringList{"-c:a", "aac", "-f", "mp4"}},
        {"m4v_H264Aac", "m4v", Kind::Film, kH264 + QStringList{"-c:a", "aac", "-f", "mp4"}},
        {"m4a_Aac", "m4a", Kind::Sound, {"-c:a", "aac", "-f", "ipod"}},
        {"aac_Adts", "aac", Kind::Sound, {"-c:a", "aac", "-f", "adts"}},
        // Uncompressed and lossless sound.
        {"wav_Pcm", "wav", Kind::Sound, {"-c:a", "pcm_s16le", "-f", "wav"}},
        {"aif_Pcm", "aif", Kind::Sound, {"-c:a", "pcm_s16be", "-f", "aiff"}},
        {"aiff_Pcm", "aiff", Kind::Sound, {"-c:a", "pcm_s16be", "-f", "aiff"}},
        {"flac_Flac", "flac", Kind::Sound, {"-c:a", "flac", "-f", "flac"}},
        // Ogg, Matroska and AVI.
        {"ogg_Vorbis", "ogg", Kind::Sound, {"-c:a", "libvorbis", "-f", "ogg"}},
        {"oga_Flac", "oga", Kind::Sound, {"-c:a", "flac", "-f", "ogg"}},
        {"opus_Opus", "opus", Kind::Sound, {"-c:a", "libopus", "-f", "opus"}},
        {"mkv_H264Aac", "mkv", Kind::Film, kH264 + QStringList{"-c:a", "aac", "-f", "matroska"}},
        {"webm_Vp9Opus", "webm", Kind::Film,
         QStringList{"-c:v", "libvpx-vp9", "-c:a", "libopus", "-f", "webm"}},
        {"avi_Mpeg4Mp3", "avi", Kind::Film, QStringList{"-c:v", "mpeg4", "-c:a", "libmp3lame", "-f", "avi"}},
    };
    return table;
}

// The extensions the editor takes that are not played here, and why.
struct NotPlayed {
    const char* extension;
    const char* reason;
};
const NotPlayed kNotPlayed[] = {
    {"swa", "Shockwave Audio (an MP3 stream behind a header of Macromedia's): ffmpeg cannot write one, and "
            "neither ffmpeg nor GStreamer has a reader for its header"},
};

// What ffprobe prints for the entries asked, one value a line.
QStringList ffprobeValues(const QString& file, const QString& entries) {
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (ffprobe.isEmpty())
        return {};
    QProcess p;
    p.start(ffprobe, {"-v", "error", "-show_entries", entries, "-of", "csv=p=0", file});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The length of a file as ffprobe reads it: the container's, else (an
// elementary stream, which tells none) from the first packet's start to
// the last one's end. ffprobe takes a program stream's length from the
// last time stamp it finds, which leaves out the frames after it (a
// DVD's packs hold a few): there the later of the two. 0 when it cannot
// be read.
double probedDuration(const QString& file) {
    const QStringList format = ffprobeValues(file, QStringLiteral("format=duration"));
    bool known = false;
    const double duration = format.value(0).trimmed().toDouble(&known);
    const bool programStream =
        ffprobeValues(file, QStringLiteral("format=format_name")).value(0).trimmed() == QLatin1String("mpeg");
    if (known && duration > 0.1 && !programStream)
        return duration;
    double first = 0.0;
    double last = 0.0;
    bool any = false;
    for (const QString& line :
         ffprobeValues(file, QStringLiteral("packet=pts_time,dts_time,duration_time"))) {
        const QStringList v = line.trimmed().split(QLatin1Char(','));
        bool hasTime = false;
        double at = v.value(0).toDouble(&hasTime);
        if (!hasTime)
            at = v.value(1).toDouble(&hasTime);
        if (!hasTime)
            continue;
        const double end = at + v.value(2).toDouble();
        first = any ? std::min(first, at) : at;
        last = any ? std::max(last, end) : end;
        any = true;
    }
    const double fromPackets = any ? last - first : 0.0;
    return programStream && known ? std::max(duration, fromPackets) : fromPackets;
}

bool nearColour(const QColor& a, const QColor& b) {
    constexpr int kTolerance = 24;
    return std::abs(a.red() - b.red()) <= kTolerance && std::abs(a.green() - b.green()) <= kTolerance &&
           std::abs(a.blue() - b.blue()) <= kTolerance;
}

// What the player's view shows at its middle.
QColor middleOfView(const MoviePlayer& player) {
    const QImage shown = player.view()->grab().toImage();
    return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
}

std::string named(const QColor& c) {
    return c.isValid() ? c.name().toStdString() : std::string("nothing");
}

class AcceptedFormatOnTheRealPlayer : public ::testing::TestWithParam<Format> {
protected:
    void SetUp() override {
        // The editor's own players: the real ones.
        TrackEditor::setPlayerFactory({});
    }
};

} // namespace

// The table and the editor agree: a case, or a reason, for every extension
// it takes, and no case of an extension it does not take.
TEST(AcceptedFormats, EveryExtensionTheEditorTakesIsPlayedHereOrNamedWithItsReason) {
    const QStringList accepted = MediaFileChooser::acceptedMediaExtensions();
    QSet<QString> played;
    for (const Format& f : formats()) {
        EXPECT_TRUE(accepted.contains(QLatin1String(f.extension)))
            << f.name << ": the editor does not take it";
        played << QLatin1String(f.extension);
    }
    QSet<QString> notPlayed;
    for (const NotPlayed& n : kNotPlayed) {
        EXPECT_TRUE(accepted.contains(QLatin1String(n.extension))) << n.extension;
        EXPECT_FALSE(played.contains(QLatin1String(n.extension))) << n.extension << " is played after all";
        notPlayed << QLatin1String(n.extension);
    }
    for (const QString& extension : accepted)
        EXPECT_TRUE(played.contains(extension) || notPlayed.contains(extension))
            << "no file of ." << extension.toStdString() << " is played, and no reason is given";
}

TEST_P(AcceptedFormatOnTheRealPlayer, LoadsWithItsLengthShowsItsPictureSeeksAndPlays) {
    const Format& format = GetParam();
    TempDir dir;
    const QString file = makeWithFfmpeg(dir, QStringLiteral("clip.") + QLatin1String(format.extension),
                                        inputs(format.kind) + format.encoding);
    ASSERT_MADE(file);
    const double expected = probedDuration(file);
    ASSERT_NEAR(expected, kSeconds, 0.2) << "ffprobe reads the file as " << expected << " s long";

    // The player's view in a window of its own, as in the editor's form.
    QWidget stage;
    stage.resize(320, 240);
    std::unique_ptr<MoviePlayer> player(TrackEditor::makePlayer(MoviePlayerRole::Primary));
    ASSERT_NE(player, nullptr);
    player->view()->setParent(&stage);
    player->view()->setGeometry(0, 0, 320, 240);
    player->view()->show();
    stage.show();
    QStringList failures;
    QObject::connect(player.get(), &MoviePlayer::failed, player.get(),
                     [&](const QString& message) { failures << message; });

    ASSERT_TRUE(player->open(file)) << "the player refused the file";
    player->setVolume(0);
    const bool loaded = QTest::qWaitFor(
        [&] { return !failures.isEmpty() || (player->duration() > 0.0 && player->isSettled()); }, 60000);
    ASSERT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    ASSERT_TRUE(loaded) << "the file never loaded; the player tells a length of " << player->duration()
                        << " s";
    EXPECT_NEAR(player->duration(), expected, format.lengthTolerance);

    if (format.kind == Kind::Film) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return nearColour(middleOfView(*player), kFilmColour); }, 30000))
            << "the view shows " << named(middleOfView(*player)) << ", not the film's " << named(kFilmColour);
    }

    // A place asked for is reached, and the film is shown there.
    const double place = 1.6;
    player->setPosition(place);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return player->isSettled() && std::abs(player->position() - place) < 0.05; }, 60000))
        << "the player stands at " << player->position() << " s, not at " << place << " s";
    if (format.kind == Kind::Film) {
        EXPECT_TRUE(nearColour(middleOfView(*player), kFilmColour))
            << "after the seek the view shows " << named(middleOfView(*player));
    }

    // Played, its place moves on from there.
    player->Play();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return player->position() > place + 0.3 || !failures.isEmpty(); }, 60000))
        << "the player does not play on; it stands at " << player->position() << " s";
    player->Stop();
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return player->isSettled(); }, 60000)) << "the player did not stop";
}

INSTANTIATE_TEST_SUITE_P(Formats, AcceptedFormatOnTheRealPlayer, ::testing::ValuesIn(formats()),
                         [](const ::testing::TestParamInfo<Format>& info) {
                             return std::string(info.param.name);
                         });

// Every media extension the track editor takes, in a file of that kind made
// by ffmpeg at test time, played by a real player made as the editor makes
// its players: it loads with the length ffprobe reads, a film shows its
// first frame, a place asked for shows the frame ffprobe puts there (also
// at and past the last frame), and it plays on from there, each picture the
// frame its own time names. The films' pictures carry their frame number,
// so that what is judged is what the view shows, not the place the player
// reports (which it works out from its clock). The extensions no file can be
// made of here, or that do not play, are named with the reason in
// kNotPlayed (and in the README).
#include "mainwindow/frame/MoviePlayer.h"
#include "mainwindow/support/RealPlayers.h"
#include "player/support/PlayerFilms.h"
#include "support/TempDir.h"
#include "trackeditor/MediaFileChooser.h"
#include "trackeditor/TrackEditor.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kSeconds = 3.0;
// The films' pictures: 25 a second.
constexpr double kFrame = 1.0 / 25;
constexpr double kFrameTolerance = 0.06;
// GStreamer can only estimate the length of a stream that carries no index
// nor length: of an elementary MPEG video stream from its bit rate, of a
// transport stream from the clock references it has read. On a short file
// that is a few tenths of a second off.
constexpr double kEstimatedLengthTolerance = 0.4;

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

// The case's file: a film's pictures tell their frame in binary
// (numberOfPicture reads them), 25 a second, with a 440 Hz tone beside
// them; a sound file holds the tone alone. Empty, as makeWithFfmpeg, when
// it could not be made.
QString makeCase(const TempDir& dir, const Format& format) {
    const QString name = QStringLiteral("clip.") + QLatin1String(format.extension);
    if (format.kind == Kind::Film)
        return makeNumberedFilmWithSound(dir, name, kSeconds, {}, {}, format.encoding);
    return makeWithFfmpeg(
        dir, name,
        QStringList{"-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=48000:duration=" + QString::number(kSeconds)} +
            format.encoding);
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

// The times of a film's pictures, in the order shown, from the film's
// start as ffprobe gives it (the earliest of its streams: time 0 of the
// waveform, the length and the markers). A picture's number is its place
// in this list. The times are ffmpeg's decoded ones; the decoder hands out
// a program stream's last picture without one: it follows the one before
// by a frame. An elementary stream, which has no start and whose decoded
// times ffprobe guesses a frame off after the first ones, has them as its
// packets hold them. Empty when they cannot be read.
std::vector<double> pictureTimes(const QString& file) {
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (ffprobe.isEmpty())
        return {};
    const auto read = [&](const QString& entries) {
        QProcess p;
        p.start(ffprobe,
                {"-v", "error", "-select_streams", "v:0", "-show_entries", entries, "-of", "json", file});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return QJsonObject();
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    };
    QJsonObject root = read(QStringLiteral("frame=best_effort_timestamp_time:format=start_time"));
    const QJsonValue start = root.value("format").toObject().value("start_time");
    const bool elementary = start.isUndefined();
    if (elementary)
        root = read(QStringLiteral("packet=pts_time,dts_time"));
    std::vector<double> times;
    for (const QJsonValue& value : root.value(elementary ? "packets" : "frames").toArray()) {
        const QJsonObject o = value.toObject();
        const QString key = !elementary              ? QStringLiteral("best_effort_timestamp_time")
                            : o.contains("pts_time") ? QStringLiteral("pts_time")
                                                     : QStringLiteral("dts_time");
        if (o.contains(key))
            times.push_back(o.value(key).toString().toDouble() - start.toString("0").toDouble());
        else if (!elementary && times.size() >= 2)
            times.push_back(2 * times.back() - times[times.size() - 2]);
    }
    std::sort(times.begin(), times.end());
    return times;
}

// The number of the picture whose span holds the place (s of the film's
// time): the first before the first picture, the last at the end and past
// it. ffprobe gives times to the microsecond.
qint64 numberAt(const std::vector<double>& times, double place) {
    const auto after = std::upper_bound(times.begin(), times.end(), place + 1e-6);
    return std::max<qint64>(0, (after - times.begin()) - 1);
}

// The number of the picture that starts at the time (s), the one nearest.
qint64 numberStartingAt(const std::vector<double>& times, double start) {
    const auto at = std::lower_bound(times.begin(), times.end(), start);
    if (at == times.end())
        return static_cast<qint64>(times.size()) - 1;
    if (at != times.begin() && start - *(at - 1) < *at - start)
        return (at - times.begin()) - 1;
    return at - times.begin();
}

// What the view shows: the number its picture carries and the picture's own
// time, for a failure.
std::string shown(const MoviePlayer& player, const std::vector<double>& times) {
    const PictureView* view = pictureViewOf(&player);
    if (!view || view->picture().isNull() || view->shownFrameStartUs() < 0)
        return "no picture";
    return "frame " + std::to_string(numberOfPicture(view->picture())) + " in " + shownSpan(view) +
           " (the film's frame " + std::to_string(numberStartingAt(times, view->shownFrameStartUs() / 1e6)) +
           " starts there)";
}

// The view stands on the picture numbered `number`, and the picture's own
// span holds the place (s of the film's time; a place before the first
// picture or past the last is the first's or the last's): a film mapped
// wrong shows another frame there, or this one at another time.
bool standsOn(const MoviePlayer& player, const std::vector<double>& times, qint64 number, double place) {
    const PictureView* view = pictureViewOf(&player);
    return view && numberOfPicture(view->picture()) == number &&
           pictureHolds(view, std::clamp(place, times.front(), times.back() + kFrame / 2));
}

// Watches the pictures a playing view shows, from its construction: each
// new one must carry the number of the frame its own time names. The view
// is also looked at every millisecond, as one that is not on a screen
// tells no one of its pictures.
class PicturesWatch {
public:
    PicturesWatch(const MoviePlayer& player, const std::vector<double>& times)
        : mView(pictureViewOf(&player)), mTimes(times) {
        if (!mView)
            return;
        mLastStartUs = mView->picture().isNull() ? -1 : mView->shownFrameStartUs();
        QObject::connect(mView, &PictureView::pictureShown, &mContext, [this] { look(); });
        mPoll.setInterval(1);
        QObject::connect(&mPoll, &QTimer::timeout, &mContext, [this] { look(); });
        mPoll.start();
    }

    // The highest number a new picture carried; -1 before any.
    qint64 highest() const { return mHighest; }
    int pictures() const { return mPictures; }
    int wrong() const { return mWrong; }
    const std::string& firstWrong() const { return mFirstWrong; }

private:
    void look() {
        if (mView->picture().isNull())
            return;
        const qint64 startUs = mView->shownFrameStartUs();
        if (startUs < 0 || startUs == mLastStartUs)
            return;
        mLastStartUs = startUs;
        const qint64 number = numberOfPicture(mView->picture());
        const qint64 named = numberStartingAt(mTimes, startUs / 1e6);
        ++mPictures;
        mHighest = std::max(mHighest, number);
        if (number != named && mWrong++ == 0)
            mFirstWrong = "frame " + std::to_string(number) + " at " + std::to_string(startUs / 1e6) +
                          " s, the time of frame " + std::to_string(named);
    }

    const PictureView* mView;
    const std::vector<double>& mTimes;
    QObject mContext;
    QTimer mPoll;
    qint64 mLastStartUs = -1;
    qint64 mHighest = -1;
    int mPictures = 0;
    int mWrong = 0;
    std::string mFirstWrong;
};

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
    const bool film = format.kind == Kind::Film;
    TempDir dir;
    const QString file = makeCase(dir, format);
    ASSERT_MADE(file);
    const double expected = probedDuration(file);
    ASSERT_NEAR(expected, kSeconds, 0.2) << "ffprobe reads the file as " << expected << " s long";
    const std::vector<double> times = film ? pictureTimes(file) : std::vector<double>();
    if (film) {
        ASSERT_EQ(times.size(), static_cast<size_t>(std::lround(kSeconds / kFrame)))
            << "ffprobe reads another number of pictures";
    }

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

    if (film) {
        ASSERT_NE(pictureViewOf(player.get()), nullptr) << "the player shows no pictures";
        EXPECT_TRUE(QTest::qWaitFor([&] { return standsOn(*player, times, 0, 0.0); }, 30000))
            << "loaded, the view shows " << shown(*player, times) << ", not the first frame";
    }

    // A place asked for shows the frame whose span holds it: inside the
    // film, within the last frame, at the end and past it (where the last
    // frame stands), and inside again, where it plays from; a film's frame
    // is read from its picture (a film that misses one would be judged on
    // a wrong footing after it). A file of sound alone can only tell its
    // place.
    const double place = 1.6;
    const std::vector<double> places =
        film ? std::vector<double>{place, expected - kFrame / 2, expected, expected + 1.0, place}
             : std::vector<double>{place};
    for (const double at : places) {
        SCOPED_TRACE(testing::Message() << "at " << at << " s");
        player->setPosition(at);
        if (film) {
            const qint64 number = numberAt(times, at);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return !failures.isEmpty() ||
                           (player->isSettled() && standsOn(*player, times, number, at));
                },
                60000))
                << "the view shows " << shown(*player, times) << ", not frame " << number << "; the player, "
                << player->duration() << " s long, tells " << player->position() << " s";
        } else {
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return player->isSettled() && std::abs(player->position() - at) < 0.05; }, 60000))
                << "the player stands at " << player->position() << " s, not at " << at << " s";
        }
        ASSERT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    }

    // Played from there, the pictures move on, each the frame its own time
    // names; sound alone moves its place on.
    PicturesWatch watch(*player, times);
    player->Play();
    if (film) {
        const qint64 from = numberAt(times, place);
        EXPECT_TRUE(QTest::qWaitFor([&] { return watch.highest() > from + 5 || !failures.isEmpty(); }, 60000))
            << "the pictures do not move on: the highest number shown is " << watch.highest()
            << ", from frame " << from << "; the view shows " << shown(*player, times);
        EXPECT_EQ(watch.wrong(), 0) << watch.wrong() << " of " << watch.pictures()
                                    << " pictures showed another frame than their time names, the first "
                                    << watch.firstWrong();
    } else {
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return player->position() > place + 0.3 || !failures.isEmpty(); }, 60000))
            << "the player does not play on; it stands at " << player->position() << " s";
    }
    player->Stop();
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return player->isSettled(); }, 60000)) << "the player did not stop";
}

INSTANTIATE_TEST_SUITE_P(Formats, AcceptedFormatOnTheRealPlayer, ::testing::ValuesIn(formats()),
                         [](const ::testing::TestParamInfo<Format>& info) {
                             return std::string(info.param.name);
                         });

// The media tools without real media: argument lists, output parsing, size
// rules, the placeholder, and how failing or missing programs are reported
// (fake programs are small shell scripts).
#include "ModelFixture.h"

#include "core/database/ModuleDatabase.h"
#include "core/preferences/XmlWritePrefs.h"
#include "model/DurationProbe.h"
#include "model/RoutedAudioFile.h"
#include "model/RoutedAudioRepair.h"
#include "model/ToolRun.h"
#include "model/TrackFromFile.h"
#include "model/TrackMediaProcessing.h"
#include "model/WaveformPicture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>

namespace {

using ModuleGlobal::TrackAudioSettings;

// How long a test waits for a run of a stand-in program to end: generous,
// since the suite shares the machine with other work.
constexpr int kRunWaitMs = 30000;
// A run that must not hang ends well within this, far below the 30 s the
// hanging stand-ins sleep and far above what a busy machine needs.
constexpr qint64 kNoHangMs = 15000;

// Base for the tests that start child processes. Overrides and limits that a test sets need no
// undoing, because ModelFixture clears them before and after each test.
class MediaRuns : public ModelFixture {
protected:
    QString mediaFile(const QString& name) {
        const QString path = temp.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not really media");
        return path;
    }
    // A file that can't be opened gives the same empty result as an empty file, so compare the
    // result with content that isn't empty.
    static QByteArray readAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// A leading number is enough, so "12abc" gives 12, and blanks before it are skipped. Whatever
// holds no usable number gives 0.0, including "nan", so callers don't have to deal with a NaN
// duration.
TEST(MediaToolsRules, DurationParsingTable) {
    const struct {
        QByteArray output;
        double expected;
    } cases[] = {{"213.456000\n", 213.456}, {"N/A\n", 0.0}, {"", 0.0},     {"2.000000", 2.0},
                 {"  7.5\n", 7.5},          {"abc", 0.0},   {"12abc", 12.0}, {"nan\n", 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        EXPECT_DOUBLE_EQ(MediaTools::parseDuration(c.output), c.expected);
    }
}

// Stream types alone don't decide. Text, still pictures and GIFs all come back with a "video"
// stream, so the format name has to rule them out, while an attached picture doesn't turn a file
// into a film. The two mjpeg rows show this: inside "avi" it is a film, inside "image2" a photo.
TEST(MediaToolsRules, OnlySoundAndFilmCountAsMedia) {
    // ffprobe's answers (shortened) for files of each kind.
    const struct {
        const char* what;
        QByteArray output;
        bool media;
        double duration;
    } cases[] = {
        {"wav",
         R"({"streams":[{"codec_name":"pcm_s16le","codec_type":"audio","disposition":{"attached_pic":0}}],
                    "format":{"format_name":"wav","duration":"1.000000"}})",
         true, 1.0},
        {"mp3 with cover art",
         R"({"streams":[{"codec_name":"mp3","codec_type":"audio","disposition":{"attached_pic":0}},
                        {"codec_name":"mjpeg","codec_type":"video","disposition":{"attached_pic":1}}],
             "format":{"format_name":"mp3","duration":"1.044898"}})",
         true, 1.044898},
        {"motion jpeg film",
         R"({"streams":[{"codec_name":"mjpeg","codec_type":"video","disposition":{"attached_pic":0}}],
                                 "format":{"format_name":"avi","duration":"1.000000"}})",
         true, 1.0},
        {"mp4", R"({"streams":[{"codec_name":"h264","codec_type":"video","disposition":{"attached_pic":0}}],
                    "format":{"format_name":"mov,mp4,m4a,3gp,3g2,mj2","duration":"2.5"}})",
         true, 2.5},
        {"text file",
         R"({"streams":[{"codec_name":"ansi","codec_type":"video","disposition":{"attached_pic":0}}],
                          "format":{"format_name":"tty","duration":"0.440000"}})",
         false, 0.44},
        {"jpeg", R"({"streams":[{"codec_name":"mjpeg","codec_type":"video","disposition":{"attached_pic":0}}],
                     "format":{"format_name":"image2","duration":"0.040000"}})",
         false, 0.04},
        {"png", R"({"streams":[{"codec_name":"png","codec_type":"video","disposition":{"attached_pic":0}}],
                    "format":{"format_name":"png_pipe"}})",
         false, 0.0},
        {"gif", R"({"streams":[{"codec_name":"gif","codec_type":"video","disposition":{"attached_pic":0}}],
                    "format":{"format_name":"gif","duration":"1.000000"}})",
         false, 1.0},
        {"subtitles", R"({"streams":[{"codec_name":"subrip","codec_type":"subtitle"}],
                          "format":{"format_name":"srt","duration":"9.0"}})",
         false, 9.0},
        {"no answer", "", false, 0.0},
        {"garbage", "12.5\n", false, 0.0},
    };
    // The duration is checked for refused files too: the text file is no media and still yields
    // 0.44. The bare "12.5" row yields 0.0, because this parser expects JSON and doesn't fall back
    // to a plain number.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MediaTools::MediaProbe probe = MediaTools::parseMediaProbe(c.output);
        EXPECT_EQ(probe.holdsAudioOrVideo, c.media);
        EXPECT_DOUBLE_EQ(probe.duration, c.duration);
    }
}

TEST(MediaToolsRules, ThePixelShapeIsThatOfTheFirstFilmStream) {
    // Builds one film stream with the given aspect text; answer() below wraps one or more of them,
    // joined by commas, into a whole reply.
    const auto film = [](const char* aspect) {
        return QByteArray(R"({"codec_name":"h264","codec_type":"video","sample_aspect_ratio":")") + aspect +
               R"(","disposition":{"attached_pic":0}})";
    };
    const auto answer = [](const QByteArray& streams) {
        return R"({"streams":[)" + streams + R"(],"format":{"format_name":"mov,mp4","duration":"1.0"}})";
    };
    // Pixel aspect is width over height of a single pixel. For 64:45, a PAL picture of 720x576 is
    // shown 720 * 64 / 45 = 1024 wide, which is 16:9. Whatever is absent, unreadable, zero or
    // absurdly large falls back to square pixels, 1.0, so a picture is not squeezed to nothing or
    // stretched without bound.
    const struct {
        const char* what;
        QByteArray output;
        double pixelAspect;
    } cases[] = {
        {"16:9 PAL", answer(film("64:45")), 64.0 / 45.0},
        {"4:3 PAL", answer(film("16:15")), 16.0 / 15.0},
        {"square", answer(film("1:1")), 1.0},
        {"not known", answer(film("0:1")), 1.0},
        {"not applicable", answer(film("N/A")), 1.0},
        {"not said", answer(R"({"codec_name":"h264","codec_type":"video","disposition":{"attached_pic":0}})"),
         1.0},
        {"not a ratio", answer(film("wide")), 1.0},
        {"beyond any film", answer(film("1000:1")), 1.0},
        {"cover art before the film",
         answer(R"({"codec_name":"mjpeg","codec_type":"video","sample_aspect_ratio":"2:1",)"
                R"("disposition":{"attached_pic":1}},)" +
                film("64:45")),
         64.0 / 45.0},
        {"the first of two films", answer(film("1:1") + "," + film("64:45")), 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(MediaTools::parseMediaProbe(c.output).pixelAspect, c.pixelAspect);
    }
}

// The width is 30 pixels per second, rounded down and capped at 40000. For example 2.999 s gives
// 89.97, so 89, and 1333.33 s gives 39999.9, so 39999, just under the cap. A duration of 0.02 s
// gives 0.6, so 0, which callers must treat as "no picture"; negative durations give 0 as well.
TEST(MediaToolsRules, WaveformWidthTable) {
    const struct {
        double duration;
        int width;
    } cases[] = {{600.0, 18000}, {1333.33, 39999}, {1334.0, 40000}, {2.999, 89}, {2.0, 60}, {0.02, 0}, {-1.0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        EXPECT_EQ(MediaTools::waveformWidth(c.duration), c.width);
    }
    // The uncapped figure: 1334 * 30 = 40020, where waveformWidth stops at 40000.
    EXPECT_EQ(MediaTools::waveformPixelsNeeded(1334.0), 40020);
}

// Order matters to ffmpeg: the protocol whitelist stands before -i and so applies to the input,
// while the options after the input apply to the output. The mono settings make one channel from
// the left (c0) or right (c1) input channel. The solo settings keep two channels and fill just one
// of them, so the other stays silent.
TEST(MediaToolsRules, RoutedAudioArgumentTable) {
    const QString in = QStringLiteral("/m/in.mov");
    const QString out = QStringLiteral("/m/out.wav");
    const QStringList head = {"-protocol_whitelist", "file", "-i", in, "-f", "wav", "-ab", "192000"};
    const struct {
        TrackAudioSettings setting;
        QStringList middle;
        const char* file;
    } cases[] = {
        {ModuleGlobal::TrackAudioSettingNativeStereo, {}, "AudioStereo.wav"},
        {ModuleGlobal::TrackAudioSettingLeftMono, {"-vn", "-af", "pan=mono|c0=c0"}, "AudioLeftMono.wav"},
        {ModuleGlobal::TrackAudioSettingRightMono, {"-vn", "-af", "pan=mono|c0=c1"}, "AudioRightMono.wav"},
        {ModuleGlobal::TrackAudioSettingLeftSolo, {"-vn", "-af", "pan=stereo|c0=c0"}, "AudioLeftSolo.wav"},
        {ModuleGlobal::TrackAudioSettingRightSolo, {"-vn", "-af", "pan=stereo|c1=c1"}, "AudioRightSolo.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QStringList expected = head + c.middle + QStringList{"-y", out};
        EXPECT_EQ(MediaTools::routedAudioArguments(in, c.setting, out), expected);
        EXPECT_EQ(MediaTools::routedFileName(c.setting), QString::fromLatin1(c.file));
    }
}

TEST(MediaToolsRules, ProbeAndWaveformArguments) {
    // Blanks, quotes, brackets, an ampersand and a line break must come through unchanged as one
    // list element. Arguments are passed as a list and not through a shell, so quoting or escaping
    // here would damage the name.
    const QString odd = QStringLiteral("/m/a b \"c\" (d) & 'e'\nf.mov");
    // These options reduce the output to the bare number, without key or section name, which is
    // the form parseDuration reads.
    EXPECT_EQ(MediaTools::durationProbeArguments(odd),
              (QStringList{"-protocol_whitelist", "file", "-i", odd, "-show_entries", "format=duration", "-v", "quiet",
                           "-of", "csv=p=0"}));
    EXPECT_EQ(MediaTools::waveformArguments(odd, 89, "/t/output1.png"),
              (QStringList{"-protocol_whitelist", "file", "-i", odd, "-filter_complex",
                           "showwavespic=s=89x300:colors=0x959595:split_channels=1", "-frames:v", "1", "-update", "1",
                           "-y", "/t/output1.png"}));
}

// A path has to begin with a slash. A colon later in the name is fine, since it can't be taken for
// a protocol there, but "file:" and "concat:" prefixes are refused, and so is "-", which the tools
// read as standard input. "~" is refused because no shell would expand it.
TEST(MediaToolsRules, OnlyAbsoluteLocalPathsAreHandedOn) {
    EXPECT_TRUE(MediaTools::isAcceptablePath("/home/me/show.mov"));
    EXPECT_TRUE(MediaTools::isAcceptablePath("/home/me/a:b.mov"));
    for (const char* bad : {"", "show.mov", "./show.mov", "-", "http://example.com/x.mp3", "file:/etc/passwd",
                            "concat:/a|/b", "~/show.mov"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(MediaTools::isAcceptablePath(QString::fromLatin1(bad)));
    }
}

// The time is written with six decimals, so 1712345678.123 becomes 1712345678_123000. The
// directory is dropped, and the dots in the file name, the one before the suffix included, turn
// into underscores.
TEST(MediaToolsRules, MediaFolderNameReplacesEveryDot) {
    EXPECT_EQ(MediaTools::mediaFolderName(1712345678.123, "/x/Show.Intro.mov"), "1712345678_123000_Show_Intro_mov");
}

// The suffix decides, whatever its case. An m4a file does not count as an audio file here, and a
// file merely called "wav" has no suffix at all.
TEST(MediaToolsRules, AudioFileTypes) {
    for (const char* f : {"/a/x.mp3", "/a/x.WAV", "/a/x.caf", "/a/x.swa"})
        EXPECT_TRUE(MediaTools::isAudioFileType(QString::fromLatin1(f))) << f;
    for (const char* f : {"/a/x.mov", "/a/x.mp4", "/a/x.m4a", "/a/wav"})
        EXPECT_FALSE(MediaTools::isAudioFileType(QString::fromLatin1(f))) << f;
}

TEST(MediaToolsRules, PlaceholderIsATransparentPictureWithAFaintTriangle) {
    const QImage p = Track::FFMPEG_EmergencyWaveform(600, 300);
    ASSERT_EQ(p.size(), QSize(600, 300));
    EXPECT_EQ(qAlpha(p.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(p.pixel(599, 299)) > 0, true);
    // The right edge at half height lies inside the triangle, where the alpha of 64 is about a
    // quarter of full opacity.
    const QRgb inside = p.pixel(599, 150);
    EXPECT_NEAR(qAlpha(inside), 64, 2);
    // Premultiplied storage: the colour reads back as the text colour.
    const QColor c = QColor::fromRgba(p.convertToFormat(QImage::Format_ARGB32).pixel(599, 150));
    // At alpha 64 one step of a premultiplied channel is worth about 255 / 64, or 4, in the colour
    // read back, hence the tolerance of 4.
    EXPECT_NEAR(c.red(), 0xE3, 4);
    // Without any width the result is a null image, not an empty picture.
    EXPECT_TRUE(Track::FFMPEG_EmergencyWaveform(0, 300).isNull());
}

TEST_F(MediaRuns, APathWithAwkwardCharactersReachesTheProgramAsOneArgument) {
    const QString argsFile = temp.file("args");
    MediaTools::setToolPathOverride(
        "ffprobe", script("ffprobe", "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + argsFile +
                                         "'\ncase \"$*\" in *json*) echo '{\"streams\":[{\"codec_type\":"
                                         "\"audio\"}],\"format\":{\"duration\":\"12.5\"}}' ;;"
                                         " *) echo 12.5 ;; esac"));
    const QString odd = mediaFile(QStringLiteral("a b \"c\" (d) & 'e' $HOME `x`\nf.mov"));
    QString error;
    EXPECT_DOUBLE_EQ(Track::GetDuration(odd, &error), 12.5);
    EXPECT_TRUE(error.isEmpty());
    const QList<QByteArray> received = readAll(argsFile).split('\0');
    ASSERT_GE(received.size(), 4);
    // Index 3 is the path, after "-protocol_whitelist", "file" and "-i". The record is read before
    // the second probe below, whose run overwrites the file.
    EXPECT_EQ(QString::fromUtf8(received[3]), odd);

    // The same name goes through the job object as well. A DurationProbe made directly has to be
    // started by its caller.
    DurationProbe probe(odd);
    probe.start();
    ASSERT_TRUE(probe.waitForFinished(kRunWaitMs));
    EXPECT_TRUE(probe.succeeded());
    EXPECT_DOUBLE_EQ(probe.duration(), 12.5);
}

TEST_F(MediaRuns, AMissingProgramIsAClearErrorNotAHang) {
    // The overrides name files that don't exist, so starting them fails even on a machine where
    // the real tools are installed.
    MediaTools::setToolPathOverride("ffprobe", temp.file("no-such-ffprobe"));
    MediaTools::setToolPathOverride("ffmpeg", temp.file("no-such-ffmpeg"));
    const QString file = mediaFile("x.wav");
    QElapsedTimer clock;
    clock.start();
    QString error;
    EXPECT_EQ(Track::GetDuration(file, &error), 0.0);
    EXPECT_TRUE(error.contains("ffprobe could not be started")) << error.toStdString();

    DurationProbe probe(file);
    probe.start();
    ASSERT_TRUE(probe.waitForFinished(kRunWaitMs));
    EXPECT_FALSE(probe.succeeded());
    EXPECT_EQ(probe.duration(), 0.0);
    EXPECT_TRUE(probe.errorText().contains("ffprobe could not be started")) << probe.errorText().toStdString();
    // 127 is the status a shell gives for a command it can't find; a program that fails to start
    // is logged under the same number.
    EXPECT_TRUE(logged("Error 127"));

    Track t;
    // The storage folder has to be set before routed files are asked for, as that is where they
    // go.
    ASSERT_TRUE(t.FFMPEG_DestinationSetter());
    // The job comes back already under way, so there is no start() here, and the caller owns it,
    // hence the delete below.
    RoutedAudioFile* routed = t.FFMPEG_CreateAudioFiles(file, ModuleGlobal::TrackAudioSettingLeftMono);
    ASSERT_TRUE(routed->waitForFinished(kRunWaitMs));
    EXPECT_FALSE(routed->succeeded());
    EXPECT_TRUE(routed->errorText().contains("ffmpeg could not be started"));
    EXPECT_FALSE(routed->applyTo(t));
    EXPECT_TRUE(t.trackAudioLeftMono.isEmpty());
    delete routed;
    EXPECT_LT(clock.elapsed(), kNoHangMs);
}

TEST_F(MediaRuns, AProgramNotFoundAnywhereSaysWhatToInstall) {
    MediaTools::setToolPathOverride("ffprobe", QString());
    // The search path is narrowed to the temp folder, which holds no ffprobe in this test. The old
    // value is parked in another environment variable.
    qputenv("PATH_SAVED", qgetenv("PATH"));
    qputenv("PATH", temp.path().toUtf8());
    ToolRun run(QStringLiteral("ffprobe"), {QStringLiteral("-version")});
    run.start();
    QEventLoop loop;
    QObject::connect(&run, &ToolRun::finished, &loop, &QEventLoop::quit);
    // Ends the loop even if finished never arrives. The isFinished check below then tells a
    // timeout from a run that ended.
    QTimer::singleShot(kRunWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    // PATH is put back before the first ASSERT, because a failing ASSERT leaves the test at once
    // and later tests would inherit the narrowed path.
    qputenv("PATH", qgetenv("PATH_SAVED"));
    ASSERT_TRUE(run.isFinished());
    EXPECT_EQ(run.result().exitCode, 127);
    EXPECT_TRUE(run.result().errorText.contains("was not found")) << run.result().errorText.toStdString();
    // The advice names ffmpeg although ffprobe was wanted, since ffprobe comes as part of ffmpeg.
    EXPECT_TRUE(run.result().errorText.contains("\"ffmpeg\""));
}

// The text is built from the tool name, the exit status and what the program wrote to standard
// error, so the user sees the program's own reason and not just a number.
TEST_F(MediaRuns, AFailingProgramReportsItsStatusAndLastMessage) {
    MediaTools::setToolPathOverride("ffprobe", script("ffprobe", "echo 'x.wav: Invalid data found' >&2\nexit 1"));
    DurationProbe probe(mediaFile("x.wav"));
    probe.start();
    ASSERT_TRUE(probe.waitForFinished(kRunWaitMs));
    EXPECT_FALSE(probe.succeeded());
    EXPECT_EQ(probe.duration(), 0.0);
    EXPECT_EQ(probe.errorText(), "ffprobe failed with status 1: x.wav: Invalid data found");
    EXPECT_TRUE(logged("Error 1"));
}

TEST_F(MediaRuns, ARunThatTakesTooLongIsStoppedAndReported) {
    MediaTools::Limits limits;
    limits.ffprobeMs = 300;
    MediaTools::setLimits(limits);
    // With exec, sleep takes the place of the shell. Stopping the started process then stops the
    // sleep itself; otherwise the shell would die and leave a child running for 30 s.
    MediaTools::setToolPathOverride("ffprobe", script("ffprobe", "exec sleep 30"));
    QElapsedTimer clock;
    clock.start();
    DurationProbe probe(mediaFile("x.wav"));
    probe.start();
    ASSERT_TRUE(probe.waitForFinished(kRunWaitMs));
    EXPECT_LT(clock.elapsed(), kNoHangMs);
    EXPECT_FALSE(probe.succeeded());
    EXPECT_TRUE(probe.errorText().contains("did not finish")) << probe.errorText().toStdString();
    QString error;
    // The blocking call must respect the same 300 ms limit, so it is timed on its own.
    clock.restart();
    EXPECT_EQ(Track::GetDuration(mediaFile("y.wav"), &error), 0.0);
    EXPECT_LT(clock.elapsed(), kNoHangMs);
    EXPECT_TRUE(error.contains("did not finish"));
}

// Exit status 0 is not proof of success: the job also looks for the output file, and gives up once
// outputWaitMs has passed.
TEST_F(MediaRuns, ASuccessWithoutItsFileEndsAfterTheBoundedWait) {
    MediaTools::Limits limits;
    limits.outputWaitMs = 300;
    limits.outputPollMs = 100;
    MediaTools::setLimits(limits);
    MediaTools::setToolPathOverride("ffmpeg", script("ffmpeg", "exit 0"));
    Track t;
    ASSERT_TRUE(t.FFMPEG_DestinationSetter());
    std::unique_ptr<RoutedAudioFile> job(
        t.FFMPEG_CreateAudioFiles(mediaFile("x.wav"), ModuleGlobal::TrackAudioSettingRightSolo));
    ASSERT_TRUE(job->waitForFinished(kRunWaitMs));
    EXPECT_FALSE(job->succeeded());
    EXPECT_TRUE(job->errorText().contains("did not write")) << job->errorText().toStdString();
    // With 300 ms in steps of 100 ms there are three polls, so "waiting 3" is logged and "waiting
    // 4" must not be.
    EXPECT_TRUE(logged("waiting 1"));
    EXPECT_TRUE(logged("waiting 3"));
    EXPECT_FALSE(logged("waiting 4"));
}

TEST_F(MediaRuns, AFailedRoutedRunKeepsTheEarlierFileAndItsProperty) {
    Track t;
    ASSERT_TRUE(t.FFMPEG_DestinationSetter());
    // This is the name routedFileName gives for the left solo setting, so the new run aims at the
    // very file that already exists.
    const QString routed = QDir(t.zMediaStorageFolder).filePath("AudioLeftSolo.wav");
    {
        // The inner block closes the file, so its content is written out before the run begins.
        QFile f(routed);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier audio");
    }
    t.trackAudioLeft = routed;
    // A program that writes half a file, then fails.
    MediaTools::setToolPathOverride("ffmpeg", script("ffmpeg", "for a; do last=\"$a\"; done\necho half > \"$last\"\nexit 1"));
    std::unique_ptr<RoutedAudioFile> job(
        t.FFMPEG_CreateAudioFiles(mediaFile("x.wav"), ModuleGlobal::TrackAudioSettingLeftSolo));
    ASSERT_TRUE(job->waitForFinished(kRunWaitMs));
    EXPECT_FALSE(job->succeeded());
    EXPECT_FALSE(job->applyTo(t));
    EXPECT_EQ(t.trackAudioLeft, routed);
    EXPECT_EQ(readAll(routed), "earlier audio");
    // Hidden files are listed too, so a half-written leftover under a dotted name would also be
    // noticed. Just the earlier file may remain.
    EXPECT_EQ(QDir(t.zMediaStorageFolder).entryList(QDir::Files | QDir::Hidden), QStringList{"AudioLeftSolo.wav"});
}

TEST_F(MediaRuns, ASuccessfulRoutedRunReplacesTheEarlierFile) {
    // The loop leaves the last argument in "last", which is the output path. echo adds a line
    // break, so the file is compared with "new\n".
    MediaTools::setToolPathOverride("ffmpeg", script("ffmpeg", "for a; do last=\"$a\"; done\necho new > \"$last\""));
    Track t;
    ASSERT_TRUE(t.FFMPEG_DestinationSetter());
    const QString routed = QDir(t.zMediaStorageFolder).filePath("AudioStereo.wav");
    {
        QFile f(routed);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    std::unique_ptr<RoutedAudioFile> job(
        t.FFMPEG_CreateAudioFiles(mediaFile("x.mov"), ModuleGlobal::TrackAudioSettingNativeStereo));
    ASSERT_TRUE(job->waitForFinished(kRunWaitMs));
    ASSERT_TRUE(job->succeeded()) << job->errorText().toStdString();
    EXPECT_TRUE(job->applyTo(t));
    EXPECT_EQ(t.trackAudioStereo, routed);
    EXPECT_EQ(readAll(routed), "new\n");
    EXPECT_TRUE(logged("Audio File Created: AudioStereo.wav"));
}

// Both tracks have the same source file and ask for their folders one right after the other, so
// neither the file name nor a coarse clock is enough to keep the folders apart. Sharing one would
// let their AudioStereo.wav files overwrite each other.
TEST_F(MediaRuns, EveryTrackObjectGetsAFolderOfItsOwn) {
    Track a, b;
    a.trackFilePrimary = b.trackFilePrimary = QStringLiteral("/x/Show.Intro.mov");
    ASSERT_TRUE(a.FFMPEG_DestinationSetter());
    ASSERT_TRUE(b.FFMPEG_DestinationSetter());
    EXPECT_NE(a.zMediaStorageFolder, b.zMediaStorageFolder);
    EXPECT_TRUE(a.zMediaStorageFolder.endsWith("_Show_Intro_mov"));
    EXPECT_EQ(QFileInfo(a.zMediaStorageFolder).dir().path(), MediaTools::applicationFolder());
    EXPECT_FALSE(QFileInfo(a.zMediaStorageFolder).fileName().contains('.'));
}

TEST_F(MediaRuns, CancelStopsTheRunningProgram) {
    // The probe has to succeed, or the processing wouldn't have an ffmpeg run to cancel.
    MediaTools::setToolPathOverride("ffprobe", script("ffprobe", "echo 10"));
    // Writes part of its file, then hangs.
    MediaTools::setToolPathOverride("ffmpeg",
                                    script("ffmpeg", "for a; do last=\"$a\"; done\necho part > \"$last\"\nexec sleep 30"));
    Track t;
    ASSERT_TRUE(t.FFMPEG_DestinationSetter());
    const QDir folder(t.zMediaStorageFolder);
    auto job = std::make_unique<TrackMediaProcessing>(mediaFile("x.mov"), t.zMediaStorageFolder);
    QList<int> progress;
    QObject::connect(job.get(), &MediaJob::progress, [&](int v) { progress << v; });
    job->start();
    // The timer fires while waitForFinished is waiting, so that wait has to keep handling events.
    // Using the job as context drops the timer if the job is gone first.
    QTimer::singleShot(300, job.get(), [&] { job->cancel(); });
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(job->waitForFinished(kRunWaitMs));
    EXPECT_LT(clock.elapsed(), kNoHangMs);
    EXPECT_FALSE(job->succeeded());
    EXPECT_TRUE(job->wasCancelled());
    // 20 is reported before any ffmpeg step has succeeded; a cancelled run must add nothing after
    // it.
    EXPECT_EQ(progress, QList<int>{20});
    EXPECT_TRUE(job->routedFile(ModuleGlobal::TrackAudioSettingNativeStereo).isEmpty());
    // The folder is checked after the job is destroyed, by which time its partial files have to be
    // gone.
    job.reset();
    EXPECT_TRUE(folder.entryList(QDir::Files | QDir::Hidden).isEmpty()) << folder.entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();

    // One routed file cancelled on its own cleans up as it ends.
    std::unique_ptr<RoutedAudioFile> routed(
        t.FFMPEG_CreateAudioFiles(mediaFile("y.wav"), ModuleGlobal::TrackAudioSettingLeftMono));
    // Here the job is still alive when the folder is checked, so the clean-up can't be left to its
    // destructor.
    QTimer::singleShot(300, routed.get(), [&] { routed->cancel(); });
    ASSERT_TRUE(routed->waitForFinished(kRunWaitMs));
    EXPECT_TRUE(routed->wasCancelled());
    EXPECT_TRUE(folder.entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// One failed step doesn't stop the ones after it. Each is tried and its error collected, so the
// caller gets the full list at the end.
TEST_F(MediaRuns, AFailingFfmpegFailsEveryStepAndTheProcessingStillEnds) {
    MediaTools::setToolPathOverride("ffprobe", script("ffprobe", "echo 10"));
    MediaTools::setToolPathOverride("ffmpeg", script("ffmpeg", "echo 'Conversion failed!' >&2\nexit 1"));
    Track t;
    ASSERT_TRUE(t.FFMPEG_DestinationSetter());
    TrackMediaProcessing job(mediaFile("x.mov"), t.zMediaStorageFolder);
    QList<int> progress;
    QObject::connect(&job, &MediaJob::progress, [&](int v) { progress << v; });
    job.start();
    ASSERT_TRUE(job.waitForFinished(kRunWaitMs));
    EXPECT_FALSE(job.succeeded());
    EXPECT_EQ(progress, QList<int>{20}); // no step succeeded
    // Five routed runs (stereo first: not an audio file) and the picture, each reported.
    EXPECT_EQ(job.errors().count("ffmpeg failed with status 1: Conversion failed!"), 6) << job.errorText().toStdString();
    // The results go to a copy. Even when applied, a processing without results must leave the
    // audio paths and the picture unset.
    Track applied = t;
    job.applyTo(applied);
    EXPECT_TRUE(applied.trackAudioStereo.isEmpty());
    EXPECT_FALSE(applied.trackImagePrimary.exists());
}

// A duration of 20.0 s at 30 pixels per second gives the 600 pixels expected in both the picture
// and the log. ffmpeg points at a file that doesn't exist, so the job would fail if the
// placeholder needed it.
TEST_F(MediaRuns, APlaceholderWaveformNeedsOnlyTheProbe) {
    MediaTools::setToolPathOverride("ffprobe", script("ffprobe", "echo 20.0"));
    MediaTools::setToolPathOverride("ffmpeg", temp.file("no-ffmpeg"));
    std::unique_ptr<WaveformPicture> job(Track::FFMPEG_CreateWaveform(mediaFile("x.mov"), true));
    ASSERT_TRUE(job->waitForFinished(kRunWaitMs));
    ASSERT_TRUE(job->succeeded()) << job->errorText().toStdString();
    EXPECT_EQ(job->picture().image().size(), QSize(600, 300));
    EXPECT_NEAR(qAlpha(job->picture().image().pixel(599, 150)), 64, 2);
    EXPECT_TRUE(logged("horizontalPixels Limited To = 600"));
}

TEST_F(MediaRuns, AFailedProbeKeepsTheOldPicture) {
    MediaTools::setToolPathOverride("ffprobe", script("ffprobe", "exit 1"));
    Track t;
    // The 5x5 picture is a marker: a width still at 5 shows that the failed job left it alone,
    // with and without the placeholder.
    t.trackImagePrimary = TrackPicture::fromImage(QImage(5, 5, QImage::Format_ARGB32));
    for (bool placeholder : {false, true}) {
        std::unique_ptr<WaveformPicture> job(Track::FFMPEG_CreateWaveform(mediaFile("x.mov"), placeholder));
        ASSERT_TRUE(job->waitForFinished(kRunWaitMs));
        EXPECT_FALSE(job->succeeded());
        EXPECT_FALSE(job->applyTo(t));
        EXPECT_EQ(t.trackImagePrimary.width(), 5);
    }
}

// 0.02 s * 30 is 0.6, which rounds down to no pixels. Asking for the placeholder doesn't help, as
// it takes its width from the duration too.
TEST_F(MediaRuns, AMediaFileTooShortForOnePixelGetsNoPicture) {
    MediaTools::setToolPathOverride("ffprobe", script("ffprobe", "echo 0.02"));
    std::unique_ptr<WaveformPicture> job(Track::FFMPEG_CreateWaveform(mediaFile("x.wav"), true));
    ASSERT_TRUE(job->waitForFinished(kRunWaitMs));
    EXPECT_FALSE(job->succeeded());
    EXPECT_TRUE(job->errorText().contains("no usable duration"));
}

TEST_F(MediaRuns, RelativeOrProtocolPathsAreRefusedBeforeAnyRun) {
    const QString argsFile = temp.file("ran");
    MediaTools::setToolPathOverride("ffprobe", script("ffprobe", "touch '" + argsFile + "'"));
    for (const char* bad : {"x.wav", "http://example.com/a.mp3"}) {
        std::unique_ptr<WaveformPicture> job(Track::FFMPEG_CreateWaveform(QString::fromLatin1(bad), false));
        // A refused path still yields a job that finishes, so callers handle it like any other
        // failure and needn't check for null.
        ASSERT_TRUE(job->waitForFinished(kRunWaitMs));
        EXPECT_FALSE(job->succeeded());
        EXPECT_TRUE(job->errorText().startsWith("Not an absolute local path"));
    }
    EXPECT_EQ(Track::GetDuration("relative.wav"), 0.0);
    EXPECT_FALSE(QFile::exists(argsFile));
}

// A null result means there is nothing to wait for. Stereo needs no special file, and a left solo
// track whose file is on disk is complete.
TEST_F(MediaRuns, TheAudioFixerDoesNothingForStereoOrAPresentFile) {
    Track t;
    t.dbIndexID = 1;
    t.trackFilePrimary = mediaFile("x.mov");
    t.trackAudioSetting = ModuleGlobal::TrackAudioSettingNativeStereo;
    EXPECT_EQ(t.MissingSpecialAudioFixer(), nullptr);
    t.trackAudioSetting = ModuleGlobal::TrackAudioSettingLeftSolo;
    t.trackAudioLeft = mediaFile("AudioLeftSolo.wav");
    // An unchanged data version shows that the check wrote nothing to the database, and the empty
    // folder name that it prepared no storage either.
    const quint64 before = ModuleDatabase::dataVersion();
    EXPECT_EQ(t.MissingSpecialAudioFixer(), nullptr);
    EXPECT_EQ(ModuleDatabase::dataVersion(), before);
    EXPECT_TRUE(t.zMediaStorageFolder.isEmpty());
}

class TrackFromFakeFile : public MediaRuns {
protected:
    // The base SetUp must run first: it clears the tool overrides, so any set before it would be
    // lost.
    void SetUp() override {
        MediaRuns::SetUp();
        MediaTools::setToolPathOverride("ffprobe", temp.file("missing-ffprobe"));
        MediaTools::setToolPathOverride("ffmpeg", temp.file("missing-ffmpeg"));
    }
    // Uses EXPECT because ASSERT only works in functions that return void. The track is returned
    // by value and so outlives the job that made it.
    Track make(const QString& fileName) {
        std::unique_ptr<TrackFromFile> job(Track::CreateNewtrackFromFile(mediaFile(fileName)));
        EXPECT_TRUE(job->waitForFinished(kRunWaitMs));
        EXPECT_TRUE(job->succeeded()) << job->errorText().toStdString();
        return job->track();
    }
};

// A failed probe is reported but isn't fatal: the job succeeds and carries the error text at the
// same time, so errorText alone doesn't mean that no track was made.
TEST_F(TrackFromFakeFile, WithoutFfprobeTheTrackIsStillStoredWithDurationZero) {
    ModuleGlobal::mPreferences->pTrackDefaultFrameRate = 1000;
    std::unique_ptr<TrackFromFile> job(Track::CreateNewtrackFromFile(mediaFile("Intro.mp3")));
    ASSERT_TRUE(job->waitForFinished(kRunWaitMs));
    EXPECT_TRUE(job->succeeded());
    EXPECT_TRUE(job->stored());
    EXPECT_TRUE(job->errorText().contains("ffprobe could not be started")) << job->errorText().toStdString();
    // Read back from the database, so the checks cover the stored row and not just the job's own
    // object.
    Track stored;
    ASSERT_TRUE(stored.LoadRecordFromDB(job->track().dbIndexID));
    EXPECT_EQ(stored.trackName, "Intro");
    EXPECT_EQ(stored.tcFrameRate, 1000);
    EXPECT_EQ(stored.trackFilePrimaryProbeDuration, 0.0);
    EXPECT_FALSE(stored.trackImagePrimary.exists());
    EXPECT_EQ(stored.sortingNumber, 1);
    // SetUp resets this flag, so a true value comes from storing the track.
    EXPECT_TRUE(App().SaveNeeded);
}

// Unlike the media folder name, which keeps all parts, the track name drops everything from the
// first dot on.
TEST_F(TrackFromFakeFile, TheNameStopsAtTheFirstDot) {
    EXPECT_EQ(make("Show.Intro.mov").trackName, "Show");
}

TEST_F(TrackFromFakeFile, ANewTrackGoesAfterTheHighestSortingNumber) {
    // The gap is deliberate: three rows counted plus one would give 4, which is taken, while the
    // highest number plus one gives 5.
    for (qint64 s : {1, 2, 4}) {
        Track t;
        t.sortingNumber = s;
        ASSERT_TRUE(t.StoreNewDBRecord());
    }
    EXPECT_EQ(make("a.wav").sortingNumber, 5);
}

TEST_F(TrackFromFakeFile, AProjectReplacedMeanwhileGetsNoRow) {
    std::unique_ptr<TrackFromFile> job(Track::CreateNewtrackFromFile(mediaFile("late.wav")));
    // The database is replaced after the job is made and before its result is waited for. The job
    // must notice this, or the track would land in a project it was not meant for. The tables are
    // created anew so that there is a TRACK_LIST to count.
    ASSERT_TRUE(ModuleDatabase::dba_InitDB());
    ModuleDatabase::dbaCreateTables();
    ASSERT_TRUE(job->waitForFinished(kRunWaitMs));
    EXPECT_FALSE(job->succeeded());
    EXPECT_EQ(rowCount("TRACK_LIST"), 0);
    EXPECT_TRUE(job->errorText().contains("no track was made"));
}

} // namespace

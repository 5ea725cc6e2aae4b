// The real media pipeline with Debian's ffmpeg and ffprobe on a two-second
// stereo tone (left 440 Hz, right 1000 Hz) and a two-second video clip,
// both made by ffmpeg when the tests start.
#include "ModelFixture.h"
#include "support/FixtureTools.h"

#include "core/database/ModuleDatabase.h"
#include "core/preferences/XmlWritePrefs.h"
#include "model/DurationProbe.h"
#include "model/RoutedAudioRepair.h"
#include "model/TrackFromFile.h"
#include "model/TrackMediaProcessing.h"
#include "model/WaveformPicture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

namespace {

// Generous: on a busy machine a job of several ffmpeg runs takes many times
// its usual second or two.
constexpr int kJobWaitMs = 180000;

// One channel's samples from a 16-bit PCM WAV.
struct Wav {
    int channels = 0;
    int sampleRate = 0;
    QList<QList<qint16>> samples; // per channel
};

// The little-endian number at the place in the bytes; 0 where it would
// reach past their end.
template <typename T>
T littleEndianAt(const QByteArray& bytes, qsizetype place) {
    if (place < 0 || place + qsizetype(sizeof(T)) > bytes.size())
        return 0;
    return qFromLittleEndian<T>(bytes.constData() + place);
}

Wav readWav(const QString& path) {
    Wav wav;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return wav;
    const QByteArray d = f.readAll();
    if (d.size() < 12 || !d.startsWith("RIFF") || d.mid(8, 4) != "WAVE")
        return wav;
    int bits = 0;
    qsizetype pos = 12;
    while (pos + 8 <= d.size()) {
        const QByteArray id = d.mid(pos, 4);
        const quint32 size = littleEndianAt<quint32>(d, pos + 4);
        const qsizetype body = pos + 8;
        if (id == "fmt ") {
            wav.channels = littleEndianAt<quint16>(d, body + 2);
            wav.sampleRate = static_cast<int>(littleEndianAt<quint32>(d, body + 4));
            bits = littleEndianAt<quint16>(d, body + 14);
        } else if (id == "data" && bits == 16 && wav.channels > 0) {
            wav.samples.resize(wav.channels);
            const qsizetype end = std::min<qsizetype>(d.size(), body + size);
            for (qsizetype p = body; p + 2 * wav.channels <= end; p += 2 * wav.channels)
                for (int c = 0; c < wav.channels; ++c)
                    wav.samples[c] << littleEndianAt<qint16>(d, p + 2 * c);
        }
        pos = body + size + (size & 1);
    }
    return wav;
}

// Rising zero crossings per second: the tone's frequency; 0 for silence.
double frequencyOf(const QList<qint16>& samples, int sampleRate) {
    if (samples.size() < 2 || sampleRate <= 0)
        return 0.0;
    int crossings = 0;
    for (qsizetype i = 1; i < samples.size(); ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0)
            ++crossings;
    return crossings / (static_cast<double>(samples.size()) / sampleRate);
}

int peakOf(const QList<qint16>& samples) {
    int peak = 0;
    for (qint16 s : samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

// What ffprobe says of a file's audio stream: "channels,layout".
QString channelsOf(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "quiet", "-select_streams", "a:0", "-show_entries", "stream=channels",
                                        "-of", "csv=p=0", path});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// What ffprobe says of every audio property a routed file is judged by,
// with its sample count.
QString streamPropertiesOf(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("ffprobe"),
            {"-v", "quiet", "-select_streams", "a:0", "-count_packets", "-show_entries",
             "stream=codec_name,sample_fmt,sample_rate,channels,channel_layout,bits_per_sample,duration_ts,"
             "nb_read_packets:format=format_name",
             "-of", "compact", path});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class RealMedia : public ModelFixture {
protected:
    static void SetUpTestSuite() { sFixtures = std::make_unique<QTemporaryDir>(); }
    static void TearDownTestSuite() {
        sFixtures.reset();
        sTone.clear();
        sClip.clear();
    }

    // The suite's tone and clip are made by the first test that runs (and
    // tried again by the next when they could not be), so that a test ends
    // at them with what ffmpeg said.
    void SetUp() override {
        ModelFixture::SetUp();
        ASSERT_FALSE(MediaTools::toolPath("ffmpeg").isEmpty()) << "ffmpeg is needed: apt-get install ffmpeg";
        ASSERT_FALSE(MediaTools::toolPath("ffprobe").isEmpty())
            << "ffprobe is needed: apt-get install ffmpeg";
        if (sTone.isEmpty())
            sTone = makeWithFfmpeg(sFixtures->filePath("tone.wav"),
                                   {"-f", "lavfi", "-i", "sine=frequency=440:duration=2:sample_rate=44100",
                                    "-f", "lavfi", "-i", "sine=frequency=1000:duration=2:sample_rate=44100",
                                    "-filter_complex", "[0:a][1:a]amerge=inputs=2[a]", "-map", "[a]"});
        if (sClip.isEmpty())
            sClip = makeWithFfmpeg(sFixtures->filePath("clip.mp4"),
                                   {"-f", "lavfi", "-i", "testsrc=duration=2:size=160x120:rate=25", "-f",
                                    "lavfi", "-i", "sine=frequency=440:duration=2", "-ac", "2", "-c:v",
                                    "mpeg4", "-c:a", "aac", "-shortest"});
        ASSERT_MADE(sTone, sClip);
    }

    // Runs the track editor's processing on a file and checks every result.
    void processAndCheck(const QString& primary, const QList<int>& expectedProgress, bool stereoMade) {
        Track t;
        t.trackFilePrimary = primary;
        ASSERT_TRUE(t.FFMPEG_DestinationSetter());
        TrackMediaProcessing job(primary, t.zMediaStorageFolder);
        QList<int> progress;
        QObject::connect(&job, &MediaJob::progress, [&](int v) { progress << v; });
        job.start();
        ASSERT_TRUE(job.waitForFinished(kJobWaitMs));
        ASSERT_TRUE(job.succeeded()) << job.errorText().toStdString();
        EXPECT_EQ(progress, expectedProgress);
        job.applyTo(t);

        const struct {
            ModuleGlobal::TrackAudioSettings setting;
            const char* channels;
            double leftHz;  // or the only channel
            double rightHz; // -1: no second channel; 0: silent
        } expected[] = {
            {ModuleGlobal::TrackAudioSettingLeftMono, "1", 440, -1},
            {ModuleGlobal::TrackAudioSettingRightMono, "1", 1000, -1},
            {ModuleGlobal::TrackAudioSettingLeftSolo, "2", 440, 0},
            {ModuleGlobal::TrackAudioSettingRightSolo, "2", 0, 1000},
        };
        const bool toneSource = primary == sTone;
        for (const auto& e : expected) {
            const QString file = t.routedAudioFile(e.setting);
            SCOPED_TRACE(file.toStdString());
            ASSERT_TRUE(QFileInfo::exists(file));
            EXPECT_EQ(QFileInfo(file).dir().path(), t.zMediaStorageFolder);
            EXPECT_EQ(channelsOf(file), QString::fromLatin1(e.channels));
            if (!toneSource)
                continue; // the clip's channels carry the same tone
            const Wav wav = readWav(file);
            ASSERT_EQ(wav.channels, e.rightHz < 0 ? 1 : 2);
            const auto check = [&](int channel, double hz) {
                if (hz == 0)
                    EXPECT_LT(peakOf(wav.samples[channel]), 2) << "channel " << channel << " should be silent";
                else
                    EXPECT_NEAR(frequencyOf(wav.samples[channel], wav.sampleRate), hz, hz * 0.02) << channel;
            };
            check(0, e.leftHz);
            if (e.rightHz >= 0)
                check(1, e.rightHz);
        }
        if (stereoMade) {
            EXPECT_EQ(channelsOf(t.trackAudioStereo), "2");
            EXPECT_EQ(QFileInfo(t.trackAudioStereo).fileName(), "AudioStereo.wav");
        } else {
            EXPECT_TRUE(t.trackAudioStereo.isEmpty());
        }
        // The picture: 30 pixels a second, 300 high, both channels drawn.
        ASSERT_TRUE(t.trackImagePrimary.exists());
        const QImage picture = t.trackImagePrimary.image();
        EXPECT_EQ(picture.size(), QSize(60, 300));
        const auto inked = [&picture](int top, int bottom) {
            for (int y = top; y < bottom; ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (qAlpha(picture.pixel(x, y)) > 0)
                        return true;
            return false;
        };
        EXPECT_TRUE(inked(0, 150));
        EXPECT_TRUE(inked(150, 300));
        EXPECT_TRUE(t.trackImagePrimary.pngBytes().startsWith("\x89PNG"));
        // Nothing half-written is left behind.
        for (const QString& name : QDir(t.zMediaStorageFolder).entryList(QDir::Files | QDir::Hidden))
            EXPECT_TRUE(name.endsWith(".wav") && !name.startsWith('.')) << name.toStdString();
    }

    // Runs the track editor's processing of `primary` into a new media
    // folder of `t` and puts its results into `t`.
    static void process(Track& t, const QString& primary, bool stepByStep = false) {
        t.trackFilePrimary = primary;
        ASSERT_TRUE(t.FFMPEG_DestinationSetter());
        TrackMediaProcessing job(primary, t.zMediaStorageFolder);
        job.setStepByStep(stepByStep);
        job.start();
        ASSERT_TRUE(job.waitForFinished(kJobWaitMs));
        ASSERT_TRUE(job.succeeded()) << job.errorText().toStdString();
        job.applyTo(t);
    }

    // Points a tool at a script that notes each run in a counter file and
    // then runs the real program.
    void countTool(const QString& name, const QString& counter) {
        const QString real = ModuleGlobal::MediaToolPath(name);
        const auto quoted = [](QString text) { return "'" + text.replace("'", "'\\''") + "'"; };
        MediaTools::setToolPathOverride(
            name, script(name + "-counting", "echo run >> " + quoted(counter) + "\nexec " + quoted(real) + " \"$@\""));
    }

    static std::unique_ptr<QTemporaryDir> sFixtures;
    static QString sTone;
    static QString sClip;
};

std::unique_ptr<QTemporaryDir> RealMedia::sFixtures;
QString RealMedia::sTone;
QString RealMedia::sClip;

TEST_F(RealMedia, TheProbeReadsTheDuration) {
    QString error;
    EXPECT_NEAR(Track::GetDuration(sTone, &error), 2.0, 0.001) << error.toStdString();
    DurationProbe probe(sClip);
    probe.start();
    ASSERT_TRUE(probe.waitForFinished(kJobWaitMs));
    ASSERT_TRUE(probe.succeeded()) << probe.errorText().toStdString();
    EXPECT_NEAR(probe.duration(), 2.0, 0.1);
}

TEST_F(RealMedia, AFileThatIsNotMediaProbesAsZero) {
    const QString text = temp.file("notes.txt");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("just some words, not media at all\n");
    f.close();
    QString error;
    EXPECT_EQ(Track::GetDuration(text, &error), 0.0);
    EXPECT_TRUE(error.startsWith("ffprobe failed with status")) << error.toStdString();
}

TEST_F(RealMedia, AnAwkwardPathIsProbedAsOneArgument) {
    const QString odd = temp.file("we ird (1) & 'x\"y' $z\nnew line.wav");
    ASSERT_TRUE(QFile::copy(sTone, odd));
    EXPECT_NEAR(Track::GetDuration(odd), 2.0, 0.001);
}

TEST_F(RealMedia, AnAudioFileGivesFourRoutedFilesAndItsWaveform) {
    processAndCheck(sTone, {20, 50, 100, 150, 200, 300}, false);
}

TEST_F(RealMedia, AVideoFileIsFirstTurnedIntoStereoAudio) {
    processAndCheck(sClip, {20, 25, 50, 100, 150, 200, 300}, true);
}

TEST_F(RealMedia, TheVideoWaveformIsThirtyPixelsASecondAndThreeHundredHigh) {
    std::unique_ptr<WaveformPicture> job(Track::FFMPEG_CreateWaveform(sClip, false));
    ASSERT_TRUE(job->waitForFinished(kJobWaitMs));
    ASSERT_TRUE(job->succeeded()) << job->errorText().toStdString();
    EXPECT_EQ(job->picture().width(), MediaTools::waveformWidth(job->duration()));
    EXPECT_EQ(job->picture().height(), 300);
}

TEST_F(RealMedia, ADroppedFileBecomesAStoredTrackWithItsWaveform) {
    ModuleGlobal::mPreferences->pTrackDefaultFrameRate = 25;
    std::unique_ptr<TrackFromFile> job(Track::CreateNewtrackFromFile(sTone));
    ASSERT_TRUE(job->waitForFinished(kJobWaitMs));
    ASSERT_TRUE(job->succeeded()) << job->errorText().toStdString();
    EXPECT_TRUE(job->errors().isEmpty()) << job->errorText().toStdString();
    Track stored;
    ASSERT_TRUE(stored.LoadRecordFromDB(job->track().dbIndexID));
    EXPECT_EQ(stored.trackName, "tone");
    EXPECT_EQ(stored.trackFilePrimary, sTone);
    EXPECT_NEAR(stored.trackFilePrimaryProbeDuration, 2.0, 0.001);
    EXPECT_EQ(stored.tcFrameRate, 25);
    EXPECT_EQ(stored.sortingNumber, 1);
    EXPECT_EQ(stored.trackImagePrimary.image().size(), QSize(60, 300));
    // The PNG in the project is the one ffmpeg wrote.
    EXPECT_EQ(cell("TRACK_LIST", stored.dbIndexID, "TRACK_IMAGE_PRIMARY").toByteArray(),
              job->track().trackImagePrimary.pngBytes());
    EXPECT_FALSE(cell("TRACK_LIST", stored.dbIndexID, "TRACK_FILE_PRIMARY_MODIFICATION_DATETIME").toString().isEmpty());
    EXPECT_TRUE(App().SaveNeeded);
}

TEST_F(RealMedia, TheAudioFixerMakesTheMissingFileAndStoresItsPath) {
    Track t;
    t.trackFilePrimary = sClip;
    t.trackAudioSetting = ModuleGlobal::TrackAudioSettingRightMono;
    t.trackAudioRightMono = QStringLiteral("/gone/AudioRightMono.wav");
    ASSERT_TRUE(t.StoreNewDBRecord());
    Track loaded;
    ASSERT_TRUE(loaded.LoadRecordFromDB(t.dbIndexID));
    App().SaveNeeded = false;
    std::unique_ptr<RoutedAudioRepair> job(loaded.MissingSpecialAudioFixer());
    ASSERT_NE(job, nullptr);
    ASSERT_TRUE(job->waitForFinished(kJobWaitMs));
    ASSERT_TRUE(job->succeeded()) << job->errorText().toStdString();
    EXPECT_TRUE(job->applyTo(loaded));
    EXPECT_TRUE(QFileInfo::exists(loaded.trackAudioRightMono));
    EXPECT_EQ(channelsOf(loaded.trackAudioRightMono), "1");
    EXPECT_EQ(cell("TRACK_LIST", t.dbIndexID, "TRACK_AUDIO_PRIMARY_RIGHT_MONO").toString(), loaded.trackAudioRightMono);
    EXPECT_TRUE(App().SaveNeeded);
    // Once there, nothing more to do.
    EXPECT_EQ(loaded.MissingSpecialAudioFixer(), nullptr);
}

TEST_F(RealMedia, AFailingFfmpegScriptEndsTheDropWithAMessageNotAHang) {
    MediaTools::setToolPathOverride("ffmpeg", script("ffmpeg", "echo 'broken build' >&2\nexit 1"));
    std::unique_ptr<TrackFromFile> job(Track::CreateNewtrackFromFile(sTone));
    ASSERT_TRUE(job->waitForFinished(kJobWaitMs));
    EXPECT_TRUE(job->stored()); // the track is kept, without a picture
    EXPECT_TRUE(job->errorText().contains("ffmpeg failed with status 1: broken build"));
    Track stored;
    ASSERT_TRUE(stored.LoadRecordFromDB(job->track().dbIndexID));
    EXPECT_NEAR(stored.trackFilePrimaryProbeDuration, 2.0, 0.001);
    EXPECT_FALSE(stored.trackImagePrimary.exists());
}


TEST_F(RealMedia, TheProcessingDecodesTheFileOnce) {
    for (const QString& primary : {sTone, sClip}) {
        SCOPED_TRACE(primary.toStdString());
        const QString counter = temp.file(QFileInfo(primary).fileName() + ".runs");
        countTool("ffmpeg", counter);
        Track t;
        ASSERT_NO_FATAL_FAILURE(process(t, primary));
        QFile runs(counter);
        ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
        EXPECT_EQ(runs.readAll().count('\n'), 1);
        MediaTools::clearToolPathOverrides();
    }
}

TEST_F(RealMedia, ADroppedFileIsProbedOnce) {
    const QString counter = temp.file("probe.runs");
    countTool("ffprobe", counter);
    std::unique_ptr<TrackFromFile> job(Track::CreateNewtrackFromFile(sTone));
    ASSERT_TRUE(job->waitForFinished(kJobWaitMs));
    ASSERT_TRUE(job->succeeded()) << job->errorText().toStdString();
    EXPECT_EQ(job->track().trackImagePrimary.image().size(), QSize(60, 300));
    QFile runs(counter);
    ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
    EXPECT_EQ(runs.readAll().count('\n'), 1);
}

TEST_F(RealMedia, ARunThatTimesOutIsReportedNotRepeatedStepByStep) {
    const QString counter = temp.file("slow.runs");
    MediaTools::setToolPathOverride("ffmpeg", script("ffmpeg", "echo run >> '" + counter + "'\nsleep 5"));
    MediaTools::Limits limits;
    limits.ffmpegMs = 300;
    MediaTools::setLimits(limits);
    Track t;
    t.trackFilePrimary = sTone;
    ASSERT_TRUE(t.FFMPEG_DestinationSetter());
    TrackMediaProcessing job(sTone, t.zMediaStorageFolder);
    job.start();
    ASSERT_TRUE(job.waitForFinished(kJobWaitMs));
    MediaTools::resetLimits();
    EXPECT_FALSE(job.succeeded());
    EXPECT_TRUE(job.errorText().contains("did not finish within")) << job.errorText().toStdString();
    QFile runs(counter);
    ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
    EXPECT_EQ(runs.readAll().count('\n'), 1);
    EXPECT_TRUE(QDir(t.zMediaStorageFolder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(RealMedia, TheSingleRunMakesWhatTheStepByStepRunMade) {
    // An MP3 too: its decoder gives floating-point samples, which the single
    // run turns into 16-bit ones before it splits them.
    const QString mp3 = temp.file("tone.mp3");
    ASSERT_MADE(makeWithFfmpeg(mp3, {"-i", sTone, "-c:a", "libmp3lame", "-b:a", "128k"}));
    for (const QString& primary : {sTone, sClip, mp3}) {
        SCOPED_TRACE(primary.toStdString());
        Track made[2];
        for (int stepByStep = 0; stepByStep < 2; ++stepByStep)
            ASSERT_NO_FATAL_FAILURE(process(made[stepByStep], primary, stepByStep == 1));
        ASSERT_NE(made[0].zMediaStorageFolder, made[1].zMediaStorageFolder);
        for (int s = 0; s < 5; ++s) {
            const auto setting = static_cast<ModuleGlobal::TrackAudioSettings>(s);
            const QString single = made[0].routedAudioFile(setting);
            const QString steps = made[1].routedAudioFile(setting);
            EXPECT_EQ(single.isEmpty(), steps.isEmpty()) << s;
            if (single.isEmpty() || steps.isEmpty())
                continue;
            EXPECT_EQ(QFileInfo(single).fileName(), QFileInfo(steps).fileName());
            const QString properties = streamPropertiesOf(single);
            EXPECT_TRUE(properties.contains("nb_read_packets=")) << properties.toStdString();
            EXPECT_EQ(properties, streamPropertiesOf(steps)) << s;
            const Wav a = readWav(single);
            const Wav b = readWav(steps);
            ASSERT_EQ(a.channels, b.channels);
            ASSERT_GT(a.channels, 0);
            EXPECT_EQ(a.sampleRate, b.sampleRate);
            EXPECT_EQ(a.samples[0].size(), b.samples[0].size()) << "sample count of setting " << s;
            EXPECT_TRUE(a.samples == b.samples) << "samples of setting " << s;
        }
        const QImage single = made[0].trackImagePrimary.image();
        ASSERT_FALSE(single.isNull());
        EXPECT_EQ(single, made[1].trackImagePrimary.image());
    }
}

TEST_F(RealMedia, TheWaveformIsThePictureFfmpegDrew) {
    // The picture once came from ffmpeg's own waveform filter; the drawing
    // that replaced it gives the same pixels, from a WAV, an MP3 (samples
    // decoded as floating point) and a film's sound.
    const QString mp3 = temp.file("tone.mp3");
    ASSERT_MADE(makeWithFfmpeg(mp3, {"-i", sTone, "-c:a", "libmp3lame", "-b:a", "128k"}));
    for (const QString& media : {sTone, mp3, sClip}) {
        SCOPED_TRACE(media.toStdString());
        WaveformPicture job(media, false);
        job.start();
        ASSERT_TRUE(job.waitForFinished(kJobWaitMs));
        ASSERT_TRUE(job.succeeded()) << job.errorText().toStdString();
        const QString png = temp.file(QFileInfo(media).fileName() + ".png");
        ASSERT_TRUE(runFixtureFfmpeg(MediaTools::waveformArguments(media, job.pictureWidth(), png),
                                     QFileInfo(png).fileName()));
        const QImage expected = QImage(png).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(job.picture().image(), expected);
    }
}

TEST_F(RealMedia, AFilmWithoutSoundIsATrackWithSilenceAndAFlatWaveform) {
    const QString film = temp.file("silent.mp4");
    ASSERT_MADE(makeWithFfmpeg(
        film, {"-f", "lavfi", "-i", "testsrc=duration=1:size=160x120:rate=25", "-c:v", "mpeg4"}));
    DurationProbe probe(film);
    probe.start();
    ASSERT_TRUE(probe.waitForFinished(kJobWaitMs));
    ASSERT_TRUE(probe.succeeded()) << probe.errorText().toStdString();
    EXPECT_NEAR(probe.duration(), 1.0, 0.05);
    EXPECT_NEAR(probe.silentFilmSeconds(), probe.duration(), 1e-9);

    // Every routed file holds silence of the film's length.
    const auto checkSilence = [&](const QString& file, int channels) {
        SCOPED_TRACE(file.toStdString());
        const Wav wav = readWav(file);
        ASSERT_EQ(wav.channels, channels);
        ASSERT_GT(wav.sampleRate, 0);
        EXPECT_NEAR(static_cast<double>(wav.samples[0].size()) / wav.sampleRate, probe.duration(), 0.05);
        for (int c = 0; c < channels; ++c)
            EXPECT_EQ(peakOf(wav.samples[c]), 0) << "channel " << c;
    };
    // A flat picture 30 pixels a second wide: ink only on the two channels'
    // middle lines.
    const auto checkFlat = [&](const TrackPicture& picture) {
        ASSERT_TRUE(picture.exists());
        const QImage image = picture.image();
        EXPECT_EQ(image.size(), QSize(30, 300));
        for (int y = 0; y < image.height(); ++y) {
            if (std::abs(y - 75) <= 1 || std::abs(y - 225) <= 1)
                continue;
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << "ink at " << x << ", " << y;
        }
    };

    // The track editor's processing, in one run and step by step: no
    // error, and the same files as for any film.
    for (const bool stepByStep : {false, true}) {
        SCOPED_TRACE(stepByStep ? "step by step" : "single run");
        Track t;
        ASSERT_NO_FATAL_FAILURE(process(t, film, stepByStep));
        checkSilence(t.trackAudioStereo, 2);
        checkSilence(t.trackAudioLeftMono, 1);
        checkSilence(t.trackAudioRightMono, 1);
        checkSilence(t.trackAudioLeft, 2);
        checkSilence(t.trackAudioRight, 2);
        checkFlat(t.trackImagePrimary);
    }

    // A film dropped on the track list: a track of its length with the flat
    // picture, and nothing to report.
    std::unique_ptr<TrackFromFile> drop(Track::CreateNewtrackFromFile(film));
    ASSERT_TRUE(drop->waitForFinished(kJobWaitMs));
    ASSERT_TRUE(drop->succeeded()) << drop->errorText().toStdString();
    EXPECT_TRUE(drop->errors().isEmpty()) << drop->errorText().toStdString();
    Track stored;
    ASSERT_TRUE(stored.LoadRecordFromDB(drop->track().dbIndexID));
    EXPECT_NEAR(stored.trackFilePrimaryProbeDuration, 1.0, 0.05);
    checkFlat(stored.trackImagePrimary);

    // The routed file made again at a track load.
    stored.trackAudioSetting = ModuleGlobal::TrackAudioSettingLeftMono;
    ASSERT_TRUE(stored.UpdateDBRecord());
    std::unique_ptr<RoutedAudioRepair> repair(stored.MissingSpecialAudioFixer());
    ASSERT_NE(repair, nullptr);
    ASSERT_TRUE(repair->waitForFinished(kJobWaitMs));
    ASSERT_TRUE(repair->succeeded()) << repair->errorText().toStdString();
    ASSERT_TRUE(repair->applyTo(stored));
    checkSilence(stored.trackAudioLeftMono, 1);

    // The picture made again for the film when it was found after a move.
    std::unique_ptr<WaveformPicture> redrawn(Track::FFMPEG_CreateWaveform(film, false));
    ASSERT_TRUE(redrawn->waitForFinished(kJobWaitMs));
    ASSERT_TRUE(redrawn->succeeded()) << redrawn->errorText().toStdString();
    checkFlat(redrawn->picture());
}

// A Matroska file with two audio streams: a two-channel 440 Hz tone and a
// six-channel 1000 Hz tone, each marked as a default stream or not.
QString twoStreamFile(const QString& path, int secondChannels, bool firstDefault, bool secondDefault) {
    QString second = QStringLiteral("[1:a]pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0[b]");
    if (secondChannels == 2)
        second = QStringLiteral("[1:a]pan=stereo|c0=c0|c1=c0[b]");
    const QString streams = "[0:a]pan=stereo|c0=c0|c1=c0[a];" + second;
    const QString firstDisposition = firstDefault ? "default" : "0";
    const QString secondDisposition = secondDefault ? "default" : "0";
    return makeWithFfmpeg(path, {"-f", "lavfi", "-i", "sine=frequency=440:duration=2:sample_rate=44100", "-f",
                                 "lavfi", "-i", "sine=frequency=1000:duration=2:sample_rate=44100",
                                 "-filter_complex", streams, "-map", "[a]", "-map", "[b]", "-c:a", "pcm_s16le",
                                 "-disposition:a:0", firstDisposition, "-disposition:a:1", secondDisposition});
}

TEST_F(RealMedia, TheProbeNamesTheAudioStreamFfmpegItselfTakes) {
    // The rule is ffmpeg's, so it is checked against ffmpeg: a plain
    // conversion without -map, whose tone tells which stream it took.
    const struct {
        const char* what;
        int secondChannels;
        bool firstDefault, secondDefault;
        int stream;
    } cases[] = {
        {"the default stream, though it is the second", 6, false, true, 1},
        {"the default stream, though it has fewer channels", 6, true, false, 0},
        {"without a default, the most channels", 6, false, false, 1},
        {"both default, the most channels", 6, true, true, 1},
        {"all alike, the first", 2, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = twoStreamFile(temp.file(QStringLiteral("%1.mkv").arg(c.what).replace(' ', '_')),
                                           c.secondChannels, c.firstDefault, c.secondDefault);
        ASSERT_MADE(file);
        QProcess probe;
        probe.start(MediaTools::toolPath("ffprobe"), MediaTools::mediaProbeArguments(file));
        ASSERT_TRUE(probe.waitForFinished(30000));
        const MediaTools::MediaProbe found = MediaTools::parseMediaProbe(probe.readAllStandardOutput());
        EXPECT_EQ(found.audioStreams, 2);
        EXPECT_EQ(found.firstAudioStream, 0);
        EXPECT_EQ(found.audioStream, c.stream);
        const QString plain = file + ".wav";
        ASSERT_MADE(makeWithFfmpeg(plain, {"-i", file}));
        const Wav wav = readWav(plain);
        ASSERT_GT(wav.channels, 0);
        EXPECT_NEAR(frequencyOf(wav.samples[0], wav.sampleRate), c.stream == 1 ? 1000 : 440, 20);
    }
}

TEST_F(RealMedia, EveryPathTakesTheAudioStreamFfmpegChooses) {
    // The second stream is the default one, so ffmpeg's own conversion takes
    // it: six channels of 1000 Hz (the first stream would give two of 440).
    const QString two = twoStreamFile(temp.file("two-streams.mkv"), 6, false, true);
    ASSERT_MADE(two);
    const auto checkFile = [](const QString& file, int channels, bool secondSilent) {
        SCOPED_TRACE(file.toStdString());
        const Wav wav = readWav(file);
        ASSERT_EQ(wav.channels, channels);
        EXPECT_NEAR(frequencyOf(wav.samples[0], wav.sampleRate), 1000, 20);
        if (secondSilent) {
            EXPECT_LT(peakOf(wav.samples[1]), 2);
        }
    };
    const auto checkTrack = [&](const Track& t) {
        checkFile(t.trackAudioStereo, 6, false);
        checkFile(t.trackAudioLeftMono, 1, false);
        checkFile(t.trackAudioRightMono, 1, false);
        checkFile(t.trackAudioLeft, 2, true);
    };

    // The single run: at most the run begun on the first stream before the
    // probe answered, and the one on the chosen stream; no steps after it.
    const QString counter = temp.file("two-streams.runs");
    countTool("ffmpeg", counter);
    Track single;
    ASSERT_NO_FATAL_FAILURE(process(single, two));
    MediaTools::clearToolPathOverrides();
    QFile runs(counter);
    ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
    EXPECT_LE(runs.readAll().count('\n'), 2);
    {
        SCOPED_TRACE("single run");
        checkTrack(single);
    }
    Track steps;
    ASSERT_NO_FATAL_FAILURE(process(steps, two, true));
    {
        SCOPED_TRACE("step by step");
        checkTrack(steps);
    }

    // The repair at a track load after a restart, for a mono and a solo setting.
    for (const auto setting : {ModuleGlobal::TrackAudioSettingLeftMono, ModuleGlobal::TrackAudioSettingLeftSolo}) {
        SCOPED_TRACE(MediaTools::settingLogName(setting).toStdString());
        Track t;
        t.trackFilePrimary = two;
        t.trackAudioSetting = setting;
        ASSERT_TRUE(t.StoreNewDBRecord());
        std::unique_ptr<RoutedAudioRepair> job(t.MissingSpecialAudioFixer());
        ASSERT_NE(job, nullptr);
        ASSERT_TRUE(job->waitForFinished(kJobWaitMs));
        ASSERT_TRUE(job->succeeded()) << job->errorText().toStdString();
        ASSERT_TRUE(job->applyTo(t));
        const bool mono = setting == ModuleGlobal::TrackAudioSettingLeftMono;
        checkFile(t.routedAudioFile(setting), mono ? 1 : 2, !mono);
    }

    // The picture of a dropped file, or of the missing-media search, shows
    // the same stream as the editor's.
    std::unique_ptr<WaveformPicture> picture(Track::FFMPEG_CreateWaveform(two, false));
    ASSERT_TRUE(picture->waitForFinished(kJobWaitMs));
    ASSERT_TRUE(picture->succeeded()) << picture->errorText().toStdString();
    EXPECT_EQ(picture->picture().image(), single.trackImagePrimary.image());
    EXPECT_EQ(steps.trackImagePrimary.image(), single.trackImagePrimary.image());
}

} // namespace

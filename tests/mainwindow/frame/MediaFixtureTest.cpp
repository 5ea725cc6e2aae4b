// The media files the tests make with ffmpeg: a test whose file could not
// be made never passes as a test that had nothing to do. ffmpeg that is not
// installed skips it; ffmpeg that runs and fails, crashes or runs too long
// fails it, with what ffmpeg said.
#include "mainwindow/support/RealPlayerMedia.h"
#include "support/FixtureTools.h"
#include "support/TempDir.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// PATH is only the folder given while this lives, so that the tools found
// are the ones put there.
class PathOnly {
public:
    explicit PathOnly(const QString& folder) : mOld(qgetenv("PATH")) { qputenv("PATH", QFile::encodeName(folder)); }
    ~PathOnly() { qputenv("PATH", mOld); }
    PathOnly(const PathOnly&) = delete;
    PathOnly& operator=(const PathOnly&) = delete;

private:
    QByteArray mOld;
};

// A stand-in for ffmpeg in the folder: a shell script of the body given.
void putFfmpeg(const TempDir& bin, const QByteArray& body) {
    QFile script(bin.file(QStringLiteral("ffmpeg")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n" + body + "\n");
    script.close();
    ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

// What the running test would have been told while the call ran, kept from
// the test itself.
std::vector<testing::TestPartResult> resultsOf(const std::function<void()>& call) {
    testing::TestPartResultArray results;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        call();
    }
    std::vector<testing::TestPartResult> out;
    for (int i = 0; i < results.size(); ++i)
        out.push_back(results.GetTestPartResult(i));
    return out;
}

// A test body that ends at the files it needs, as the media tests do; true
// when it went on past them.
void needs(const QString& first, const QString& second, bool& wentOn) {
    ASSERT_MADE(first, second);
    wentOn = true;
}

} // namespace

TEST(MediaFixture, AFileThatCouldNotBeMadeFailsTheTestWithWhatFfmpegSaidAndOnlyAToolNotInstalledSkipsIt) {
    const struct {
        const char* name;
        const char* ffmpeg; // the stand-in's script; nullptr: none installed
        int waitMs;
        testing::TestPartResult::Type told;
        std::vector<const char*> saying;
    } cases[] = {
        {"not installed", nullptr, kFixtureToolWaitMs, testing::TestPartResult::kSkip,
         {"ffmpeg is not installed"}},
        {"fails", "echo 'Unknown encoder libx264' >&2; exit 1", kFixtureToolWaitMs,
         testing::TestPartResult::kFatalFailure,
         {"ffmpeg failed to make clip.mp4 (exit code 1)", "Unknown encoder libx264", "-c:v libx264"}},
        {"crashes", "echo 'half an encode'; kill -SEGV $$", kFixtureToolWaitMs,
         testing::TestPartResult::kFatalFailure, {"ffmpeg failed to make clip.mp4 (it crashed)", "half an encode"}},
        // Past its limit (shortened here) ffmpeg is stopped: it would
        // otherwise never end.
        {"runs too long", "echo 'still encoding'; exec /bin/sleep 600", 2000, testing::TestPartResult::kFatalFailure,
         {"ffmpeg did not finish making clip.mp4 within 2 s", "still encoding"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir bin;
        TempDir media;
        if (c.ffmpeg)
            putFfmpeg(bin, c.ffmpeg);
        const PathOnly path(bin.path());
        QString made = QStringLiteral("not asked");
        const auto results = resultsOf([&] {
            made = runFixtureTool(QStringLiteral("ffmpeg"), {"-c:v", "libx264", media.file("clip.mp4")},
                                  QStringLiteral("clip.mp4"), c.waitMs)
                       ? media.file(QStringLiteral("clip.mp4"))
                       : QString();
        });
        EXPECT_TRUE(made.isEmpty());
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].type(), c.told);
        for (const char* words : c.saying)
            EXPECT_NE(std::string(results[0].message()).find(words), std::string::npos)
                << "not said: " << words << "\nsaid: " << results[0].message();
    }
}

TEST(MediaFixture, AClipMakerFailsTheTestWhenFfmpegFails) {
    TempDir bin;
    TempDir media;
    putFfmpeg(bin, "echo 'Error while opening encoder' >&2; exit 1");
    const PathOnly path(bin.path());
    QString clip = QStringLiteral("not asked");
    const auto results = resultsOf([&] { clip = makeH264Clip(media, QStringLiteral("clip.mp4"), 2.0); });
    EXPECT_TRUE(clip.isEmpty());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].type(), testing::TestPartResult::kFatalFailure);
    // What ffmpeg said, and the command that made it say so: the tool found
    // in PATH and the file it was to write.
    const std::string message = results[0].message();
    for (const QString& words : {QStringLiteral("Error while opening encoder"),
                                 QStringLiteral("command: ") + bin.file(QStringLiteral("ffmpeg")),
                                 media.file(QStringLiteral("clip.mp4"))})
        EXPECT_NE(message.find(words.toStdString()), std::string::npos)
            << "not said: " << words.toStdString() << "\nsaid: " << message;
}

TEST(MediaFixture, AMadeFileIsItsPathAndNothingIsTold) {
    TempDir bin;
    TempDir media;
    // The last argument is the file to write.
    putFfmpeg(bin, "for last; do :; done; echo made > \"$last\"");
    const PathOnly path(bin.path());
    QString clip;
    const auto results = resultsOf([&] { clip = makeH264Clip(media, QStringLiteral("clip.mp4"), 2.0); });
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(clip, media.file(QStringLiteral("clip.mp4")));
    EXPECT_TRUE(QFile::exists(clip));
}

TEST(MediaFixture, ATestEndsAtAFileNotMadeAndFailsWhereItsMakerSaidNothing) {
    bool wentOn = false;
    auto results = resultsOf([&] { needs(QStringLiteral("/a.mp4"), QString(), wentOn); });
    EXPECT_FALSE(wentOn);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].type(), testing::TestPartResult::kFatalFailure);

    results = resultsOf([&] { needs(QStringLiteral("/a.mp4"), QStringLiteral("/b.mp4"), wentOn); });
    EXPECT_TRUE(wentOn);
    EXPECT_TRUE(results.empty());
}

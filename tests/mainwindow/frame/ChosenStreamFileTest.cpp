// The WAV files that ffmpeg writes of a film's chosen audio stream, when
// the film's player does not play that stream by itself: a write stopped
// on the way (the player took another film, closed, or went) leaves no
// cut-off file behind. Real ffprobe and ffmpeg runs on films made at test
// time; the player is a fake, as only the file it holds matters here.
#include "mainwindow/frame/PlayerFileProbe.h"
#include "mainwindow/support/FakeMoviePlayer.h"
#include "mainwindow/support/RealPlayerMedia.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A wait that takes in ffprobe and the start of an ffmpeg run on a busy
// machine.
constexpr int kRunWaitMs = 90000;

// Ten minutes of two silent streams, mono first and the stereo one the
// default: its chosen stream is the second, and writing it (about 115 MB)
// lasts long enough to be stopped on the way.
QString makeLongFilm(const TempDir& dir, const QString& name) {
    return makeWithFfmpeg(dir, name,
                          {"-f", "lavfi", "-i", "anullsrc=r=48000:cl=mono:d=600:nb_samples=48000", "-f",
                           "lavfi", "-i", "anullsrc=r=48000:cl=stereo:d=600:nb_samples=48000", "-map", "0:a",
                           "-map", "1:a", "-c:a", "flac", "-disposition:a:0", "0", "-disposition:a:1",
                           "default"});
}

// Every file in the stream folders of the temporary folder.
QStringList streamFiles(const QString& temp) {
    QStringList files;
    const QStringList folders =
        QDir(temp).entryList({QStringLiteral("vardelos-stream-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& folder : folders) {
        QDirIterator it(QDir(temp).filePath(folder), QDir::Files | QDir::Hidden | QDir::System);
        while (it.hasNext())
            files << it.next();
    }
    return files;
}

} // namespace

TEST(ChosenStreamFile, AWriteStoppedOnTheWayTakesItsFileWithIt) {
    TempDir media;
    const QString first = makeLongFilm(media, QStringLiteral("first.mka"));
    const QString second = makeLongFilm(media, QStringLiteral("second.mka"));
    ASSERT_MADE(first, second);
    struct Stop {
        const char* name;
        std::function<void(FakeMoviePlayer*&)> stop;
        // What is left once everything has settled: the stream of the film
        // the player took instead, or nothing at all.
        int filesLeft;
        bool folderLeft;
    };
    const Stop stops[] = {
        {"another film opened", [&](FakeMoviePlayer*& p) { p->open(second, 600.0); }, 1, true},
        {"back and forth three times",
         [&](FakeMoviePlayer*& p) {
             // Each change comes while the film before is written.
             const QString films[] = {second, first, second};
             for (int change = 0; change < 3; ++change) {
                 p->open(films[change], 600.0);
                 EXPECT_TRUE(streamFiles(QDir::tempPath()).isEmpty())
                     << "a cut-off stream stayed, change " << change;
                 if (change < 2) {
                     ASSERT_TRUE(QTest::qWaitFor([] { return !streamFiles(QDir::tempPath()).isEmpty(); },
                                                 kRunWaitMs));
                 }
             }
         },
         1, true},
        {"the player closed", [](FakeMoviePlayer*& p) { p->close(); }, 0, true},
        {"the player gone",
         [](FakeMoviePlayer*& p) {
             delete p;
             p = nullptr;
         },
         0, false},
    };
    for (const Stop& s : stops) {
        SCOPED_TRACE(s.name);
        TempDir temp;
        const TemporaryFolderIn inTemp(temp.path());
        auto* player = new FakeMoviePlayer;
        PlayerFileProbe* chooser = PlayerFileProbe::attach(player, PlayerFileProbe::Sound::MayBeHeard);
        player->open(first, 600.0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !streamFiles(temp.path()).isEmpty(); }, kRunWaitMs))
            << "the chosen stream was not written";
        const QStringList writing = streamFiles(temp.path());
        ASSERT_EQ(writing.size(), 1);
        ASSERT_TRUE(chooser->isWorking()) << "the write ended before it could be stopped";
        ASSERT_TRUE(chooser->chosenStreamFile().isEmpty());

        s.stop(player);
        EXPECT_FALSE(QFileInfo::exists(writing.front())) << "the cut-off stream stayed";

        if (player) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !chooser->isWorking(); }, kRunWaitMs));
        }
        const QStringList left = streamFiles(temp.path());
        EXPECT_EQ(left.size(), s.filesLeft) << left.join(QLatin1Char(' ')).toStdString();
        if (s.filesLeft > 0 && !left.isEmpty()) {
            EXPECT_EQ(left.front(), chooser->chosenStreamFile());
            // Ten minutes of 16-bit stereo at 48 kHz and a header.
            EXPECT_GT(QFileInfo(left.front()).size(), 115200000) << "the stream heard is cut off";
        }
        // The folder and the lock beside it stay while the player lives, and
        // go with it.
        const QStringList entries =
            QDir(temp.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        EXPECT_EQ(entries.size(), s.folderLeft ? 2 : 0) << entries.join(QLatin1Char(' ')).toStdString();
        delete player;
        EXPECT_TRUE(QDir(temp.path())
                        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                        .isEmpty());
    }
}

// The read of a film's length through its file (an elementary stream tells
// none standing), while the file at its path reads slowly or not at all:
// the read never holds the player's thread, and it stops as soon as the
// player leaves the file and its read under way returns.
#include "player/PictureView.h"
#include "player/PipelinePlayer.h"
#include "player/support/PlayerFilms.h"
#include "player/support/PlayerWaits.h"
#include "support/FixtureTools.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// Whether this program reads the file as a stream does: held open, read
// from its start on. (The pipeline opens and closes it a few times as it
// sets up, before it reads; a look at a few of its bytes opens it without
// waiting and reads at places, moving no position.)
bool readAsAStream(dev_t device, ino_t inode) {
    for (int fd = 0; fd < 1024; ++fd) {
        struct stat status {};
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_dev == device &&
            status.st_ino == inode && !(::fcntl(fd, F_GETFL) & O_NONBLOCK) && ::lseek(fd, 0, SEEK_CUR) > 0)
            return true;
    }
    return false;
}

// Once the player's pipeline reads its file, a named pipe made beside it
// is moved into its place at once: the pipeline reads on in the file it
// opened, and whatever opens the path after it opens the pipe, which no
// one writes to yet (its open waits for a writer) and which then gets the
// file's bytes slowly, as from a share that has become slow. Watched on a
// thread of its own, woken by the file's opens and reads.
class PipeAfterFirstReads {
public:
    PipeAfterFirstReads(const QString& path, const QByteArray& bytes)
        : mPath(QFile::encodeName(path)), mPipe(mPath + ".pipe"), mBytes(bytes) {
        struct stat status {};
        mNotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (mNotify < 0 || ::stat(mPath.constData(), &status) != 0 ||
            ::inotify_add_watch(mNotify, mPath.constData(), IN_OPEN | IN_ACCESS) < 0)
            return;
        mDevice = status.st_dev;
        mInode = status.st_ino;
        mWatcher = std::thread([this] { watch(); });
    }
    ~PipeAfterFirstReads() {
        mStop = true;
        if (mWatcher.joinable())
            mWatcher.join();
        if (mWriter.joinable())
            mWriter.join();
        if (mNotify >= 0)
            ::close(mNotify);
        if (mWriteEnd >= 0)
            ::close(mWriteEnd);
        if (!mSwapped)
            return;
        // A reader still waiting on the pipe's open gets a writer, which
        // goes at once: its read ends.
        const int fd = ::open(mPath.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        ::unlink(mPath.constData());
    }
    bool swapped() const { return mSwapped; }

    // Someone has opened the pipe to read it (or waits in its open): the
    // pipe's writing end opens, and the reader's open returns.
    bool readerCame() {
        if (mWriteEnd < 0)
            mWriteEnd = ::open(mPath.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return mWriteEnd >= 0;
    }

    // The file's bytes are written into the pipe slowly, half a KiB every
    // 20 ms: its first 32 KiB, then none, the pipe held open (a share that
    // has stopped answering: its reader waits in its read) until it is told
    // to go on, then the rest, until the reader has let go of the pipe.
    void feedSlowlyThenStall() {
        if (mWriteEnd < 0)
            return;
        mWriter = std::thread([this] {
            // A reader gone is told by the write, not by a signal.
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            const QByteArray& bytes = mBytes;
            const qsizetype stallAt = std::min<qsizetype>(32 * 1024, bytes.size() / 4);
            qsizetype written = 0;
            // Whoever reads the pipe may open and close it a few times as it
            // sets up: it has let go of it once it has read from it and no
            // one reads it any more.
            bool readFrom = false;
            while (!mStop && !mReaderGone && written < bytes.size()) {
                bool noReader = false;
                mStalled = written >= stallAt && !mGoesOn;
                if (!mStalled) {
                    const qsizetype count = std::min<qsizetype>(512, bytes.size() - written);
                    const ssize_t n =
                        ::write(mWriteEnd, bytes.constData() + written, static_cast<size_t>(count));
                    if (n > 0)
                        written += n;
                    noReader = n < 0 && errno == EPIPE;
                    mWritten = written;
                }
                int unread = 0;
                if (::ioctl(mWriteEnd, FIONREAD, &unread) == 0 && unread < written)
                    readFrom = true;
                // The write end tells an error while no one reads the pipe.
                struct pollfd writeEnd {
                    mWriteEnd, 0, 0
                };
                if (::poll(&writeEnd, 1, 20) > 0 && (writeEnd.revents & POLLERR))
                    noReader = true;
                mReaderGone = readFrom && noReader;
            }
        });
    }
    qsizetype written() const { return mWritten; }
    // Its first bytes are written: nothing more comes.
    bool stalled() const { return mStalled; }
    // The rest of the bytes come (slowly).
    void goOn() { mGoesOn = true; }
    // The reader let go of the pipe.
    bool readerGone() const { return mReaderGone; }

private:
    void watch() {
        while (!mStop) {
            struct pollfd events {
                mNotify, POLLIN, 0
            };
            if (::poll(&events, 1, 100) <= 0)
                continue;
            char buffer[4096];
            while (::read(mNotify, buffer, sizeof buffer) > 0) {
            }
            if (readAsAStream(mDevice, mInode)) {
                mSwapped = ::mkfifo(mPipe.constData(), 0600) == 0 &&
                           ::rename(mPipe.constData(), mPath.constData()) == 0;
                return;
            }
        }
    }

    QByteArray mPath;
    QByteArray mPipe;
    const QByteArray mBytes;
    int mNotify = -1;
    int mWriteEnd = -1;
    dev_t mDevice = 0;
    ino_t mInode = 0;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mSwapped{false};
    std::atomic<bool> mReaderGone{false};
    std::atomic<bool> mStalled{false};
    std::atomic<bool> mGoesOn{false};
    std::atomic<qsizetype> mWritten{0};
    std::thread mWatcher;
    std::thread mWriter;
};

// Stands the player on each frame, paused, and waits for its picture.
void standsOnEach(PipelinePlayer& player, std::initializer_list<qint64> frames, const char* when) {
    qint64 longestMs = 0;
    for (const qint64 frame : frames) {
        QElapsedTimer move;
        move.start();
        player.setPosition(frame / 25.0 + 0.01);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return player.isSettled() && numberOfPicture(player.pictureView()->picture()) == frame; },
            10000))
            << "the player did not stand on frame " << frame << " " << when << ": it shows "
            << numberOfPicture(player.pictureView()->picture());
        longestMs = std::max(longestMs, move.elapsed());
    }
    std::printf("[ figures  ] %s: the longest of %d moves landed in %lld ms\n", when,
                static_cast<int>(frames.size()), static_cast<long long>(longestMs));
}
} // namespace

// A 20 s MPEG video elementary stream, whose length only reading it through
// tells, is opened as a track opens it; as soon as its pipeline reads it,
// its path becomes a pipe that no writer has opened yet, then one that gets
// the film's first bytes slowly, and then none for a while. The read of its
// length waits on the pipe all along: the player loads all the same and
// stands on every place asked, its picture there each time. Left (another
// file opened, the file closed, the player let go) while that read waits
// for bytes, the player does not wait for it (the film opened next loads
// and keeps its own length), and the read lets go of the pipe as soon as
// its read under way returns, long before the film's end.
TEST(PipelinePlayerLengthScan, NeverHoldsThePlayerAndStopsWhenThePlayerLeaves) {
    TempDir dir;
    const QString film = makeNumberedFilm(dir, "film.m2v", 20.0, "25", 25, {"-c:v", "mpeg2video"});
    const QString other = makeNumberedFilm(dir, "other.mp4", 8.0, "25", 25);
    ASSERT_MADE(film, other);
    const QByteArray bytes = [&] {
        QFile in(film);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }();
    ASSERT_FALSE(bytes.isEmpty());
    enum class Leaves { ForAnotherFile, Closed, Deleted };
    const struct {
        const char* name;
        Leaves leaves;
    } cases[] = {{"another file opened", Leaves::ForAnotherFile},
                 {"the file closed", Leaves::Closed},
                 {"the player let go", Leaves::Deleted}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QStringLiteral("slow-%1.m2v").arg(static_cast<int>(c.leaves)));
        {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        }
        auto player = std::make_unique<PipelinePlayer>(true);
        PipeAfterFirstReads pipe(path, bytes);
        // The track's length, which the read of the film's own replaces.
        ASSERT_TRUE(player->open(path, 30.0));
        ASSERT_TRUE(QTest::qWaitFor([&] { return pipe.swapped(); }, 15000))
            << "no pipe was put in the file's place once the player read it";
        // The read of the length comes to the pipe after the pipeline has
        // loaded; it waits there, in its open, until a writer comes.
        ASSERT_TRUE(waitPausedSettled(*player))
            << "the player did not load while the read of its length waited on its file";
        standsOnEach(*player, {100, 37, 410, 250},
                     "while the read of its length waited for its file to open");
        ASSERT_TRUE(QTest::qWaitFor([&] { return pipe.readerCame(); }, 10000))
            << "the read of the film's length never came to its path (it read the film before the pipe was "
               "put in its place, or never read it): the player's length is "
            << player->duration() << " s, the track's 30 s";
        pipe.feedSlowlyThenStall();
        standsOnEach(*player, {5, 333, 120}, "while the read of its length read its file slowly");
        ASSERT_TRUE(QTest::qWaitFor([&] { return pipe.stalled(); }, 10000))
            << "the pipe's first bytes were not written: " << pipe.written() << " bytes written, "
            << (pipe.readerGone() ? "its reader gone" : "its reader there");
        standsOnEach(*player, {222}, "while the read of its length waited for its file's bytes");
        ASSERT_FALSE(pipe.readerGone())
            << "the read of the film's length let go of its file before it was left";

        switch (c.leaves) {
        case Leaves::ForAnotherFile:
            ASSERT_TRUE(player->open(other));
            break;
        case Leaves::Closed:
            player->close();
            break;
        case Leaves::Deleted:
            player.reset();
            break;
        }
        // The player never waits for the read it has left, whose read
        // under way waits for bytes: the film opened next loads.
        if (c.leaves == Leaves::ForAnotherFile) {
            ASSERT_TRUE(waitPausedSettled(*player))
                << "the film opened next did not load while the read of the one left waited for its bytes";
            standsOnEach(*player, {60}, "in the film opened next");
            EXPECT_NEAR(player->duration(), 8.0, 0.05) << "the film opened next took another film's length";
        }
        // Its read under way given its bytes, the read of the length lets go
        // of the file left, long before its end.
        pipe.goOn();
        EXPECT_TRUE(QTest::qWaitFor([&] { return pipe.readerGone(); }, 10000))
            << "the read of the length of the file the player left still reads it";
    }
}

// An MP4 written in fragments has the length of all its fragments, the
// last second of film after its last keyframe included, whether its writer
// finished it (an index of its keyframes at its end, from which GStreamer's
// demuxer tells the last keyframe's time) or it stopped without (a
// recording cut off, from which the demuxer tells its first fragment's
// end); a film written whole, its index in its header, keeps the length its
// demuxer tells. Each stands at its last frame at its end.
TEST(PipelinePlayerLengthScan, AnMp4WrittenInFragmentsLastsToItsLastFrame) {
    TempDir dir;
    constexpr double kSeconds = 9.0;
    const QStringList inFragments{"-movflags", "frag_keyframe+empty_moov"};
    const QString finished = makeNumberedFilm(dir, "finished.mp4", kSeconds, "25", 50, inFragments);
    ASSERT_MADE(finished);
    // The same film without the index its writer puts at its end.
    QFile whole(finished);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    QByteArray bytes = whole.readAll();
    const qsizetype index = bytes.lastIndexOf("mfra");
    ASSERT_GT(index, 4) << "the finished film has no index at its end";
    bytes.truncate(index - 4);
    const QString cutOff = dir.file("cut-off.mp4");
    QFile out(cutOff);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(bytes), bytes.size());
    out.close();
    const QString written = makeNumberedFilm(dir, "written-whole.mp4", kSeconds, "25", 50);
    ASSERT_MADE(written);

    for (const QString& file : {finished, cutOff, written}) {
        SCOPED_TRACE(file.toStdString());
        PipelinePlayer player(true);
        player.pictureView()->resize(320, 240);
        player.pictureView()->show();
        ASSERT_TRUE(openPaused(player, file));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return std::abs(player.duration() - kSeconds) < 0.5 / 25.0; }, 15000))
            << "its length is " << player.duration() << " s";
        player.setPosition(kSeconds - 0.5 / 25.0);
        ASSERT_TRUE(waitPausedSettled(player));
        EXPECT_EQ(numberOfPicture(player.pictureView()->picture()), qRound(kSeconds * 25) - 1);
    }
}

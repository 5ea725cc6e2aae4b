#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

// Writes a film's bytes into a file as a render does: its first seconds at
// once, then the rest in small steps, about four seconds of film a second
// (or as many as told: one, as a recorder writes what it records), on a
// thread of its own (a writer is another program), until it is all written
// or let go. The bytes go in as they come, wherever a step ends: a
// transport stream's by whole packets, another container's anywhere, as
// an encoder's buffered writes leave them. Held, it writes nothing (a
// writer stopped, or behind on a busy machine) until it goes on, then
// catches up with its pace at once, as a recorder writes what it recorded
// meanwhile.
class GrowingFile {
public:
    // A transport stream's packets: the file grows by whole ones.
    static constexpr qsizetype kPacket = 188;
    // A step every 40 ms.
    static constexpr int kStepMs = 40;

    GrowingFile(const QString& whole, const QString& path, double seconds, double firstSeconds,
                double filmPerSecond = 25.0 / 6.0)
        : mPath(path) {
        QFile in(whole);
        if (!in.open(QIODevice::ReadOnly))
            return;
        mBytes = in.readAll();
        const double perSecond = mBytes.size() / seconds;
        mWritten = static_cast<qsizetype>(perSecond * firstSeconds) / kPacket * kPacket;
        mPerSecond = perSecond * filmPerSecond;
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(mBytes.left(mWritten)) != mWritten)
            return;
        mMade = true;
        mWriter = std::thread([this] { write(); });
    }
    ~GrowingFile() {
        {
            std::lock_guard lock(mMutex);
            mStop = true;
        }
        mWake.notify_all();
        if (mWriter.joinable())
            mWriter.join();
    }
    bool made() const { return mMade; }
    // Its whole film is written: it grows no more.
    bool done() {
        std::lock_guard lock(mMutex);
        return mWritten >= mBytes.size();
    }
    // The bytes written so far.
    qsizetype written() {
        std::lock_guard lock(mMutex);
        return mWritten;
    }
    // Writes no further than that many bytes until it goes on.
    void holdAt(qsizetype bytes) {
        std::lock_guard lock(mMutex);
        mHoldAt = bytes;
    }
    void goOn() {
        std::lock_guard lock(mMutex);
        mHoldAt = mBytes.size();
    }

private:
    // Keeps to its pace however late the machine wakes it: what is written
    // is what the time since the start says.
    void write() {
        QFile out(mPath);
        if (!out.open(QIODevice::Append))
            return;
        const auto start = std::chrono::steady_clock::now();
        const qsizetype first = mWritten;
        std::unique_lock lock(mMutex);
        while (mWritten < mBytes.size()) {
            if (mWake.wait_for(lock, std::chrono::milliseconds(kStepMs), [this] { return mStop; }))
                return;
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const qsizetype due = std::min(
                {mBytes.size(), mHoldAt, first + static_cast<qsizetype>(mPerSecond * elapsed) / kPacket * kPacket});
            if (due <= mWritten)
                continue;
            const QByteArray next = mBytes.mid(mWritten, due - mWritten);
            if (out.write(next) != next.size() || !out.flush())
                return;
            mWritten += next.size();
        }
    }

    QString mPath;
    QByteArray mBytes;
    // Bytes written a second.
    double mPerSecond = 0.0;
    std::mutex mMutex;
    std::condition_variable mWake;
    qsizetype mWritten = 0;
    bool mStop = false;
    qsizetype mHoldAt = std::numeric_limits<qsizetype>::max();
    bool mMade = false;
    std::thread mWriter;
};

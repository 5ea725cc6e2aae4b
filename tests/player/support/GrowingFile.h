#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Writes a film's bytes (a transport stream's) into a file as a render
// does: its first seconds at once, then the rest in small steps, about four
// seconds of film a second, on a thread of its own (a writer is another
// program), until it is all written or let go.
class GrowingFile {
public:
    // A transport stream's packets: the file grows by whole ones.
    static constexpr qsizetype kPacket = 188;

    GrowingFile(const QString& whole, const QString& path, double seconds, double firstSeconds)
        : mPath(path) {
        QFile in(whole);
        if (!in.open(QIODevice::ReadOnly))
            return;
        mBytes = in.readAll();
        const double perSecond = mBytes.size() / seconds;
        mWritten = static_cast<qsizetype>(perSecond * firstSeconds) / kPacket * kPacket;
        mStep = std::max<qsizetype>(kPacket, static_cast<qsizetype>(perSecond / 6) / kPacket * kPacket);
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

private:
    void write() {
        QFile out(mPath);
        if (!out.open(QIODevice::Append))
            return;
        std::unique_lock lock(mMutex);
        while (mWritten < mBytes.size()) {
            if (mWake.wait_for(lock, std::chrono::milliseconds(40), [this] { return mStop; }))
                return;
            const QByteArray next = mBytes.mid(mWritten, mStep);
            if (out.write(next) != next.size() || !out.flush())
                return;
            mWritten += next.size();
        }
    }

    QString mPath;
    QByteArray mBytes;
    qsizetype mStep = 0;
    std::mutex mMutex;
    std::condition_variable mWake;
    qsizetype mWritten = 0;
    bool mStop = false;
    bool mMade = false;
    std::thread mWriter;
};

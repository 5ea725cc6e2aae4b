#pragma once

#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>

class MediaJob;

// Turns dropped media files into tracks one after the other, in the order
// they were dropped, without blocking: each file is first asked for its
// duration (a file that ffprobe cannot read, that has no duration, or that
// holds no audio or video, such as a picture or a text file, is no movie
// and is skipped), then a track is made from it (TrackFromFile), which
// comes last in the track list. Files added while the queue runs join its
// end. When the queue has run dry, finished() tells how many tracks were
// made, once for the whole run.
class TrackDropQueue : public QObject {
    Q_OBJECT
public:
    explicit TrackDropQueue(QObject* parent = nullptr);
    ~TrackDropQueue() override;

    void add(const QString& file);
    bool isRunning() const { return mRunning; }
    // Files still waiting, the one being worked on not counted.
    int pending() const { return static_cast<int>(mFiles.size()); }

signals:
    // One file is done: created tells whether it became a track.
    void fileDone(const QString& file, bool created);
    void finished(int tracksCreated);

private:
    void next();
    void probed(const QString& file, bool isMovie);

    QQueue<QString> mFiles;
    QPointer<MediaJob> mJob;
    bool mRunning = false;
    int mCreated = 0;
};

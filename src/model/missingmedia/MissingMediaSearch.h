#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

// The Missing Media Locator's search of one folder (or of none) for the
// missing files of MissingMedia::MissingTrackList, without blocking the GUI
// thread: the index pass and then, while files are still missing, the
// folder walk run on a worker thread (MissingMediaSearchWorker) over copies
// of the missing slots. Each file found is put into its track and the track
// is written here, on the GUI thread, as soon as it is reported.
// Destroying the object mid-search stops the worker without waiting for it;
// nothing it still reports reaches anyone.
class MissingMediaSearch : public QObject {
    Q_OBJECT
public:
    explicit MissingMediaSearch(QObject* parent = nullptr);
    ~MissingMediaSearch() override;

    // folder empty: the index everywhere and no walk of a folder.
    void start(const QString& folder);
    // The worker stops at its next entry or within a moment of a running
    // program; finished(true) follows.
    void cancel();
    bool isRunning() const { return mRunning; }

signals:
    void progress(const QString& text);
    // A slot of a listed track has taken a found file.
    void slotFilled();
    void finished(bool cancelled);

private:
    std::shared_ptr<std::atomic<bool>> mStop;
    bool mRunning = false;
};

#pragma once

#include <QList>
#include <QObject>
#include <QVariantMap>

// A background pass of the main window (the backup pass, the marker sync
// pass). The working database may only be used from the GUI thread, so a
// pass runs there, as one call queued behind the events already waiting:
// Start() queues it, Run is raised once, and the pass ends when its handler
// returns. A pass never starts a second time while it runs or waits to run.
// What the pass posts for the window (AddUserInterfaceUpdate) arrives as one
// UserInterfaceUpdate after the pass.
class PassThread : public QObject {
    Q_OBJECT
public:
    explicit PassThread(int priority, QObject* parent = nullptr);

    // Kept for the record; a pass on the GUI thread has no priority or stack.
    int Priority;
    int StackSize = 0;

    // False (and nothing queued) while a pass is queued or running.
    bool Start();
    // Queued or running.
    bool isRunning() const { return m_state != Idle; }
    // How many passes have run to their end.
    int passCount() const { return m_passes; }

    // Called by the Run handler: an item for the window.
    void AddUserInterfaceUpdate(const QVariantMap& item);

    // Runs a queued pass at once (tests); false when none is queued.
    bool runQueuedPass();

signals:
    void Run();
    void UserInterfaceUpdate(const QList<QVariantMap>& items);

private:
    enum State { Idle, Queued, Running };
    void runPass();
    State m_state = Idle;
    int m_passes = 0;
    QList<QVariantMap> m_posted;
};

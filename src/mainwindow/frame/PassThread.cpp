/*
 * Runs a pass from the event loop, then delivers the items it posted in one signal.
 */
#include "mainwindow/frame/PassThread.h"

#include <QTimer>

PassThread::PassThread(int priority, QObject* parent) : QObject(parent), Priority(priority) {}

bool PassThread::Start() {
    if (m_state != Idle)
        return false;
    m_state = Queued;
    QTimer::singleShot(0, this, [this] {
        // runQueuedPass() may have run the pass already; it must not run twice.
        if (m_state == Queued)
            runPass();
    });
    return true;
}

bool PassThread::runQueuedPass() {
    if (m_state != Queued)
        return false;
    runPass();
    return true;
}

void PassThread::AddUserInterfaceUpdate(const QVariantMap& item) {
    m_posted << item;
}

void PassThread::runPass() {
    m_state = Running;
    m_posted.clear();
    emit Run();
    ++m_passes;
    // Idle comes before the update goes out, so its handler can call Start() again.
    m_state = Idle;
    if (!m_posted.isEmpty()) {
        const QList<QVariantMap> items = m_posted;
        m_posted.clear();
        emit UserInterfaceUpdate(items);
    }
}

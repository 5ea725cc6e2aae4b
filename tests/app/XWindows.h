#pragma once

#include <QList>
#include <QString>

// The X server's own view of the windows, for tests that run under a real X
// server (xvfb): which top-level windows a process shows, their stacking
// order and the input focus. Without an X server (or without xcb at build
// time) isOpen() is false.
class XWindows {
public:
    XWindows();
    ~XWindows();
    XWindows(const XWindows&) = delete;
    XWindows& operator=(const XWindows&) = delete;

    bool isOpen() const;
    // The viewable top-level windows of a process, bottom to top.
    QList<quint32> windowsOf(qint64 pid) const;
    // Every viewable top-level window, bottom to top.
    QList<quint32> stacking() const;
    QString title(quint32 window) const;
    quint32 focus() const;
    // Asks the window to close, as a window manager's close button does.
    void requestClose(quint32 window) const;

private:
    void* mConnection = nullptr;
};

#pragma once

#include "core/global/Services.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QListWidget;
class QPushButton;

// The "Debug Log" window of a development build: the development log's
// lines, newest on top, and a developer test that reads a chosen file.
class Window2 : public QWidget {
    Q_OBJECT
public:
    Window2();

    QListWidget* Listbox1() const { return mList; }
    QPushButton* PushButton1() const { return mButton; }
    // The test: reads the file as 64-bit integers, skipping a 48,000th of its
    // length after each, and returns the lines it logs (the path first).
    static QStringList readTestFile(const QString& path);

private:
    void PushButton1_Action();

    QListWidget* mList;
    QPushButton* mButton;
};

// The development log's window side: the single instance of the debug log
// window, created again (empty) when a line arrives while none is open.
// Lines from other threads are handed to the GUI thread.
class DebugLogSink : public QObject, public IDevLog {
    Q_OBJECT
public:
    DebugLogSink() = default;
    ~DebugLogSink() override;
    // The open window, else a new one that shows itself.
    Window2& window();
    bool hasWindow() const { return mWindow; }
    void insertTopRow(const QString& line) override;

private:
    void insertOnGuiThread(const QString& line);
    QPointer<Window2> mWindow;
};

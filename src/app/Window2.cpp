/*
 * Shows development log lines in a list window and lets a developer dump sampled values from a
 * chosen file. DebugLogSink receives the lines, moves them to its own thread when needed and opens
 * the window on demand.
 */
#include "app/Window2.h"

#include "app/AppObject.h"
#include "app/IProjectDialogs.h"
#include "controls/SecondaryMenuBar.h"
#include "core/global/ModuleGlobal.h"

#include <QDataStream>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QThread>

Window2::Window2() {
    SecondaryMenuBar::install(this, SecondaryMenuBar::Kind::ApplicationDefault);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Debug Log"));
    resize(902, 400);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);

    mList = new QListWidget(this);
    mList->setObjectName(QStringLiteral("Listbox1"));
    mList->setGeometry(0, 0, 902, 343);
    mList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mList->setDragDropMode(QAbstractItemView::NoDragDrop);

    mButton = new QPushButton(QStringLiteral("Test"), this);
    mButton->setObjectName(QStringLiteral("PushButton1"));
    mButton->setGeometry(40, 355, 80, 20);
    mButton->setAutoDefault(false);
    connect(mButton, &QPushButton::clicked, this, &Window2::PushButton1_Action);
    SecondaryMenuBar::makeRoomForBar(this);
}

QStringList Window2::readTestFile(const QString& path) {
    // The path goes in first, so a file that cannot be opened still yields one line.
    QStringList lines{path};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    QDataStream stream(&file);
    const qint64 length = file.size();
    while (!stream.atEnd()) {
        qint64 value = 0;
        stream >> value;
        // Whole-number division: a 480,000-byte file skips 10 bytes after each 8-byte value, while
        // one under 48,000 bytes skips none and is read end to end.
        const int skip = static_cast<int>(length / 48000);
        if (skip > 0)
            stream.skipRawData(skip);
        lines << QString::number(length) + QStringLiteral(" sound: ") + QString::number(value);
        // A short last read leaves the stream failed but at its end.
        if (stream.status() != QDataStream::Ok)
            break;
    }
    return lines;
}

void Window2::PushButton1_Action() {
    IProjectDialogs* dialogs = AppObject::instance().dialogs();
    const QString path = dialogs ? dialogs->chooseAnyFile(this) : QString();
    if (path.isEmpty())
        return;
    for (const QString& line : readTestFile(path))
        ModuleGlobal::log(line);
}

DebugLogSink::~DebugLogSink() {
    // The window has no parent, so the sink deletes it; if it was closed and destroyed earlier,
    // the QPointer is null and delete does nothing.
    delete mWindow;
}

Window2& DebugLogSink::window() {
    // Closing the window destroys it and clears mWindow, which is what makes the next line open a
    // fresh one.
    if (!mWindow) {
        mWindow = new Window2();
        mWindow->show();
    }
    return *mWindow;
}

void DebugLogSink::insertTopRow(const QString& line) {
    // Widgets may only be touched on the GUI thread, so the sink must live there. The queued call
    // copies the line and is dropped if the sink is destroyed first.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, line] { insertOnGuiThread(line); }, Qt::QueuedConnection);
        return;
    }
    insertOnGuiThread(line);
}

void DebugLogSink::insertOnGuiThread(const QString& line) {
    window().Listbox1()->insertItem(0, line);
}

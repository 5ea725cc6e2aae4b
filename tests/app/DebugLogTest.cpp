// The debug log window of development builds.
#include "app/AppObject.h"
#include "app/Window2.h"
#include "core/global/ModuleGlobal.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QThread>

namespace {

QString writeFile(const TempDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.file(name);
    QFile file(path);
    // EXPECT_TRUE, as ASSERT_TRUE returns without a value and so does not compile in a function
    // that returns a QString.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

TEST(DebugLogTestButton, ReadsSixtyFourBitValuesAndSkipsAFortyEightThousandthOfTheLength) {
    TempDir dir;
    const QString empty = writeFile(dir, QStringLiteral("empty.bin"), {});
    EXPECT_EQ(Window2::readTestFile(empty), QStringList{empty});

    QByteArray small;
    // QDataStream writes big-endian by default, eight bytes for each qint64, so two values make
    // the 16 bytes named in the expected lines.
    QDataStream(&small, QIODevice::WriteOnly) << qint64(7) << qint64(-3);
    const QString smallPath = writeFile(dir, QStringLiteral("small.bin"), small);
    EXPECT_EQ(Window2::readTestFile(smallPath),
              (QStringList{smallPath, QStringLiteral("16 sound: 7"), QStringLiteral("16 sound: -3")}));

    // 96,000 bytes: each pass reads 8 and skips 2.
    QByteArray big(96000, '\0');
    // 96000 / 48000 = 2 bytes skipped after each 8 read, so a pass moves on 10 bytes and 96000 /
    // 10 = 9600 passes fit. Byte 7 of a pass is the lowest of its big-endian value, which
    // therefore reads as pass % 100.
    for (int pass = 0; pass < 9600; ++pass)
        big[pass * 10 + 7] = static_cast<char>(pass % 100);
    const QString bigPath = writeFile(dir, QStringLiteral("big.bin"), big);
    const QStringList lines = Window2::readTestFile(bigPath);
    ASSERT_EQ(lines.size(), 1 + 9600);
    EXPECT_EQ(lines.at(1), QStringLiteral("96000 sound: 0"));
    EXPECT_EQ(lines.at(42), QStringLiteral("96000 sound: 41"));
    EXPECT_EQ(lines.last(), QStringLiteral("96000 sound: 99"));
}

TEST(DebugLogWindow, HasItsFormAndShowsTheNewestLineOnTop) {
    DebugLogSink sink;
    EXPECT_FALSE(sink.hasWindow());
    sink.insertTopRow(QStringLiteral("first"));
    sink.insertTopRow(QStringLiteral("second"));
    ASSERT_TRUE(sink.hasWindow());
    Window2& window = sink.window();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Debug Log"));
    EXPECT_EQ(window.size(), QSize(902, 400));
    EXPECT_EQ(window.PushButton1()->text(), QStringLiteral("Test"));
    EXPECT_EQ(window.PushButton1()->geometry(), QRect(40, 355, 80, 20));
    ASSERT_EQ(window.Listbox1()->count(), 2);
    EXPECT_EQ(window.Listbox1()->item(0)->text(), QStringLiteral("second"));

    // A line written while the window is closed opens a new one with that
    // line alone.
    window.close();
    // No event loop runs in the test, so a deletion put off until the loop's next turn is carried
    // out here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(sink.hasWindow());
    sink.insertTopRow(QStringLiteral("third"));
    ASSERT_TRUE(sink.hasWindow());
    ASSERT_EQ(sink.window().Listbox1()->count(), 1);
    EXPECT_EQ(sink.window().Listbox1()->item(0)->text(), QStringLiteral("third"));
    delete &sink.window();
}

TEST(DebugLogWindow, TheDevelopmentLogWritesThereOnlyInADevelopmentBuild) {
    DebugLogSink sink;
    Services::setDevLog(&sink);
    // The application's state is shared by all tests of the process, so a copy is kept and put
    // back at the end.
    const AppState saved = App();
    App().StageCode = 2;
    ModuleGlobal::log(QStringLiteral("not written"));
    EXPECT_FALSE(sink.hasWindow());
    App().StageCode = 0;
    ModuleGlobal::log(QStringLiteral("written"));
    ASSERT_TRUE(sink.hasWindow());
    EXPECT_TRUE(sink.window().Listbox1()->item(0)->text().endsWith(QStringLiteral(" : written")));

    // From another thread the line arrives on the GUI thread.
    QThread* worker = QThread::create([&sink] { sink.insertTopRow(QStringLiteral("from a worker")); });
    worker->start();
    // This blocks the GUI thread until the worker is done, so insertTopRow must queue its line and
    // return; if it waited for the GUI thread, both would hang. The queued line is delivered by
    // processEvents below.
    worker->wait();
    delete worker;
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.window().Listbox1()->item(0)->text(), QStringLiteral("from a worker"));

    // The sink is a local of this test, so the global pointer to it is cleared before it goes out
    // of scope.
    Services::setDevLog(nullptr);
    delete &sink.window();
    App() = saved;
}

TEST(DebugLogWindow, StartUpOpensItInADevelopmentBuildOnly) {
    const AppState saved = App();
    int opened = 0;
    AppObject::instance().setDebugLogOpener([&opened] { ++opened; });
    App().StageCode = 2;
    AppObject::instance().Event_Open();
    EXPECT_EQ(opened, 0);
    App().StageCode = 0;
    AppObject::instance().Event_Open();
    EXPECT_EQ(opened, 1);
    // The opener holds a reference to the local counter and must not outlive it.
    AppObject::instance().setDebugLogOpener(nullptr);
    App() = saved;
}

TEST(StartUp, TheDarkFlagFollowsTheDesktop) {
    for (const bool dark : {false, true}) {
        // Starting from true, the dark pass succeeds only if Event_Open clears the flag: it is the
        // inverse of the desktop's answer.
        ModuleGlobal::ForceDarkModeAlways = true;
        AppObject::instance().setSystemDarkQuery([dark] { return dark; });
        AppObject::instance().Event_Open();
        EXPECT_EQ(ModuleGlobal::ForceDarkModeAlways, !dark);
        EXPECT_EQ(ModuleGlobal::cFontName, QStringLiteral("Avenir"));
    }
    AppObject::instance().setSystemDarkQuery(nullptr);
    ModuleGlobal::ForceDarkModeAlways = true;
}

} // namespace

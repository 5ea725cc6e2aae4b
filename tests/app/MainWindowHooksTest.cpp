// What start-up installs on the main window's hooks: the missing-media scan
// and search, and the update check with and without an update service.
#include "AppFixture.h"

#include "app/MainWindowHooks.h"
#include "controls/IconSimpleBackgroundButton.h"
#include "mainwindow/frame/UpdateCheckConnection.h"
#include "mainwindow/frame/Window1.h"
#include "model/MediaTools.h"
#include "model/Track.h"
#include "model/missingmedia/MediaIndexSearch.h"
#include "support/FixtureTools.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// Drives the hook set that Window1::hooks() hands out, which is shared state: install, uninstall
// and installUpdateCheck change it, and later calls see the result. The fixture adds just the
// click that brings up a main window, which the update test needs because the check is started
// from that window's menu.
class MainWindowHooksTest : public AppFixture {
protected:
    // The start window's "New Project" button, pressed and released inside.
    void pressNewProject() {
        IconSimpleBackgroundButton* button = startWindow.window()->LeftButtonNew;
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(90, 17));
        flushDeletes();
    }
};

TEST_F(MainWindowHooksTest, MissingMediaHooksAreInstalledAndTakenAwayAgain) {
    Window1Hooks& hooks = Window1::hooks();
    ASSERT_TRUE(hooks.MissingMediaSearch01);
    // Both hooks are called further down, so an empty one has to end the test here.
    ASSERT_TRUE(hooks.MissingMediaLocator);
    // Nothing is missing: the scan ends without a window.
    EXPECT_TRUE(hooks.MissingMediaSearch01(nullptr));
    EXPECT_TRUE(hooks.MissingMediaLocator(QStringLiteral("/nowhere/none-such-file.wav"), 1.0).isEmpty());

    MainWindowHooks::uninstall();
    EXPECT_FALSE(Window1::hooks().MissingMediaSearch01);
    EXPECT_FALSE(Window1::hooks().MissingMediaLocator);
    // Installing a second time shows that uninstall is not final, and the test ends with the hooks
    // back in place.
    MainWindowHooks::install();
    EXPECT_TRUE(Window1::hooks().MissingMediaSearch01);
}

TEST_F(MainWindowHooksTest, LocatorFindsAMovedFileOfTheSameNameAndDurationInTheHomeFolder) {
    if (MediaTools::toolPath(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "ffprobe is not installed";
    // The file lies one folder below the home folder, so the search has to go down into subfolders
    // to find it.
    const QString moved = QDir(home->path()).filePath(QStringLiteral("moved/tone.wav"));
    QDir().mkpath(QFileInfo(moved).absolutePath());
    ASSERT_MADE(makeWithFfmpeg(moved, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                       QStringLiteral("sine=frequency=440:duration=1")}));
    // The length is measured from the file instead of taken as 1.0, so the lookup is given the
    // value that Track::GetDuration itself reads.
    const double duration = Track::GetDuration(moved);
    ASSERT_GT(duration, 0.0);
    const auto& locate = Window1::hooks().MissingMediaLocator;
    // The path asked for does not exist; the file name and the duration are all that can lead to
    // the moved file.
    EXPECT_EQ(locate(QStringLiteral("/gone/tone.wav"), duration), moved);
    EXPECT_TRUE(locate(QStringLiteral("/gone/tone.wav"), duration + 1.0).isEmpty()) << "other duration";
    EXPECT_TRUE(locate(QStringLiteral("/gone/other.wav"), duration).isEmpty()) << "other name";
}

TEST_F(MainWindowHooksTest, UpdateCheckGoesToAConfiguredService) {
    // One canned reply: a version that is not newer.
    QTcpServer server;
    // Port 0 lets the system pick a free port; serverPort() supplies the real one for the address
    // below.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QStringList requests;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            // The socket is also the context object, so the connection ends together with it.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&requests, socket] {
                const QByteArray seen = socket->readAll();
                requests << QString::fromLatin1(seen.left(seen.indexOf("\r\n")));
                // The comma list travels as Base64: its 35 characters become 48, and
                // Content-Length counts the encoded form.
                const QByteArray body = QByteArray("0,0,a,b,c,d,https://example.invalid").toBase64();
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                              "\r\nConnection: close\r\n\r\n" + body);
                // The socket still sends what is waiting before it closes, so the reply is not cut
                // off.
                socket->disconnectFromHost();
            });
        }
    });
    // A trailing slash of the configured address does not double.
    MainWindowHooks::installUpdateCheck(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()));
    pressNewProject();
    Window1* window = Window1::existing();
    ASSERT_NE(window, nullptr);
    messages.clear();
    EXPECT_TRUE(window->handleMenuItem(QStringLiteral("FileCheckForUpdates")));
    const QDeadlineTimer deadline(10000);
    // The server lives on this thread too, so events have to be processed while waiting; a
    // blocking wait would keep it from ever answering. The deadline ends the loop after ten
    // seconds.
    while (window->form().URLCheckForUpdates->isBusy() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(requests, QStringList{QStringLiteral("GET /api/CheckForUpdate HTTP/1.1")});
    EXPECT_EQ(messages.pro, QStringList{QStringLiteral("The latest update is already installed.")});

    // No address: the menu's check says so and nothing is sent.
    MainWindowHooks::installUpdateCheck(QString());
    messages.clear();
    window->handleMenuItem(QStringLiteral("FileCheckForUpdates"));
    // Read straight after the call, with no events processed in between, so a request that had
    // been started would still show as busy.
    EXPECT_FALSE(window->form().URLCheckForUpdates->isBusy());
    EXPECT_EQ(messages.pro, QStringList{QStringLiteral("No update service is configured.")});
    // The one request is the one from the first half.
    EXPECT_EQ(requests.size(), 1);
}

} // namespace

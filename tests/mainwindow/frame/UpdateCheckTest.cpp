// The update check against a fake update service on 127.0.0.1: the request,
// the reply's seven fields, the version comparison, what each kind of check
// tells the user, the download address and the failures.
#include "controls/MessageDialogPro.h"
#include "mainwindow/frame/UpdateCheckConnection.h"
#include "mainwindow/support/Window1Fixture.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/ModeTimer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// Serves one canned reply to every request and records the request lines.
class FakeUpdateService {
public:
    // Port 0 lets the system pick a free port, so base() gives a usable address only after this
    // has run. The service lives on the test's own thread and answers only while that thread's
    // event loop runs.
    FakeUpdateService() {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // One signal may find more than one connection waiting, so the queue is drained until
            // it returns null.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces. They are gathered per connection until the
                    // blank line that ends the headers. With answer off the request is neither
                    // recorded nor answered and the connection stays open, which leaves it to the
                    // client to give up.
                    QByteArray& seen = received[socket];
                    seen += socket->readAll();
                    if (!seen.contains("\r\n\r\n") || !answer)
                        return;
                    requestLines << QString::fromLatin1(seen.left(seen.indexOf("\r\n")));
                    socket->write(response);
                    // Qt sends what is still waiting to be written before it closes the
                    // connection, so the reply is not cut short.
                    socket->disconnectFromHost();
                });
            }
        });
    }

    // Sets the reply for every later request until the next call. The length comes from the body,
    // so an empty body is still a complete reply, with Content-Length 0. The body goes out as
    // given, which lets a test send text that is not Base64.
    void reply(const QByteArray& body, int status = 200) {
        const QByteArray reason = status == 200 ? "OK" : "Internal Server Error";
        response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                   "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
                   "\r\nConnection: close\r\n\r\n" + body;
    }
    void replyFields(const QByteArray& text) { reply(text.toBase64()); }

    QString base() const { return QStringLiteral("http://127.0.0.1:") + QString::number(server.serverPort()); }

    QTcpServer server;
    QByteArray response;
    bool answer = true;
    QStringList requestLines;
    QHash<QTcpSocket*, QByteArray> received;
};

// One minor version above the 0.82 that SetUp gives the program. After the two version numbers
// come headline, explanation, action caption, alternate caption and address. The line break at the
// end follows the address, and the tests expect the address to be opened without it.
const QByteArray kNewer =
    "0,83,New version,Faster markers.,Download,Don't check automatically,https://example.invalid/dl\n";

class UpdateCheckTest : public Window1Fixture {
protected:
    void SetUp() override {
        Window1Fixture::SetUp();
        // This flag and the version numbers are global and outlive a test, so each test must start
        // by setting them.
        ModuleGlobal::zUpdatesCheckedInThisSession = false;
        App().MajorVersion = 0;
        App().MinorVersion = 82;
        openWindow();
        // With the timer off no automatic check starts by itself. The tests call its action
        // directly instead.
        window->form().URLCheckUpdatesTimer->setRunMode(ModeTimer::Off);
        // The lambda reads serviceBase when a check starts, so a test can point it at another
        // address after SetUp.
        Window1::hooks().checkForUpdates = [this](bool) { window->SendUpdateCheck(serviceBase); };
        // Records the address and reports success, so no browser is started.
        Window1::hooks().openUrl = [this](const QUrl& address) {
            opened << address;
            return true;
        };
        serviceBase = service.base();
        // Drops whatever opening the window may have reported, so that a test sees only the
        // messages of its own check.
        messages.clear();
    }

    // Starts a check the way the timer or the menu does and returns once the request has ended.
    // Answers for the dialog must be queued before the call, because the dialog is asked while
    // this runs.
    void check(bool automatic) {
        if (automatic)
            window->URLCheckUpdatesTimer_Action();
        else
            EXPECT_TRUE(window->handleMenuItem(QStringLiteral("FileCheckForUpdates")));
        // The request ends with a reply or a failure within the bound.
        const QDeadlineTimer deadline(10000);
        // Client and fake service share this thread, so without running events here neither would
        // get any further.
        while (window->form().URLCheckForUpdates->isBusy() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_FALSE(window->form().URLCheckForUpdates->isBusy());
    }

    FakeUpdateService service;
    QString serviceBase;
    QList<QUrl> opened;
};

TEST_F(UpdateCheckTest, ManualCheckOffersANewerVersionAndOpensItsPage) {
    service.replyFields(kNewer);
    dialogs.answers << QStringLiteral("ActionButton");
    check(false);
    EXPECT_EQ(service.requestLines, QStringList{QStringLiteral("GET /api/CheckForUpdate HTTP/1.1")});
    ASSERT_EQ(dialogs.questions.size(), 1);
    const MessageDialogRequest& q = dialogs.questions.first();
    EXPECT_EQ(q.message, QStringLiteral("New version"));
    EXPECT_EQ(q.explanation, QStringLiteral("Faster markers."));
    EXPECT_EQ(q.actionButton.caption, QStringLiteral("Download"));
    EXPECT_TRUE(q.actionButton.visible);
    // This caption is not among the reply's fields; the program supplies it.
    EXPECT_EQ(q.cancelButton.caption, QStringLiteral("Not Now"));
    EXPECT_TRUE(q.cancelButton.visible);
    // The reply does carry a sixth field, the caption for this button, but it is used only for an
    // automatic check.
    EXPECT_FALSE(q.alternateActionButton.visible) << "a manual check has two buttons";
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.invalid/dl"))});
    EXPECT_TRUE(ModuleGlobal::zUpdatesCheckedInThisSession);
    EXPECT_TRUE(messages.all().isEmpty());
}

TEST_F(UpdateCheckTest, AutomaticCheckCanSwitchItselfOffAndWritesThePreferences) {
    TempDir dir;
    // Keeps the write inside the temporary directory, away from the preferences location in use
    // before.
    ModuleGlobal::mPreferences->pXMLPrefsLocation = dir.file(QStringLiteral("prefs.xml"));
    // Switched on first, so that finding it off afterwards proves the answer changed it.
    ModuleGlobal::mPreferences->pCheckForUpdatesAutomatically = true;
    service.replyFields(kNewer);
    dialogs.answers << QStringLiteral("AlternateActionButton");
    check(true);
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions.first().alternateActionButton.visible);
    EXPECT_EQ(dialogs.questions.first().alternateActionButton.caption, QStringLiteral("Don't check automatically"));
    EXPECT_FALSE(ModuleGlobal::mPreferences->pCheckForUpdatesAutomatically);
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("prefs.xml")))) << "written at once";
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(ModuleGlobal::zUpdatesCheckedInThisSession);
}

TEST_F(UpdateCheckTest, NotNowDoesNothingButEndsTheSessionsChecks) {
    service.replyFields(kNewer);
    dialogs.answers << QStringLiteral("CancelButton");
    check(true);
    EXPECT_TRUE(opened.isEmpty());
    // The test does not set this preference itself; it relies on the fixture starting with it on.
    EXPECT_TRUE(ModuleGlobal::mPreferences->pCheckForUpdatesAutomatically);
    EXPECT_TRUE(ModuleGlobal::zUpdatesCheckedInThisSession);
}

TEST_F(UpdateCheckTest, RepliesAndWhatEachKindOfCheckShows) {
    const QString upToDate = QStringLiteral("The latest update is already installed.");
    const QString serverDown = QStringLiteral("Communication with the update server was not successful at this time.");
    // Sent as plain HTML, not as Base64. Only this body brings the server message, and only in a
    // manual check; the 404 with an empty body shows nothing.
    const QByteArray errorPage =
        "<!doctype html><html><head><title>Internal Server Error</title></head><body>down</body></html>";
    struct Case {
        const char* name;
        QByteArray body;
        int status;
        bool automatic;
        QStringList shown;
        int dialogsShown;
        bool checkedThisSession;
    };
    // Versions are compared with 0.82, the major number first: 1,0 is newer although its minor
    // number is lower, 0.9,82 reads as 0 and 82 and is equal, and abc,xyz reads as 0 and 0 and is
    // older. The session counts as checked only when at least seven fields were read.
    const QList<Case> cases = {
        {"same version, manual", QByteArray("0,82,a,b,c,d,https://x.invalid").toBase64(), 200, false, {upToDate}, 0,
         true},
        {"same version, automatic", QByteArray("0,82,a,b,c,d,https://x.invalid").toBase64(), 200, true, {}, 0, true},
        {"older version, manual", QByteArray("0,81,a,b,c,d,e").toBase64(), 200, false, {upToDate}, 0, true},
        {"0.9 counts as 0", QByteArray("0.9,82,a,b,c,d,e").toBase64(), 200, false, {upToDate}, 0, true},
        {"minor 83 is newer", QByteArray("0,83,a,b,c,d,e").toBase64(), 200, false, {}, 1, true},
        {"major 1 is newer", QByteArray("1,0,a,b,c,d,e").toBase64(), 200, false, {}, 1, true},
        {"text as version counts as 0", QByteArray("abc,xyz,a,b,c,d,e").toBase64(), 200, false, {upToDate}, 0,
         true},
        {"eight fields: the eighth ignored", QByteArray("0,83,a,b,c,d,e,f").toBase64(), 200, false, {}, 1, true},
        {"six fields, manual", QByteArray("0,83,a,b,c,d").toBase64(), 200, false, {}, 0, false},
        {"six fields, automatic", QByteArray("0,83,a,b,c,d").toBase64(), 200, true, {}, 0, false},
        {"not Base64", QByteArray("%%% not base64 %%%"), 200, false, {}, 0, false},
        {"empty body", QByteArray(), 200, false, {}, 0, false},
        {"error page, manual", errorPage, 500, false, {serverDown}, 0, false},
        {"error page, automatic", errorPage, 500, true, {}, 0, false},
        {"404 without a body", QByteArray(), 404, false, {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Flag, messages and questions would otherwise carry over from the case before and hide a
        // missing result.
        ModuleGlobal::zUpdatesCheckedInThisSession = false;
        messages.clear();
        dialogs.questions.clear();
        service.reply(c.body, c.status);
        check(c.automatic);
        EXPECT_EQ(messages.pro, c.shown);
        EXPECT_EQ(dialogs.questions.size(), c.dialogsShown);
        EXPECT_EQ(ModuleGlobal::zUpdatesCheckedInThisSession, c.checkedThisSession);
    }
}

// Commas cannot be escaped in the reply. Here the headline splits into "New" and " improved", its
// blank kept, and "Details" moves into the action caption. "Stop" becomes the seventh field, and
// the real address is an eighth.
TEST_F(UpdateCheckTest, ACommaInTheHeadlineShiftsTheLaterFields) {
    service.replyFields("0,83,New, improved,Details,Download,Stop,https://example.invalid/dl");
    check(false);
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(dialogs.questions.first().message, QStringLiteral("New"));
    EXPECT_EQ(dialogs.questions.first().explanation, QStringLiteral(" improved"));
    EXPECT_EQ(dialogs.questions.first().actionButton.caption, QStringLiteral("Details"));
}

TEST_F(UpdateCheckTest, OnlyWebAddressesAreOpened) {
    // Other schemes, a bare path, an empty address, a web scheme without a host and a web address
    // with a space in it.
    const QByteArray addresses[] = {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.invalid/dl",
                                    "/usr/bin/xterm", "", "http://", "https://example.invalid/dl page"};
    for (const QByteArray& address : addresses) {
        SCOPED_TRACE(address.toStdString());
        opened.clear();
        // The user agrees to the download each time, so an address that is not opened was refused
        // for what it is.
        dialogs.answers << QStringLiteral("ActionButton");
        // With an empty address the final comma still leaves seven fields, so the reply counts as
        // complete.
        service.replyFields("0,83,New,Details,Download,Stop," + address);
        check(false);
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_TRUE(ModuleGlobal::zUpdatesCheckedInThisSession);
    }
    // The counterpart with an accepted address: plain http is opened too, with its query
    // unchanged.
    opened.clear();
    dialogs.answers << QStringLiteral("ActionButton");
    service.replyFields("0,83,New,Details,Download,Stop,http://example.invalid/dl?v=0.83");
    check(false);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("http://example.invalid/dl?v=0.83"))});
}

TEST_F(UpdateCheckTest, RichTextInTheReplyIsShownAsPlainText) {
    const QString headline = QStringLiteral("<b>New</b> <a href=\"file:///etc\">version</a>");
    const QString details = QStringLiteral("<img src=\"x\"> &amp; more");
    // None of these texts contains a comma, so each stays within its own field.
    service.replyFields(("0,83," + headline + "," + details + ",<i>Get</i>,Stop,https://example.invalid").toUtf8());
    check(false);
    ASSERT_EQ(dialogs.questions.size(), 1);
    const MessageDialogRequest& q = dialogs.questions.first();
    EXPECT_EQ(q.message, headline) << "passed on unchanged, not rendered";
    EXPECT_EQ(q.explanation, details);
    EXPECT_EQ(q.actionButton.caption, QStringLiteral("<i>Get</i>"));
    // The message dialog shows the texts as they stand.
    MessageDialogPro dialog;
    // The recorded request is given to a real dialog, to check the labels as well as the texts
    // handed over.
    dialog.configure(q);
    dialog.show();
    // QLabel by default guesses whether a text is rich text and would render these tags.
    EXPECT_EQ(dialog.Label1->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.Label2->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.Label1->text(), headline);
    EXPECT_EQ(dialog.Label2->text(), details);
    dialog.close();
}

TEST_F(UpdateCheckTest, RefusedConnectionIsReportedOnlyForTheManualCheck) {
    // The port must be read before closing, since a closed server reports 0. Nothing listens on it
    // afterwards, so the connection is refused.
    const quint16 port = service.server.serverPort();
    service.server.close();
    serviceBase = QStringLiteral("http://127.0.0.1:") + QString::number(port);
    // The silent automatic check runs first, so the single message found later can only come from
    // the manual one.
    check(true);
    EXPECT_TRUE(messages.all().isEmpty());
    EXPECT_FALSE(ModuleGlobal::zUpdatesCheckedInThisSession);
    check(false);
    EXPECT_EQ(messages.pro, QStringList{QStringLiteral("Could not check for updates at this time.")});
    EXPECT_FALSE(ModuleGlobal::zUpdatesCheckedInThisSession);
}

TEST_F(UpdateCheckTest, AServiceThatNeverAnswersTimesOut) {
    service.answer = false;
    // Far below the ten seconds that check() waits; with the usual 60000 the helper would give up
    // first.
    window->form().URLCheckForUpdates->TransferTimeout = 300;
    check(false);
    EXPECT_EQ(messages.pro, QStringList{QStringLiteral("Could not check for updates at this time.")});
}

TEST_F(UpdateCheckTest, AnAddressThatIsNoWebAddressIsNotRequested) {
    serviceBase = QStringLiteral("file:///etc");
    check(false);
    EXPECT_EQ(messages.pro, QStringList{QStringLiteral("Could not check for updates at this time.")});
    // The fake service is still listening, so an empty list shows that no request reached it
    // instead.
    EXPECT_TRUE(service.requestLines.isEmpty());
}

TEST_F(UpdateCheckTest, TheConnectionChecksCertificatesAndWaitsSixtySeconds) {
    // SetUp changes neither value, so these are the settings the window itself opens with.
    EXPECT_TRUE(window->form().URLCheckForUpdates->AllowCertificateValidation);
    EXPECT_EQ(window->form().URLCheckForUpdates->TransferTimeout, 60000);
}

TEST_F(UpdateCheckTest, VersionFieldsTakeTheirLeadingWholeNumber) {
    // Leading blanks are skipped, a minus sign is kept, and reading stops at the first character
    // that is not a digit: "1.99" gives 1. Text without a leading number gives 0. The twenty nines
    // would not fit in a qint64; the result is held at 1000000000000 instead of overflowing.
    const struct {
        const char* field;
        qint64 value;
    } cases[] = {{"0", 0}, {"83", 83}, {"0.9", 0}, {"1.99", 1}, {" 2", 2}, {"7beta", 7}, {"abc", 0}, {"", 0},
                 {".5", 0}, {"-3", -3}, {"99999999999999999999", 1000000000000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(Window1::updateVersionNumber(QString::fromLatin1(c.field)), c.value);
    }
}

} // namespace

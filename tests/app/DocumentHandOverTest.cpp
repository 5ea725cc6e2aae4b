// The channel between starts of the program, in this process: the listener
// is served by this thread's event loop, senders run on threads of their
// own as later starts do in processes of their own.
#include "app/DocumentHandOver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <future>
#include <gtest/gtest.h>

namespace {

using Kind = DocumentHandOver::Kind;
using Outcome = DocumentHandOver::Outcome;
using Request = DocumentHandOver::Request;

constexpr int kBoundMs = 60000;

Request openRequest(const QByteArray& path) {
    return Request{Kind::Open, path};
}

Request openRequest(const QString& path) {
    return openRequest(QFile::encodeName(path));
}

// A sender on a thread of its own, as a later start in a process of its own.
std::future<Outcome> sendFrom(DocumentHandOver& sender, const Request& request, const QString& socket,
                              int reachMs = 20000, int answerMs = 10000) {
    return std::async(std::launch::async,
                      [&sender, request, socket, reachMs, answerMs] {
                          return sender.deliver(request, socket, reachMs, answerMs);
                      });
}

bool ready(const std::future<Outcome>& result) {
    return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

Outcome served(std::future<Outcome> result) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return ready(result); }, kBoundMs));
    return ready(result) ? result.get() : Outcome::Unreachable;
}

class Listener {
public:
    explicit Listener(const QString& socket) {
        listening = channel.listen([this](const Request& request) { handled.push_back(request); }, socket);
    }
    QByteArrayList paths() const {
        QByteArrayList found;
        for (const Request& request : handled)
            found << (request.kind == Kind::Open ? request.path : QByteArray("<front>"));
        return found;
    }
    DocumentHandOver channel;
    std::vector<Request> handled;
    bool listening = false;
};

class DocumentHandOverTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("s"));
};

} // namespace

TEST_F(DocumentHandOverTest, AnyPathArrivesByteForByte) {
    Listener listener(socket);
    ASSERT_TRUE(listener.listening);
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    const QByteArrayList paths{
        folder + "Show One.vdlop",
        folder + "Two\nLines.vdlop",
        folder + "  blanks before and after.vdlop  ",
        folder + QStringLiteral("Öl und Ωmega, 日本.vdlop").toUtf8(),
        folder + "\r\t\\\"quoted\".vdlop",
        // Latin-1 bytes, no UTF-8 text: they arrive as they are, not as
        // another name.
        folder + "caf\xe9 \xff.vdlop",
        "/" + QByteArray(4000, 'x'),
    };
    for (const QByteArray& path : paths) {
        DocumentHandOver sender;
        EXPECT_EQ(served(sendFrom(sender, openRequest(path), socket)), Outcome::Taken) << path.toStdString();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return listener.handled.size() >= size_t(paths.size()); }, kBoundMs));
    EXPECT_EQ(listener.paths(), paths);
}

TEST_F(DocumentHandOverTest, ARequestToBringTheProgramForwardCarriesNoPath) {
    Listener listener(socket);
    ASSERT_TRUE(listener.listening);
    DocumentHandOver sender;
    EXPECT_EQ(served(sendFrom(sender, Request{}, socket)), Outcome::Taken);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !listener.handled.empty(); }, kBoundMs));
    EXPECT_EQ(listener.paths(), QByteArrayList{"<front>"});
}

TEST_F(DocumentHandOverTest, WhatIsNoAbsolutePathOrNoRequestIsRefused) {
    Listener listener(socket);
    ASSERT_TRUE(listener.listening);
    for (const QString& path : {QStringLiteral("Relative.vdlop"), QString()}) {
        DocumentHandOver sender;
        EXPECT_EQ(served(sendFrom(sender, openRequest(path), socket)), Outcome::Refused) << path.toStdString();
    }
    // Another program's bytes: the connection is dropped, nothing served.
    QLocalSocket stranger;
    stranger.connectToServer(socket);
    ASSERT_TRUE(stranger.waitForConnected(kBoundMs));
    stranger.write("/tmp/x.vdlop\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return stranger.state() == QLocalSocket::UnconnectedState; }, kBoundMs));
    // The listener still serves.
    DocumentHandOver sender;
    EXPECT_EQ(served(sendFrom(sender, Request{}, socket)), Outcome::Taken);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !listener.handled.empty(); }, kBoundMs));
    EXPECT_EQ(listener.paths(), QByteArrayList{"<front>"});
}

TEST_F(DocumentHandOverTest, WithNoProgramTheStartClaimsEvenOverALeftoverSocketFile) {
    QFile leftover(socket);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    DocumentHandOver start;
    EXPECT_EQ(start.deliver(openRequest(QStringLiteral("/tmp/x.vdlop")), socket, 500, 500), Outcome::Claimed);
    // The start that claimed listens there; a later start reaches it.
    std::vector<Request> handled;
    ASSERT_TRUE(start.listen([&](const Request& request) { handled.push_back(request); }, socket));
    DocumentHandOver later;
    EXPECT_EQ(served(sendFrom(later, openRequest(QStringLiteral("/tmp/y.vdlop")), socket)), Outcome::Taken);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !handled.empty(); }, kBoundMs));
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled.front().path, QByteArray("/tmp/y.vdlop"));
}

TEST_F(DocumentHandOverTest, ASecondListenerLeavesTheSocketToTheFirst) {
    Listener first(socket);
    Listener second(socket);
    ASSERT_TRUE(first.listening);
    EXPECT_FALSE(second.listening);
    DocumentHandOver sender;
    EXPECT_EQ(served(sendFrom(sender, openRequest(QStringLiteral("/tmp/z.vdlop")), socket)), Outcome::Taken);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !first.handled.empty(); }, kBoundMs));
    EXPECT_EQ(first.handled.size(), 1u);
    EXPECT_TRUE(second.handled.empty());
}

// The program is busy (this thread serves nothing): the sender waits for
// the answer, gives up without claiming, and the program serves the
// request once when it is free.
TEST_F(DocumentHandOverTest, ARequestToABusyProgramIsServedOnceWhenItIsFree) {
    Listener listener(socket);
    ASSERT_TRUE(listener.listening);
    DocumentHandOver sender;
    const QString path = dir.filePath(QStringLiteral("Busy.vdlop"));
    std::future<Outcome> result = sendFrom(sender, openRequest(path), socket, 20000, 300);
    ASSERT_EQ(result.wait_for(std::chrono::milliseconds(kBoundMs)), std::future_status::ready);
    EXPECT_EQ(result.get(), Outcome::Unanswered);

    // Free again: the request is served; a later one after it, and the
    // first is not served a second time on the way.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !listener.handled.empty(); }, kBoundMs));
    DocumentHandOver later;
    EXPECT_EQ(served(sendFrom(later, Request{}, socket)), Outcome::Taken);
    EXPECT_TRUE(QTest::qWaitFor([&] { return listener.handled.size() >= 2; }, kBoundMs));
    EXPECT_EQ(listener.paths(), (QByteArrayList{QFile::encodeName(path), "<front>"}));
}

// Two starts at nearly the same time with no program: one claims, the other
// waits until it listens and hands its request over.
TEST_F(DocumentHandOverTest, TwoStartsAtOnceMakeOneProgram) {
    DocumentHandOver a, b;
    std::future<Outcome> fromA = sendFrom(a, openRequest(QStringLiteral("/tmp/a.vdlop")), socket);
    std::future<Outcome> fromB = sendFrom(b, openRequest(QStringLiteral("/tmp/b.vdlop")), socket);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(fromA) || ready(fromB); }, kBoundMs));
    const bool aClaimed = ready(fromA);
    EXPECT_EQ((aClaimed ? fromA : fromB).get(), Outcome::Claimed);
    std::vector<Request> handled;
    ASSERT_TRUE((aClaimed ? a : b).listen([&](const Request& request) { handled.push_back(request); }, socket));
    EXPECT_EQ(served(std::move(aClaimed ? fromB : fromA)), Outcome::Taken);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !handled.empty(); }, kBoundMs));
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled.front().path, aClaimed ? QByteArray("/tmp/b.vdlop") : QByteArray("/tmp/a.vdlop"));
}

// A program that ends stops listening first: a start that comes meanwhile
// waits, then claims instead of being lost.
TEST_F(DocumentHandOverTest, AStartWhileTheProgramEndsBecomesTheProgram) {
    auto program = std::make_unique<Listener>(socket);
    ASSERT_TRUE(program->listening);
    program->channel.stopListening();
    DocumentHandOver later;
    std::future<Outcome> result = sendFrom(later, Request{}, socket);
    program.reset();
    EXPECT_EQ(served(std::move(result)), Outcome::Claimed);
}

// Anyone who can enter the runtime folder could take the user's lock or put
// a socket of theirs at its name: only the user's own private folder serves.
TEST_F(DocumentHandOverTest, TheRuntimeFolderServesOnlyWhenItIsPrivate) {
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const struct {
        QFile::Permissions permissions;
        bool used;
    } cases[] = {
        {QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner, true},
        {QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
             QFile::ReadOther | QFile::ExeOther,
         false},
        {QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::WriteGroup | QFile::ReadGroup |
             QFile::ExeGroup,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.permissions));
        ASSERT_TRUE(QFile::setPermissions(dir.path(), c.permissions));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        const QString socketPath = DocumentHandOver::defaultSocketPath();
        EXPECT_EQ(socketPath.startsWith(dir.path() + QLatin1Char('/')), c.used) << socketPath.toStdString();
        EXPECT_FALSE(socketPath.isEmpty()) << "a private folder of the user's own serves instead";
    }
    qputenv("XDG_RUNTIME_DIR", saved);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A program that cannot listen (here: a socket name longer than a local
// socket's address can hold, while its lock file beside it can be made)
// lets go of the lock: a later start runs by itself instead of waiting for
// an answer that never comes.
TEST_F(DocumentHandOverTest, AProgramThatCannotListenLeavesTheLockToTheNextStart) {
    const QString folder = dir.filePath(QString(120, QLatin1Char('f')));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString unreachable = QDir(folder).filePath(QStringLiteral("s"));
    DocumentHandOver program;
    EXPECT_FALSE(program.listen([](const Request&) {}, unreachable));
    DocumentHandOver later;
    EXPECT_EQ(later.deliver(Request{}, unreachable, 500, 500), Outcome::Claimed);
}

// The channel between starts of the program, in this process: the listener
// is served by this thread's event loop, senders run on threads of their
// own as later starts do in processes of their own.
#include "app/DocumentHandOver.h"

#include <QCoreApplication>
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

Request openRequest(const QString& path) {
    return Request{Kind::Open, path};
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
    QStringList paths() const {
        QStringList found;
        for (const Request& request : handled)
            found << (request.kind == Kind::Open ? request.path : QStringLiteral("<front>"));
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
    const QStringList paths{
        dir.filePath(QStringLiteral("Show One.vdlop")),
        dir.filePath(QStringLiteral("Two\nLines.vdlop")),
        dir.filePath(QStringLiteral("  blanks before and after.vdlop  ")),
        dir.filePath(QStringLiteral("Öl und Ωmega, 日本.vdlop")),
        dir.filePath(QStringLiteral("\r\t\\\"quoted\".vdlop")),
        QStringLiteral("/") + QString(4000, QLatin1Char('x')),
    };
    for (const QString& path : paths) {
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
    EXPECT_EQ(listener.paths(), QStringList{QStringLiteral("<front>")});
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
    EXPECT_EQ(listener.paths(), QStringList{QStringLiteral("<front>")});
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
    EXPECT_EQ(handled.front().path, QStringLiteral("/tmp/y.vdlop"));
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
    EXPECT_EQ(listener.paths(), (QStringList{path, QStringLiteral("<front>")}));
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
    EXPECT_EQ(handled.front().path, aClaimed ? QStringLiteral("/tmp/b.vdlop") : QStringLiteral("/tmp/a.vdlop"));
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

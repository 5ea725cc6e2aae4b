// A later start with a project hands the path to the program that runs and
// ends: first the channel itself (in this process, the sender on a thread of
// its own), then the real program twice, the second start with a project.
#include "AppFixture.h"

#include "app/DocumentHandOver.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <future>

namespace {

// Runs the blocking hand-over on another thread while this thread's event
// loop serves the listener; bounded.
bool handOverServed(const QString& path, const QString& socket, int waitMs = 3000) {
    auto result = std::async(std::launch::async, [=] { return DocumentHandOver::handOver(path, socket, waitMs); });
    const QDeadlineTimer deadline(10000);
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return result.wait_for(std::chrono::seconds(10)) == std::future_status::ready && result.get();
}

void processEventsFor(int ms) {
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

TEST(DocumentHandOverTest, APathReachesTheListenerAbsolute) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString socket = dir.filePath(QStringLiteral("s"));
    DocumentHandOver listener;
    QStringList opened;
    ASSERT_TRUE(listener.listen([&](const QString& file) { opened << file; }, socket));

    EXPECT_TRUE(handOverServed(dir.filePath(QStringLiteral("Show One.vdlop")), socket));
    // A relative path is made absolute in the sender's working folder.
    EXPECT_TRUE(handOverServed(QStringLiteral("Rel.vdlop"), socket));
    processEventsFor(50);
    EXPECT_EQ(opened, (QStringList{dir.filePath(QStringLiteral("Show One.vdlop")),
                                   QDir::current().absoluteFilePath(QStringLiteral("Rel.vdlop"))}));
}

TEST(DocumentHandOverTest, NothingListeningMeansTheStartGoesOnByItself) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString socket = dir.filePath(QStringLiteral("s"));
    EXPECT_FALSE(DocumentHandOver::handOver(QStringLiteral("/tmp/x.vdlop"), socket, 500));
    // A socket file left behind by a program that ended.
    QFile leftover(socket);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    EXPECT_FALSE(DocumentHandOver::handOver(QStringLiteral("/tmp/x.vdlop"), socket, 500));
    DocumentHandOver listener;
    QStringList opened;
    EXPECT_TRUE(listener.listen([&](const QString& file) { opened << file; }, socket));
    EXPECT_TRUE(handOverServed(QStringLiteral("/tmp/y.vdlop"), socket));
    processEventsFor(50);
    EXPECT_EQ(opened, QStringList{QStringLiteral("/tmp/y.vdlop")});
}

TEST(DocumentHandOverTest, ASecondListenerLeavesTheSocketToTheFirst) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString socket = dir.filePath(QStringLiteral("s"));
    DocumentHandOver first, second;
    int firstOpened = 0, secondOpened = 0;
    ASSERT_TRUE(first.listen([&](const QString&) { ++firstOpened; }, socket));
    EXPECT_FALSE(second.listen([&](const QString&) { ++secondOpened; }, socket));
    EXPECT_TRUE(handOverServed(QStringLiteral("/tmp/z.vdlop"), socket));
    processEventsFor(50);
    EXPECT_EQ(firstOpened, 1);
    EXPECT_EQ(secondOpened, 0);
}

// The real program: the first start runs; a second start with a project
// hands it over and ends, and the first opens it (it lands at the top of
// the recent projects in the preferences file of the first).
class ProgramHandOverTest : public AppFixture {};

TEST_F(ProgramHandOverTest, ASecondStartWithAProjectOpensItInTheRunningProgram) {
    const QString program = QStringLiteral(VARDELOS_PROGRAM);
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    // A project without tracks: a track's missing media would hold the open
    // in the locator window. (The preferences file writes blanks of a path
    // escaped, so the name has none.)
    const QString project = QDir(home->path()).filePath(QStringLiteral("shows/HandOver.vdlop"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(project).absolutePath()));
    ModuleGlobal::globalDbFile = project;
    ASSERT_TRUE(ModuleDatabase::dbaBackupToFile(false));
    ModuleGlobal::globalDbFile.clear();
    QTemporaryDir env;
    ASSERT_TRUE(env.isValid());
    const QString runtime = env.filePath(QStringLiteral("run"));
    const QString data = env.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), env.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), env.filePath(QStringLiteral("config")));
    const QString socket = QDir(runtime).filePath(QStringLiteral("vardelos.socket"));
    const QString prefs = QDir(data).filePath(QStringLiteral("Vardelos/VardelosPrefs.xml"));

    QProcess first;
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    QDeadlineTimer listening(60000);
    while (!QFileInfo::exists(socket) && !listening.hasExpired() && first.state() == QProcess::Running)
        QThread::msleep(50);
    ASSERT_TRUE(QFileInfo::exists(socket)) << "the first start never listened";

    QProcess second;
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A relative path, as a file manager's working folder may give it.
    second.setWorkingDirectory(QFileInfo(project).absolutePath());
    second.start(program, {QFileInfo(project).fileName()});
    const bool ended = second.waitForFinished(60000);
    if (!ended) {
        second.kill();
        second.waitForFinished(5000);
    }
    EXPECT_TRUE(ended) << "the second start kept running beside the first";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    QDeadlineTimer opened(60000);
    bool found = false;
    while (!found && !opened.hasExpired()) {
        QFile file(prefs);
        found = file.open(QIODevice::ReadOnly) && file.readAll().contains(project.toUtf8());
        if (!found)
            QThread::msleep(100);
    }
    QFile written(prefs);
    written.open(QIODevice::ReadOnly);
    EXPECT_TRUE(found) << "the running program did not open the project; its preferences: "
                       << written.readAll().toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    if (!first.waitForFinished(10000)) {
        first.kill();
        first.waitForFinished(5000);
    }
}

// The real program started more than once for the same user: one program
// runs, later starts hand it their project or bring it forward and end.
// Each test has its own home, data and runtime folders, so tests that run
// side by side never find each other's program. Under a real X server
// (the xvfb run of these tests) the windows are checked as the X server
// sees them; offscreen, the rest still runs.
#include "AppFixture.h"
#include "XWindows.h"

#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/ShellPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QXmlStreamReader>
#include <map>
#include <memory>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace {

// Generous: the machine may be busy with many tests at once.
constexpr int kStartMs = 60000;

} // namespace

class ProgramStartTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
        ASSERT_TRUE(env.isValid());
        runtime = env.filePath(QStringLiteral("run"));
        data = env.filePath(QStringLiteral("data"));
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment = QProcessEnvironment::systemEnvironment();
        // The programs show their windows where this test does: offscreen,
        // or on the X server of an xvfb run.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QGuiApplication::platformName());
        environment.insert(QStringLiteral("HOME"), env.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), env.filePath(QStringLiteral("config")));
    }

    void TearDown() override {
        for (const auto& process : processes) {
            if (process->state() == QProcess::NotRunning)
                continue;
            ::kill(pid_t(process->processId()), SIGCONT);
            process->kill();
            process->waitForFinished(10000);
        }
        AppFixture::TearDown();
    }

    QProcess& startProgram(const QStringList& arguments, const QString& workingFolder = QString()) {
        processes.push_back(std::make_unique<QProcess>());
        QProcess& process = *processes.back();
        process.setProcessEnvironment(environment);
        // Each program in a session of its own, as a desktop starts it. In the
        // test's process group a program held with SIGSTOP is sent SIGHUP by
        // the kernel when that group is left orphaned (a parallel test run
        // started in the background can leave it so), and it would end while
        // the test still counts on it.
        process.setChildProcessModifier([] { ::setsid(); });
        if (!workingFolder.isEmpty())
            process.setWorkingDirectory(workingFolder);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForStarted(kStartMs));
        return process;
    }

    // Starts the program with its first argument given as bytes: QProcess
    // hands arguments over as text, which cannot carry a file name whose
    // bytes are not UTF-8. The child replaces itself with the program.
    QProcess& startProgramWithBytes(const QByteArray& argument) {
        processes.push_back(std::make_unique<QProcess>());
        QProcess& process = *processes.back();
        auto strings = std::make_shared<std::vector<QByteArray>>();
        strings->push_back(QFile::encodeName(program));
        strings->push_back(argument);
        const QStringList variables = environment.toStringList();
        for (const QString& variable : variables)
            strings->push_back(QFile::encodeName(variable));
        // Made before the fork: the child only calls setsid and execve.
        auto pointers = std::make_shared<std::vector<char*>>();
        for (QByteArray& s : *strings)
            pointers->push_back(s.data());
        pointers->insert(pointers->begin() + 2, nullptr);
        pointers->push_back(nullptr);
        process.setChildProcessModifier([strings, pointers] {
            ::setsid();
            char** arguments = pointers->data();
            ::execve(arguments[0], arguments, arguments + 3);
        });
        process.start(program, {});
        EXPECT_TRUE(process.waitForStarted(kStartMs));
        return process;
    }

    // Whether the program has written the text on its standard error.
    bool says(QProcess& process, const QByteArray& text) {
        QByteArray& told = errorOutput[&process];
        return QTest::qWaitFor(
            [&] {
                told += process.readAllStandardError();
                return told.contains(text) || process.state() == QProcess::NotRunning;
            },
            kStartMs) &&
               told.contains(text);
    }

    QString socket() const { return QDir(runtime).filePath(QStringLiteral("vardelos.socket")); }

    bool listening(const QProcess& process) {
        return QTest::qWaitFor(
            [&] { return QFileInfo::exists(socket()) || process.state() == QProcess::NotRunning; }, kStartMs) &&
               process.state() == QProcess::Running;
    }

    // How a program that should still run ended, for the failure message.
    static std::string howItEnded(QProcess& process) {
        return QStringLiteral("it ended with status %1, code %2; its last words: %3")
            .arg(int(process.exitStatus()))
            .arg(process.exitCode())
            .arg(QString::fromLocal8Bit(process.readAllStandardError().right(3000)))
            .toStdString();
    }

    // Whether the kernel has the process stopped (SIGSTOP), not ended.
    static bool stopped(const QProcess& process) {
        QFile status(QStringLiteral("/proc/%1/stat").arg(process.processId()));
        if (process.state() != QProcess::Running || !status.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = status.readAll();
        const qsizetype afterName = line.lastIndexOf(')');
        return afterName > 0 && line.mid(afterName + 2, 1) == "T";
    }

    static bool ends(QProcess& process, int ms = kStartMs) {
        return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, ms);
    }

    // A project without tracks (a track's missing media would hold the open
    // in the locator window), under the given name in the home folder.
    QString project(const QString& name) {
        const QString path = QDir(home->path()).filePath(QStringLiteral("shows/") + name);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        ModuleGlobal::globalDbFile = path;
        EXPECT_TRUE(ModuleDatabase::dbaBackupToFile(false));
        ModuleGlobal::globalDbFile.clear();
        return path;
    }

    // The running program's recent projects, from its preferences file.
    QStringList recentProjects() const {
        QFile file(QDir(data).filePath(QStringLiteral("Vardelos/VardelosPrefs.xml")));
        QStringList recent;
        if (!file.open(QIODevice::ReadOnly))
            return recent;
        QXmlStreamReader xml(&file);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                if (attribute.name().startsWith(QLatin1String("pRecentFiles_")))
                    recent << ShellPath::unescape(attribute.value().toString());
            }
        }
        return recent;
    }

    bool opens(const QString& path) {
        return QTest::qWaitFor([&] { return recentProjects().contains(path); }, kStartMs);
    }

    const QString program = QStringLiteral(VARDELOS_PROGRAM);
    QTemporaryDir env;
    QString runtime;
    QString data;
    QProcessEnvironment environment;
    std::vector<std::unique_ptr<QProcess>> processes;
    std::map<QProcess*, QByteArray> errorOutput;
};

TEST_F(ProgramStartTest, ASecondStartWithoutAProjectBringsTheProgramForwardAndLeavesItsFoldersAlone) {
    QProcess& first = startProgram({});
    ASSERT_TRUE(listening(first)) << "the first start never listened";
    // A working folder of the running program (a track's routed audio):
    // the quit of a second program would delete it.
    const QString working = QDir(data).filePath(QStringLiteral("Vardelos/Track 1/audio.wav"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(working).absolutePath()));
    QFile audio(working);
    ASSERT_TRUE(audio.open(QIODevice::WriteOnly));
    audio.close();

    // Another window in front of the program's.
    XWindows x;
    QWidget cover;
    auto inFront = [&](qint64 pid) {
        const QList<quint32> windows = x.stacking();
        const QList<quint32> own = x.windowsOf(pid);
        return !windows.isEmpty() && own.contains(windows.last()) && own.contains(x.focus());
    };
    if (x.isOpen()) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !x.windowsOf(first.processId()).isEmpty(); }, kStartMs));
        cover.setWindowTitle(QStringLiteral("In front"));
        cover.setGeometry(0, 0, 1900, 1150);
        cover.show();
        cover.raise();
        cover.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return inFront(QCoreApplication::applicationPid()); }, kStartMs));
    }

    QProcess& second = startProgram({});
    EXPECT_TRUE(ends(second)) << "the second start kept running beside the first";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(working));
    EXPECT_EQ(first.state(), QProcess::Running);
    if (x.isOpen()) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return inFront(first.processId()); }, kStartMs))
            << "the running program's window stayed behind";
    }
}

TEST_F(ProgramStartTest, ASecondStartHandsItsProjectOverWhole) {
    // A line feed, blanks at the start and the end, letters beyond ASCII.
    const QString name = QStringLiteral(" Nacht\nÖl Ωmega.vdlop  ");
    const QString path = project(name);
    QProcess& first = startProgram({});
    ASSERT_TRUE(listening(first)) << "the first start never listened";

    // A relative path, as a file manager's working folder may give it.
    QProcess& second = startProgram({name}, QFileInfo(path).absolutePath());
    EXPECT_TRUE(ends(second)) << "the second start kept running beside the first";
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(opens(path)) << "the running program did not open the project; its recent projects: "
                             << recentProjects().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(first.state(), QProcess::Running) << howItEnded(first);
}

TEST_F(ProgramStartTest, ABusyProgramGetsTheProjectWhenItIsFreeAndNoSecondProgramStarts) {
    const QString path = project(QStringLiteral("Busy.vdlop"));
    QProcess& first = startProgram({});
    ASSERT_TRUE(listening(first)) << "the first start never listened";
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGSTOP), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped(first); }, kStartMs)) << howItEnded(first);

    QProcess& second = startProgram({path});
    XWindows x;
    if (x.isOpen()) {
        // Its only window is the message; the user closes it.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !x.windowsOf(second.processId()).isEmpty() || second.state() == QProcess::NotRunning; },
            kStartMs));
        const QList<quint32> windows = x.windowsOf(second.processId());
        ASSERT_EQ(windows.size(), 1);
        EXPECT_EQ(x.title(windows.first()), QStringLiteral("Vardelos"));
        x.requestClose(windows.first());
    }
    EXPECT_TRUE(ends(second)) << "the second start became a program of its own";
    EXPECT_EQ(second.exitCode(), 1);
    const QString told = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_TRUE(told.contains(QStringLiteral("busy")) && told.contains(path)) << told.toStdString();
    EXPECT_FALSE(recentProjects().contains(path));

    ASSERT_EQ(::kill(pid_t(first.processId()), SIGCONT), 0);
    EXPECT_TRUE(opens(path)) << "the program did not open the project once it was free";
    EXPECT_EQ(first.state(), QProcess::Running) << howItEnded(first);
}

// A name in Latin-1 bytes ("caf\xe9.vdlop"), with the file its bytes would
// turn into as text ("caf\uFFFD.vdlop") beside it: given at the start or
// handed over by a second start, it is refused with a message, and the
// other file is never opened.
TEST_F(ProgramStartTest, ANameThatIsNotUtf8IsRefusedAndOpensNoOtherFile) {
    const QString lookalike = project(QStringLiteral("caf\uFFFD.vdlop"));
    const QByteArray latin1 = QFile::encodeName(QFileInfo(lookalike).absolutePath()) + "/caf\xe9.vdlop";
    ASSERT_EQ(::link(QFile::encodeName(lookalike).constData(), latin1.constData()), 0);
    for (const bool handedOver : {false, true}) {
        SCOPED_TRACE(handedOver ? "handed over" : "given at the start");
        QProcess* program = nullptr;
        if (handedOver) {
            program = &startProgram({});
            ASSERT_TRUE(listening(*program)) << "the first start never listened";
            QProcess& second = startProgramWithBytes(latin1);
            EXPECT_TRUE(ends(second)) << "the second start kept running beside the first";
            EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
        } else {
            program = &startProgramWithBytes(latin1);
        }
        EXPECT_TRUE(says(*program, "its name is not UTF-8")) << howItEnded(*program);
        EXPECT_FALSE(recentProjects().contains(lookalike)) << "another file was opened";
        EXPECT_EQ(program->state(), QProcess::Running) << howItEnded(*program);
        program->kill();
        ASSERT_TRUE(program->waitForFinished(kStartMs));
        // The socket a killed program leaves would pass for the next one's.
        QFile::remove(socket());
    }
}

TEST_F(ProgramStartTest, TwoStartsAtOnceMakeOneProgram) {
    QProcess& a = startProgram({});
    QProcess& b = startProgram({});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return a.state() == QProcess::NotRunning || b.state() == QProcess::NotRunning; }, 2 * kStartMs))
        << "both starts kept running";
    QProcess& ended = a.state() == QProcess::NotRunning ? a : b;
    QProcess& running = &ended == &a ? b : a;
    EXPECT_EQ(ended.exitCode(), 0) << ended.readAllStandardError().toStdString();
    EXPECT_EQ(running.state(), QProcess::Running) << howItEnded(running);
}

TEST_F(ProgramStartTest, AProgramThatCrashedLeavesNothingThatBlocksTheNextStart) {
    const QString path = project(QStringLiteral("AfterCrash.vdlop"));
    QProcess& crashed = startProgram({});
    ASSERT_TRUE(listening(crashed)) << "the first start never listened";
    crashed.kill();
    ASSERT_TRUE(crashed.waitForFinished(kStartMs));
    ASSERT_TRUE(QFileInfo::exists(socket()));

    QProcess& next = startProgram({path});
    EXPECT_TRUE(opens(path)) << "the next start did not open the project";
    EXPECT_EQ(next.state(), QProcess::Running) << howItEnded(next);
}

TEST_F(ProgramStartTest, AStartThatCannotReachItsDisplayEndsWithAMessageNotAnAbort) {
    // A display nobody serves: the windowing system cannot start, as when the
    // X server refuses or drops the connection on a loaded machine.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":65000"));
    QProcess& start = startProgram({project(QStringLiteral("NoDisplay.vdlop"))});
    ASSERT_TRUE(ends(start)) << "the start without a display kept running";
    EXPECT_EQ(start.exitStatus(), QProcess::NormalExit) << howItEnded(start);
    EXPECT_EQ(start.exitCode(), 1);
    const QString told = QString::fromLocal8Bit(start.readAllStandardError());
    EXPECT_TRUE(told.contains(QStringLiteral("Vardelos could not start"))) << told.toStdString();
}

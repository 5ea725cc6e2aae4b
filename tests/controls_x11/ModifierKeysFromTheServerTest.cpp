// The modifier keys as the X server tells them: keys pressed and released
// by the server itself (xdotool), with no window of the program focused,
// reach the pollers, whose timers stay off. Runs under xvfb-run; skipped
// (which the x11 kind counts as a failure) without an X server or xdotool.
#include "controls/ModifierKeyAlt.h"
#include "controls/ModifierKeyCommand.h"
#include "controls/ModifierKeyShift.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ModifierKeysFromTheServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty())
            GTEST_SKIP() << "needs xdotool";
    }

    // Runs xdotool with the event loop running meanwhile.
    void hand(const QStringList& arguments) {
        QProcess hand;
        hand.start(xdotool, arguments);
        ASSERT_TRUE(hand.waitForStarted(30000)) << "xdotool did not start";
        ASSERT_TRUE(QTest::qWaitFor([&] { return hand.state() == QProcess::NotRunning; }, 60000))
            << "xdotool did not end";
        ASSERT_EQ(hand.exitCode(), 0) << hand.readAllStandardError().constData();
    }

    QString xdotool;
};

TEST_F(ModifierKeysFromTheServer, EveryChangeIsToldWithoutATimerTicking) {
    ModifierKeyShift shift;
    ModifierKeyCommand command;
    ModifierKeyAlt alt;
    QStringList told;
    const struct {
        ModifierKeyPoller* poller;
        const char* name;
    } pollers[] = {{&shift, "shift"}, {&command, "ctrl"}, {&alt, "alt"}};
    for (const auto& p : pollers) {
        p.poller->startPolling(100);
        EXPECT_FALSE(p.poller->isActive()) << p.name << ": the server tells the changes, nothing is polled";
        QObject::connect(p.poller, &ModifierKeyPoller::KeyDown, [&told, name = p.name] {
            told << QStringLiteral("%1 down").arg(QLatin1String(name));
        });
        QObject::connect(p.poller, &ModifierKeyPoller::KeyUp, [&told, name = p.name] {
            told << QStringLiteral("%1 up").arg(QLatin1String(name));
        });
    }
    // Each key down and up again, then two held together, released in turn.
    const struct {
        const char* action;
        const char* key;
        QStringList expected;
    } steps[] = {
        {"keydown", "shift", {"shift down"}}, {"keyup", "shift", {"shift up"}},
        {"keydown", "ctrl", {"ctrl down"}},   {"keyup", "ctrl", {"ctrl up"}},
        {"keydown", "alt", {"alt down"}},     {"keydown", "shift", {"shift down"}},
        {"keyup", "alt", {"alt up"}},         {"keyup", "shift", {"shift up"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.action) + " " + step.key);
        told.clear();
        hand({QString::fromLatin1(step.action), QString::fromLatin1(step.key)});
        EXPECT_TRUE(QTest::qWaitFor([&] { return told == step.expected; }, 10000))
            << "told: " << told.join(QStringLiteral(", ")).toStdString();
    }
    for (const auto& p : pollers)
        EXPECT_FALSE(p.poller->isActive()) << p.name;
}

} // namespace

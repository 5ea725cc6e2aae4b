#include "support/Fakes.h"

#include "controls/ModifierKeyAlt.h"
#include "controls/ModifierKeyCommand.h"
#include "controls/ModifierKeyShift.h"

#include <QSignalSpy>

namespace {

class ModifierKeys : public CoreFixture {};

// Each step lists the answers of the keyboard query for one tick (the tick
// asks once, or twice when the first answer does not raise KeyDown).
struct Step {
    QList<bool> held;
    const char* event; // "down", "up" or "" for none
};

void runSequence(ModifierKeyPoller& poller, Qt::KeyboardModifier key, const QList<Step>& steps) {
    QList<bool> answers;
    poller.keyboardModifiers = [&answers, key]() -> Qt::KeyboardModifiers {
        const bool held = answers.isEmpty() ? false : answers.takeFirst();
        return held ? Qt::KeyboardModifiers(key) : Qt::KeyboardModifiers();
    };
    QStringList events;
    const auto downConnection = QObject::connect(&poller, &ModifierKeyPoller::KeyDown, [&] {
        EXPECT_TRUE(poller.Pressed) << "the handler sees the new state";
        events << "down";
    });
    const auto upConnection = QObject::connect(&poller, &ModifierKeyPoller::KeyUp, [&] {
        EXPECT_FALSE(poller.Pressed);
        events << "up";
    });
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(n++);
        answers = step.held;
        events.clear();
        poller.tick();
        EXPECT_EQ(events.join(","), QString::fromLatin1(step.event));
        EXPECT_TRUE(answers.isEmpty()) << "queries per tick";
    }
    QObject::disconnect(downConnection);
    QObject::disconnect(upConnection);
    poller.keyboardModifiers = [] { return Qt::KeyboardModifiers(); };
}

TEST_F(ModifierKeys, HeldKeyRaisesOneDownAndOneUp) {
    ModifierKeyShift shift;
    runSequence(shift, Qt::ShiftModifier,
                {
                    {{true}, "down"},   // held when the timer starts
                    {{true, true}, ""}, // still held: nothing repeats
                    {{true, true}, ""},
                    {{false, false}, "up"}, // released
                    {{false, false}, ""},
                    {{false, true}, ""}, // went down between the two queries
                    {{true}, "down"},    // seen on the next tick
                });
}

TEST_F(ModifierKeys, OwnerSettingPressedTriggersTheEventAgain) {
    ModifierKeyAlt alt;
    alt.Pressed = true; // while the key is up
    runSequence(alt, Qt::AltModifier, {{{false, false}, "up"}});
    ModifierKeyCommand command;
    command.Pressed = false;
    runSequence(command, Qt::ControlModifier, {{{true}, "down"}, {{true, true}, ""}});
    command.Pressed = false; // while the key is held
    runSequence(command, Qt::ControlModifier, {{{true}, "down"}});
}

TEST_F(ModifierKeys, EachPollerWatchesItsOwnKey) {
    ModifierKeyShift shift;
    ModifierKeyAlt alt;
    ModifierKeyCommand command;
    const auto onlyCtrl = [] { return Qt::KeyboardModifiers(Qt::ControlModifier); };
    shift.keyboardModifiers = onlyCtrl;
    alt.keyboardModifiers = onlyCtrl;
    command.keyboardModifiers = onlyCtrl;
    shift.tick();
    alt.tick();
    command.tick();
    EXPECT_FALSE(shift.Pressed);
    EXPECT_FALSE(alt.Pressed);
    EXPECT_TRUE(command.Pressed);
}

TEST_F(ModifierKeys, TheTimerDrivesThePoll) {
    ModifierKeyShift shift;
    shift.keyboardModifiers = [] { return Qt::KeyboardModifiers(Qt::ShiftModifier); };
    QSignalSpy down(&shift, &ModifierKeyPoller::KeyDown);
    shift.setInterval(5);
    shift.start();
    EXPECT_TRUE(down.wait(10000));
    shift.stop();
    EXPECT_EQ(down.count(), 1);
}

} // namespace

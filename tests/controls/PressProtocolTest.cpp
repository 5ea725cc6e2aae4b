// The press protocol of every drawn button: when it raises its click event
// (at mouse-down, at a release inside, at any release), whether it claims the
// press, and how its pressed look follows the pointer.

#include "KitTestEvents.h"
#include "support/Fakes.h"

#include "controls/IconAddAdd.h"
#include "controls/IconAddTrack.h"
#include "controls/IconCloseWindow.h"
#include "controls/IconDragDropDelete.h"
#include "controls/IconDragDropFile.h"
#include "controls/IconEdit.h"
#include "controls/IconGenericButton.h"
#include "controls/IconGenericButtonLeftRight.h"
#include "controls/IconGenericCycleButton.h"
#include "controls/IconListShowHide.h"
#include "controls/IconMute.h"
#include "controls/IconSimpleBackgroundButton.h"
#include "controls/IconTCClock.h"
#include "controls/IconTransportFrameBwd.h"
#include "controls/IconTransportFrameFwd.h"
#include "controls/IconTransportPlayPause.h"
#include "controls/IconTransportSkipToEnd.h"
#include "controls/IconTransportSkipToStart.h"

#include <QSignalSpy>

#include <functional>
#include <memory>

namespace {

// What one scenario should show: the click events counted after the press
// and after the release, and the pressed look after the press, after the
// pointer has left the control and after the release.
struct Expect {
    int afterDown;
    int afterRelease;
    bool lookAfterDown;
    bool lookAfterDragOut;
    bool lookAfterRelease;
};

struct ControlCase {
    const char* name;
    std::function<QWidget*()> make;
    const char* signal;
    std::function<bool(QWidget*)> look;
    Expect inside;  // press, move a little, release inside
    Expect outside; // press, drag out, release outside
    Expect backIn;  // press, drag out and back in, release inside
};

template <typename T> std::function<QWidget*()> make(int w, int h) {
    return [w, h] {
        auto* control = new T;
        control->resize(w, h);
        return control;
    };
}

template <typename T> std::function<bool(QWidget*)> lookOf() {
    return [](QWidget* w) { return static_cast<T*>(w)->mHighlight; };
}

// Raised at mouse-down, press not claimed: the look stays until the owner clears it.
constexpr Expect kDownUnclaimed = {1, 1, true, true, true};
// Raised at mouse-down, press claimed: the release restores the look.
constexpr Expect kDownClaimed = {1, 1, true, true, false};

template <typename T> ControlCase downUnclaimed(const char* name, int w, int h) {
    return {name,           make<T>(w, h),  SIGNAL(Pressed()), lookOf<T>(),
            kDownUnclaimed, kDownUnclaimed, kDownUnclaimed};
}

template <typename T> ControlCase downClaimed(const char* name, int w, int h) {
    return {name, make<T>(w, h), SIGNAL(Pressed()), lookOf<T>(), kDownClaimed, kDownClaimed, kDownClaimed};
}

std::vector<ControlCase> cases() {
    return {
        downUnclaimed<IconListShowHide>("IconListShowHide", 18, 16),
        downUnclaimed<IconTransportPlayPause>("IconTransportPlayPause", 30, 30),
        downUnclaimed<IconTransportSkipToStart>("IconTransportSkipToStart", 30, 30),
        downUnclaimed<IconTransportSkipToEnd>("IconTransportSkipToEnd", 30, 30),
        downUnclaimed<IconCloseWindow>("IconCloseWindow", 14, 14),
        downUnclaimed<IconTransportFrameFwd>("IconTransportFrameFwd", 30, 30),
        downUnclaimed<IconTransportFrameBwd>("IconTransportFrameBwd", 30, 30),
        downClaimed<IconAddTrack>("IconAddTrack", 124, 18),
        downClaimed<IconEdit>("IconEdit", 58, 18),
        downClaimed<IconAddAdd>("IconAddAdd", 95, 16),
        downClaimed<IconTCClock>("IconTCClock", 516, 70),
        downClaimed<IconGenericButtonLeftRight>("IconGenericButtonLeftRight", 28, 28),
        // Reports at a release inside; the look follows the pointer.
        {"IconGenericButton",
         make<IconGenericButton>(110, 28),
         SIGNAL(Pressed()),
         lookOf<IconGenericButton>(),
         {0, 1, true, true, false},
         {0, 0, true, false, false},
         {0, 1, true, false, false}},
        // Steps on at every release, inside or not.
        {"IconGenericCycleButton",
         [] {
             auto* b = new IconGenericCycleButton;
             b->resize(150, 30);
             b->InitCycleButton({QStringLiteral("A"), QStringLiteral("B")}, 0);
             return static_cast<QWidget*>(b);
         },
         SIGNAL(Pressed(QString)),
         lookOf<IconGenericCycleButton>(),
         {0, 1, true, true, false},
         {0, 1, true, true, false},
         {0, 1, true, true, false}},
        // Latches at mouse-down.
        {"IconMute",
         make<IconMute>(60, 16),
         SIGNAL(Pressed()),
         lookOf<IconMute>(),
         {1, 1, true, true, true},
         {1, 1, true, true, true},
         {1, 1, true, true, true}},
        {"IconMute PressedUp",
         make<IconMute>(60, 16),
         SIGNAL(PressedUp()),
         lookOf<IconMute>(),
         {0, 1, true, true, true},
         {0, 1, true, true, true},
         {0, 1, true, true, true}},
        // Reports at a release inside; the look ends at the release or when the pointer leaves.
        {"IconDragDropFile",
         make<IconDragDropFile>(180, 140),
         SIGNAL(Pressed()),
         lookOf<IconDragDropFile>(),
         {0, 1, true, true, false},
         {0, 0, true, true, false},
         {0, 1, true, true, false}},
        {"IconDragDropDelete",
         make<IconDragDropDelete>(90, 24),
         SIGNAL(Pressed()),
         lookOf<IconDragDropDelete>(),
         {0, 1, true, true, false},
         {0, 0, true, true, false},
         {0, 1, true, true, false}},
        {"IconSimpleBackgroundButton down",
         make<IconSimpleBackgroundButton>(181, 35),
         SIGNAL(PressedDown()),
         lookOf<IconSimpleBackgroundButton>(),
         {1, 1, true, true, false},
         {1, 1, true, true, false},
         {1, 1, true, true, false}},
        {"IconSimpleBackgroundButton up",
         make<IconSimpleBackgroundButton>(181, 35),
         SIGNAL(PressedUp(bool)),
         lookOf<IconSimpleBackgroundButton>(),
         {0, 1, true, true, false},
         {0, 1, true, true, false},
         {0, 1, true, true, false}},
    };
}

enum class Path { Inside, Outside, BackIn };

class PressProtocol : public CoreFixture {
protected:
    void run(const ControlCase& c, Path path, const Expect& e) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(path == Path::Inside ? "inside" : path == Path::Outside ? "outside" : "back in");
        std::unique_ptr<QWidget> w(c.make());
        QSignalSpy spy(w.get(), c.signal);
        ASSERT_TRUE(spy.isValid());
        const QPoint centre = w->rect().center();
        const QPoint out(w->width() + 20, w->height() / 2);

        kit_test::press(w.get(), centre);
        EXPECT_EQ(spy.count(), e.afterDown) << "events at mouse-down";
        EXPECT_EQ(c.look(w.get()), e.lookAfterDown) << "look after mouse-down";
        if (path == Path::Inside) {
            kit_test::drag(w.get(), centre + QPoint(1, 0));
            kit_test::release(w.get(), centre + QPoint(1, 0));
        } else {
            kit_test::drag(w.get(), out);
            EXPECT_EQ(c.look(w.get()), e.lookAfterDragOut) << "look with the pointer outside";
            if (path == Path::BackIn) {
                kit_test::drag(w.get(), centre);
                kit_test::release(w.get(), centre);
            } else {
                kit_test::release(w.get(), out);
            }
        }
        EXPECT_EQ(spy.count(), e.afterRelease) << "events after the release";
        EXPECT_EQ(c.look(w.get()), e.lookAfterRelease) << "look after the release";
    }
};

TEST_F(PressProtocol, EveryControlFollowsItsProtocol) {
    for (const ControlCase& c : cases()) {
        run(c, Path::Inside, c.inside);
        run(c, Path::Outside, c.outside);
        run(c, Path::BackIn, c.backIn);
    }
}

TEST_F(PressProtocol, OtherMouseButtonsDoNothing) {
    IconGenericButton button;
    button.resize(110, 28);
    QSignalSpy spy(&button, &IconGenericButton::Pressed);
    const QPoint c = button.rect().center();
    kit_test::sendMouse(&button, QEvent::MouseButtonPress, c, Qt::RightButton, Qt::RightButton);
    kit_test::sendMouse(&button, QEvent::MouseButtonRelease, c, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(button.mHighlight);
}

// The edges count as outside: a release on the left column or top row, or
// at the width or height, is not a click.
TEST_F(PressProtocol, ReleaseOnAnEdgeIsOutside) {
    const QList<QPoint> edges = {{0, 10}, {50, 0}, {110, 10}, {50, 28}};
    const QList<QPoint> inside = {{1, 1}, {109, 27}};
    for (const QPoint& at : edges + inside) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(at.x()).arg(at.y()).toStdString());
        const bool expected = inside.contains(at);

        IconGenericButton generic;
        generic.resize(110, 28);
        QSignalSpy genericSpy(&generic, &IconGenericButton::Pressed);
        kit_test::press(&generic, {50, 10});
        kit_test::release(&generic, at);
        EXPECT_EQ(genericSpy.count(), expected ? 1 : 0);

        IconDragDropDelete remove;
        remove.resize(110, 28);
        QSignalSpy removeSpy(&remove, &IconDragDropDelete::Pressed);
        kit_test::press(&remove, {50, 10});
        kit_test::release(&remove, at);
        EXPECT_EQ(removeSpy.count(), expected ? 1 : 0);

        IconSimpleBackgroundButton background;
        background.resize(110, 28);
        QSignalSpy upSpy(&background, &IconSimpleBackgroundButton::PressedUp);
        kit_test::press(&background, {50, 10});
        kit_test::release(&background, at);
        ASSERT_EQ(upSpy.count(), 1);
        EXPECT_EQ(upSpy.at(0).at(0).toBool(), expected);
    }
}

TEST_F(PressProtocol, BackgroundButtonTellsOwnerTheDragAndOrder) {
    IconSimpleBackgroundButton button;
    button.resize(181, 35);
    QStringList order;
    QObject::connect(&button, &IconSimpleBackgroundButton::PressedDown, [&] { order << "down"; });
    QObject::connect(&button, &IconSimpleBackgroundButton::MouseDrag,
                     [&](int x, int y) { order << QStringLiteral("drag %1,%2").arg(x).arg(y); });
    QObject::connect(&button, &IconSimpleBackgroundButton::PressedUp,
                     [&](bool inside) { order << (inside ? "up inside" : "up outside"); });
    kit_test::press(&button, {10, 10});
    kit_test::drag(&button, {200, 10});
    kit_test::release(&button, {200, 10});
    EXPECT_EQ(order, QStringList({"down", "drag 200,10", "up outside"}));
    EXPECT_FALSE(button.mHighlight);
}

TEST_F(PressProtocol, ToggleFlipsOnEveryPressAndTwoClicksReturnToOff) {
    IconMute toggle;
    toggle.resize(60, 16);
    QList<bool> seenInPressed;
    QObject::connect(&toggle, &IconMute::Pressed, [&] { seenInPressed << toggle.mHighlight; });
    QSignalSpy up(&toggle, &IconMute::PressedUp);
    kit_test::click(&toggle);
    EXPECT_TRUE(toggle.mHighlight);
    kit_test::click(&toggle);
    EXPECT_FALSE(toggle.mHighlight);
    // The owner reads the new state in Pressed.
    EXPECT_EQ(seenInPressed, QList<bool>({true, false}));
    EXPECT_EQ(up.count(), 2);
}

TEST_F(PressProtocol, UnclaimedPressIgnoresItsRelease) {
    // The transport buttons keep their pressed look until the owner clears
    // it; a later claimed press on the same button starts afresh.
    IconTransportSkipToEnd button;
    button.resize(30, 30);
    QSignalSpy spy(&button, &IconTransportSkipToEnd::Pressed);
    kit_test::press(&button, {15, 15});
    kit_test::release(&button, {15, 15});
    EXPECT_TRUE(button.mHighlight);
    EXPECT_EQ(spy.count(), 1);
    button.mHighlight = false; // the owner, once it has acted
    kit_test::press(&button, {15, 15});
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(button.mHighlight);
}

} // namespace

/*
 * Drives PopupEntryWindow through synthetic key and mouse events and checks what it leaves behind
 * when it closes: the entered text and the flags telling Return, Tab and cancel apart. The tests
 * that need real window behaviour, such as moving, activation and the modal call through
 * WidgetDialogs, show the popup and wait on the event loop; the others act on a window that is
 * never shown. Text filtering is checked on two routes, keys typed into TextField1 and text set or
 * inserted as a whole, and painting is checked by counting pixels in grabbed images.
 */
#include "KitTestEvents.h"
#include "KitTestPixels.h"
#include "support/Fakes.h"

#include "controls/IconCloseWindow.h"
#include "controls/PopupEntryWindow.h"
#include "controls/WidgetDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class Marker; // only its address is used: the popup tests whether it is set

namespace {

// Marker is an incomplete type here, so the pointer may be compared with null but never
// dereferenced. The tag is static so that its address stays valid after the return.
const Marker* someMarker() {
    static const char tag = 0;
    return reinterpret_cast<const Marker*>(&tag);
}

class PopupEntry : public CoreFixture {};

TEST_F(PopupEntry, EndingsStoreTheirResults) {
    // The expected braces fill dataEntered, EnterPressed, TabPressed and Cancelled in that order,
    // so Tab's {"Verse 2", false, true, false} means text kept and only TabPressed set.
    struct Case {
        const char* name;
        std::function<void(PopupEntryWindow&)> end;
        bool withMarker;
        PopupEntryResult expected;
    };
    // The returned lambda copies the key and modifiers because it runs in the loop further down,
    // after the parameters of this call are gone.
    const auto keyIn = [](int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        return [k, mods](PopupEntryWindow& p) { kit_test::key(p.TextField1, k, {}, mods); };
    };
    // A press alone is enough, since the close mark raises its event at mouse-down and the popup
    // is expected to be finished before any release.
    const auto closeMark = [](PopupEntryWindow& p) { kit_test::press(p.IconCloseWindow1, {7, 7}); };
    // The field holds "Verse 2" in each case, so the empty text in the cancelling rows shows that
    // typed text is dropped. Escape and the close mark run with and without a marker and must give
    // the same result.
    const Case cases[] = {
        {"Return", keyIn(Qt::Key_Return), false, {"Verse 2", true, false, false}},
        {"keypad Enter", keyIn(Qt::Key_Enter, Qt::KeypadModifier), false, {"Verse 2", true, false, false}},
        {"Tab", keyIn(Qt::Key_Tab), false, {"Verse 2", false, true, false}},
        {"Escape with a marker", keyIn(Qt::Key_Escape), true, {"", false, false, true}},
        {"Escape", keyIn(Qt::Key_Escape), false, {"", false, false, true}},
        {"Ctrl+W", keyIn(Qt::Key_W, Qt::ControlModifier), true, {"", false, false, true}},
        {"close mark", closeMark, true, {"", false, false, true}},
        {"close mark without a marker", closeMark, false, {"", false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case keeps the flags of one ending from showing up in the next.
        PopupEntryWindow popup;
        if (c.withMarker)
            popup.markerRef = someMarker();
        popup.TextField1->setText("Verse 2");
        // The spy has to be connected before the ending runs, because finished is emitted during
        // that call.
        QSignalSpy finished(&popup, &QDialog::finished);
        c.end(popup);
        EXPECT_EQ(finished.count(), 1) << "the popup closes";
        const PopupEntryResult r = popup.result();
        EXPECT_EQ(r.dataEntered, c.expected.dataEntered);
        EXPECT_EQ(r.EnterPressed, c.expected.EnterPressed);
        EXPECT_EQ(r.TabPressed, c.expected.TabPressed);
        EXPECT_EQ(r.Cancelled, c.expected.Cancelled);
    }
}

// Cancelling is told by the flag and not by the wording, so a label that reads like a cancel
// message comes back unchanged with EnterPressed set.
TEST_F(PopupEntry, ATypedCancelTextIsAnOrdinaryLabel) {
    PopupEntryWindow popup;
    popup.markerRef = someMarker();
    popup.TextField1->setText("User Cancelled Escape Or Close");
    kit_test::key(popup.TextField1, Qt::Key_Return);
    EXPECT_EQ(popup.dataEntered, "User Cancelled Escape Or Close");
    EXPECT_TRUE(popup.EnterPressed);
    EXPECT_FALSE(popup.Cancelled);
}

// An empty text is also what a cancel gives; EnterPressed is what lets the caller tell a confirmed
// empty entry from it.
TEST_F(PopupEntry, EmptyFieldGivesAnEmptyTextWithTheFlag) {
    PopupEntryWindow popup;
    kit_test::key(popup.TextField1, Qt::Key_Return);
    EXPECT_TRUE(popup.dataEntered.isEmpty());
    EXPECT_TRUE(popup.EnterPressed);
}

TEST_F(PopupEntry, RefusedKeysPutNothingIntoTheField) {
    PopupEntryWindow popup;
    kit_test::key(popup.TextField1, Qt::Key_A, "a");
    // Key code 0 leaves only the text to identify the character. The letters typed before and
    // after show that the field still accepts input once a character has been refused.
    for (const QString& refused : {QString("["), QString("\u00e9"), QString(","), QString(";"), QString("?")})
        kit_test::key(popup.TextField1, 0, refused);
    kit_test::key(popup.TextField1, Qt::Key_B, "b");
    EXPECT_EQ(popup.TextField1->text(), "ab");
}

// The comma survives here although the same character is refused when typed, so the two routes
// follow different rules; the semicolon is dropped on both.
TEST_F(PopupEntry, PastedAndPrefilledTextsAreCleaned) {
    PopupEntryWindow popup;
    popup.TextField1->setText("a,b;c");
    EXPECT_EQ(popup.TextField1->text(), "a,bc");
    popup.TextField1->clear();
    popup.TextField1->insert("Drop [big] \u00e9 (1/2)");
    // Both brackets and the accented letter go, but the spaces on either side of that letter stay,
    // which is why two spaces stand before "(1/2)".
    EXPECT_EQ(popup.TextField1->text(), "Drop big  (1/2)");
}

TEST_F(PopupEntry, ConfigureAppliesTheRequest) {
    PopupEntryRequest request;
    request.position = {200, 120};
    // With the position held, the requested point must also arrive in mLeft and mTop, the fields
    // that pull a moved popup back.
    request.holdPosition = true;
    request.useUIColor = true;
    request.uiColor = ModuleGlobal::Color7_Cyan;
    request.caption = " Page";
    request.text = "12";
    request.validationMask = "999";
    request.maximumCharacters = 4;
    PopupEntryWindow popup;
    popup.configure(request);
    EXPECT_EQ(popup.pos(), QPoint(200, 120));
    EXPECT_EQ(popup.mLeft, 200);
    EXPECT_EQ(popup.mTop, 120);
    EXPECT_EQ(popup.Label1->text(), " Page");
    EXPECT_EQ(popup.TextField1->text(), "12");
    EXPECT_EQ(popup.TextField1->maxLength(), 4);
    // The mask admits digits only.
    popup.TextField1->setCursorPosition(2);
    // The cursor stands behind "12", so the refused x changes nothing and the 3 is appended,
    // giving "123", still under the limit of 4 characters.
    kit_test::key(popup.TextField1, Qt::Key_X, "x");
    kit_test::key(popup.TextField1, Qt::Key_3, "3");
    EXPECT_EQ(popup.TextField1->text(), "123");
    // Nothing is asserted about the picture; the call just runs the painting with the configured
    // colour and caption.
    popup.grab();
}

TEST_F(PopupEntry, DecimalMaskAdmitsAFadeTime) {
    PopupEntryWindow popup;
    popup.setValidationMask("99.9");
    // The first four characters fill the mask 99.9 as "12.5"; the 7 finds no place left and is
    // refused.
    for (const char* c : {"1", "2", ".", "5", "7"})
        kit_test::key(popup.TextField1, 0, c);
    EXPECT_EQ(popup.TextField1->text(), "12.5");
}

TEST_F(PopupEntry, HeldPopupReturnsToItsPlaceWhenMoved) {
    PopupEntryWindow popup;
    popup.mLeft = 200;
    popup.mTop = 100;
    popup.show();
    popup.move(300, 300);
    // The return may happen only once events are processed, so the test polls for the position
    // instead of reading it straight after the move.
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup.pos() == QPoint(200, 100); }, 10000));

    PopupEntryWindow free;
    free.show();
    free.move(300, 300);
    // Gives a delayed move back the time to happen; without the wait the check would pass even if
    // one were still pending.
    QTest::qWait(20);
    EXPECT_EQ(free.pos(), QPoint(300, 300));
}

TEST_F(PopupEntry, SwitchingToAnotherWindowClosesItStoringNothing) {
    PopupEntryWindow popup;
    popup.markerRef = someMarker();
    popup.TextField1->setText("half typed");
    QSignalSpy finished(&popup, &QDialog::finished);
    // The user switches to another application; in one process a second
    // window stands in for it, which a modal popup would not let become active.
    popup.setWindowModality(Qt::NonModal);
    // The modality is set before this call because Qt applies a change to a visible window only
    // after it has been hidden and shown again.
    popup.show();
    popup.activateWindow();
    // The popup can lose activation only if it had it first, so the test stops here when the
    // window never becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&popup, 30000));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 10000));
    EXPECT_TRUE(popup.dataEntered.isEmpty());
    EXPECT_FALSE(popup.EnterPressed);
    EXPECT_FALSE(popup.TabPressed);
    // Unlike Escape, losing activation does not count as a cancel: all three flags stay false and
    // the text stays empty.
    EXPECT_FALSE(popup.Cancelled);
}

TEST_F(PopupEntry, ShownModallyItReturnsWhatWasTyped) {
    PopupEntryRequest request;
    request.caption = "label";
    request.text = "Intro";
    request.markerRef = someMarker();
    // Queued before the modal call, which does not return until the popup closes; the keys are
    // delivered from the popup's own event loop. Without the final Return the call would keep
    // waiting.
    QTimer::singleShot(0, [] {
        // The starting text comes up selected; End keeps it.
        kit_test::keyToModal(Qt::Key_End);
        kit_test::keyToModal(Qt::Key_Space, " ");
        kit_test::keyToModal(Qt::Key_2, "2");
        kit_test::keyToModal(Qt::Key_Return);
    });
    const PopupEntryResult r = WidgetDialogs().popupEntry(request);
    EXPECT_EQ(r.dataEntered, "Intro 2");
    EXPECT_TRUE(r.EnterPressed);
    EXPECT_FALSE(r.Cancelled);
}

TEST_F(PopupEntry, PaintsItsCaptionAndFrameInGreyOrInTheMarkersColour) {
    using kit_test::countPixels;
    using kit_test::isReddish;
    const auto lightGrey = [](const QColor& c) { return kit_test::isGreyFrom(c, 0x60); };
    const auto anyGrey = [](const QColor& c) { return kit_test::isGreyFrom(c, 0x30); };
    PopupEntryWindow popup;
    popup.Label1->setText("label");
    // The caption's first letters, where the frame's top edge is wiped for
    // it; the frame's left side, which runs down at x = 35; the middle,
    // which a coloured popup marks with a dashed line.
    const QRect caption(52, 1, 20, 14);
    // Covers x 33 to 37, two pixels on either side of the frame line at 35.
    const QRect frameSide(33, 24, 5, 12);
    const QRect middle(142, 20, 7, 20);

    const QImage plain = popup.grab().toImage();
    EXPECT_GT(countPixels(plain, caption, lightGrey), 10) << "no grey caption";
    EXPECT_GT(countPixels(plain, frameSide, lightGrey), 5) << "no grey frame";
    // No reddish pixel anywhere in the plain picture means that those counted after the colour is
    // set come from that colour.
    EXPECT_EQ(countPixels(plain, plain.rect(), isReddish), 0);
    // The middle must be free of grey here, or the later count could not be credited to the dashed
    // line, which stays grey in a coloured popup.
    EXPECT_EQ(countPixels(plain, middle, anyGrey), 0);

    popup.useUIColor = true;
    popup.uiColor = ModuleGlobal::Color3_Red;
    const QImage coloured = popup.grab().toImage();
    EXPECT_GT(countPixels(coloured, caption, isReddish), 10) << "no caption in the marker's colour";
    EXPECT_GT(countPixels(coloured, frameSide, isReddish), 5) << "no frame in the marker's colour";
    EXPECT_GT(countPixels(coloured, middle, anyGrey), 3) << "no dashed middle line";
}

} // namespace

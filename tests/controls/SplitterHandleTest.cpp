/*
 * Checks the two splitter handles by sending them mouse events and recording the signals of their
 * shared base, ResizeHandleCanvas. One handle reports drag distances from the press point, the
 * other from the previous step. The hover tests follow the application-wide override cursor, which
 * entering sets and which must be gone again after a leave or after the owner's handling of a
 * release outside.
 */
#include "KitTestEvents.h"
#include "support/Fakes.h"

#include "controls/ResizeCanvas.h"
#include "controls/ResizeCanvasBodgeFix.h"

#include <QGuiApplication>
#include <QSignalSpy>

namespace {

class SplitterHandles : public CoreFixture {
protected:
    // Override cursors form a stack shared by the whole application, so a test that stops early
    // could pass its cursor on to the next one. The loop empties the stack however many entries
    // remain.
    void TearDown() override {
        while (QGuiApplication::overrideCursor() != nullptr)
            QGuiApplication::restoreOverrideCursor();
        CoreFixture::TearDown();
    }

    template <typename Handle> QList<int> deltas(const QList<int>& dragXs) {
        Handle handle;
        handle.resize(8, 300);
        QSignalSpy spy(&handle, &ResizeHandleCanvas::DragDelta);
        kit_test::press(&handle, {4, 100});
        // The y changes along with x, so a drag to x = 4 moves from y 100 to 104 and shows that
        // vertical movement alone reports nothing.
        for (int x : dragXs)
            kit_test::drag(&handle, {x, 100 + x});
        QList<int> result;
        for (const auto& args : spy)
            result << args.at(0).toInt();
        return result;
    }
};

TEST_F(SplitterHandles, DeltasFromTheAnchorOrFromTheLastStep) {
    // From the press at x = 4, the anchored handle gives 14 - 4 = 10 and 4 - 4 = 0; the stepwise
    // one gives 10 and then 4 - 14 = -10.
    EXPECT_EQ(deltas<ResizeCanvas>({14, 4}), QList<int>({10, 0}));
    EXPECT_EQ(deltas<ResizeCanvasBodgeFix>({14, 4}), QList<int>({10, -10}));
    // A repeated x reports nothing; the steps add up to the movement.
    EXPECT_EQ(deltas<ResizeCanvasBodgeFix>({6, 9, 9, 5}), QList<int>({2, 3, -4}));
    EXPECT_EQ(deltas<ResizeCanvas>({6, 9, 9, 5}), QList<int>({2, 5, 1}));
    // Silence depends on x being unchanged, not on a distance of zero: coming back to the anchor
    // above did report 0.
    EXPECT_EQ(deltas<ResizeCanvas>({4, 4}), QList<int>());
}

TEST_F(SplitterHandles, HoverPressAndTheOwnersRelease) {
    ResizeCanvas handle;
    handle.resize(8, 300);
    QSignalSpy entered(&handle, &ResizeHandleCanvas::MouseHasEntered);
    QSignalSpy left(&handle, &ResizeHandleCanvas::MouseHasLeft);
    QSignalSpy anchor(&handle, &ResizeHandleCanvas::MouseIsDownAnchor);
    QSignalSpy up(&handle, &ResizeHandleCanvas::MouseUp);
    // The owner's release handling.
    QObject::connect(&handle, &ResizeHandleCanvas::MouseUp, [&handle](int x, int y) {
        handle.mMouseIsDown = false;
        // The release at x = 60 lies outside the 8 pixel wide handle. The leave during the drag
        // restored nothing, so the cursor set on entering has to be taken off here.
        if (!handle.isStrictlyInside(x, y)) {
            handle.mMouseIsHover = false;
            QGuiApplication::restoreOverrideCursor();
        }
    });

    kit_test::enter(&handle);
    EXPECT_EQ(entered.count(), 1);
    EXPECT_TRUE(handle.mMouseIsHover);
    // Stops the test before the next line would dereference a null cursor.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SplitHCursor);

    kit_test::press(&handle, {4, 50});
    EXPECT_TRUE(handle.mMouseIsDown);
    EXPECT_EQ(anchor.count(), 1);
    // Leaving during the drag keeps the cursor and the hover.
    kit_test::drag(&handle, {60, 50});
    kit_test::leave(&handle);
    EXPECT_EQ(left.count(), 0);
    EXPECT_TRUE(handle.mMouseIsHover);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SplitHCursor);

    kit_test::release(&handle, {60, 50});
    ASSERT_EQ(up.count(), 1);
    EXPECT_EQ(up.at(0).at(0).toInt(), 60);
    EXPECT_FALSE(handle.mMouseIsDown);
    EXPECT_FALSE(handle.mMouseIsHover);

    // Now a leave is handled: standard pointer, event raised.
    kit_test::enter(&handle);
    kit_test::leave(&handle);
    EXPECT_EQ(left.count(), 1);
    EXPECT_FALSE(handle.mMouseIsHover);
    // A null cursor shows that both enters were balanced, one by the release handler and one by
    // this leave.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A second enter without a leave must not stack another cursor, since the single leave removes
// just one.
TEST_F(SplitterHandles, EnteringTwiceNeedsOneRestore) {
    ResizeCanvasBodgeFix handle;
    handle.resize(8, 100);
    kit_test::enter(&handle);
    kit_test::enter(&handle);
    kit_test::leave(&handle);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace

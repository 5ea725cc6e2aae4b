/*
 * Sends drag, drop and mouse events to a file drop slot and checks what it accepts, how it looks
 * and what it raises. The tests build their data with files(), offer it with dragEnter() and then
 * move, leave or drop, while the target's fields carry the state from one step to the next. A drop
 * marks the target as busy, and clicks raise nothing until the test, acting as the owner, clears
 * DropProcessingInProgress.
 */
#include "KitTestEvents.h"
#include "support/Fakes.h"

#include "controls/IconDragDropFile.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>

namespace {

class DropTarget : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        target.resize(180, 140);
        // One suffix is registered in capitals while the tests offer clip.mp4, so a match must not
        // depend on case.
        target.AcceptFileDrop({"wav", "MP4"});
    }

    static std::unique_ptr<QMimeData> files(const QStringList& paths) {
        auto mime = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        // A text with "://" in it is kept as a full URL; anything else is taken as a path and
        // becomes a local file URL.
        for (const QString& p : paths)
            urls << (p.contains("://") ? QUrl(p) : QUrl::fromLocalFile(p));
        mime->setUrls(urls);
        return mime;
    }

    bool dragEnter(const QMimeData* mime) {
        QDragEnterEvent event(QPoint(20, 20), Qt::CopyAction, mime, Qt::NoButton, Qt::NoModifier);
        // Cleared first, so that a true result can only come from the target's own handler.
        event.setAccepted(false);
        QApplication::sendEvent(&target, &event);
        return event.isAccepted();
    }
    void dragMove(const QMimeData* mime) {
        QDragMoveEvent event(QPoint(30, 30), Qt::CopyAction, mime, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &event);
    }
    void dragLeave() {
        QDragLeaveEvent event;
        QApplication::sendEvent(&target, &event);
    }
    void drop(const QMimeData* mime) {
        QDropEvent event(QPointF(30, 30), Qt::CopyAction, mime, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &event);
    }

    IconDragDropFile target;
};

TEST_F(DropTarget, DragOverBrightensAndLeavingRestores) {
    auto mime = files({"/tmp/song.wav"});
    EXPECT_EQ(target.panelTransparency(), 85);
    ASSERT_TRUE(dragEnter(mime.get()));
    dragMove(mime.get());
    EXPECT_TRUE(target.mHighlight);
    EXPECT_EQ(target.panelTransparency(), 60);
    dragLeave();
    EXPECT_FALSE(target.mHighlight);
    EXPECT_EQ(target.panelTransparency(), 85);
}

TEST_F(DropTarget, OnlyRegisteredKindsOfLocalFilesAreOffered) {
    // The temporary data lives until the end of the whole expression, so the plain pointer stays
    // valid during the event.
    EXPECT_FALSE(dragEnter(files({"/tmp/notes.txt"}).get()));
    // The suffix is a registered one; the file is refused because it is not local.
    EXPECT_FALSE(dragEnter(files({"https://example.org/song.wav"}).get()));
    EXPECT_TRUE(dragEnter(files({"/tmp/clip.mp4"}).get()));
    IconDragDropFile unregistered;
    EXPECT_TRUE(unregistered.acceptedFileOf(files({"/tmp/song.wav"}).get()).isEmpty());
}

TEST_F(DropTarget, DropTakesTheFirstFileAndStaysBusyUntilTheOwnerClearsIt) {
    QSignalSpy dropped(&target, &IconDragDropFile::DroppedOn);
    QSignalSpy pressed(&target, &IconDragDropFile::Pressed);
    QString seenInHandler;
    bool busyInHandler = false;
    // The handler runs inside drop(), so it sees what an owner sees: the file and the busy flag
    // must both be set before DroppedOn is raised.
    QObject::connect(&target, &IconDragDropFile::DroppedOn, [&] {
        seenInHandler = target.droppedFile;
        busyInHandler = target.DropProcessingInProgress;
    });
    auto mime = files({"/tmp/a/first.wav", "/tmp/b/second.wav"});
    ASSERT_TRUE(dragEnter(mime.get()));
    drop(mime.get());
    EXPECT_EQ(dropped.count(), 1);
    EXPECT_EQ(seenInHandler, "/tmp/a/first.wav");
    EXPECT_TRUE(busyInHandler);
    EXPECT_FALSE(target.mHighlight);

    // A click while the file is processed shows the pressed look but raises nothing.
    kit_test::press(&target, {50, 50});
    EXPECT_TRUE(target.mHighlight);
    kit_test::release(&target, {50, 50});
    EXPECT_EQ(pressed.count(), 0);

    // A further drop is still taken.
    auto third = files({"/tmp/c/third.mp4"});
    ASSERT_TRUE(dragEnter(third.get()));
    drop(third.get());
    EXPECT_EQ(dropped.count(), 2);
    EXPECT_EQ(target.droppedFile, "/tmp/c/third.mp4");

    // The owner ends the busy state, not the target. The same click that raised nothing before now
    // raises Pressed.
    target.DropProcessingInProgress = false;
    kit_test::click(&target, {50, 50});
    EXPECT_EQ(pressed.count(), 1);
}

TEST_F(DropTarget, LeavingDuringAPressEndsThePressedLook) {
    kit_test::press(&target, {50, 50});
    EXPECT_TRUE(target.mHighlight);
    kit_test::leave(&target);
    EXPECT_FALSE(target.mHighlight);
}

TEST_F(DropTarget, HiddenSlotShowsNoHoverButStillWorks) {
    target.statusIsHidden = true;
    QSignalSpy dropped(&target, &IconDragDropFile::DroppedOn);
    QSignalSpy pressed(&target, &IconDragDropFile::Pressed);
    auto mime = files({"/tmp/song.wav"});
    ASSERT_TRUE(dragEnter(mime.get()));
    // With the status shown, a drag over the target would give 60 here.
    EXPECT_EQ(target.panelTransparency(), 85);
    drop(mime.get());
    EXPECT_EQ(dropped.count(), 1);
    // The drop has left the target busy, and without this the click below would raise nothing.
    target.DropProcessingInProgress = false;
    kit_test::press(&target, {50, 50});
    EXPECT_EQ(target.panelTransparency(), 85);
    kit_test::release(&target, {50, 50});
    EXPECT_EQ(pressed.count(), 1);
    target.grab();
}

TEST_F(DropTarget, LargeVariantOnlyWhenBothSidesExceed300) {
    const struct {
        int w, h;
        bool large;
    } cases[] = {{301, 300, false}, {300, 301, false}, {301, 301, true}, {180, 140, false}};
    for (const auto& c : cases) {
        target.resize(c.w, c.h);
        EXPECT_EQ(target.usesLargeVariant(), c.large) << c.w << "x" << c.h;
        // Painting at each size runs the drawing of both variants.
        target.grab();
    }
}

} // namespace

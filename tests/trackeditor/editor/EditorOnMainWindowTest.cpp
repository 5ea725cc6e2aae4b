// The editor with the real main window as its host: opened through the
// core's opener, it edits the main window's current track and hands the
// stored track back to the track list.
#include "mainwindow/support/Window1Fixture.h"

#include "controls/IconGenericButton.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/tracks/Window1Tracks.h"
#include "mainwindow/tracks/lbSourceList.h"
#include "model/Track.h"
#include "trackeditor/TrackEditor.h"
#include "trackeditor/Window1TrackEditorHost.h"
#include "trackeditor/WindowTrackEditor.h"
#include "trackeditor/support/EditorFakes.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTableWidgetItem>

namespace {

// Both events go straight to the widget with sendEvent, so its handlers have run by the time this
// returns. The release names the left button but reports no button as held, which is the state Qt
// gives once the button is up.
void click(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Returns the first visible editor among the top-level windows. A closed but not yet deleted
// editor is skipped, so nullptr also means "closed". With two editors open the choice would depend
// on Qt's list order, so the tests keep to one.
WindowTrackEditor* openEditorWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* editor = qobject_cast<WindowTrackEditor*>(w); editor && editor->isVisible())
            return editor;
    return nullptr;
}

} // namespace

class EditorOnMainWindow : public Window1Fixture {
protected:
    void SetUp() override {
        Window1Fixture::SetUp();
        env = std::make_unique<EditorEnvironment>();
        // The real main window is the host.
        TrackEditor::setHost(nullptr);
        TrackEditor::install();
    }
    void TearDown() override {
        // A test may end with its editor still open, so it is closed here while the host and the
        // environment it works with still exist.
        if (WindowTrackEditor* editor = openEditorWindow())
            editor->close();
        // No event loop runs at this point, so deletions queued with deleteLater are flushed by
        // hand before the environment and the main window go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TrackEditor::uninstall();
        env.reset();
        Window1Fixture::TearDown();
    }
    std::unique_ptr<EditorEnvironment> env;
};

TEST_F(EditorOnMainWindow, EditsTheCurrentTrackAndRelabelsItsRow) {
    const qint64 first = addTrack(QStringLiteral("First"), 1);
    const qint64 second = addTrack(QStringLiteral("Second"), 2);
    Window1* main = openWindow();
    main->form().lbSources->LoadListboxFromDB();
    // The second track is made current, so that neither the first row nor the clicked row can pass
    // for it by chance.
    main->tracks().LoadTrackIntoWindow1(second, 0.0);
    ASSERT_EQ(main->state().mCurrentTrack_DB_IndexID, second);
    // The user clicked another row meanwhile: the edited track's own row
    // is relabelled all the same.
    main->form().lbSources->mRow = 0;

    Track::EditTrack();
    WindowTrackEditor* editor = openEditorWindow();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->PushButton1->Caption, "Save");
    // The editor has to follow the current track, not the list's mRow, which now points at the
    // other one.
    EXPECT_EQ(editor->CurrentTrack.dbIndexID, second);
    editor->TextFieldTrackName->setText(QStringLiteral("Second, renamed"));
    ASSERT_TRUE(editor->PushButton1ActionAfterThread());

    lbSourceList* list = main->form().lbSources;
    // The row is looked up by track id. A negative result means the track has no row, and the
    // assertion stops the test before item() would return null and be dereferenced.
    const int row = Window1TrackEditorHost::rowOfTrack(*list, second);
    ASSERT_GE(row, 0);
    EXPECT_EQ(list->item(row, 1)->text(), "Second, renamed");
    EXPECT_EQ(list->item(Window1TrackEditorHost::rowOfTrack(*list, first), 1)->text(), "First");
    EXPECT_EQ(main->state().mCurrentTrack_DB_IndexID, second);
    ASSERT_TRUE(main->state().LoadedTrack);
    // The main window's loaded track must carry the new name as well, not just the row's text.
    EXPECT_EQ(main->state().LoadedTrack->trackName, "Second, renamed");
}

TEST_F(EditorOnMainWindow, NewTrackAddsALoadedRowAtTheEnd) {
    // Numbered 3 although it is the only track: the new one must then get 4, while a count of rows
    // plus one would give 2.
    addTrack(QStringLiteral("First"), 3);
    Window1* main = openWindow();
    main->form().lbSources->LoadListboxFromDB();

    ModuleGlobal::NewTrack();
    WindowTrackEditor* editor = openEditorWindow();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->PushButton1->Caption, "Add");
    editor->TextFieldTrackName->setText(QStringLiteral("Added"));
    // A file that exists: a missing one would make the main window ask for
    // it (and open another editor) when it loads the track.
    TempDir media;
    const QString secondary = media.file(QStringLiteral("elsewhere.mov"));
    QFile(secondary).open(QIODevice::WriteOnly);
    editor->CurrentTrack.trackFileSecondary = secondary;
    editor->MoviePlayerVisability(editor->MoviePlayer1, false, QString());
    // A real click rather than a direct call to the store step. The checks follow without waiting,
    // so the track must be stored and loaded when the click returns.
    click(editor->PushButton1);

    const qint64 id = main->state().mCurrentTrack_DB_IndexID;
    lbSourceList* list = main->form().lbSources;
    ASSERT_EQ(list->rowCount(), 2);
    // The row's tag is the track id, so this ties the last row to the track the main window has
    // loaded.
    EXPECT_EQ(list->rowTag(1), id);
    EXPECT_EQ(list->item(1, 1)->text(), "Added");
    EXPECT_EQ(ModuleDatabase::dbaSingleIntegerQuery(QStringLiteral("TRACK_LIST"), QStringLiteral("ID"),
                                                    QVariant(id), QStringLiteral("SORTING_NUMBER"),
                                                    QString()),
              4);
    EXPECT_EQ(openEditorWindow(), nullptr);
}

TEST_F(EditorOnMainWindow, AnOpenEditorClosesWithTheMainWindow) {
    openWindow();
    ModuleGlobal::NewTrack();
    // QPointer turns null when its object is destroyed, so the editor can be asked about after its
    // deletion without touching freed memory.
    QPointer<WindowTrackEditor> editor = openEditorWindow();
    ASSERT_NE(editor, nullptr);
    editor->TextFieldTrackName->setText(QStringLiteral("Never stored"));
    destroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());
    // No track was added beforehand, so a row here could only come from the unsaved editor.
    EXPECT_EQ(ModuleDatabase::dbaReturnRowCount(QStringLiteral("TRACK_LIST"), QString(), QVariant()), 0);
}

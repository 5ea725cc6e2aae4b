/*
 * Gives the track editor tests a project, an editor and the hands to work it. SetUp puts the
 * editor's environment on top of the base fixture, and the open helpers set the global add or edit
 * switch before they construct an editor and note it in a list of guarded pointers. TearDown goes
 * the other way: editors first, then the environment, then the base. Tracks are stored straight in
 * the database, and mouse and drop events are sent synchronously, so their handlers have run when
 * a helper returns.
 */
#include "EditorFixture.h"

#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "model/TrackMediaProcessing.h"
#include "support/FixtureTools.h"

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

void EditorFixture::SetUp() {
    CoreFixture::SetUp();
    env = std::make_unique<EditorEnvironment>();
    // Cleared last, so that a test starts with no unsaved change of its own set-up.
    App().SaveNeeded = false;
}

void EditorFixture::TearDown() {
    // A test may delete its editor itself. The guarded pointer is then null and is passed over, so
    // nothing is deleted twice.
    for (const QPointer<WindowTrackEditor>& editor : editors)
        if (editor) {
            editor->close();
            delete editor.data();
        }
    editors.clear();
    // Deletions put off with deleteLater run here, while the environment still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    env.reset();
    CoreFixture::TearDown();
}

WindowTrackEditor* EditorFixture::openAdd() {
    ModuleGlobal::global_trackEditPressed = false;
    auto* editor = new WindowTrackEditor;
    editors << editor;
    editor->show();
    return editor;
}

WindowTrackEditor* EditorFixture::openEdit(qint64 trackId) {
    env->host.currentId = trackId;
    ModuleGlobal::global_trackEditPressed = true;
    auto* editor = new WindowTrackEditor;
    editors << editor;
    editor->show();
    return editor;
}

qint64 EditorFixture::storeTrack(Track track) {
    // Zero stands for "no number given": the track goes behind the highest one stored, so 1, 2 and
    // 5 give 6.
    if (track.sortingNumber == 0)
        track.sortingNumber = ModuleDatabase::dbaReturnMAXintegerValue(
                                  QStringLiteral("TRACK_LIST"), QStringLiteral("SORTING_NUMBER"), QString()) +
                              1;
    EXPECT_TRUE(track.StoreNewDBRecord());
    App().SaveNeeded = false;
    return track.dbIndexID;
}

qint64 EditorFixture::storeProcessedTrack(const QString& primary, const QString& name) {
    Track t;
    t.trackName = name;
    t.trackFilePrimary = primary;
    t.trackFilePrimaryProbeDuration = Track::GetDuration(primary);
    EXPECT_TRUE(t.FFMPEG_DestinationSetter());
    TrackMediaProcessing job(primary, t.zMediaStorageFolder);
    job.start();
    EXPECT_TRUE(job.waitForFinished(60000));
    EXPECT_TRUE(job.succeeded()) << job.errorText().toStdString();
    job.applyTo(t);
    return storeTrack(t);
}

bool EditorFixture::waitUntilIdle(WindowTrackEditor* editor) {
    return QTest::qWaitFor([editor] { return !editor->isBusy(); }, 60000);
}

std::optional<bool> EditorFixture::waitForProcessing(WindowTrackEditor* editor) {
    // The spy counts signals from here on, so call this before the run can end, with no event loop
    // turn in between.
    QSignalSpy ended(editor, &WindowTrackEditor::processingEnded);
    if (!ended.wait(60000))
        return std::nullopt;
    // False is a run that ended in failure; a run that did not end in time gives nullopt instead.
    return ended.first().first().toBool();
}

void EditorFixture::dropFile(QWidget* zone, const QString& file) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    const QPointF at(zone->width() / 2.0, zone->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &drop);
}

void EditorFixture::mouseDown(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

void EditorFixture::mouseUp(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

void EditorFixture::click(QWidget* w) {
    mouseDown(w);
    mouseUp(w);
}

void EditorMediaFixture::SetUp() {
    EditorFixture::SetUp();
    // The skip leaves SetUp here and the test body does not run, but TearDown still does.
    if (!TestMedia::haveTools())
        GTEST_SKIP() << "ffmpeg and ffprobe are needed: apt-get install ffmpeg";
    ASSERT_MADE(TestMedia::tone());
}

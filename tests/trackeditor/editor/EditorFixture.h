#pragma once

#include "support/Fakes.h"
#include "support/TempDir.h"
#include "trackeditor/WindowTrackEditor.h"
#include "trackeditor/support/EditorFakes.h"

#include <QPointer>
#include <memory>

class QWidget;

// A fresh project (CoreFixture) with the editor's fakes installed, and
// helpers that open editors and store tracks. Every editor opened is closed
// and deleted afterwards.
class EditorFixture : public CoreFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new editor in add or edit mode (edit: on host.currentId), shown.
    WindowTrackEditor* openAdd();
    WindowTrackEditor* openEdit(qint64 trackId);
    FakeMoviePlayer* player(MoviePlayerRole role) const { return env->player(role); }

    // Stores a track row and returns its ID.
    qint64 storeTrack(Track track);
    // Stores a track whose primary file went through the whole processing
    // (its routed files and waveform exist).
    qint64 storeProcessedTrack(const QString& primary, const QString& name);
    // Waits for the editor's running media work; false after 60 s.
    bool waitUntilIdle(WindowTrackEditor* editor);
    // Waits for the end of a processing run; its success.
    std::optional<bool> waitForProcessing(WindowTrackEditor* editor);
    // Drops a file on a drop zone as the desktop does.
    static void dropFile(QWidget* zone, const QString& file);
    // Presses and releases the left button in the middle of a widget.
    static void click(QWidget* w);
    static void mouseDown(QWidget* w);
    static void mouseUp(QWidget* w);

    std::unique_ptr<EditorEnvironment> env;
    QList<QPointer<WindowTrackEditor>> editors;
};

// The same with the media programs needed: the tests skip without them.
class EditorMediaFixture : public EditorFixture {
protected:
    void SetUp() override;
};

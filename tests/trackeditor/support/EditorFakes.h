#pragma once

#include "core/global/Services.h"
#include "mainwindow/frame/MoviePlayer.h"
#include "mainwindow/support/FakeMoviePlayer.h"
#include "model/Track.h"
#include "trackeditor/IMediaFileChooser.h"
#include "trackeditor/ITrackEditorHost.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// The main window as the editor sees it: settable answers, and a record of
// the tracks handed back.
class RecordingHost : public ITrackEditorHost {
public:
    QRect mainWindowGeometry() const override { return geometry; }
    std::optional<qint64> currentTrackId() const override { return currentId; }
    double playbackPosition() const override { return position; }
    void trackAdded(const Track& track) override {
        added << track.dbIndexID;
        currentId = track.dbIndexID;
    }
    void trackSaved(const Track& track, double startSeconds) override {
        saved << track.dbIndexID;
        savedAt << startSeconds;
    }

    QRect geometry;
    qint64 currentId = 0;
    double position = 0.0;
    QList<qint64> added;
    QList<qint64> saved;
    QList<double> savedAt;
};

// Answers the open dialog from a list; an empty list answers "cancelled".
class ScriptedChooser : public IMediaFileChooser {
public:
    QString chooseMediaFile(QWidget*) override {
        ++asked;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QStringList answers;
    int asked = 0;
};

class RecordingRevealer : public IFileRevealer {
public:
    void reveal(const QString& filePath) override { revealed << filePath; }
    QStringList revealed;
};

// Installs the fakes for the editors opened afterwards: the host, the
// chooser, the revealer, players with a virtual clock and an application
// folder of its own. The players of the last editor made are kept by role.
class EditorEnvironment {
public:
    EditorEnvironment();
    ~EditorEnvironment();

    FakeMoviePlayer* player(MoviePlayerRole role) const;
    QString appFolder() const;

    RecordingHost host;
    ScriptedChooser chooser;
    RecordingRevealer revealer;
    QList<QPointer<FakeMoviePlayer>> players;

private:
    QTemporaryDir mFolder;
};

// Media made with ffmpeg once per test program, in a folder of their own.
// A file that could not be made is empty, and the running test has been
// told why, as by makeWithFfmpeg; the next test to ask tries again.
namespace TestMedia {
bool haveTools();
// A stereo tone: left 440 Hz, right 1000 Hz.
QString tone();
// The same tone under another name (a file of its own).
QString toneCopy(const QString& name);
// A small video clip with stereo sound.
QString clip();
// A file with a media extension that holds no media.
QString notMedia();
} // namespace TestMedia

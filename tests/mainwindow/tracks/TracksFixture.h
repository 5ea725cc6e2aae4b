#pragma once

#include "core/global/Services.h"
#include "mainwindow/support/Window1Fixture.h"

#include <QHash>
#include <QStringList>

// Opens the editor by recording what it was asked for.
class RecordingEditorOpener : public ITrackEditorOpener {
public:
    void openNewTrackEditor() override;
    // global_trackEditPressed at each opening: true edit, false add.
    QList<bool> openings;
};

// The main window on fake players with media files that exist (empty files
// in a temporary folder: the fake players open anything), the application's
// folder in a temporary folder, a recording track editor opener and a
// recording locator.
class TracksFixture : public Window1Fixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // An (empty) file of that name in the media folder.
    QString mediaFile(const QString& name);
    // A track with its media slots; empty names leave a slot empty.
    qint64 addMediaTrack(const QString& name, qint64 sortingNumber, const QString& primary,
                         const QString& secondary = {}, const QString& tertiary = {}, double duration = 60.0,
                         qint64 frameRate = 30);
    // A marker row of the first marker type.
    qint64 addMarker(qint64 trackId, double position);
    qint64 markerCount(qint64 trackId) const;
    QVariant trackColumn(qint64 trackId, const QString& column) const;

    FakeMoviePlayer* primary() const { return player(MoviePlayerRole::Primary); }
    FakeMoviePlayer* secondary() const { return player(MoviePlayerRole::Secondary); }
    FakeMoviePlayer* tertiary() const { return player(MoviePlayerRole::Tertiary); }
    FakeMoviePlayer* routed() const { return player(MoviePlayerRole::PrimaryLeft); }

    TempDir media;
    TempDir appFolder;
    RecordingEditorOpener opener;
    // The locator's searches (file names) and its answers by file name.
    QStringList locatorAsked;
    QHash<QString, QString> locatorAnswers;
    int scans = 0;
    // The window the last scan was shown within.
    QWidget* scannedWithin = nullptr;
};

#pragma once

#include "core/database/ModuleDatabase.h"
#include "mainwindow/support/Window1Fixture.h"

#include <QByteArray>
#include <QImage>

class Timeline;
class TimelineScrollbar;
class Window1Timeline;

// The main window on fake players with one loaded track that has a
// waveform picture, and helpers to place markers and to drive the
// timeline's mouse gestures on a clock the test sets.
class TimelineFixture : public Window1Fixture {
protected:
    void SetUp() override;

    // A stereo waveform picture (both channels stacked), generated.
    static QImage waveformImage(int width = 600, int height = 300);
    static QByteArray waveformPng(int width = 600, int height = 300);

    // A track whose primary medium (an empty file the fake players accept)
    // lasts `duration` seconds, with a waveform picture unless withPicture
    // is false.
    qint64 addTrackWithWaveform(const QString& name, double duration, qint64 frameRate = 25,
                                bool withPicture = true);
    qint64 addMarker(qint64 trackId, double position, qint64 markerTypeId, bool selected = false,
                     double fade = 0.0);
    void setMarkerTypeLocked(qint64 markerTypeId, bool locked);

    // Opens the window (which loads the first track) and shows the
    // timeline as the end of a track load does.
    Window1* openOnTrack();
    Timeline* canvas() const;
    TimelineScrollbar* scrollbar() const;
    Window1Timeline& timeline() const;

    // The gesture handlers, with the clock at `atMs` milliseconds.
    bool press(int x, int y, qint64 atMs = 0);
    void drag(int x, int y);
    void release(int x, int y, qint64 atMs);
    // Runs the scrollbar's glide to its end (at most `ticks` steps).
    int finishGlide(int ticks = 10000);

    double storedPosition(qint64 markerId) const;
    QString storedSelection(qint64 markerId) const;
    qint64 undoRows() const;
    // The indices in mMarkersToDraw whose mSelected is set.
    QList<int> selectedIndices() const;
    QList<int> hoveredIndices() const;
    // Rows of the marker list that are selected.
    QList<int> selectedRows() const;

    qint64 clockNs = 0;
    // Where the tracks' media files are made (the load looks for them).
    TempDir media;

    // The default marker types: Choreo (Circle), Audio (Circle), Video
    // (Square), Notes (Circle), Lighting (Triangle), Pyro (SquarePoint),
    // Automation (Triangle).
    static constexpr qint64 kChoreo = 1, kAudio = 2, kVideo = 3, kNotes = 4, kLighting = 5, kPyro = 6,
                            kAutomation = 7;
};

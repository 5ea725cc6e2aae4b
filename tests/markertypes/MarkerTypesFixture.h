#pragma once

#include "controls/ScriptedDialogs.h"
#include "markertypes/IMarkerTypesMainWindow.h"
#include "markertypes/ISyncTargetChooser.h"
#include "support/Fakes.h"
#include "support/TempDir.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <ostream>

// Records what the marker-type windows ask of the main window.
class RecordingMarkerTypesMainWindow : public IMarkerTypesMainWindow {
public:
    void DrawLozenges() override { calls << QStringLiteral("DrawLozenges"); }
    void UpdateMarkersToListbox() override { calls << QStringLiteral("UpdateMarkersToListbox"); }
    int markerListScrollPosition() const override { return scroll; }
    void setMarkerListScrollPosition(int position) override {
        calls << QStringLiteral("setScroll %1").arg(position);
        scroll = position;
    }
    int timelineHeight() const override { return timeline; }
    void AutoArrangeTimelineHeight() override { calls << QStringLiteral("AutoArrangeTimelineHeight"); }
    qint64 loadedTrackId() const override { return loadedTrack; }
    void LoadTrackIntoWindow1(qint64 trackId, double startSeconds) override {
        calls << QStringLiteral("LoadTrackIntoWindow1 %1 %2").arg(trackId).arg(startSeconds);
    }
    void setMarkerSettingsOpen(bool open) override { calls << QStringLiteral("settingsOpen %1").arg(open); }

    QStringList calls;
    int scroll = 0;
    int timeline = 150;
    qint64 loadedTrack = 0;
};

// Answers the sync target dialogs from the test.
class ScriptedSyncTargetChooser : public ISyncTargetChooser {
public:
    std::optional<QString> chooseBroadcastFolder(QWidget*, const QString& title,
                                                 const QString& start) override {
        titles << title;
        starts << start;
        return folder;
    }
    std::optional<QString> chooseListenFile(QWidget*, const QString& start) override {
        titles << QStringLiteral("listen");
        starts << start;
        return file;
    }
    std::optional<QString> folder;
    std::optional<QString> file;
    QStringList titles;
    QStringList starts;
};

// A fresh project with the seven default marker types and two tracks, the
// main window, the dialogs and the sync target dialogs answered by the test.
class MarkerTypesFixture : public CoreFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds a row and returns its ID.
    qint64 addTrack(const QString& name);
    qint64 addMarkerType(const QString& name, qint64 sortingNumber, qint64 syncMode = 0,
                         const QString& syncPath = QString(),
                         const QString& color = QStringLiteral("Color3_Red"),
                         const QString& shape = QStringLiteral("Circle"));
    qint64 addMarker(qint64 trackId, qint64 typeId, double position, const QString& label, double fade = 0.0);
    qint64 typeId(const QString& name) const;
    // A column of the MARKER_TYPES row of that ID.
    QVariant typeColumn(qint64 id, const QString& column) const;

    struct MarkerValues {
        QString track;
        double position;
        QString label;
        bool operator==(const MarkerValues& o) const {
            return track == o.track && position == o.position && label == o.label;
        }
        friend void PrintTo(const MarkerValues& m, std::ostream* os) {
            *os << "{" << m.track.toStdString() << ", " << m.position << ", " << m.label.toStdString() << "}";
        }
    };
    // The markers of a type, as track name, position and label, in position
    // then label order.
    QList<MarkerValues> markersOfType(qint64 typeId) const;
    qint64 markerCount() const;

    // Empties the working database and starts another project (the other
    // side of a sync) with the same default types.
    void newProject();

    RecordingMarkerTypesMainWindow mainWindowHost;
    ScriptedDialogs dialogs;
    ScriptedSyncTargetChooser chooser;
    TempDir temp;
    qint64 trackIntro = 0;
    qint64 trackRock = 0;
};

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << s.toStdString();
}

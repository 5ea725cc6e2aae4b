#pragma once

#include "support/Fakes.h"
#include "support/TempDir.h"

#include "core/global/SystemLog.h"
#include "model/LoadedTrackView.h"
#include "model/MediaTools.h"
#include "model/Track.h"

#include <QStringList>
#include <QVariant>
#include <optional>

// The main window as the model reads it: a settable loaded Track and
// timeline, and counters for the edit entry's two actions.
class FakeLoadedTrackView : public ILoadedTrackView {
public:
    const Track* loadedTrack() const override { return track ? &*track : nullptr; }
    double timelineZoom() const override { return zoom; }
    double timelineWidth() const override { return width; }
    qint64 timelineScrollOffset() const override { return scroll; }
    void pauseTransport() override { ++pauses; }
    void openTrackEditor() override { ++editorsOpened; }

    std::optional<Track> track;
    double zoom = 1.0;
    double width = 754.0;
    qint64 scroll = 0;
    int pauses = 0;
    int editorsOpened = 0;
};

// A fresh project in memory (CoreFixture), the fake view installed, the
// application folder in a temporary folder, the real media programs, and
// every system log line recorded.
class ModelFixture : public CoreFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads a track into the fake main window (both views agree on it).
    void loadTrack(const Track& track);
    // One value of a row, keeping its storage class (invalid for NULL).
    static QVariant cell(const QString& table, qint64 id, const QString& column);
    static QString typeOf(const QString& table, qint64 id, const QString& column);
    static qint64 rowCount(const QString& table);
    // Runs one statement with bound values on the working database.
    static void exec(const QString& sql, const QVariantList& params = {});
    // A shell script in the temporary folder, made executable.
    QString script(const QString& name, const QString& body);
    bool logged(const QString& line) const { return logLines.contains(line); }

    FakeLoadedTrackView view;
    TempDir temp;
    QStringList logLines;
};

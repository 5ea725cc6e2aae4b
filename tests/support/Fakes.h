#pragma once

#include "core/global/Services.h"

#include <QStringList>
#include <gtest/gtest.h>

// Records every message instead of showing a dialog.
class RecordingMessages : public IUserMessages {
public:
    void messageDialog(const QString& text) override { dialog << text; }
    void standardMessageBox(const QString& text) override { standard << text; }
    void messageBoxPro(const QString& text) override { pro << text; }
    QStringList all() const { return dialog + standard + pro; }
    void clear() {
        dialog.clear();
        standard.clear();
        pro.clear();
    }
    QStringList dialog, standard, pro;
};

// A main window with a settable loaded track and playhead.
class FakeMainWindow : public IMainWindowView {
public:
    bool hasLoadedTrack() const override { return trackLoaded; }
    qint64 loadedTrackId() const override { return trackId; }
    qint64 loadedTrackFrameRate() const override { return frameRate; }
    double playheadPositionInSeconds() const override { return playhead; }
    int markerListScrollPosition() const override { return scroll; }
    QString playheadDisplay(double seconds) const override;
    bool trackLoaded = false;
    qint64 trackId = 0;
    qint64 frameRate = 30;
    double offset = 0.0;
    bool showOffset = false;
    double playhead = 0.0;
    int scroll = 0;
};

// A fresh working database with the eight tables, fresh globals and
// recording services for every test; everything is undone afterwards.
class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    RecordingMessages messages;
    FakeMainWindow mainWindow;
};

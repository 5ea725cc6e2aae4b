/*
 * Builds a main window over a set of tracks and reads marker data back for the tests' checks.
 * openWithTracks writes the files and adds the tracks before it opens the window, and turns the
 * timers off afterwards, since they are reached through the window's form. The marker queries ask
 * the database directly, not the window.
 */
#pragma once

#include "controls/ModifierKeyAlt.h"
#include "controls/ModifierKeyCommand.h"
#include "controls/ModifierKeyShift.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/KeyDictionaries.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/ModeTimer.h"
#include "mainwindow/support/Window1Fixture.h"

#include <QFile>

// The main window with tracks whose media exist (empty files the fake
// players open), every timer that could change the state behind a test's
// back stopped, and no label asked at marker creation.
class FrameCommandsFixture : public Window1Fixture {
protected:
    Window1* openWithTracks(int count, double duration = 60.0) {
        static const char* const names[] = {"Intro", "Verse", "Finale"};
        for (int i = 0; i < count; ++i) {
            const QString path = media.file(QStringLiteral("track%1.wav").arg(i));
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("media");
            // Names repeat after three tracks while numbers run on from 1: with a count of 4, the
            // last is "Intro" with number 4. The duration is the one given, as the five bytes in
            // the file hold none.
            trackIds << addTrack(QString::fromLatin1(names[i % 3]), i + 1, path, duration);
        }
        prefs()->pLabelMarkersAtCreation = false;
        openWindow();
        Window1Form& f = window->form();
        for (ModeTimer* timer : {f.TimerClockUpdater, f.TimerClockUpdaterSlow, f.TimerDrawTimelineBuffer,
                                 f.TimerDrawTimelineVisability, f.TimerUpdateClosebutton, f.SyncMarkersTimer,
                                 f.URLCheckUpdatesTimer, f.TimerClearLozengeHighlight})
            timer->setRunMode(ModeTimer::Off);
        f.TimerKeyShift->stop();
        f.TimerKeyCommand->stop();
        f.TimerKeyAlt->stop();
        // Drops what was gathered during opening, so a test finds only messages that came after
        // it.
        messages.clear();
        return window;
    }

    static XmlWritePrefs* prefs() { return ModuleGlobal::mPreferences; }

    qint64 markerCount() const {
        return ModuleDatabase::dbaReturnRowCount(QStringLiteral("MARKERS"), QString(), QVariant());
    }

    // The visible type with the lowest SORTING_NUMBER; 0 when the query fails or no type is
    // visible.
    qint64 firstVisibleMarkerType() const {
        const RowSetPtr rows = ModuleDatabase::dbaReturnRowSetSQL(
            QStringLiteral("SELECT ID FROM MARKER_TYPES WHERE MARKER_TYPE_VISABILITY = ? ORDER BY SORTING_NUMBER"),
            {1});
        return rows && !rows->isEmpty() ? rows->intColumn(QStringLiteral("ID")) : 0;
    }

    TempDir media;
    QList<qint64> trackIds;
};

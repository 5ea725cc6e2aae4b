/*
 * Gives tests throwaway preferences and export settings, and compares two such objects field by
 * field. The objects live behind pointers in ModuleGlobal: set-up fills or redirects them, the
 * accessors hand them out as references, and tear-down frees the export settings, so a reference
 * must not outlive its test. The comparers are free functions, so tests built on another fixture
 * can use them too. A field that has no line in them is not compared, so a new setting needs a
 * line here as well.
 */
#pragma once

#include "core/global/ModuleGlobal.h"
#include "core/preferences/ExportSettings.h"
#include "core/preferences/XmlWritePrefs.h"
#include "support/Fakes.h"
#include "support/TempDir.h"

#include <QFile>

// A fresh preferences object whose file lies in a temporary folder, and a
// fresh export-settings object.
class PrefsFixture : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        ModuleGlobal::currentExportSettings = new ExportSettings();
        // Must follow the base set-up, because mPreferences is dereferenced here. From now on the
        // location points into the temporary folder.
        ModuleGlobal::mPreferences->pXMLPrefsLocation = dir.file("VardelosPrefs.xml");
    }
    void TearDown() override {
        delete ModuleGlobal::currentExportSettings;
        // Cleared after the delete so that nothing run later, the base tear-down included, finds a
        // pointer to freed memory.
        ModuleGlobal::currentExportSettings = nullptr;
        CoreFixture::TearDown();
    }
    XmlWritePrefs& prefs() { return *ModuleGlobal::mPreferences; }
    ExportSettings& exportSettings() { return *ModuleGlobal::currentExportSettings; }

    // An empty file that exists, for the recent projects.
    QString touch(const QString& name) {
        // The file object closes when the method returns, which leaves an empty file on disk.
        // WriteOnly truncates, so a file already there under this name loses its content.
        QFile f(dir.file(name));
        // EXPECT rather than ASSERT, since GoogleTest's ASSERT macros only work in functions
        // returning void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return f.fileName();
    }
    void writeFile(const QString& path, const QByteArray& text) {
        QFile f(path);
        // A failure here ends this helper but not the test that called it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    TempDir dir;
};

// Every field of the two objects compared one by one.
inline void expectSamePrefs(const XmlWritePrefs& a, const XmlWritePrefs& b) {
    EXPECT_EQ(a.pAutoBackupIntervalSeconds, b.pAutoBackupIntervalSeconds);
    EXPECT_EQ(a.pAutoBackupIsRunning, b.pAutoBackupIsRunning);
    EXPECT_EQ(a.pAutoBackupLocation, b.pAutoBackupLocation);
    EXPECT_EQ(a.pAutobackupLocationShellPath, b.pAutobackupLocationShellPath);
    EXPECT_EQ(a.pAutoBackupNumber, b.pAutoBackupNumber);
    EXPECT_EQ(a.pAutoScrollCuelist, b.pAutoScrollCuelist);
    EXPECT_EQ(a.pCheckForUpdatesAutomatically, b.pCheckForUpdatesAutomatically);
    EXPECT_EQ(a.pClockColorChange, b.pClockColorChange);
    EXPECT_EQ(a.pExpandTimeline, b.pExpandTimeline);
    // Has to stop the comparison: the loop runs to a's size and indexes b with it, so with three
    // shortcuts against two it would read b[2] past the end. On a mismatch the fields below go
    // unchecked.
    ASSERT_EQ(a.pKBShortcuts.size(), b.pKBShortcuts.size());
    for (qsizetype i = 0; i < a.pKBShortcuts.size(); ++i) {
        // Adds the shortcut's index to any failure message from this round.
        SCOPED_TRACE(i);
        EXPECT_EQ(a.pKBShortcuts[i].kbName, b.pKBShortcuts[i].kbName);
        EXPECT_EQ(a.pKBShortcuts[i].kbKey, b.pKBShortcuts[i].kbKey);
        EXPECT_EQ(a.pKBShortcuts[i].kbModAltOption, b.pKBShortcuts[i].kbModAltOption);
        EXPECT_EQ(a.pKBShortcuts[i].kbModCommand, b.pKBShortcuts[i].kbModCommand);
        EXPECT_EQ(a.pKBShortcuts[i].kbModControl, b.pKBShortcuts[i].kbModControl);
        EXPECT_EQ(a.pKBShortcuts[i].kbModShift, b.pKBShortcuts[i].kbModShift);
    }
    EXPECT_EQ(a.pLabelMarkersAtCreation, b.pLabelMarkersAtCreation);
    EXPECT_EQ(a.pMasterVolume, b.pMasterVolume);
    EXPECT_EQ(a.pPausePlaybackForLabelEntry, b.pPausePlaybackForLabelEntry);
    EXPECT_EQ(a.pRecentFiles, b.pRecentFiles);
    EXPECT_EQ(a.pRowHeight, b.pRowHeight);
    EXPECT_EQ(a.pShowOffset, b.pShowOffset);
    EXPECT_EQ(a.pSkipFrames1, b.pSkipFrames1);
    EXPECT_EQ(a.pSkipFrames2, b.pSkipFrames2);
    EXPECT_EQ(a.pSkipFrames3, b.pSkipFrames3);
    EXPECT_EQ(a.pSkipSeconds1, b.pSkipSeconds1);
    EXPECT_EQ(a.pSkipSeconds2, b.pSkipSeconds2);
    EXPECT_EQ(a.pSkipSeconds3, b.pSkipSeconds3);
    EXPECT_EQ(a.pSkipToStartOnTrackChange, b.pSkipToStartOnTrackChange);
    EXPECT_EQ(a.pTrackDefaultFrameRate, b.pTrackDefaultFrameRate);
    EXPECT_EQ(a.pTrackNumbering, b.pTrackNumbering);
    EXPECT_EQ(a.pUseFadeTimeDefault, b.pUseFadeTimeDefault);
    EXPECT_EQ(a.pUseFadeTimesForMarkers, b.pUseFadeTimesForMarkers);
}

inline void expectSameExportSettings(const ExportSettings& a, const ExportSettings& b) {
    EXPECT_EQ(a.VardeloNameAsInfoColumn, b.VardeloNameAsInfoColumn);
    EXPECT_EQ(a.ExportType, b.ExportType);
    EXPECT_EQ(a.FirstSequencePoolID, b.FirstSequencePoolID);
    EXPECT_EQ(a.FirstTimecodePoolID, b.FirstTimecodePoolID);
    EXPECT_EQ(a.pVardeloExport, b.pVardeloExport);
    EXPECT_EQ(a.pGlobalNegativeOffsetFrames, b.pGlobalNegativeOffsetFrames);
    EXPECT_EQ(a.PrefixCueName, b.PrefixCueName);
    EXPECT_EQ(a.pTimecodeExport, b.pTimecodeExport);
    EXPECT_EQ(a.pTrackExport, b.pTrackExport);
    EXPECT_EQ(a.SetCueAppearance, b.SetCueAppearance);
    EXPECT_EQ(a.SetPoolAppearance, b.SetPoolAppearance);
    EXPECT_EQ(a.UseTimecodePool, b.UseTimecodePool);
    EXPECT_EQ(a.ErrorsExist, b.ErrorsExist);
    EXPECT_EQ(a.tcExportFrameRate, b.tcExportFrameRate);
    EXPECT_EQ(a.TimecodeName, b.TimecodeName);
}

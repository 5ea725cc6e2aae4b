#pragma once

#include "core/preferences/KeyboardShortcuts.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Every user preference, the recent projects and the application shortcuts,
// and the writer of the preferences file "VardelosPrefs.xml".
class XmlWritePrefs {
public:
    // Sets every default; the file location is "VardelosPrefs.xml" in the
    // folder "Vardelos" of the application-data folder, which is created.
    XmlWritePrefs();

    // Replaces pKBShortcuts with the eight default shortcuts.
    void ConstructDefaultKeyboardShortcuts();
    // The eight default shortcuts, in order.
    static QList<KeyboardShortcuts> defaultKeyboardShortcuts();

    // Puts ModuleGlobal::globalDbFile at the front of the recent projects and
    // writes the preferences file. Returns the write's result.
    bool InsertRecentFile();
    // Drops empty entries and every later entry whose path is already listed
    // (paths compare case-sensitively), keeping the order.
    void RemoveDuplicateRecents();
    // Replaces the preferences file with the complete current state (this
    // object and ModuleGlobal::currentExportSettings). The file is written to
    // a temporary file and renamed over the old one. A failure is reported and
    // gives false; the old file is then untouched.
    bool writeXMLPrefs();
    // The XML text writeXMLPrefs writes (after removing duplicate recents).
    QByteArray documentText();

    // The default fade time as text fields show it: "##.#" without a
    // trailing point, so 0 gives "", 2 gives "2" and 0.5 gives ".5".
    QString cFadeTimeDisplay() const;

    // "<application data>/Vardelos"; empty when there is no such folder.
    static QString applicationDataFolder();

    static constexpr qint64 kDefaultTrackFrameRate = 30;
    static constexpr qint64 kDefaultAutoBackupNumber = 3;

    qint64 pAutoBackupIntervalSeconds = 60;
    bool pAutoBackupIsRunning = false;
    QString pAutoBackupLocation = QStringLiteral("'Backups' Subfolder");
    QString pAutobackupLocationShellPath;
    qint64 pAutoBackupNumber = kDefaultAutoBackupNumber;
    bool pAutoScrollCuelist = true;
    bool pCheckForUpdatesAutomatically = true;
    bool pClockColorChange = true;
    bool pExpandTimeline = false;
    QList<KeyboardShortcuts> pKBShortcuts;
    bool pLabelMarkersAtCreation = true;
    qint64 pMasterVolume = 128;
    bool pPausePlaybackForLabelEntry = false;
    QStringList pRecentFiles; // native paths, newest first
    qint64 pRowHeight = 30;
    bool pShowOffset = true;
    qint64 pSkipFrames1 = 10;
    qint64 pSkipFrames2 = 0;
    qint64 pSkipFrames3 = 1;
    qint64 pSkipSeconds1 = 0;
    qint64 pSkipSeconds2 = 1;
    qint64 pSkipSeconds3 = 0;
    bool pSkipToStartOnTrackChange = true;
    qint64 pTrackDefaultFrameRate = kDefaultTrackFrameRate;
    QString pTrackNumbering = QStringLiteral("'1.' Track Name");
    double pUseFadeTimeDefault = 0.0;
    bool pUseFadeTimesForMarkers = false;
    QString pXMLPrefsLocation; // the preferences file itself; empty when unavailable
};

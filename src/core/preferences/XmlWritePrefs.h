#pragma once

#include "core/preferences/KeyboardShortcuts.h"

#include <QList>
#include <QString>
#include <QStringList>

// Every user preference, the recent projects and the application shortcuts.
class XmlWritePrefs {
public:
    XmlWritePrefs();

    // Replaces pKBShortcuts with the eight default shortcuts.
    void ConstructDefaultKeyboardShortcuts();

    qint64 pAutoBackupIntervalSeconds = 60;
    bool pAutoBackupIsRunning = false;
    QString pAutoBackupLocation = QStringLiteral("'Backups' Subfolder");
    QString pAutobackupLocationShellPath;
    qint64 pAutoBackupNumber = 3;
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
    qint64 pTrackDefaultFrameRate = 30;
    QString pTrackNumbering = QStringLiteral("'1.' Track Name");
    double pUseFadeTimeDefault = 0.0;
    bool pUseFadeTimesForMarkers = false;
    QString pXMLPrefsLocation; // the preferences file itself
};

#pragma once

#include "core/database/ModuleDatabase.h"
#include "core/global/MediaEnvironment.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/MoviePlayer.h"
#include "mainwindow/frame/Window1.h"

#include <QEventLoop>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <algorithm>

// The benchmarks' media player: it holds whatever it is given and never plays.
class StillPlayer : public MoviePlayer {
public:
    StillPlayer() : m_view(new QWidget) {}
    ~StillPlayer() override {
        if (m_view && !m_view->parent())
            delete m_view;
    }
    QWidget* view() const override { return m_view; }
    bool open(const QString& file, double knownDurationSec) override {
        m_file = file;
        m_duration = knownDurationSec;
        return true;
    }
    void close() override { m_file.clear(); }
    bool hasMovie() const override { return !m_file.isEmpty(); }
    QString file() const override { return m_file; }
    double duration() const override { return hasMovie() ? m_duration : 0.0; }
    double position() const override { return m_position; }
    void setPosition(double seconds) override {
        m_position = std::clamp(seconds, 0.0, m_duration);
        emit changed();
    }
    void Play() override {}
    void Stop() override {}
    bool isPlaying() const override { return false; }
    void setVolume(int volume) override { m_volume = volume; }
    int volume() const override { return m_volume; }
    void setRate(double rate) override { m_rate = rate; }
    double rate() const override { return m_rate; }
    void setAudioTrack(int) override {}

private:
    QPointer<QWidget> m_view;
    QString m_file;
    double m_duration = 0.0;
    double m_position = 0.0;
    int m_volume = 255;
    double m_rate = 1.0;
};

// Fresh globals and preferences (no update check), a working database with
// the default marker types, and still players for the main window. False
// when the database cannot be made.
inline bool prepareMainWindowBench() {
    ModuleGlobal::resetState();
    ModuleGlobal::mPreferences = new XmlWritePrefs();
    ModuleGlobal::mPreferences->pCheckForUpdatesAutomatically = false;
    if (!ModuleDatabase::dba_InitDB())
        return false;
    ModuleDatabase::dbaCreateTables();
    ModuleDatabase::dbaCreateDefaultMarkerTypes();
    Window1::setPlayerFactory([](MoviePlayerRole) { return new StillPlayer; });
    return true;
}

// One track row for a benchmark's project: its primary file, probed
// duration and, when given, its waveform picture. Returns the track's ID.
inline qint64 addBenchTrack(const QString& mediaFile, double seconds, const QByteArray& waveformPng = {}) {
    DatabaseRow track;
    track.setTextColumn(QStringLiteral("TRACK_NAME"), QStringLiteral("Bench"));
    track.setIntegerColumn(QStringLiteral("SORTING_NUMBER"), 1);
    track.setIntegerColumn(QStringLiteral("TRACK_FRAME_RATE"), 25);
    track.setDoubleColumn(QStringLiteral("TRACK_OFFSET"), 0.0);
    track.setTextColumn(QStringLiteral("TRACK_FILEPATH_PRIMARY"), mediaFile);
    track.setDoubleColumn(QStringLiteral("TRACK_FILEPATH_PRIMARY_PROBE_DURATION"), seconds);
    if (!waveformPng.isEmpty())
        track.setBlobColumn(QStringLiteral("TRACK_IMAGE_PRIMARY"), waveformPng);
    ModuleDatabase::dbaAddRow(QStringLiteral("TRACK_LIST"), track);
    return ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("TRACK_LIST"));
}

// For benchmarks on the real players: the multimedia backend is chosen at
// the first player of the process, and GStreamer runs without a sound card.
// Call before the application object exists.
inline void pinGStreamerForBench() {
    prepareMediaEnvironment();
}

// Runs ffmpeg quietly on the arguments, writing over its output file.
inline bool runFfmpegForBench(const QStringList& arguments, int timeoutMs) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return false;
    QProcess p;
    p.start(ffmpeg, QStringList{"-hide_banner", "-loglevel", "error"} + arguments + QStringList{"-y"});
    return p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs the event loop alone for a while (QTest::qWait would also wake
// every 10 ms, which a benchmark of rest would count).
inline void runEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

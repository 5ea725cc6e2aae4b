#pragma once

#include "BenchArguments.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/MediaEnvironment.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "mainwindow/frame/MoviePlayer.h"
#include "mainwindow/frame/Window1.h"
#include "model/TrackPicture.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QEventLoop>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <execinfo.h>
#include <memory>
#include <pthread.h>
#include <thread>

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

// A waveform picture for a track of that many seconds, at 30 px a second
// as the waveform maker draws it.
inline QByteArray benchWaveformPng(double seconds) {
    QImage image(static_cast<int>(seconds * 30), 300, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QColor(0x95, 0x95, 0x95));
    for (int x = 0; x < image.width(); ++x) {
        const int h = static_cast<int>(60 * std::fabs(std::sin(x / 40.0)));
        p.drawLine(x, 75 - h, x, 75 + h);
        p.drawLine(x, 225 - h, x, 225 + h);
    }
    p.end();
    return TrackPicture::fromImage(image).pngBytes();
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

// The main window on the real players with one track of the clip (and its
// waveform, when asked: without one the playhead stands at the left), shown;
// null when the working database cannot be made.
inline Window1* openRealPlayerBenchWindow(const QString& clip, double seconds, bool withWaveform = false) {
    if (!prepareMainWindowBench())
        return nullptr;
    Window1::setPlayerFactory({});
    addBenchTrack(clip, seconds, withWaveform ? benchWaveformPng(seconds) : QByteArray());
    Window1* window = Window1::instance();
    window->show();
    return window;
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

// An H.264 clip with a tone, of the size and length given, at fps frames a
// second, with a keyframe every 250 frames (10 s at 25 fps) as in a camera
// file: a seek decodes up to that many pictures.
inline bool makeLongGopClipForBench(const QString& out, const QString& size, double seconds, int fps = 25) {
    const QString length = QString::number(seconds);
    return runFfmpegForBench({"-f", "lavfi", "-i",
                              "testsrc=size=" + size + ":rate=" + QString::number(fps) + ":duration=" + length, "-f",
                              "lavfi", "-i", "sine=frequency=440:duration=" + length, "-c:v", "libx264", "-preset",
                              "veryfast", "-g", "250", "-keyint_min", "250", "-sc_threshold", "0", "-pix_fmt",
                              "yuv420p", "-c:a", "aac", "-shortest", out},
                             600000);
}

// Runs the event loop alone for a while (QTest::qWait would also wake
// every 10 ms, which a benchmark of rest would count).
inline void runEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The CPU time a clock has counted, in seconds: CLOCK_PROCESS_CPUTIME_ID for
// the whole program, CLOCK_THREAD_CPUTIME_ID for the calling thread.
inline double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// The longest pause between two beats of a 5 ms timer since the last reset.
class Heartbeat : public QObject {
public:
    Heartbeat() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longestMs = std::max(m_longestMs, m_sinceLast.nsecsElapsed() / 1e6);
            m_sinceLast.start();
        });
        m_sinceLast.start();
        m_timer.start();
    }
    void reset() {
        m_longestMs = 0.0;
        m_sinceLast.start();
    }
    double longestMs() const { return std::max(m_longestMs, m_sinceLast.nsecsElapsed() / 1e6); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    double m_longestMs = 0.0;
};

// Watches the GUI thread from a thread of its own: every few milliseconds
// it asks the GUI thread, through its event queue, to answer, and notes
// every answer that took longer than a limit (when, and how long). A GUI
// thread that is busy or blocked in a call does not answer until it is
// back in its event loop. With backtraces on, the GUI thread's stack is
// printed to stderr once it has not answered for the limit, and every
// 250 ms after while it still has not: where it is held. Make it on the
// GUI thread.
class GuiStallWatch {
public:
    struct Stall {
        double atSec; // when the question went out, on the watch's clock
        double ms;    // how long the answer took
    };
    explicit GuiStallWatch(double limitMs, bool backtraces = false)
        : m_limitMs(limitMs), m_backtraces(backtraces), m_gui(pthread_self()) {
        m_clock.start();
        if (m_backtraces) {
            struct sigaction action {};
            action.sa_handler = [](int) {
                void* frames[64];
                const int n = backtrace(frames, 64);
                backtrace_symbols_fd(frames, n, 2);
            };
            action.sa_flags = SA_RESTART;
            sigemptyset(&action.sa_mask);
            sigaction(SIGUSR2, &action, nullptr);
        }
        m_thread = std::thread([this] { run(); });
    }
    ~GuiStallWatch() {
        m_stop = true;
        m_thread.join();
    }
    GuiStallWatch(const GuiStallWatch&) = delete;
    GuiStallWatch& operator=(const GuiStallWatch&) = delete;
    // Seconds since the watch started.
    double now() const { return m_clock.nsecsElapsed() / 1e9; }
    QList<Stall> stalls() const {
        const QMutexLocker lock(&m_mutex);
        return m_stalls;
    }

private:
    void run() {
        using namespace std::chrono_literals;
        while (!m_stop) {
            const qint64 asked = m_clock.nsecsElapsed();
            auto answered = std::make_shared<std::atomic<bool>>(false);
            QMetaObject::invokeMethod(
                &m_answerer, [answered] { answered->store(true); }, Qt::QueuedConnection);
            double nextBacktraceMs = m_limitMs;
            while (!answered->load() && !m_stop) {
                std::this_thread::sleep_for(2ms);
                const double waitedMs = (m_clock.nsecsElapsed() - asked) / 1e6;
                if (m_backtraces && waitedMs >= nextBacktraceMs) {
                    std::fprintf(stderr, "-- GUI thread held %.0f ms (asked at %.3f s):\n", waitedMs,
                                 asked / 1e9);
                    pthread_kill(m_gui, SIGUSR2);
                    nextBacktraceMs += 250.0;
                }
            }
            const double tookMs = (m_clock.nsecsElapsed() - asked) / 1e6;
            if (tookMs >= m_limitMs) {
                const QMutexLocker lock(&m_mutex);
                m_stalls.append({asked / 1e9, tookMs});
            }
            std::this_thread::sleep_for(5ms);
        }
    }

    QElapsedTimer m_clock;
    double m_limitMs;
    bool m_backtraces;
    pthread_t m_gui;
    QObject m_answerer;
    std::atomic<bool> m_stop{false};
    mutable QMutex m_mutex;
    QList<Stall> m_stalls;
    std::thread m_thread;
};

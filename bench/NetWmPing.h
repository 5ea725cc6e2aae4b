#pragma once

// A _NET_WM_PING probe, as a window manager pings a window it thinks hung:
// a second X client (a connection of its own, on a thread of its own) sends
// the window a WM_PROTOCOLS client message of _NET_WM_PING every few
// milliseconds, one at a time, and times how long the window's program
// takes to send it back to the root window. Qt answers on its GUI thread,
// once it has the event from its queue: the answer's time is how long the
// GUI thread was held (plus the X server's round trip).

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

class NetWmPingProbe {
public:
    struct Answer {
        double atSec; // when the ping went out, on the probe's clock
        double ms;    // how long its answer took
        // Of that, how long each watched thread (watchThread) stood ready to
        // run, waiting for a processor; -1 for one that cannot be read.
        std::vector<double> waitingMs;
    };

    // Also reads, for each ping, how long a thread the answer passes
    // through (its /proc/.../schedstat: the GUI thread, Qt's X event
    // reader, the X server) waited for a processor meanwhile: an answer
    // late by that much was held by the machine, not by a call.
    void watchThread(const QString& schedstat) { mWatched.push_back(schedstat.toStdString()); }

    explicit NetWmPingProbe(quint32 window, int everyMs = 5) : mWindow(window), mEveryMs(everyMs) {
        mConnection = xcb_connect(nullptr, nullptr);
        if (!mConnection || xcb_connection_has_error(mConnection)) {
            mError = QStringLiteral("cannot connect to the X server");
            return;
        }
        mProtocols = atom("WM_PROTOCOLS");
        mPing = atom("_NET_WM_PING");
        mRoot = xcb_setup_roots_iterator(xcb_get_setup(mConnection)).data->root;
        // Qt sends the answer to the root window for whoever listens to the
        // root's own changes or redirects its children (a window manager);
        // this probe listens to its changes.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(mConnection, mRoot, XCB_CW_EVENT_MASK, &mask);
        // The window must say it answers pings.
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            mConnection, xcb_get_property(mConnection, 0, mWindow, mProtocols, XCB_ATOM_ATOM, 0, 32), nullptr);
        if (reply) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            const int n = xcb_get_property_value_length(reply) / 4;
            for (int i = 0; i < n; ++i)
                mAdvertised = mAdvertised || atoms[i] == mPing;
            std::free(reply);
        }
        if (!mAdvertised)
            mError = QStringLiteral("the window does not list _NET_WM_PING in WM_PROTOCOLS");
        xcb_flush(mConnection);
        mStart = std::chrono::steady_clock::now();
    }
    ~NetWmPingProbe() {
        stop();
        if (mConnection)
            xcb_disconnect(mConnection);
    }
    NetWmPingProbe(const NetWmPingProbe&) = delete;
    NetWmPingProbe& operator=(const NetWmPingProbe&) = delete;

    bool isReady() const { return mError.isEmpty(); }
    QString error() const { return mError; }

    void start() {
        if (!isReady() || mThread.joinable())
            return;
        mStop = false;
        mThread = std::thread([this] { run(); });
    }
    void stop() {
        mStop = true;
        if (mThread.joinable())
            mThread.join();
    }
    // Seconds since the probe was made.
    double now() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
    }
    std::vector<Answer> answers() const {
        const QMutexLocker lock(&mMutex);
        return mAnswers;
    }
    void clear() {
        const QMutexLocker lock(&mMutex);
        mAnswers.clear();
    }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            mConnection, xcb_intern_atom(mConnection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t out = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return out;
    }

    // True once the answer to ping `serial` has come.
    bool takeEvents(uint32_t serial) {
        bool answered = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(mConnection)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (message->type == mProtocols && message->data.data32[0] == mPing &&
                    message->data.data32[1] == serial && message->window == mRoot)
                    answered = true;
            }
            std::free(event);
        }
        return answered;
    }

    // A thread's time on a run queue so far (schedstat's second field), in
    // ms; -1 when it cannot be read.
    static double runQueueMs(const std::string& path) {
        FILE* file = std::fopen(path.c_str(), "r");
        if (!file)
            return -1.0;
        unsigned long long running = 0;
        unsigned long long waiting = 0;
        const int read = std::fscanf(file, "%llu %llu", &running, &waiting);
        std::fclose(file);
        return read == 2 ? waiting / 1e6 : -1.0;
    }

    void run() {
        const int fd = xcb_get_file_descriptor(mConnection);
        uint32_t serial = 0;
        while (!mStop) {
            ++serial;
            xcb_client_message_event_t ping{};
            ping.response_type = XCB_CLIENT_MESSAGE;
            ping.format = 32;
            ping.window = mWindow;
            ping.type = mProtocols;
            ping.data.data32[0] = mPing;
            ping.data.data32[1] = serial; // in place of a server time: which ping this is
            ping.data.data32[2] = mWindow;
            std::vector<double> waitedBefore;
            for (const auto& path : mWatched)
                waitedBefore.push_back(runQueueMs(path));
            const double sent = now();
            xcb_send_event(mConnection, 0, mWindow, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ping));
            xcb_flush(mConnection);
            bool answered = false;
            while (!answered && !mStop) {
                answered = takeEvents(serial);
                if (!answered) {
                    pollfd in{fd, POLLIN, 0};
                    poll(&in, 1, 5);
                }
                if (xcb_connection_has_error(mConnection))
                    return;
            }
            if (answered) {
                const QMutexLocker lock(&mMutex);
                const double tookMs = (now() - sent) * 1000.0;
                std::vector<double> waited;
                for (std::size_t i = 0; i < mWatched.size(); ++i) {
                    const double after = runQueueMs(mWatched[i]);
                    waited.push_back(waitedBefore[i] >= 0.0 && after >= 0.0 ? after - waitedBefore[i] : -1.0);
                }
                mAnswers.push_back({sent, tookMs, waited});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(mEveryMs));
        }
    }

    xcb_connection_t* mConnection = nullptr;
    xcb_window_t mWindow;
    xcb_window_t mRoot = XCB_WINDOW_NONE;
    xcb_atom_t mProtocols = XCB_ATOM_NONE;
    xcb_atom_t mPing = XCB_ATOM_NONE;
    bool mAdvertised = false;
    std::vector<std::string> mWatched;
    int mEveryMs;
    QString mError;
    std::chrono::steady_clock::time_point mStart;
    std::atomic<bool> mStop{false};
    mutable QMutex mMutex;
    std::vector<Answer> mAnswers;
    std::thread mThread;
};

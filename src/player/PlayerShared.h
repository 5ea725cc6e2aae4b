#pragma once

#include "player/FileIdentity.h"
#include "player/PipelinePlayer.h"

#include <QtGlobal>
#include <gst/gst.h>
#include <algorithm>
#include <atomic>
#include <mutex>


// What the player's two sides share: the core writes it on its thread, the
// GUI side reads it (and marks its requests) under the mutex, which neither
// holds across a call that can wait.
struct PlayerShared {
    std::mutex mutex;
    PipelinePlayer::State state = PipelinePlayer::State::Idle;
    bool loaded = false;
    // Requests posted by the GUI side, and taken by the core.
    quint64 posted = 0;
    quint64 taken = 0;
    // The core has something under way or still to do.
    bool busy = false;
    // The length known of the file when it was opened (stored with its
    // track), and the file's own as its pipeline (or a scan, or where its
    // frames turned out to end) tells it.
    double knownDuration = 0.0;
    double pipelineDuration = -1.0;
    // The file as it stood when the pipeline opened it: one that stands at
    // the path now and differs is opened anew before it plays.
    FileIdentity opened;
    // Where the player stands: at place while its time line does not run;
    // else at anchorPlace at clock time anchorNs, moving rate seconds a
    // second, never before place.
    double place = 0.0;
    bool running = false;
    double anchorPlace = 0.0;
    qint64 anchorNs = 0;
    double rate = 1.0;
    GstClock* clock = nullptr;
    bool recovering = false;
    double leadSec = 0.25;
    // The keyframes a read through the file finds are given to its seeks.
    bool scannedKeyframesUsed = true;
    // The player, for the reports the core sends to the GUI thread; read
    // and cleared there only (its destructor clears it), so a report that
    // comes after the player has gone goes nowhere.
    PipelinePlayer* player = nullptr;
    // What the picture shows while the player runs, for a file with
    // pictures: the start (ns of the film) of the last picture played (the
    // core looks every so often whether it still holds the player's place).
    bool hasPicture = false;
    // Paused on a place a seek found (not stepped to, nor stopped at
    // after playing): it can start from there without seeking again.
    bool readyToStart = false;
    // Before a start the player's thread looks at the file (the GUI thread
    // never does: a file on a share that stopped answering would hold it):
    // the looks asked by the GUI side, counted, the last the core has made,
    // and the first that counts for the next start (those asked before the
    // player was last asked anything else are of an older state).
    quint64 looksAsked = 0;
    quint64 lookedAt = 0;
    quint64 lookCounts = 1;
    // The player has left this core and what it shares, its thread held in
    // a call that does not return: the requests still waiting there are
    // not made once it returns.
    std::atomic<bool> abandoned{false};
    // Its pipeline is making the pictures after the one it stands on (see
    // PlayerPipeline::onMakingAhead): a start now would play them as they
    // are made, too late on a busy machine.
    bool makingAhead = false;
    qint64 playedStartNs = -1;
    // The length of the last picture's frame (ns; -1 before any).
    qint64 playedFrameNs = -1;

    // Locked setters for the core.
    // Another file opens: nothing of it is known yet.
    void opening() {
        std::lock_guard lock(mutex);
        loaded = false;
        pipelineDuration = -1.0;
        recovering = false;
        hasPicture = false;
    }
    // No file: it stands at the start, of no length.
    void closed() {
        std::lock_guard lock(mutex);
        loaded = false;
        running = false;
        place = 0.0;
        knownDuration = 0.0;
        pipelineDuration = -1.0;
    }
    // Seeks to a place at a rate; a player kept running (past damage)
    // keeps its time line's place.
    void seeking(double at, double atRate, bool keepRunning) {
        std::lock_guard lock(mutex);
        running = keepRunning && running;
        if (!running) {
            place = at;
            rate = atRate;
        }
    }
    // Runs from a place that comes at a clock time. Standing, it holds its
    // place until its time comes; kept running (past damage) its place goes
    // on with the time line all along.
    void run(double from, qint64 atNs, double atRate) {
        std::lock_guard lock(mutex);
        if (!running)
            place = from;
        anchorPlace = from;
        anchorNs = atNs;
        rate = atRate;
        running = true;
    }
    double runningRate() {
        std::lock_guard lock(mutex);
        return rate;
    }
    // Stands still at a place the player's thread goes to, paused, at a
    // rate: unless the GUI side has posted a request since this one, which
    // the thread has yet to take. That side stands the player at each
    // place as it asks for it, and the thread may still be on an earlier
    // one (as with an arrow key held down): its place, read back by the
    // transport, would take the playhead back, and the next step would
    // count from there.
    void standStill(double at, double atRate) {
        std::lock_guard lock(mutex);
        running = false;
        rate = atRate;
        if (posted == taken)
            place = at;
    }
    // The GUI side has posted a request the core has yet to take.
    bool requestsWaiting() {
        std::lock_guard lock(mutex);
        return posted != taken;
    }
    // Stands still at a place.
    void stand(double at) {
        std::lock_guard lock(mutex);
        place = at;
        running = false;
    }
    void learnDuration(double seconds) {
        std::lock_guard lock(mutex);
        if (seconds > 0.0)
            pipelineDuration = seconds;
    }
    void markLoaded() {
        std::lock_guard lock(mutex);
        loaded = true;
    }
    void markOpened(const FileIdentity& identity) {
        std::lock_guard lock(mutex);
        opened = identity;
    }
    double lockedLead() {
        std::lock_guard lock(mutex);
        return leadSec;
    }
    bool lockedScannedKeyframesUsed() {
        std::lock_guard lock(mutex);
        return scannedKeyframesUsed;
    }
    bool lockedRecovering() {
        std::lock_guard lock(mutex);
        return recovering;
    }
    double lockedDuration() {
        std::lock_guard lock(mutex);
        return duration();
    }
    // A preroll took that long: the lead follows it.
    void learnLead(double tookSec) {
        std::lock_guard lock(mutex);
        leadSec = std::clamp(0.7 * leadSec + 0.3 * (tookSec * 1.5 + 0.03), 0.05, 2.0);
    }
    // A seek for a start on the clock took that long and landed too late
    // to start: the next one goes ahead by the full margin at once, not by
    // the slow average that missed (which steps down again as seeks land
    // sooner).
    void missedLead(double tookSec) {
        std::lock_guard lock(mutex);
        leadSec = std::clamp(std::max(leadSec, tookSec * 1.5 + 0.03), 0.05, 2.0);
    }
    // A run starts: none of its pictures has played yet.
    void pictureRuns() {
        std::lock_guard lock(mutex);
        playedStartNs = -1;
    }
    // A picture starting at startNs of the film is played now.
    void played(qint64 startNs, qint64 endNs) {
        std::lock_guard lock(mutex);
        if (endNs > startNs)
            playedFrameNs = endNs - startNs;
        if (running)
            playedStartNs = startNs;
    }
    void setMakingAhead(bool making) {
        std::lock_guard lock(mutex);
        makingAhead = making;
    }
    // Stands on a place it sought, from which it can start at once.
    void markReady(bool ready) {
        std::lock_guard lock(mutex);
        readyToStart = ready;
    }
    void markRecovering() {
        std::lock_guard lock(mutex);
        recovering = true;
    }

    // Unlocked: the caller holds the mutex.
    double duration() const { return pipelineDuration > 0.0 ? pipelineDuration : knownDuration; }
    double positionAt(qint64 clockNs) const {
        double at = place;
        if (running)
            at = std::max(place, anchorPlace + (clockNs - anchorNs) * 1e-9 * rate);
        const double end = duration();
        return end > 0.0 ? std::clamp(at, 0.0, end) : std::max(at, 0.0);
    }
};

#include "mainwindow/transport/StartTogether.h"

#include "core/global/SystemLog.h"
#include "mainwindow/frame/MoviePlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// A player that stands at its place starts when the clock is within this
// of it (half the poll), and counts as in step up to half a frame at 25 fps
// late; later, it is sent on.
constexpr double kEarlySec = 0.0025;
constexpr double kLateSec = 0.02;
// A started player that runs further than this from the clock player's
// place (plus its offset) is sent on again: it started late or early, by a
// moment that the next start of it learns. Past most of a frame at 25 fps
// only: sending it on stands its picture for the time of a seek, which on a
// busy machine can be a second or more.
constexpr double kOutOfStepSec = 0.035;
// How long a started player runs before it is compared with the clock
// player (a pipeline that has just started can report a step and stand).
constexpr int kCompareAfterMs = 200;
// A player told to play moves on only after a moment of its own (its
// pipeline starts its clock): until something is known of it, this.
constexpr double kFirstStartDelaySec = 0.05;
constexpr double kMostStartDelaySec = 0.3;
// How far ahead a player is sent before anything is known of its journeys,
// and the bounds of what is learnt.
constexpr double kFirstLeadSec = 0.25;
constexpr double kLeastLeadSec = 0.08;
constexpr double kMostLeadSec = 3.0;
constexpr int kJourneysKept = 5;
// A clock player that has not caught up with the clock this long after the
// moment it usually takes to move on is sent on.
constexpr double kRestartAfterSec = 0.15;
constexpr double kRunningSec = 0.06;
// How long a started player is watched for the moment it moves on.
constexpr int kStartWatchMs = 2000;
// A started player this near the end of its file, or past it, stands
// there: it is not compared with the clock player (nor sent on again).
constexpr double kAtItsEndSec = 0.05;

bool atItsEnd(const MoviePlayer* player, double place) {
    const double end = player->duration();
    return end > 0.0 && place >= end - kAtItsEndSec;
}
} // namespace

StartTogether::StartTogether(QObject* parent) : QObject(parent) {
    m_poll.setInterval(5);
    m_poll.setTimerType(Qt::PreciseTimer);
    connect(&m_poll, &QTimer::timeout, this, &StartTogether::startWhenSettled);
}

void StartTogether::start(MoviePlayer* clockPlayer, double from, double rate, const QList<Member>& members,
                          bool clockPlayerReady) {
    cancel();
    m_clockPlayer = clockPlayer;
    m_from = from;
    m_rate = rate > 0.0 ? rate : 1.0;
    m_since.start();
    m_asked.start();
    m_leads = true;
    m_clockPlayerRuns = false;
    if (clockPlayer && clockPlayer->isRecovering() && !clockPlayer->isSettled()) {
        m_holds = true;
        m_held = members;
        m_poll.start();
        return;
    }
    begin(members, clockPlayerReady);
}

void StartTogether::begin(const QList<Member>& members, bool clockPlayerReady, bool clockPlayerWaitedFor) {
    MoviePlayer* clockPlayer = m_clockPlayer;
    const double from = m_from;
    // While the clock player is on its way the clock runs by itself, and a
    // player started at once would run behind it by the moment it takes to
    // move on: every player in step then starts by the clock, told early.
    const bool clockReady = !clockPlayer || (clockPlayerReady && clockPlayer->isSettled());
    for (const Member& m : members) {
        if (!m.player)
            continue;
        Waiting w;
        w.member = m;
        w.startsAt = from;
        if (m.player == clockPlayer)
            m_clockMember = m;
        // A clock player that has been waited for where it is starts there,
        // at its place or not: sent on, a player opening its file again
        // would only meet the damage further on.
        const bool waitedFor = clockPlayerWaitedFor && m.player == clockPlayer;
        if (!m.inStep || (clockReady && m.player->isSettled()) || waitedFor) {
            startMember(w, from);
            continue;
        }
        // On its way: it starts where the clock will be once it can be there.
        w.startsAt = reachable(from + leadFor(m.player) * m_rate);
        w.sent.start();
        m.player->setPosition(w.startsAt + m.offset);
        m_waiting << w;
    }
    // The clock player ran at once: the clock reads it from the start.
    if (m_clockPlayerRuns)
        m_leads = false;
    if (m_waiting.isEmpty() && !m_leads && m_started.isEmpty())
        return;
    m_poll.start();
}

void StartTogether::cancel() {
    m_holds = false;
    m_held.clear();
    m_waiting.clear();
    m_started.clear();
    m_late.clear();
    m_poll.stop();
    m_leads = false;
}

QStringList StartTogether::waitingFor() const {
    QStringList names;
    for (const Member& m : m_held)
        if (m.player)
            names << m.player->objectName();
    for (const Waiting& w : m_waiting)
        names << w.member.player->objectName();
    return names;
}

double StartTogether::clockEnd() const {
    const double end = m_clockPlayer ? m_clockPlayer->duration() : 0.0;
    return end > 0.0 ? std::max(end, m_from) : std::numeric_limits<double>::infinity();
}

double StartTogether::leadingClock() const {
    if (m_holds)
        return m_from;
    return reachable(m_from + m_since.nsecsElapsed() / 1e9 * m_rate);
}

double StartTogether::clock() const {
    if (!m_clockPlayer)
        return 0.0;
    return m_leads ? leadingClock() : m_clockPlayer->position();
}

double StartTogether::startClock() const {
    if (!m_clockPlayerRuns)
        return leadingClock();
    const double reported = m_clockPlayer->position();
    // Once the clock player runs, the others start by where it is, not by
    // the clock that led it (it may run a moment behind that).
    if (reported >= m_clockPlayerFrom + kRunningSec * m_rate)
        return reported;
    if (m_leads)
        return leadingClock();
    // A real player reports its place once it moves; until then (and for a
    // player that never reports progress) the time since its start stands
    // for it.
    if (reported != m_clockPlayerFrom)
        return reported;
    return m_clockPlayerFrom + m_clockPlayerSince.nsecsElapsed() / 1e9 * m_rate;
}

void StartTogether::startWhenSettled() {
    if (m_holds) {
        const bool overdue = m_since.elapsed() >= kGiveUpMs;
        if (!m_clockPlayer->isSettled() && !overdue)
            return;
        if (overdue)
            logGivingUp();
        const QList<Member> members = m_held;
        m_holds = false;
        m_held.clear();
        // The clock runs from here on; the members have stood at their
        // places meanwhile.
        m_since.start();
        m_poll.stop();
        begin(members, true, true);
        if (!m_poll.isActive())
            finish();
        return;
    }
    watchStarted();
    if (m_leads && m_clockPlayerRuns) {
        const double reported = m_clockPlayer->position();
        const double lead = leadingClock();
        // Running: it has covered a stretch since it was told (a pipeline
        // can report a step and then stand while it starts its clock).
        const bool runs = reported >= m_clockPlayerFrom + kRunningSec * m_rate ||
                          (reported != m_clockPlayerFrom && reported > lead);
        if (runs && reported >= lead - kLateSec * m_rate) {
            // Caught up (or ahead, where the clock takes its place).
            m_leads = false;
        } else if (lead >= clockEnd() && atItsEnd(m_clockPlayer, reported)) {
            // The clock has stopped at the end of the file, where its
            // player stands: there is nothing to catch up with.
            m_leads = false;
        } else if (m_since.elapsed() >= kGiveUpMs || m_clockPlayer->isRecovering()) {
            // Past the safety net, or opening its file again (which a stop
            // and a new place would only prolong): it is read as it stands.
            m_leads = false;
        } else if (m_clockPlayerSince.nsecsElapsed() / 1e9 > startDelayFor(m_clockPlayer) + kRestartAfterSec) {
            // It did not get going in time (a pipeline that starts from a
            // stop takes long): sent on, as one that missed its moment.
            m_clockPlayerRuns = false;
            m_clockPlayer->Stop();
            Waiting w;
            w.member = m_clockMember;
            sendOn(w, lead);
            m_waiting << w;
        }
    }
    const double now = startClock();
    for (qsizetype i = 0; i < m_waiting.size();) {
        Waiting& w = m_waiting[i];
        MoviePlayer* p = w.member.player;
        bool startNow = false;
        if (p->isSettled()) {
            if (w.sent.isValid()) {
                learn(p, w.sent.nsecsElapsed() / 1e9);
                w.sent.invalidate();
            }
            // Told a moment early, by the time it takes to move on.
            const double ahead = startDelayFor(p) * m_rate;
            if (now + ahead + kEarlySec * m_rate >= w.startsAt) {
                // At its moment, or too late (the clock has gone on): sent
                // on, unless it has been sent on enough or stands where the
                // clock stops, with nowhere further to go.
                startNow = now + ahead - w.startsAt <= kLateSec * m_rate || sentOnEnough(w) ||
                           w.startsAt >= clockEnd();
                if (!startNow)
                    sendOn(w, now);
            }
        } else if (now > w.startsAt) {
            // Will not be there in time.
            startNow = sentOnEnough(w);
            if (!startNow)
                sendOn(w, now);
        }
        if (startNow) {
            const Waiting started = w;
            m_waiting.removeAt(i);
            startMember(started, now);
            continue;
        }
        ++i;
    }
    if (!m_waiting.isEmpty() && m_since.elapsed() >= kGiveUpMs) {
        logGivingUp();
        const QList<Waiting> left = m_waiting;
        m_waiting.clear();
        for (const Waiting& w : left)
            startMember(w, now);
    }
    if (m_waiting.isEmpty() && !m_leads && m_started.isEmpty())
        finish();
}

void StartTogether::logGivingUp() const {
    SystemLog::error(QStringLiteral("The players did not reach their places in ") + QString::number(kGiveUpMs) +
                     QStringLiteral(" ms; they start all the same (") + waitingFor().join(QStringLiteral(", ")) +
                     QStringLiteral(")"));
}

void StartTogether::watchStarted() {
    // The clock player runs and the clock reads it: the others can be
    // compared with it.
    const bool clockPlayerRuns = m_clockPlayerRuns && !m_leads;
    for (qsizetype i = 0; i < m_started.size();) {
        Started& s = m_started[i];
        const double reported = s.player->position();
        if (!s.moved && reported != s.place) {
            // Moved on: what it has covered since tells how long it took.
            s.moved = true;
            const double delay = s.since.nsecsElapsed() / 1e9 - (reported - s.place) / m_rate;
            if (reported > s.place && delay >= 0.0) {
                QList<double>& delays = m_startDelays[s.player];
                delays << delay;
                while (delays.size() > kJourneysKept)
                    delays.removeFirst();
            }
        }
        // At the end of its file it stands there: there is nothing to
        // compare, nor, for the clock player once the clock reads it, to
        // learn from.
        if (atItsEnd(s.player, reported) && (s.member.player != m_clockPlayer || !m_leads)) {
            m_started.removeAt(i);
            continue;
        }
        const bool compared = s.member.player == m_clockPlayer || s.resends >= kMostResends;
        if (s.moved && !compared && clockPlayerRuns && s.since.elapsed() >= kCompareAfterMs) {
            const double off = reported - s.member.offset - m_clockPlayer->position();
            if (std::fabs(off) > kOutOfStepSec * m_rate) {
                // Out of step: it goes again to where the clock will be.
                Waiting w;
                w.member = s.member;
                w.resends = s.resends + 1;
                m_started.removeAt(i);
                w.member.player->Stop();
                sendOn(w, startClock());
                m_waiting << w;
                continue;
            }
            m_started.removeAt(i);
            continue;
        }
        if ((s.moved && compared) || s.since.elapsed() > kStartWatchMs) {
            m_started.removeAt(i);
            continue;
        }
        ++i;
    }
}

double StartTogether::startDelayFor(const MoviePlayer* player) const {
    QList<double> delays = m_startDelays.value(player);
    if (delays.isEmpty())
        return kFirstStartDelaySec;
    std::sort(delays.begin(), delays.end());
    return std::min(delays[delays.size() / 2], kMostStartDelaySec);
}

void StartTogether::startMember(const Waiting& w, double clockNow) {
    w.member.player->Play();
    if (w.member.inStep) {
        Started started;
        started.player = w.member.player;
        started.member = w.member;
        started.place = w.member.player->position();
        started.resends = w.resends;
        started.since.start();
        m_started << started;
    }
    const qint64 waitedMs = m_asked.elapsed();
    if (waitedMs > kWarnAfterMs)
        m_late << w.member.player->objectName() + QStringLiteral(" (") + QString::number(waitedMs) +
                      QStringLiteral(" ms)");
    if (w.member.player != m_clockPlayer)
        return;
    Q_UNUSED(clockNow);
    m_clockPlayerRuns = true;
    m_clockPlayerFrom = w.member.player->position();
    m_clockPlayerSince.start();
}

bool StartTogether::sentOnEnough(const Waiting& w) {
    // One opening its file again may never get anywhere ahead (the damage
    // may lie there): it starts where it gets to.
    return w.member.player->isRecovering() && w.tries >= kMostSendsWhileRecovering;
}

void StartTogether::sendOn(Waiting& w, double clockNow) {
    ++w.tries;
    const double lead = std::min(kMostLeadSec, leadFor(w.member.player) * (1 << std::min(w.tries, 4)));
    w.startsAt = reachable(clockNow + lead * m_rate);
    w.sent.start();
    w.member.player->setPosition(w.startsAt + w.member.offset);
}

void StartTogether::finish() {
    m_poll.stop();
    if (!m_late.isEmpty())
        SystemLog::warning(QStringLiteral("A start waited longer than ") + QString::number(kWarnAfterMs) +
                           QStringLiteral(" ms for: ") + m_late.join(QStringLiteral(", ")));
    m_late.clear();
}

double StartTogether::leadFor(const MoviePlayer* player) const {
    QList<double> journeys = m_journeys.value(player);
    if (journeys.isEmpty())
        return kFirstLeadSec;
    std::sort(journeys.begin(), journeys.end());
    const double typical = journeys[journeys.size() / 2];
    return std::clamp(typical * 1.25 + 0.04, kLeastLeadSec, kMostLeadSec);
}

void StartTogether::learn(const MoviePlayer* player, double seconds) {
    QList<double>& journeys = m_journeys[player];
    journeys << seconds;
    while (journeys.size() > kJourneysKept)
        journeys.removeFirst();
}

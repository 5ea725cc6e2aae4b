#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <algorithm>

class MoviePlayer;

// Starts a group of players from one place so that they run in step, and
// the clock at once, whatever the players still have to do.
//
// A real player takes its own time to get to a place (a seek decodes from
// the last keyframe, a file just opened has to load): waiting for the
// slowest before starting any stands the clock for that time, and a marker
// set meanwhile lands where the clock stood. So the clock runs from the
// moment of the start. A player that stands at its place starts at once; one
// that is still on its way is sent to where the clock will be when it can
// be there, and started when the clock gets there. One that misses that
// moment is sent further on, each time further, until it makes it.
//
// The clock player (the one the clock reads) is a member like the others;
// until it runs, the clock is the place of the start plus the time since at
// the rate. A player told to play moves on only a moment later (its
// pipeline starts its clock): each is told that moment early, as learnt
// from its last starts, and the clock reads its player again once the
// player has caught up with it. A clock player that does not catch up in
// time (one that starts from a stop takes long) is sent on as one that
// missed its moment. Once the clock player runs, the others start by its
// place; one that runs out of step with it all the same (it took a moment
// more or less to move on than learnt, which on a busy machine varies by
// tens of milliseconds) is sent on again, a few times at most.
//
// A player opening its file again after an error (see
// MoviePlayer::isRecovering) may never get to a place ahead: the damage
// may lie there. It is sent on a couple of times at most (most get there
// at the first), then starts where it gets to. A clock player that is
// recovering is waited for where it is, the clock standing meanwhile, and
// the others start with it: the clock has nothing else to follow. One that
// does not get there in the time any player is waited for starts where it
// stands (the player keeps its own time through damage it finds).
class StartTogether : public QObject {
    Q_OBJECT
public:
    struct Member {
        MoviePlayer* player = nullptr;
        // The player's place is the clock's plus this.
        double offset = 0.0;
        // It is heard or seen: it starts in step. One that is not (a player
        // with nothing to play) starts at once wherever it stands.
        bool inStep = true;
    };

    explicit StartTogether(QObject* parent = nullptr);

    // Starts the clock at `from` and the members, in their order, each as
    // soon as it can run in step. The members have been asked for their
    // places (the clock's plus their offsets) already. clockPlayerReady
    // false: the clock player had not settled before it was asked for its
    // place (as one whose file has just loaded, which would start only after
    // a moment of its own), and it starts by the clock as one on its way.
    void start(MoviePlayer* clockPlayer, double from, double rate, const QList<Member>& members,
               bool clockPlayerReady = true);
    // Members that have not started yet never will; the clock is the clock
    // player's again.
    void cancel();
    // Some member has yet to start, or the start still watches those it
    // started (the clock's own run, how long each took to move on).
    bool isUnderWay() const { return m_poll.isActive(); }
    // The clock runs ahead of its player, which is not running yet.
    bool clockLeads() const { return m_leads; }
    // Where the clock stands (the clock player's position unless it leads).
    double clock() const;
    // The members that have yet to start.
    QStringList waitingFor() const;

    // How long members may take before they start all the same: a safety
    // net, a start that reaches it is a fault.
    static constexpr int kGiveUpMs = 6000;
    // A start that has a member wait longer than this is logged.
    static constexpr int kWarnAfterMs = 500;
    // How often a recovering player is sent on, after it missed the moment
    // it was sent ahead for, before it starts where it gets to.
    static constexpr int kMostSendsWhileRecovering = 2;
    // How often a started player that runs out of step with the clock
    // player is sent on again: each time stands its picture for a seek.
    static constexpr int kMostResends = 3;

private:
    struct Waiting {
        Member member;
        // The clock's place at which it starts, and when it was sent there.
        double startsAt = 0.0;
        QElapsedTimer sent;
        int tries = 0;
        // How often it was sent again after it ran out of step with the
        // clock player.
        int resends = 0;
    };
    // The clock the members start by: the place of the start plus the time
    // since, or, once the clock player runs, where it is.
    double startClock() const;
    double leadingClock() const;
    // Where the clock stops: the end of the clock player's file (never
    // before the place of the start); unbounded while its length is not
    // known. A member sent on is never sent to a place of the clock beyond
    // it, which the clock would never get to.
    double clockEnd() const;
    double reachable(double clockPlace) const { return std::min(clockPlace, clockEnd()); }
    void startWhenSettled();
    // Starts the members as start() describes, once a recovering clock
    // player has got to its place (or has been waited for as long as any
    // player is: clockPlayerWaitedFor, it starts where it stands).
    void begin(const QList<Member>& members, bool clockPlayerReady, bool clockPlayerWaitedFor = false);
    void startMember(const Waiting& w, double clockNow);
    void sendOn(Waiting& w, double clockNow);
    static bool sentOnEnough(const Waiting& w);
    void finish();
    // The error of a start whose members are started all the same, having
    // taken longer than kGiveUpMs.
    void logGivingUp() const;
    // How far ahead of the clock a player is sent: what its recent journeys
    // took, with a margin.
    double leadFor(const MoviePlayer* player) const;
    void learn(const MoviePlayer* player, double seconds);

    MoviePlayer* m_clockPlayer = nullptr;
    Member m_clockMember;
    double m_from = 0.0;
    double m_rate = 1.0;
    QElapsedTimer m_since;
    // Since start() was called, for the log of members that waited.
    QElapsedTimer m_asked;
    bool m_leads = false;
    // The clock stands while a recovering clock player gets to its place;
    // the members then start.
    bool m_holds = false;
    QList<Member> m_held;
    // Once the clock player runs: where it was told to play from, and since when.
    bool m_clockPlayerRuns = false;
    double m_clockPlayerFrom = 0.0;
    QElapsedTimer m_clockPlayerSince;
    QList<Waiting> m_waiting;
    // Started members watched for the moment they move on, to learn how
    // early to tell them.
    struct Started {
        MoviePlayer* player = nullptr;
        Member member;
        double place = 0.0;
        QElapsedTimer since;
        bool moved = false;
        int resends = 0;
    };
    QList<Started> m_started;
    QHash<const MoviePlayer*, QList<double>> m_startDelays;
    void watchStarted();
    double startDelayFor(const MoviePlayer* player) const;
    // The members that waited longer than kWarnAfterMs, for the log.
    QStringList m_late;
    QTimer m_poll;
    // The recent journeys of each player, in seconds.
    QHash<const MoviePlayer*, QList<double>> m_journeys;
};

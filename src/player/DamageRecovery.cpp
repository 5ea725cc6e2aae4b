#include "player/DamageRecovery.h"

#include "player/CoreLink.h"
#include "player/PlayerShared.h"
#include "player/PlayerThread.h"
#include "player/StartTiming.h"
#include "player/WantedState.h"

#include <QFileInfo>
#include <QtDebug>
#include <algorithm>
#include <gst/gst.h>
#include <mutex>
#include <utility>

DamageRecovery::DamageRecovery(Player& player, const QString& file, WantedState& want,
                               StartTiming::LineStarts& starts, PlayerShared& shared, CoreLink& link,
                               const PictureView::Feed& feed, PlayerThread& thread)
    : mPlayer(player), mFile(file), mWant(want), mStarts(starts), mShared(shared), mLink(link), mFeed(feed),
      mThread(thread) {}

void DamageRecovery::opening() {
    mOpened = FileIdentity::of(mFile);
}

bool DamageRecovery::loaded() {
    mDamage.loaded();
    return std::exchange(mReopening, false);
}

void DamageRecovery::onError(const QString& message) {
    // The file opened anew does not load again: it is gone, cannot be read,
    // or another that cannot be played stands in its place. After a few
    // tries the player says so as for a file that never loaded.
    if (mPlayer.state() == State::Loading && mDamage.loadFailed()) {
        const QFileInfo info(mFile);
        const QString why = !info.exists()       ? QStringLiteral("it is not there any more.")
                            : !info.isReadable() ? QStringLiteral("it cannot be read.")
                                                 : message;
        giveUp(QStringLiteral("The file \"%1\" cannot be played: %2").arg(info.fileName(), why));
        return;
    }
    // Playing, or on its way to play on a time line (as after damage).
    if (mWant.play && (mPlayer.state() == State::Playing || mWant.line)) {
        playOnPastDamage(true);
        return;
    }
    mDamage.errorAt(mLink.clockNow());
    if (mDamage.tooManyErrors()) {
        giveUp(QStringLiteral("The file \"%1\" cannot be played on: %2")
                   .arg(QFileInfo(mFile).fileName(), message));
        return;
    }
    recover();
}

bool DamageRecovery::onEnd(double at, double known) {
    if (DamageWatch::endsEarly(at, known)) {
        qWarning("The player's stream of \"%s\" ended at %.3f s, long before its end at %.3f s: it is "
                 "damaged there",
                 qUtf8Printable(mFile), at, known);
        playOnPastDamage(false);
        return true;
    }
    // Its tries past the damage met it again up to the film's end: nothing
    // after the damage could be played.
    if (mDamage.inDamage(g_get_monotonic_time())) {
        giveUp(QStringLiteral("The file \"%1\" cannot be played on: it broke at %2 s, and nothing after that "
                              "could be read up to its end")
                   .arg(QFileInfo(mFile).fileName())
                   .arg(mDamage.damageFrom(), 0, 'f', 1));
        return true;
    }
    return false;
}

// The stream of a playing player stopped at damage (an error, or an end
// long before the film's): its time line runs on, and the player tries
// again at the line's place (ahead by its lead) until it gets past the
// damage: at once the first time, then a few times a second, each try a
// seek (after an end) or the file opened anew (after an error). It gives
// up only where its tries meet the damage up to the film's end.
void DamageRecovery::playOnPastDamage(bool broken) {
    mDamage.broke(mLink.positionNow(), g_get_monotonic_time());
    mShared.markRecovering();
    keepLine();
    mStarts.reset();
    // Its stream has ended: it plays again only after a seek.
    mPlayer.unplace();
    // The last picture of a pipeline torn down stands a moment, then the
    // view goes black until the file opened anew has pictures of the
    // clock's place (the pictures handed over are counted once the
    // pipeline has gone: none of its own comes after). A stream that only
    // ended early keeps its last picture, the edge of a gap in the film,
    // until the pictures past it come.
    if (broken) {
        mPlayer.dropPipeline();
        mPlayer.tellRecoveredOnLanding();
        mThread.postLater(DamageWatch::stalePictureMs(mShared.runningRate()),
                          [feed = mFeed, presented = mFeed.presented()] { feed.blankUnless(presented); });
    }
    mPlayer.setState(broken ? State::Loading : State::Seeking);
    mDamage.retry().schedule(mThread, mLink.clockNow(), [this, broken] {
        if (broken) {
            mPlayer.build();
        } else {
            // Ready to seek from where the stream ended.
            mPlayer.setState(State::Paused);
            mPlayer.advance();
        }
    });
}

// Opens the file anew where the paused player was after an error, a little
// further on each time the same place fails again.
void DamageRecovery::recover() {
    mShared.markRecovering();
    rebuild(mDamage.pausedFurther());
}

void DamageRecovery::keepLine() {
    mWant.keepLine([this] {
        std::lock_guard lock(mShared.mutex);
        return PlayerClock::Line{mShared.anchorPlace, mShared.rate, mShared.anchorNs, true};
    });
}

void DamageRecovery::reopen() {
    mReopening = true;
    rebuild(0.0);
}

// A standing player whose file was replaced, written again or cut short
// since its pipeline opened it would play on what it opened (or break on
// what it reads now): before it plays, it opens the file anew where it
// stands. Should that fail, the player says so.
void DamageRecovery::reopenIfChanged() {
    if (mPlayer.hasPipeline() && mPlayer.state() == State::Paused && FileIdentity::of(mFile) != mOpened) {
        qWarning("The file \"%s\" changed since the player opened it: it is opened anew",
                 qUtf8Printable(mFile));
        reopen();
    }
}

void DamageRecovery::rebuild(double pausedFurther) {
    if (mPlayer.state() == State::Playing && mWant.play)
        keepLine();
    else
        mPlayer.moveOn(pausedFurther);
    mPlayer.dropPipeline();
    mPlayer.build();
}

void DamageRecovery::giveUp(const QString& message) {
    mShared.stand(mLink.positionNow());
    mWant.stop();
    mFeed.blank();
    mPlayer.fail(message);
    mDamage.gaveUp();
}

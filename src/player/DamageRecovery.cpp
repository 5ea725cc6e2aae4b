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

namespace {
// How long the look at where a file ends may take: far more than it takes
// (tens of milliseconds); a file not answered by then is taken to go on
// past its damage, as it was before the look.
constexpr int kEndCheckMs = 3000;
} // namespace

void DamageRecovery::reset() {
    mDamage.reset();
    cancel();
    mReadableAt = -1.0;
    mEndsSoonerTold = false;
    mLostTold.clear();
}

void DamageRecovery::cancel() {
    mDamage.retry().cancel();
    mEndCheckLimit.disarm();
    mEndCheck.reset();
    mCheckingEnd = false;
}

bool DamageRecovery::opening() {
    const FileIdentity now = FileIdentity::withSample(mFile);
    const bool another = now != mOpened;
    mOpened = now;
    mShared.markOpened(now);
    // Another file in its place: what was known of where the old one ends
    // is not of it.
    if (another) {
        mPicturesAhead = true;
        mReadsToPlaceOnly = false;
        mReadableAt = -1.0;
        mEndsSoonerTold = false;
        mLostTold.clear();
    }
    mAtWriteEdge = false;
    return another;
}

bool DamageRecovery::loadsAgainWithoutAhead(const QString& message) {
    if (mPlayer.state() != State::Loading || !mPicturesAhead || !mPlayer.madePicture())
        return false;
    qWarning(
        "The player's stream of \"%s\" broke close after the film's start while it loaded (%s): it opens "
        "the film anew, its pictures made as they are shown",
        qUtf8Printable(mFile), qUtf8Printable(message));
    mPicturesAhead = false;
    mPlayer.dropPipeline();
    mPlayer.build();
    return true;
}

bool DamageRecovery::loaded() {
    mDamage.loaded();
    return std::exchange(mReopening, false);
}

void DamageRecovery::onError(const QString& message) {
    if (givesUpOnFileCutUnderIt())
        return;
    // The file opened anew does not load again. A load reads the file's
    // start alone (its header, its first frames), never the place where a
    // stream broke: a file that is there to be read and does not load has no
    // stream left to play (a copy broken off before its index was written,
    // another file that cannot be played in its place), and every try
    // would read the same bytes. The player says so at once, as for a file
    // that never loaded. One gone or unreadable (a stick pulled, a share
    // lost) may be back a moment later: it is tried a few times first.
    if (mPlayer.state() == State::Loading) {
        const QFileInfo info(mFile);
        const bool there = info.exists() && info.isReadable();
        if (there || mDamage.loadFailed()) {
            const QString why = !info.exists()       ? QStringLiteral("it is not there any more.")
                                : !info.isReadable() ? QStringLiteral("it cannot be read.")
                                                     : message;
            giveUp(QStringLiteral("The file \"%1\" cannot be played: %2").arg(info.fileName(), why));
            return;
        }
    }
    // Playing, or on its way to play on a time line (as after damage).
    if (mWant.play && (mPlayer.state() == State::Playing || mWant.line)) {
        playOnPastDamage(true);
        return;
    }
    // Standing on a place it came to, its picture shown, the pipeline read
    // on ahead of it (it makes the pictures after the place ahead of the
    // view) into damage further on: the place and its picture are sound. A
    // pipeline whose stream broke lands no seek after, so the file is opened
    // anew where the player stands, with a pipeline that makes no pictures
    // ahead and reads no further than the place needs: it stands there,
    // ready to start, and meets the damage as it plays.
    if (mPlayer.state() == State::Paused && mPlayer.isPlaced() && mPicturesAhead) {
        qWarning("The player's stream of \"%s\" broke ahead of where it stands (%s): it opens the film anew "
                 "there, its pictures made as they are shown",
                 qUtf8Printable(mFile), qUtf8Printable(message));
        mPicturesAhead = false;
        reopen();
        return;
    }
    // On its way to a paused place (or just after it came there), the
    // move's own reading (the demuxer reads on a second of film or so past
    // the place's frame while the decoder makes it) met damage after the
    // place: GStreamer lands no seek whose stream broke, but the place and
    // its frame are sound. The file is opened anew at the place, its moves
    // from now on reading no further than their place's frame (a start
    // reads on from there, and meets the damage as it plays); nothing is
    // told. Should the move break again, the damage is at the place itself,
    // and the player goes on past it.
    const bool onItsWay = mPlayer.state() == State::Seeking && !mWant.play;
    const bool standing = mPlayer.state() == State::Paused && mPlayer.isPlaced();
    if ((onItsWay || standing) && !mReadsToPlaceOnly) {
        qWarning("The player's stream of \"%s\" broke on its way to where it was asked to stand (%s): it opens "
                 "the film anew there, reading no further than that place's frame",
                 qUtf8Printable(mFile), qUtf8Printable(message));
        mReadsToPlaceOnly = true;
        mPicturesAhead = false;
        reopen();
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

bool DamageRecovery::onEnd(double at) {
    if (endsAtWriteEdge(at))
        return false;
    double told;
    double known;
    {
        std::lock_guard lock(mShared.mutex);
        told = mShared.pipelineDuration;
        known = mShared.knownDuration;
    }
    // Before the end the file itself tells (its pipeline's length, else the
    // one known): bytes are missing there. Where a frame after them is
    // known, it plays on past them; else the file is looked at, and the
    // player waits for that, standing on its last picture, its time line
    // running on.
    const double fileEnd = told > 0.0 ? told : known;
    if (DamageWatch::endsEarly(at, fileEnd)) {
        if (givesUpOnFileCutUnderIt())
            return true;
        if (at < mReadableAt) {
            qWarning("The player's stream of \"%s\" ended at %.3f s, long before its end at %.3f s: it is "
                     "damaged there",
                     qUtf8Printable(mFile), at, fileEnd);
            playOnPastDamage(false);
        } else {
            checkEnd(at, std::max(fileEnd, known));
        }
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
    // The file's own end, sooner than it was known to last: another,
    // shorter film stands in its place. Where its frames end is where the
    // pictures of the run that ended got to; a run that played none near
    // there (it started at or past the end the file tells, which a file cut
    // short still tells as its whole length) has the file looked at first.
    // (A run started past the end the file tells, as on a shorter film put
    // in its place, ends there; past damage met, the runs that try past it
    // play none either: the file's own end is where it is told.)
    if (DamageWatch::endsEarly(at, known)) {
        const double end = fileEnd > 0.0 ? std::min(at, fileEnd) : at;
        if (at <= end + 0.1 && !mDamage.hasBroken() && !picturesReached(end)) {
            checkEnd(at, known);
            return true;
        }
        tellEndsSooner(end, known);
    }
    return false;
}

// A file written on since its pipeline opened it (a recording played as
// it is recorded, a render under way: the same file, longer, what was read
// of it unchanged) ends where its writing stood when its demuxer read
// there: at the end of what was written, or sooner, in a fragment whose
// index was written and its frames not yet (a length read since may have
// gone past there, which is no missing bytes). That is no damage. What can
// be played ends there for now: the player's length is that place, so the
// transport stops with the picture on the last frame written, and its
// demuxer, which reads no further once it has ended, is replaced at the
// next start, which opens the file anew as it then stands and plays on
// into what was written meanwhile.
bool DamageRecovery::endsAtWriteEdge(double at) {
    const FileIdentity now = FileIdentity::of(mFile);
    if (!(now.size > mOpened.size) || !mOpened.standsIn(now, mFile))
        return false;
    // What can be played ends with the last picture made: the frames of a
    // fragment whose index was written before its frames were are given to
    // the decoder short, and none of them is shown.
    double end = at;
    {
        std::lock_guard lock(mShared.mutex);
        if (mShared.hasPicture && mShared.playedStartNs >= 0)
            end = std::min(at, (mShared.playedStartNs + std::max<qint64>(mShared.playedFrameNs, 0)) * 1e-9);
    }
    qInfo("The player's stream of \"%s\" ended at %.3f s, where its writing stood, its last picture ending at "
          "%.3f s: it stands there and opens the file anew at its next start",
          qUtf8Printable(mFile), at, end);
    mPlayer.endsAt(end);
    mAtWriteEdge = true;
    return true;
}

// Whether the run that ended played pictures up to a frame of `end`
// (a file without pictures has nothing else to tell it by).
bool DamageRecovery::picturesReached(double end) const {
    std::lock_guard lock(mShared.mutex);
    if (!mShared.hasPicture)
        return true;
    const double frame = mShared.playedFrameNs > 0 ? mShared.playedFrameNs * 1e-9 : 0.0;
    return mShared.playedStartNs >= 0 && mShared.playedStartNs * 1e-9 + frame >= end - 1.0;
}

// The stream ended long before the end the file tells: bytes are missing,
// in its middle (a copy broken off and joined again) or at its end (a copy
// that never finished, its header telling the whole length). GStreamer ends
// the stream at either with no error; the file is looked at to tell them
// apart.
void DamageRecovery::checkEnd(double at, double told) {
    qInfo(
        "The player's stream of \"%s\" ended at %.3f s, long before its end at %.3f s: it looks whether the "
        "file goes on past there",
        qUtf8Printable(mFile), at, told);
    // Its stream has ended: it plays again only after a seek.
    mPlayer.unplace();
    mCheckingEnd = true;
    const quint64 run = mPlayer.runs();
    mEndCheck = std::make_unique<EndCheck>(
        mFile, at, told, mThread.context(),
        [this, at, told, run](const EndCheck::Answer& answer) { endChecked(at, told, run, answer); });
    mEndCheckLimit.arm(mThread, kEndCheckMs, [this, at, told, run] {
        qWarning("The player could not tell within %d ms whether \"%s\" goes on past %.3f s: it is taken for "
                 "damaged there",
                 kEndCheckMs, qUtf8Printable(mFile), at);
        endChecked(at, told, run, {});
    });
}

// The answer of the look at where the file ends, which lets its reading go.
// Acted on by a player still playing the run that ended; one asked to do
// something else since only learns it.
void DamageRecovery::endChecked(double at, double told, quint64 run, const EndCheck::Answer& answer) {
    mEndCheckLimit.disarm();
    mEndCheck.reset();
    mCheckingEnd = false;
    const bool waits = mPlayer.state() == State::Playing && mPlayer.runs() == run && mWant.play;
    if (answer.reads == EndCheck::Reads::NotPast) {
        const double end = answer.lastEnd > 0.0 ? answer.lastEnd : at;
        mPlayer.endsAt(end);
        tellEndsSooner(end, told);
        if (waits)
            mPlayer.standAtEnd();
        return;
    }
    if (answer.reads == EndCheck::Reads::Past)
        mReadableAt = std::max(mReadableAt, answer.pastAt);
    if (!waits)
        return;
    qWarning(
        "The player's stream of \"%s\" ended at %.3f s, long before its end at %.3f s: it is damaged there",
        qUtf8Printable(mFile), at, told);
    playOnPastDamage(false);
}

void DamageRecovery::onPicturesLost(double from, double to) {
    from = std::max(0.0, from);
    to = std::max(from, to);
    // The same damage met again (played through once more, or moved into
    // while paused, where the span starts at the place moved to) is told
    // once.
    constexpr double kSameFrame = 0.05;
    for (const auto& [toldFrom, toldTo] : std::as_const(mLostTold))
        if (from <= toldTo + kSameFrame && toldFrom <= to + kSameFrame)
            return;
    mLostTold.append({from, to});
    const QString message =
        QStringLiteral("The file \"%1\" is damaged from %2 s to %3 s (part of it is missing): "
                       "its pictures there cannot be shown; it plays on past there.")
            .arg(QFileInfo(mFile).fileName())
            .arg(from, 0, 'f', 2)
            .arg(to, 0, 'f', 2);
    qWarning("%s", qUtf8Printable(message));
    mPlayer.tellDamaged(message);
}

void DamageRecovery::tellEndsSooner(double end, double known) {
    if (std::exchange(mEndsSoonerTold, true))
        return;
    const QString message =
        QStringLiteral("The file \"%1\" ends at %2 s, sooner than the %3 s it was known to last "
                       "(it was cut short, or replaced by a shorter file): it plays up to %2 s.")
            .arg(QFileInfo(mFile).fileName())
            .arg(end, 0, 'f', 1)
            .arg(known, 0, 'f', 1);
    qWarning("%s", qUtf8Printable(message));
    mPlayer.tellEndsSooner(message);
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
// stands. Should that fail, the player says so. A file still being written
// is no other file: its pipeline reads on into what is written after it
// opened it, and it starts at once.
void DamageRecovery::reopenIfChanged() {
    if (!mPlayer.hasPipeline() || mPlayer.state() != State::Paused)
        return;
    if (mAtWriteEdge) {
        qInfo("The player's stream of \"%s\" ended where its writing stood: it opens the file anew",
              qUtf8Printable(mFile));
        // The new pipeline reads its length anew; until it has, the film is
        // known to last at least up to where the player stands, which it
        // keeps.
        {
            std::lock_guard lock(mShared.mutex);
            mShared.knownDuration = std::max(mShared.knownDuration, mShared.pipelineDuration);
        }
        reopen();
        return;
    }
    if (!mOpened.standsIn(FileIdentity::of(mFile), mFile)) {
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

// The file the pipeline reads was emptied or cut shorter in its place
// while it played (a render started over it, a copy over it that broke
// off): its stream stopped where the bytes are missing. Nothing past there
// can be read, and every try past it would meet the same end, the clock
// running on over a picture that stands until the film's stored end. The
// player says so at once, naming the file, and stands where its picture
// stands (the pipeline had read ahead of it), that picture kept. Played
// again, it opens the file as it stands then.
bool DamageRecovery::givesUpOnFileCutUnderIt() {
    const FileIdentity now = FileIdentity::of(mFile);
    // Another file moved into the path leaves the one the pipeline reads as
    // it was: that stream's end or error is its own.
    if (!now.exists || now.device != mOpened.device || now.inode != mOpened.inode ||
        !(now.size < mOpened.size))
        return false;
    double shown = mLink.positionNow();
    {
        std::lock_guard lock(mShared.mutex);
        if (mShared.playedStartNs >= 0)
            shown = std::min(shown, mShared.playedStartNs * 1e-9);
    }
    const QString name = QFileInfo(mFile).fileName();
    const QString message =
        now.size == 0
            ? QStringLiteral("The file \"%1\" was emptied while it played (it is being written anew, or was "
                             "cleared): it stops at %2 s.")
                  .arg(name)
                  .arg(shown, 0, 'f', 1)
            : QStringLiteral(
                  "The file \"%1\" was cut short while it played (it is being written anew, or a copy "
                  "over it broke off): it stops at %2 s.")
                  .arg(name)
                  .arg(shown, 0, 'f', 1);
    cancel();
    mShared.stand(shown);
    mWant.stop();
    mPlayer.fail(message);
    mDamage.gaveUp();
    return true;
}

void DamageRecovery::giveUp(const QString& message) {
    mShared.stand(mLink.positionNow());
    mWant.stop();
    // Nor does it start where it was made ready to (the place is kept):
    // only a new start or Play opens the file anew.
    if (mWant.placeToStart)
        mWant.askPlace(mWant.place, false);
    mFeed.blank();
    mPlayer.fail(message);
    mDamage.gaveUp();
}

#pragma once

#include "player/DamageWatch.h"
#include "player/Deadline.h"
#include "player/EndCheck.h"
#include "player/FileIdentity.h"
#include "player/PictureView.h"
#include "player/PipelinePlayer.h"

#include <QList>
#include <QString>
#include <memory>
#include <utility>

class CoreLink;
class PlayerThread;
class WantedState;
struct PlayerShared;
namespace StartTiming {
class LineStarts;
}

// How a player gets past what goes wrong with its file once it has loaded:
// a stream that breaks or ends early at damage while playing plays on past
// it on its time line; a paused player's stream error met on its way to a
// place opens the file anew at the place, reading no further than the
// place's frame (and only should that fail too, a little further on each
// time), while one met ahead of the place it stands on (or close after the
// film's start while it loads) has the file opened anew there, with no
// pictures made ahead (then, should it break again, reading no further than
// the place's frame), where it stands until it plays; a file changed under a standing player, or another sound
// stream chosen, opens the file anew where it stands; and when the tries
// come to nothing (the damage runs to the end, the file is gone, the errors
// are too many), the player gives up and says so. A file that ends sooner
// than it was known to (cut short, or replaced by a shorter one) is no
// damage: it ends where its frames end, which is said once, and the player
// stands there as at any film's end. It keeps what it has met in a
// DamageWatch, changes what the player is asked to be and what it shares
// with its GUI side, and acts on the player's own state and pipeline
// through Player alone. On the player's thread only.
class DamageRecovery {
public:
    using State = PipelinePlayer::State;

    // What the recovery does to its player.
    class Player {
    public:
        virtual State state() const = 0;
        virtual void setState(State state) = 0;
        virtual bool hasPipeline() const = 0;
        // Tears the pipeline down, the player's state left as it is.
        virtual void dropPipeline() = 0;
        // Loads the file anew where the player stands.
        virtual void build() = 0;
        // Does the next step towards what is asked.
        virtual void advance() = 0;
        // Its stream has ended or gone: it stands on no place of its own,
        // and seeks before it plays.
        virtual void unplace() = 0;
        // It stands where its last seek or step came to (or where it
        // paused), that place's picture shown.
        virtual bool isPlaced() const = 0;
        // Its pipeline's decoder has made a picture since it was built.
        virtual bool madePicture() const = 0;
        // Stands where it has got to, and that much further on.
        virtual void moveOn(double further) = 0;
        // The next seek that lands tells that the player has recovered.
        virtual void tellRecoveredOnLanding() = 0;
        virtual void fail(const QString& message) = 0;
        // How many times it has started to play.
        virtual quint64 runs() const = 0;
        // Its file's frames end there: its length from now on.
        virtual void endsAt(double seconds) = 0;
        // Its stream has played to the end of its file: it stands there, as
        // at any film's end, and tells it.
        virtual void standAtEnd() = 0;
        // Tells the user that its file ends sooner than it was known to.
        virtual void tellEndsSooner(const QString& message) = 0;
        // Tells the user that part of its file is missing.
        virtual void tellDamaged(const QString& message) = 0;

    protected:
        virtual ~Player() = default;
    };

    // `file` is the player's, as it changes.
    DamageRecovery(Player& player, const QString& file, WantedState& want, StartTiming::LineStarts& starts,
                   PlayerShared& shared, CoreLink& link, const PictureView::Feed& feed, PlayerThread& thread);
    DamageRecovery(const DamageRecovery&) = delete;
    DamageRecovery& operator=(const DamageRecovery&) = delete;

    // The file opens afresh: no damage met, no errors counted, nothing
    // known of where it ends.
    void reset();
    // The pipeline opens the file as it stands now; true when that is
    // another file than the one it opened before (or none was).
    bool opening();
    // The file (opened anew) has loaded; true when it was opened anew as it
    // was, with no error to recover from.
    bool loaded();
    // Stops the try past damage still waiting, and the check of where the
    // file ends.
    void cancel();
    // It gave up on a file that had played, which is to be opened anew when
    // it is played again.
    bool hasGivenUp() const { return mDamage.hasGivenUp(); }

    // The stream of a loaded file broke, told in words.
    void onError(const QString& message);
    // Its stream broke while the file loads, after the load made its first
    // picture: its pipeline, which makes pictures ahead, read on past the
    // film's start into damage close after it, and GStreamer fails a
    // preroll an error came in. The file is opened anew with a pipeline
    // that makes none ahead, which reads no further than it needs to
    // load (true); the damage is met again where the player stands before
    // it or plays into it. False for any other break, which onError takes.
    bool loadsAgainWithoutAhead(const QString& message);
    // Whether the pipeline to build makes pictures ahead: not for a file
    // whose stream broke while one did.
    bool picturesAhead() const { return mPicturesAhead; }
    // Whether a paused move reads no further than the frame of its place:
    // for a file whose damage a move's own reading met on its way to a
    // place before it.
    bool readsToPlaceOnly() const { return mReadsToPlaceOnly; }
    // The stream of a playing player ended at `at` s; true when the
    // recovery has taken that on (damage, or a look at where the file
    // ends), false for the end of the film. An end sooner than the film was
    // known to last is told.
    bool onEnd(double at);
    // Part of the file is missing or damaged between the pictures of `from`
    // and `to` s, the last shown before it and the first after it: the
    // pictures between them cannot be shown (the stream plays on past
    // them, in step). Told once for each such place of a file.
    void onPicturesLost(double from, double to);
    // Whether the player waits to hear where its file ends.
    bool isCheckingEnd() const { return mCheckingEnd; }

    // Opens the file anew where the player stands, as it is (for another
    // sound stream, or after a seek that never landed), with no error.
    void reopen();
    // Opens the file anew, as reopen(), when a standing player's file has
    // changed since its pipeline opened it.
    void reopenIfChanged();
    // Gives up on a file that played: it stands where it got to, with no
    // picture, and opens the file anew when it is played again.
    void giveUp(const QString& message);

private:
    // Plays on the time line it follows, joined anew; its own as it ran
    // when it followed none.
    void keepLine();
    bool givesUpOnFileCutUnderIt();
    bool picturesReached(double end) const;
    bool endsAtWriteEdge(double at);
    void playOnPastDamage(bool broken);
    void checkEnd(double at, double told);
    void endChecked(double at, double told, quint64 run, const EndCheck::Answer& answer);
    void tellEndsSooner(double end, double known);
    void recover();
    void rebuild(double pausedFurther);

    Player& mPlayer;
    const QString& mFile;
    WantedState& mWant;
    StartTiming::LineStarts& mStarts;
    PlayerShared& mShared;
    CoreLink& mLink;
    const PictureView::Feed& mFeed;
    PlayerThread& mThread;
    // The damage met and the errors in a row, and the tries past them.
    DamageWatch mDamage;
    // The file as it stood when the pipeline opened it.
    FileIdentity mOpened;
    bool mReopening = false;
    // Whether a stream that ended early can be read past there, looked at
    // in the file, and how long that may take.
    std::unique_ptr<EndCheck> mEndCheck;
    Deadline mEndCheckLimit;
    bool mCheckingEnd = false;
    // A frame of the file past damage met is known to be there: the
    // stream's ends before it are of damage.
    double mReadableAt = -1.0;
    // Its pipelines make pictures ahead: not once a stream of the file
    // broke while they did.
    bool mPicturesAhead = true;
    // Its paused moves read no further than the frame of their place: not
    // until a move's own reading met damage on its way.
    bool mReadsToPlaceOnly = false;
    // Its stream ended where the writing of its file stood: the next start
    // opens the file anew.
    bool mAtWriteEdge = false;
    // That the file ends sooner than it was known to has been told.
    bool mEndsSoonerTold = false;
    // The spans (s of the film) where pictures were lost that have been
    // told.
    QList<std::pair<double, double>> mLostTold;
};

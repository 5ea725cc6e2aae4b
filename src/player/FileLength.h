#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

typedef struct _GMainContext GMainContext;
class LengthScan;
class PlayerPipeline;
struct PlayerShared;

// The length a player knows of its file, written to the values it shares:
// the pipeline's, unless a scan of its own has read it exactly (a parser's
// estimate, as it plays on, is a few tenths off), and never past where the
// file's frames have turned out to end (a file cut short whose header still
// tells its whole length). On the player's thread only.
//
// An MP4 written in fragments (as a recorder or a live encoder writes it:
// an empty header, then each few seconds of film with their own index) has
// no length a demuxer can tell standing: GStreamer's (1.22) tells the end
// of the fragments it has parsed, the first alone as the file loads (more
// as it plays on, untold), or, the file finished, its last keyframe. Its
// length is read by a scan, at the load and anew at each start of a file
// grown since (see grew).
class FileLength {
public:
    explicit FileLength(PlayerShared& shared);
    ~FileLength();
    FileLength(const FileLength&) = delete;
    FileLength& operator=(const FileLength&) = delete;

    // The pipeline about to be built reads the file: whether it is written
    // in fragments is read from its first boxes (a few small reads).
    void reads(const QString& file);
    // The pipeline may tell a new length.
    void learnFrom(PlayerPipeline& pipeline);
    // A file loaded without a length told by the pipeline (whatever length
    // whoever opened it knew) has it read by a scan, once, on a thread of
    // the scan's own; read is called on the context's thread (the
    // player's) once the length is written. Another file, or none, before
    // then (forget()) stops the scan and drops its answer.
    // (`keyframesWanted`: read through all the same, for the keyframes.)
    void scanIfUnknown(const QString& file, GMainContext* context, std::function<void()> read,
                       bool keyframesWanted = false);
    // The file has grown since it was opened (it is still being written):
    // its length is what is written now, told by the pipeline, which reads
    // on into it, or read through anew by a scan where a scan read it;
    // read is called once it is written.
    void grew(PlayerPipeline& pipeline, const QString& file, GMainContext* context,
              std::function<void()> read);
    // The pipeline has read on past the length known, into what has been
    // written since (the film plays on while it is written): the length is
    // read anew as for a start (see grew), once for each length known (and
    // once more after a scan under way).
    void readOnPast(PlayerPipeline& pipeline, const QString& file, GMainContext* context,
                    std::function<void()> read);
    // The times (ns) of the keyframes of the picture stream that the scan
    // found; empty before it has read the file through.
    const std::vector<qint64>& keyframes() const { return mKeyframes; }
    // The file's frames end there, whatever its pipeline tells: its length
    // from now on, until it is forgotten.
    void endsAt(double seconds);
    // Another file, none, or the file changed: the scan stops and the
    // length is forgotten.
    void forget();

    // Whether the file is an MP4 written in fragments (see above), as far
    // as its first boxes tell; false for any other file.
    static bool writtenInFragments(const QString& file);

private:
    void scan();

    PlayerShared& mShared;
    std::unique_ptr<LengthScan> mScan;
    bool mScanned = false;
    std::vector<qint64> mKeyframes;
    // Where the file's frames end; 0 or less: where it tells.
    double mEnd = -1.0;
    // The file is written in fragments.
    bool mInFragments = false;
    // The scan under way is made again once it has answered; what the last
    // scan was made for.
    bool mScanAgain = false;
    QString mFile;
    GMainContext* mContext = nullptr;
    std::function<void()> mRead;
    // The length known when the pipeline was last found past it (s).
    double mReadOnPast = -1.0;
};

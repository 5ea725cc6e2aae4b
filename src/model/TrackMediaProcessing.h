#pragma once

#include "core/global/Enumerations.h"
#include "model/MediaJob.h"
#include "model/TrackPicture.h"

#include <QPointer>
#include <QTemporaryDir>

#include <memory>

class Track;

// The track editor's processing of a primary media file: a file that is not
// of the audio type is first turned into "AudioStereo.wav", which then is
// the source; from the source come the four routed files (left and right as
// mono, left and right solo) and last the waveform picture. Each step that
// succeeds reports its progress value (20 at the start, 25 for the stereo
// file, 50, 100, 150 and 200 for the routed files, 300 for the picture); a
// step that fails is noted in errors() and the next one follows.
// finished(true) means every step succeeded.
//
// The file is decoded once: beside a probe, one ffmpeg run writes every file
// (each under a hidden working name that replaces the file only once the run
// succeeded) and, for an audio file, its samples for the picture; the bar
// shows the steps' values as the decoding passes each step's share. The picture is then
// drawn on a worker thread (WaveformDrawing), from the samples or from the
// stereo file. Should that run fail, the steps run one by one, so that each
// step that can succeed still does and each failure is reported by itself;
// a run stopped by the time limit is reported instead, not repeated step by
// step. Every path takes the one audio stream that ffmpeg chooses for a
// conversion (the probe tells which), as the routed file's repair at a
// track load does: a run begun on the first stream of a file whose chosen
// stream is another starts again on that one. A film without sound gets
// silence of its length in every routed file, and so a flat picture.
class TrackMediaProcessing : public MediaJob {
    Q_OBJECT
public:
    // mediaFolder: the edited track's media folder (Track::FFMPEG_DestinationSetter).
    TrackMediaProcessing(const QString& primaryFile, const QString& mediaFolder, QObject* parent = nullptr);

    ~TrackMediaProcessing() override;
    void cancel() override;
    // Runs the steps one by one from the start instead of in one run.
    void setStepByStep(bool stepByStep) { mStepByStep = stepByStep; }

    // The routed file a step made; empty when it was not made.
    QString routedFile(ModuleGlobal::TrackAudioSettings setting) const;
    bool hasWaveform() const { return mPicture.exists(); }
    const TrackPicture& picture() const { return mPicture; }
    // Puts everything that was made into a track (also after a cancel or a
    // failed step: what was made stays valid).
    void applyTo(Track& track) const;

protected:
    void begin() override;

private:
    void startStepByStep();
    void nextStep();
    void runCombined();
    bool runTookChosenStream() const;
    void restartCombined();
    void afterCombined();
    void takeCombinedResults();
    void drawPicture(const QString& samplesFile, int width);
    void showProgress(int value);
    static int stepProgress(ModuleGlobal::TrackAudioSettings setting);
    void removePartials();
    void finishSteps();

    QString mPrimary;
    QString mFolder;
    QString mSource;
    int mStep = 0;
    bool mAllSucceeded = true;
    bool mStepByStep = false;
    // The combined run's outputs: settings, working names, final names.
    QList<ModuleGlobal::TrackAudioSettings> mCombinedSettings;
    QStringList mPartials;
    // The audio file's decoded samples for the picture, until drawn.
    std::shared_ptr<QTemporaryDir> mPictureFolder;
    int mWidth = 0;
    int mShownProgress = 0;
    // The probe beside the combined run, and what each gave.
    QPointer<ToolRun> mProbe;
    bool mProbeDone = false;
    bool mStepsStarted = false;
    bool mProbeUsable = false;
    double mDuration = 0.0;
    // The audio stream every step takes once known (-1: ffmpeg's choice),
    // the file's first one, and the one the running combined run takes.
    int mAudioStream = -1;
    bool mStreamKnown = false;
    int mFirstAudioStream = -1;
    int mRunStream = -1;
    // For a film without sound: the length of the silence that stands for
    // its sound (0 for any other file), and what the running run makes.
    double mSilence = 0.0;
    double mRunSilence = 0.0;
    bool mRestartRun = false;
    bool mRunDone = false;
    ToolResult mRunResult;
    // Where the combined run writes an audio file's samples for the
    // picture; empty when the picture comes from the stereo file.
    QString mSamplesFile;
    QByteArray mProgressOutput;
    QString mRouted[5];
    TrackPicture mPicture;
    QPointer<MediaJob> mCurrent;
};

#pragma once

#include <QString>
#include <QtGlobal>

// The arithmetic of the transport that needs no window: step sizes, the
// clamp and frame rounding of a step's target, and the rate slider's snap.
class TransportMath {
public:
    // Milliseconds of one frame: 1000/30, 40, 1000/24, or 1 at the
    // millisecond format 1000 (frames count as milliseconds); 0 for any
    // other format, so that only the seconds of a step count.
    static double millisecondsPerFrame(qint64 frameFormat);
    // seconds + frames of the frame format, in seconds, unrounded.
    static double stepSeconds(qint64 seconds, qint64 frames, qint64 frameFormat);
    // Where a step from t lands: t plus or minus the step, kept within 0 to
    // the clip's length, then snapped to the nearest frame. The clamp comes
    // first, so a clip that does not end on a frame can give up to half a
    // frame beyond its end.
    static double stepTarget(double t, double step, bool forwards, double lengthOfClip, qint64 frameFormat);
    // The start of the last frame of the frame format that begins before
    // the clip's end: the end itself holds no picture, so a playhead there
    // would show the last picture under the clock's next frame. The clip's
    // length where the format has no frames (or there is no clip).
    static double lastFrame(double lengthOfClip, qint64 frameFormat);
    // The place the playhead goes to for a time: the nearest frame of the
    // frame format, as the clock and new markers round it, kept from 0 to
    // the last frame. Every player asked for that place shows the frame the
    // clock names. No top limit while there is no clip.
    static double framePlace(double t, double lengthOfClip, qint64 frameFormat);

    // The rate a rate-slider value (hundredths, 25 to 400) snaps to: whole
    // and half rates, 0.25 at the bottom. The fraction above the whole
    // rate is compared in whole hundredths: above 80 rounds up, below 30
    // rounds down, anything else is the half.
    static double snappedRate(int sliderValue);
    // The rate label: "1x", "1.5x", "0.25x".
    static QString rateLabel(double rate);
};

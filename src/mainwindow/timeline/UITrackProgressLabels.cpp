#include "mainwindow/timeline/UITrackProgressLabels.h"

#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <cmath>

namespace {
const QString kNoTime = QStringLiteral("0.00");
}

UITrackProgressLabels::UITrackProgressLabels(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void UITrackProgressLabels::UpdateMe(double durationSeconds, double positionSeconds) {
    // Fed fifty times a second, playing or not: only texts that read
    // differently are drawn again, about once a second during playback.
    // The texts are made of whole seconds: equal seconds, equal texts.
    const std::pair<qint64, qint64> before = shownSeconds();
    mDurationSeconds = durationSeconds;
    mPositionSeconds = positionSeconds;
    if (shownSeconds() != before || TrackLabel != mDrawnLabel)
        update();
}

namespace {
// The whole seconds secondsToHHMMSS writes for a time; 0 where it writes "0.00" for no number.
qint64 wholeSeconds(double seconds) {
    return std::isfinite(seconds) ? static_cast<qint64>(std::floor(seconds + 0.5)) : 0;
}
} // namespace

std::pair<qint64, qint64> UITrackProgressLabels::shownSeconds() const {
    if (mDurationSeconds == 0.0)
        return {0, 0};
    return {wholeSeconds(mPositionSeconds / mDurationSeconds * mDurationSeconds),
            wholeSeconds((1.0 - mPositionSeconds / mDurationSeconds) * mDurationSeconds)};
}

QString UITrackProgressLabels::secondsToHHMMSS(double seconds) {
    if (!std::isfinite(seconds))
        return kNoTime;
    const qint64 s = static_cast<qint64>(std::floor(seconds + 0.5));
    const qint64 h = s / 3600;
    const qint64 rest = s - 3600 * h;
    const qint64 m = rest / 60;
    const qint64 sec = rest - 60 * m;
    const QString minutesSeconds =
        QString::number(m) + QLatin1Char('.') + QStringLiteral("%1").arg(sec, 2, 10, QLatin1Char('0'));
    if (h > 0)
        return QString::number(h) + QLatin1Char(':') + minutesSeconds;
    return minutesSeconds;
}

QString UITrackProgressLabels::cTimeElapsed() const {
    if (mDurationSeconds == 0.0)
        return kNoTime;
    // The elapsed fraction times the duration: the position itself.
    return secondsToHHMMSS(mPositionSeconds / mDurationSeconds * mDurationSeconds);
}

QString UITrackProgressLabels::cTimeRemaining() const {
    if (mDurationSeconds == 0.0)
        return kNoTime;
    return secondsToHHMMSS((1.0 - mPositionSeconds / mDurationSeconds) * mDurationSeconds);
}

void UITrackProgressLabels::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QFont font = KitFont::named(11);
    const QColor colour = kitColor(ModuleGlobal::cTextColor);
    const int baseline = KitPaint::baselineCentred(font, height());
    // Text costs its shaping even where none of it shows: while the bar
    // moves, the part painted again lies between the two times. The elapsed
    // time ends at x 45 and the remaining time starts there from the right
    // (with room for smoothed edges).
    const QRegion& painted = event->region();
    const int far = 1 << 20;
    if (painted.intersects(QRect(-far, 0, far + 48, height()))) {
        const QString elapsed = cTimeElapsed();
        KitPaint::text(p, font, 45.0 - KitPaint::textWidth(font, elapsed), baseline, elapsed, colour);
    }
    if (painted.intersects(QRect(width() - 48, 0, far, height())))
        KitPaint::text(p, font, width() - 45.0, baseline, cTimeRemaining(), colour);
    mDrawnLabel = TrackLabel;
    if (!TrackLabel.isEmpty()) {
        // A long name is cut before it is measured and drawn.
        const QString label = KitPaint::shownPart(font, TrackLabel, width(), height());
        const double labelWidth = KitPaint::textWidth(font, label);
        KitPaint::text(p, font, width() / 2.0 - labelWidth / 2.0, std::trunc(KitPaint::ascent(font)), label,
                       colour);
    }
}

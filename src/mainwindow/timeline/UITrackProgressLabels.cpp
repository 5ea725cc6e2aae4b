#include "mainwindow/timeline/UITrackProgressLabels.h"

#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"

#include <QPainter>
#include <cmath>

namespace {
QString minutesSeconds(double seconds) {
    const qint64 s = static_cast<qint64>(std::floor(std::max(0.0, seconds)));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}
} // namespace

UITrackProgressLabels::UITrackProgressLabels(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void UITrackProgressLabels::UpdateMe(double durationSeconds, double positionSeconds) {
    mDurationSeconds = durationSeconds;
    mPositionSeconds = positionSeconds;
    update();
}

void UITrackProgressLabels::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFont font = KitFont::named(12);
    const QColor c = kitColor(ModuleGlobal::cTextColor);
    KitPaint::text(p, font, 4, 22, minutesSeconds(mPositionSeconds), c);
    const QString remaining = QLatin1Char('-') + minutesSeconds(mDurationSeconds - mPositionSeconds);
    KitPaint::text(p, font, width() - 4 - KitPaint::textWidth(font, remaining), 22, remaining, c);
    if (!TrackLabel.isEmpty())
        KitPaint::text(p, font, (width() - KitPaint::textWidth(font, TrackLabel)) / 2.0, height() - 2,
                       TrackLabel, kitColor(ModuleGlobal::cTextColor, 40));
}

/*
 * Shows a time in four digit boxes and turns what they hold back into seconds. A changed text
 * leads to boxChanged, which clamps the value and lets OffsetChanged recompute mTimeInSeconds and
 * emit TimecodeChanged. SetValueFromSeconds works the other way, but it fills the boxes with
 * setText and so passes through the same handling and emits as well. An event filter pads a box
 * when the user confirms or leaves it. Both directions share mFrameFormat and limitFF, which must
 * fit each other whenever the last box changes.
 */
#include "controls/ContainerTimecodeEntry.h"

#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"
#include "core/global/ModuleGlobal.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <cmath>
#include <functional>

namespace {

enum class BoxShape { LeftRounded, Square, RightRounded };

// One box of the strip with its caption above it.
class BoxCanvas : public QWidget {
public:
    // Caption and size are functions, asked again at every paint, so a new frame format or caption
    // size shows at the next repaint without rebuilding the box.
    BoxCanvas(QWidget* parent, BoxShape shape, std::function<QString()> caption,
              std::function<int()> captionSize)
        : QWidget(parent), m_shape(shape), m_caption(std::move(caption)),
          m_captionSize(std::move(captionSize)) {
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        const double W = width();
        const double H = height();
        const QColor fill = kitColor(ModuleGlobal::cTextColor, 90.0);
        // The boxes of the outer ends are rounded on their outer side only:
        // the other rounded corners lie outside the canvas.
        switch (m_shape) {
        case BoxShape::LeftRounded:
            KitPaint::fillRoundRect(p, QRectF(0, 10, 2 * W, H - 10), 10, 10, fill);
            break;
        case BoxShape::Square:
            KitPaint::fillRect(p, QRectF(0, 10, W, H - 10), fill);
            break;
        case BoxShape::RightRounded:
            // The shape starts 25 left of the canvas and is 25 wider, so its right edge still
            // falls on W. With W = 50 it runs from -25 to 50, and the left corners end at -15, out
            // of sight.
            KitPaint::fillRoundRect(p, QRectF(-25, 10, W + 25, H - 10), 10, 10, fill);
            break;
        }
        const QFont font = KitFont::system(m_captionSize());
        const QString caption = m_caption();
        KitPaint::text(p, font, W / 2.0 - KitPaint::textWidth(font, caption) / 2.0, 8, caption,
                       kitColor(ModuleGlobal::cTextColor));
    }

private:
    BoxShape m_shape;
    std::function<QString()> m_caption;
    std::function<int()> m_captionSize;
};

// Zero digits are allowed so that the user can empty a box while typing. The parent owns the
// validator.
QRegularExpressionValidator* digitsValidator(int places, QObject* parent) {
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,%1}$").arg(places)),
                                           parent);
}

} // namespace

ContainerTimecodeEntry::ContainerTimecodeEntry(QWidget* parent) : QWidget(parent) {
    // Four boxes of 50 and three gaps of 2 make 206.
    setFixedSize(206, 40);
    setFocusPolicy(Qt::NoFocus);
    const auto size = [this] { return static_cast<int>(ContainerTinyFont); };

    CanvasLeftRounded = new BoxCanvas(
        this, BoxShape::LeftRounded, [] { return QStringLiteral("Hours"); }, size);
    CanvasLeftRounded->setGeometry(0, 0, 50, 40);
    TextFieldHH = makeField(CanvasLeftRounded, 13, 25);
    CanvasSquare = new BoxCanvas(
        this, BoxShape::Square, [] { return QStringLiteral("Minutes"); }, size);
    CanvasSquare->setGeometry(52, 0, 50, 40);
    TextFieldMM = makeField(CanvasSquare, 13, 25);
    CanvasSquare1 = new BoxCanvas(
        this, BoxShape::Square, [] { return QStringLiteral("Seconds"); }, size);
    CanvasSquare1->setGeometry(104, 0, 50, 40);
    TextFieldSS = makeField(CanvasSquare1, 13, 25);
    CanvasRightRounded = new BoxCanvas(
        this, BoxShape::RightRounded, [this] { return fourthCaption(); }, size);
    CanvasRightRounded->setGeometry(156, 0, 50, 40);
    // This field is wider than the others because it must hold three digits for milliseconds.
    TextFieldFF = makeField(CanvasRightRounded, 10, 30);

    setTabOrder(TextFieldHH, TextFieldMM);
    setTabOrder(TextFieldMM, TextFieldSS);
    setTabOrder(TextFieldSS, TextFieldFF);

    // textChanged also fires for setText, so values set by the code are clamped and reported just
    // like typed ones.
    for (QLineEdit* box : {TextFieldHH, TextFieldMM, TextFieldSS, TextFieldFF})
        connect(box, &QLineEdit::textChanged, this, [this, box] { boxChanged(box); });
    connect(qApp, &QApplication::focusChanged, this, &ContainerTimecodeEntry::focusMoved);
}

// Builds one entry field with two places; SetValueFromSeconds changes the length and validator of
// the fourth one later. The event filter installed here is what brings the field's key and focus
// events to this control.
QLineEdit* ContainerTimecodeEntry::makeField(QWidget* canvas, int left, int width) {
    auto* field = new QLineEdit(canvas);
    field->setGeometry(left, 16, width, 20);
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    field->setMaxLength(2);
    field->setValidator(digitsValidator(2, field));
    field->setFocusPolicy(Qt::StrongFocus);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setFont(KitFont::system());
    QPalette pal = field->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, kitColor(ModuleGlobal::cTextColor));
    // The inactive colours copy the active ones, so a box looks the same when its window is in the
    // background.
    for (QPalette::ColorRole role :
         {QPalette::Base, QPalette::Text, QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    field->setPalette(pal);
    field->installEventFilter(this);
    return field;
}

QString ContainerTimecodeEntry::fourthCaption() const {
    return isMilliseconds() ? QStringLiteral("Miliseconds") : QStringLiteral("Frames");
}

// Takes the longest number at the start and ignores the rest: "12.5x" gives 12.5, " -3" gives -3,
// and an empty text gives 0.
double ContainerTimecodeEntry::numericValue(const QString& text) {
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?(\\d+(\\.\\d*)?|\\.\\d+))"));
    const QRegularExpressionMatch m = leading.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

// Whatever is not one of the first three boxes gets the limit of the fourth.
qint64 ContainerTimecodeEntry::limitOf(const QLineEdit* box) const {
    if (box == TextFieldHH)
        return limitHH;
    if (box == TextFieldMM)
        return limitMM;
    if (box == TextFieldSS)
        return limitSS;
    return limitFF;
}

void ContainerTimecodeEntry::boxChanged(QLineEdit* box) {
    const qint64 limit = limitOf(box);
    // With a limit of 59, a typed 75 becomes 59. The nested run finds 59 within the limit and
    // stops there, and the outer run then reports the same time a second time.
    if (numericValue(box->text()) > static_cast<double>(limit))
        box->setText(QString::number(limit)); // runs this handling again, nested
    OffsetChanged();
    if (box == TextFieldFF && box->text().size() >= (isMilliseconds() ? 3 : 2)) {
        // A full frame box hands the focus on, which pads and reports it.
        if (QWidget* focused = QApplication::focusWidget();
            focused != nullptr && focused->window() == window())
            focused->clearFocus();
    }
}

// Milliseconds are padded on the right like decimals, so "5" becomes "500", while the other values
// are padded on the left, so "5" becomes "05". The first kind changes the value, and the setText
// below makes boxChanged compute the time anew.
void ContainerTimecodeEntry::pad(QLineEdit* box) {
    const QString text = box->text();
    QString padded = text;
    if (box == TextFieldFF && isMilliseconds()) {
        if (text.isEmpty())
            padded = QStringLiteral("000");
        else if (text.size() == 1)
            padded = text + QStringLiteral("00");
        else if (text.size() == 2)
            padded = text + QStringLiteral("0");
    } else {
        if (text.isEmpty())
            padded = QStringLiteral("00");
        else if (text.size() == 1)
            padded = QStringLiteral("0") + text;
    }
    if (padded != text)
        box->setText(padded);
}

// An empty box counts as 0, so a time is reported even while the user is still typing.
void ContainerTimecodeEntry::OffsetChanged() {
    const auto whole = [](const QLineEdit* box) {
        return static_cast<qint64>(std::trunc(numericValue(box->text())));
    };
    mTimeInSeconds = ModuleGlobal::HHMMSSFFToSeconds(whole(TextFieldHH), whole(TextFieldMM),
                                                     whole(TextFieldSS), whole(TextFieldFF), mFrameFormat);
    // Seventeen significant digits are enough to identify a double exactly.
    ModuleGlobal::log(QStringLiteral("mTimeInSeconds = ") + QString::number(mTimeInSeconds, 'g', 17));
    emit TimecodeChanged(mTimeInSeconds);
}

double ContainerTimecodeEntry::SetValueFromSeconds(double seconds, qint64 frameFormat) {
    // The format is stored first because the setText calls below already run OffsetChanged, which
    // reads it. Listeners get a TimecodeChanged for every box whose text changes, so they also see
    // times from half-filled boxes.
    mFrameFormat = frameFormat;
    // A full frame carries into the seconds, so the fourth part always lies
    // below the frame rate (or 1000).
    const QString text = ModuleGlobal::secondsToHHMMSSFF(std::fabs(seconds), frameFormat);
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[:.]")));
    // A part that is missing from the text yields an empty box instead of an index out of range.
    const auto part = [&parts](int i) { return i < parts.size() ? parts.at(i) : QString(); };
    // Hours beyond the box's two places show as the hours limit.
    QString hours = part(0);
    // A time of 100 hours shows 48 with the default limit. Cutting it to two places would show 10
    // instead.
    if (hours.size() > 2)
        hours = QString::number(limitHH);
    TextFieldHH->setText(hours);
    TextFieldMM->setText(part(1));
    TextFieldSS->setText(part(2));

    qint64 newLimit = 0;
    switch (frameFormat) {
    case 30:
    case 25:
    case 24:
        // The text is reset before the length shrinks, so no third digit from milliseconds is left
        // to be cut off.
        TextFieldFF->setText(QStringLiteral("00"));
        TextFieldFF->setMaxLength(2);
        TextFieldFF->setValidator(digitsValidator(2, TextFieldFF));
        // The highest frame number is one below the rate, for example 29 at 30 frames, because
        // counting starts at 0.
        newLimit = frameFormat - 1;
        break;
    case 1000:
        TextFieldFF->setMaxLength(3);
        TextFieldFF->setValidator(digitsValidator(3, TextFieldFF));
        newLimit = 999;
        break;
    default:
        // The box keeps its length, mask and text; it counts nothing.
        newLimit = 0;
        break;
    }
    // The caption depends on the frame format, so it is redrawn at once.
    CanvasRightRounded->repaint();
    // The new limit must be in place before the text: on a change from 30 frames to milliseconds,
    // "500" would otherwise be clamped to the old 29.
    limitFF = newLimit;
    TextFieldFF->setText(part(3));
    return seconds;
}

// For the four boxes this returns false, so the field still handles the event itself after the
// padding.
bool ContainerTimecodeEntry::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box == nullptr ||
        (box != TextFieldHH && box != TextFieldMM && box != TextFieldSS && box != TextFieldFF))
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Padded, then handled as usual: Tab still moves the focus on.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter)
            pad(box);
    } else if (event->type() == QEvent::FocusOut) {
        // Switching to another window is not leaving the box.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Opening a popup such as the context menu also takes the focus for a while, and the
        // half-typed text must survive that.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            pad(box);
            // pad() changes nothing in a box that is already full, so the time is reported here in
            // any case.
            OffsetChanged();
        }
    }
    return false;
}

// Moving from one box to another is ignored; the canvases are repainted when the focus leaves the
// whole control. Either pointer may be null, when nothing had or gets the focus.
void ContainerTimecodeEntry::focusMoved(QWidget* old, QWidget* now) {
    const bool wasInside = old != nullptr && isAncestorOf(old);
    const bool isInside = now != nullptr && isAncestorOf(now);
    if (wasInside && !isInside) {
        for (QWidget* canvas : {CanvasLeftRounded, CanvasSquare, CanvasSquare1, CanvasRightRounded})
            canvas->update();
    }
}

/*
 * Takes one line of text in a small frameless popup and records how the entry ended. The caller
 * runs configure, then ShowModal, then reads result. An event filter on the text field sees its
 * keys first and turns Escape, Tab and Return into endings, while losing the activation ends the
 * popup too. All endings pass through finish, whose m_finished flag keeps the closing itself from
 * counting as lost focus. The frame and caption are painted by hand, with the hidden label merely
 * storing the caption.
 */
#include "controls/PopupEntryWindow.h"

#include "controls/SecondaryMenuBar.h"
#include "controls/Appearance.h"
#include "controls/IconCloseWindow.h"
#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {
constexpr int kWidth = 290;
constexpr int kHeight = 60;
} // namespace

PopupEntryWindow::PopupEntryWindow(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    SecondaryMenuBar::install(this, SecondaryMenuBar::Kind::CopyWithNormalCopyPaste);
    setWindowTitle(QStringLiteral("Untitled"));
    setFixedSize(kWidth, kHeight);
    setModal(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);

    Label1 = new QLabel(QStringLiteral("Invisible: Canvas Takes Value"), this);
    Label1->setGeometry(32, 0, 224, 20);
    Label1->setFont(KitFont::named(0));
    Label1->hide();

    IconCloseWindow1 = new IconCloseWindow(this);
    IconCloseWindow1->setGeometry(10, 23, 14, 14);
    connect(IconCloseWindow1, &IconCloseWindow::Pressed, this, &PopupEntryWindow::cancel);

    TextField1 = new QLineEdit(this);
    TextField1->setGeometry(50, 22, 221, 29);
    TextField1->setFrame(false);
    TextField1->setAttribute(Qt::WA_MacShowFocusRect, false);
    TextField1->setFont(KitFont::named(15));
    QPalette pal = TextField1->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, kitColor(ModuleGlobal::cTextColor));
    // Not dimmed while the window is inactive.
    for (QPalette::ColorRole role :
         {QPalette::Base, QPalette::Text, QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    TextField1->setPalette(pal);
    // The filter must see keys before the field and the dialog do; otherwise Tab would move the
    // focus and Return would not be recorded as an ending.
    TextField1->installEventFilter(this);
    // Text that is pasted or set by code does not pass the key filter, so it is cleaned after the
    // change.
    connect(TextField1, &QLineEdit::textChanged, this, &PopupEntryWindow::cleanText);
    TextField1->setFocus(Qt::OtherFocusReason);

    // A new popup stands at (mLeft, mTop) until the caller places it.
    move(mLeft, mTop);
    ModuleGlobal::ForceDarkMode(this);
    // Set once more after ForceDarkMode, so the field ends up with its own colours whatever that
    // call applies.
    TextField1->setPalette(pal);
}

void PopupEntryWindow::configure(const PopupEntryRequest& request) {
    move(request.position);
    // Storing the position makes moveEvent return the popup to it after any later move.
    if (request.holdPosition) {
        mLeft = request.position.x();
        mTop = request.position.y();
    }
    DrawUnder = request.DrawUnder;
    useUIColor = request.useUIColor;
    uiColor = request.uiColor;
    markerRef = request.markerRef;
    Label1->setText(request.caption);
    TextField1->setText(request.text);
    setValidationMask(request.validationMask);
    // Zero or less means no limit of the caller's, and the field gets QLineEdit's default of
    // 32767. A text already set that is longer than the limit is cut.
    TextField1->setMaxLength(request.maximumCharacters > 0 ? request.maximumCharacters : 32767);
}

// Read it after ShowModal returns. The text is stored on Tab and Return alone; cancelling or
// losing focus leaves dataEntered as it was.
PopupEntryResult PopupEntryWindow::result() const {
    return {dataEntered, EnterPressed, TabPressed, Cancelled, FocusLost};
}

// Turns the mask into a pattern, one optional item per character: 9 and # stand for a digit,
// anything else for itself. "99/99" accepts "", "1" and "12/3" but refuses a letter. An empty mask
// removes the check.
void PopupEntryWindow::setValidationMask(const QString& mask) {
    if (mask.isEmpty()) {
        TextField1->setValidator(nullptr);
        return;
    }
    // Each place may be left out while typing; the caller checks the value.
    QString pattern;
    for (const QChar c : mask) {
        if (c == QLatin1Char('9') || c == QLatin1Char('#'))
            pattern += QStringLiteral("\\d?");
        else
            pattern += QRegularExpression::escape(QString(c)) + QLatin1Char('?');
    }
    TextField1->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$')), TextField1));
}

void PopupEntryWindow::ShowModal() {
    exec();
}

// setText emits textChanged and so enters this slot again; the comparison below ends that as soon
// as cleaning changes nothing.
void PopupEntryWindow::cleanText() {
    const QString text = TextField1->text();
    const QString cleaned = ModuleGlobal::IllegalCharacterCleaner(text);
    if (cleaned == text)
        return;
    // Keep the cursor where the user was, less what was removed before it.
    const int removedBefore =
        TextField1->cursorPosition() -
        ModuleGlobal::IllegalCharacterCleaner(text.left(TextField1->cursorPosition())).size();
    // Worked out before setText, which moves the cursor to the end. With the cursor at 5 and two
    // characters removed before it, it lands at 3.
    const int cursor = TextField1->cursorPosition() - removedBefore;
    TextField1->setText(cleaned);
    TextField1->setCursorPosition(cursor);
}

void PopupEntryWindow::cancel() {
    Cancelled = true;
    finish();
}

void PopupEntryWindow::finish() {
    // Set before done: closing takes the activation away, and changeEvent would otherwise report
    // lost focus for an entry that ended normally.
    m_finished = true;
    done(QDialog::Accepted);
}

// Returning true swallows a key, so the field never sees it; false lets the field handle it as
// typing.
bool PopupEntryWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != TextField1 || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        cancel();
        return true;
    }
    if (key->key() == Qt::Key_W && (key->modifiers() & Qt::ControlModifier)) {
        cancel();
        return true;
    }
    // Shift+Tab arrives as Backtab and is reported in the same way as Tab.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        dataEntered = TextField1->text();
        TabPressed = true;
        finish();
        return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        dataEntered = TextField1->text();
        EnterPressed = true;
        finish();
        return true;
    }
    // Characters names and labels may not hold are swallowed.
    if (ModuleGlobal::IllegalCharacterKeyDownTest(key->text()))
        return true;
    return false;
}

void PopupEntryWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow()) {
            // Activation changes that come before the popup was ever active must not close it, so
            // losing focus counts from here on.
            m_wasActive = true;
        } else if (m_wasActive && isVisible() && !m_finished) {
            // Switching away closes the popup and stores nothing.
            FocusLost = true;
            finish();
        }
    }
    QDialog::changeEvent(event);
}

void PopupEntryWindow::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // The inner move raises another move event, but the position then matches and the chain stops.
    // A mLeft of 0 or less turns the holding off.
    if (mLeft > 0 && pos() != QPoint(mLeft, mTop))
        move(mLeft, mTop);
}

void PopupEntryWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const double W = width();
    const double H = height();
    const QFont font = KitFont::named(12);
    const double ascent = KitPaint::ascent(font);
    const QString caption = Label1->text();
    const double tw = KitPaint::textWidth(font, caption);

    KitPaint::fillRoundRect(p, QRectF(0, 0, W, H), 20, 20,
                            kitColor(ModuleGlobal::uiColour1_BlackWindowBackground));
    if (useUIColor) {
        const QColor dash = kitColor(ModuleGlobal::cTextColor, 40.0);
        // Draws a dashed vertical line down the middle, 3 pixels on and 3 off. With a height of 60
        // and an ascent of 12, the dashes start at 0, 6 and so on to 54, where the frame's bottom
        // edge lies.
        for (double y = 0; y <= H - ascent / 2.0; y += 6)
            KitPaint::line(p, {W / 2.0, y}, {W / 2.0, y + 3}, dash, 1.0);
    }
    const QColor accent = kitColor(useUIColor ? uiColor : kOutlineGrey);
    // The top edge runs at half the caption's ascent, so it would cross the letters. Hence the
    // order: frame, then the wipe with 5 pixels to spare on either side of the caption, then the
    // caption itself.
    KitPaint::strokeRoundRect(p, QRectF(35, ascent / 2.0, W - 40, H - ascent), 20, 20, accent);
    // Wipes the frame's top edge behind the caption.
    KitPaint::fillRect(p, QRectF(50, 1, tw + 10, 15), kitColor(0x000000));
    KitPaint::text(p, font, 55, ascent, caption, accent);
}

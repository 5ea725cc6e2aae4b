/*
 * Builds the message box, sizes it to its texts and reports which button ended it. configure
 * copies a request into the members, and ShowModal runs the event loop until endWith stores a
 * button name and closes the dialog. Showing the dialog, and each later activation, runs
 * placeAndCopyTexts, which first fits the height to the texts and then positions the result.
 * placeTexts serves both the measuring in fitToTexts and the drawing in the canvas's paint
 * function, so the two must go on passing it the same width and height.
 */
#include "controls/MessageDialogPro.h"
#include "controls/PaintArea.h"
#include "controls/SecondaryMenuBar.h"

#include "controls/Appearance.h"
#include "controls/IconGenericButton.h"
#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr int kWidth = 434;
constexpr int kHeight = 160;
// The texts' area as the form places it; what the dialog grows by for long
// texts is added below it.
constexpr int kTextLeft = 20;
constexpr int kTextTop = 7;
// 20 + 394 ends the texts at 414, which leaves 20 pixels to the panel's right edge at 434; the
// scroll bar takes 418 to 430 of these.
constexpr int kTextWidth = 394;
constexpr int kTextHeight = 107;
constexpr int kButtonTop = 119;
// Both label tops lie below the 160 pixels of the dialog, so the labels exist but are clipped from
// view.
constexpr int kLabel1Top = 309;
constexpr int kLabel2Top = 508;
// In the panel's right margin, beside the texts.
constexpr int kScrollBarLeft = 418;
constexpr int kScrollBarWidth = 12;
// The dialog grows to at most this share of its screen's height.
constexpr double kMostScreenShare = 0.8;

} // namespace

MessageDialogPro::MessageDialogPro(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    SecondaryMenuBar::install(this, SecondaryMenuBar::Kind::CopyWithNormalCopyPaste);
    setWindowTitle(QStringLiteral("Untitled"));
    setFixedSize(kWidth, kHeight);
    setModal(true);
    // Only the panel is seen: its rounded corners show what lies behind.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);

    // The paint function gets the panel's current size on each call, so a panel resized by
    // fitToTexts needs no new function. Arcs of 20 give corners of radius 10, and the outline
    // comes second so that the fill does not cover it.
    mPanel = new PaintArea(this, [](QPainter& p, const QSize& s) {
        const QRectF area(0, 0, s.width(), s.height());
        KitPaint::fillRoundRect(p, area, 20, 20, kitColor(ModuleGlobal::uiColour2_DarkWindowBackground));
        KitPaint::strokeRoundRect(p, area, 20, 20, kitColor(kOutlineGrey));
    });
    mPanel->setGeometry(0, 0, kWidth, kHeight);

    AlternateActionButton = new IconGenericButton(mPanel);
    AlternateActionButton->setGeometry(20, kButtonTop, 110, 28);
    AlternateActionButton->ButtonColor = ModuleGlobal::uiColour5_ButtonCancel;
    CancelButton = new IconGenericButton(mPanel);
    CancelButton->setGeometry(182, kButtonTop, 110, 28);
    CancelButton->ButtonColor = ModuleGlobal::uiColour5_ButtonCancel;
    // Replaces the caption just where the button still carries "Button"; configure later
    // overwrites it with the request's caption.
    if (CancelButton->Caption == QLatin1String("Button"))
        CancelButton->Caption = QStringLiteral("Cancel");
    ActionButton = new IconGenericButton(mPanel);
    ActionButton->setGeometry(304, kButtonTop, 110, 28);
    ActionButton->ButtonColor = ModuleGlobal::uiColour4_ButtonSave;

    TextScrollBar = new QScrollBar(Qt::Vertical, mPanel);
    TextScrollBar->setFocusPolicy(Qt::NoFocus);
    TextScrollBar->setGeometry(kScrollBarLeft, kTextTop, kScrollBarWidth, kTextHeight);
    // An empty range holds the value at 0, so the canvas draws unshifted until fitToTexts finds
    // something to scroll.
    TextScrollBar->setRange(0, 0);
    TextScrollBar->hide();

    mTextCanvas = new PaintArea(mPanel, [this](QPainter& p, const QSize&) {
        const QColor text = kitColor(ModuleGlobal::cTextColor);
        // Uses kTextHeight and not the canvas's own height, which may have grown: the baselines
        // must be the ones fitToTexts measured, or the texts would shift as the dialog grows.
        const TextPlacement placed = placeTexts(Message, Explanation, kTextWidth, kTextHeight);
        // Scrolling moves the painter and not the widget: at a value of 30, a baseline of 50 is
        // drawn at 20, and the canvas clips what leaves it.
        p.translate(0, -TextScrollBar->value());
        KitPaint::wrappedText(p, messageFont(), 0, placed.messageBaseline, kTextWidth, Message, text);
        KitPaint::wrappedText(p, explanationFont(), 0, placed.explanationBaseline, kTextWidth, Explanation,
                              text);
    });
    mTextCanvas->setGeometry(kTextLeft, kTextTop, kTextWidth, kTextHeight);
    mTextCanvas->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The scroll value is read while painting, so each change must ask for a repaint. qOverload
    // picks the update that takes no arguments.
    connect(TextScrollBar, &QScrollBar::valueChanged, mTextCanvas, qOverload<>(&QWidget::update));

    // Copies of the texts for selection and accessibility, below the visible area.
    const auto styleLabel = [](QLabel* label, int size, bool bold) {
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Without this QLabel would guess the format, and a message that looks like markup would
        // be rendered instead of shown as written.
        label->setTextFormat(Qt::PlainText);
        label->setFont(KitFont::named(size, bold));
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, kitColor(ModuleGlobal::cTextColor));
        label->setPalette(pal);
        label->setFocusPolicy(Qt::NoFocus);
    };
    Label1 = new QLabel(QStringLiteral("Message"), this);
    Label1->setGeometry(0, kLabel1Top, 394, 47);
    styleLabel(Label1, 14, true);
    Label2 = new QLabel(QStringLiteral("Explanation"), this);
    Label2->setGeometry(20, kLabel2Top, 394, 49);
    styleLabel(Label2, 12, false);

    // The result is a fixed name, independent of the caption, so callers can compare Button
    // whatever words or language the captions use.
    connect(ActionButton, &IconGenericButton::Pressed, this,
            [this] { endWith(QStringLiteral("ActionButton")); });
    connect(AlternateActionButton, &IconGenericButton::Pressed, this,
            [this] { endWith(QStringLiteral("AlternateActionButton")); });
    connect(CancelButton, &IconGenericButton::Pressed, this,
            [this] { endWith(QStringLiteral("CancelButton")); });

    ModuleGlobal::ForceDarkMode(this);
}

// Call this before ShowModal: it stores the texts but measures nothing, as the layout follows when
// the dialog is shown. A request without a colour leaves the button the colour it has.
void MessageDialogPro::configure(const MessageDialogRequest& request) {
    ActiveWindow = request.activeWindow;
    Message = request.message;
    Explanation = request.explanation;
    const auto apply = [](IconGenericButton* button, const MessageDialogButton& setup) {
        button->Caption = setup.caption;
        button->setVisible(setup.visible);
        if (setup.color)
            button->ButtonColor = *setup.color;
    };
    apply(ActionButton, request.actionButton);
    apply(AlternateActionButton, request.alternateActionButton);
    apply(CancelButton, request.cancelButton);
}

QFont MessageDialogPro::messageFont() {
    return KitFont::named(15, true);
}

QFont MessageDialogPro::explanationFont() {
    return KitFont::named(13, false);
}

namespace {
// A text that the rules place as one line: no line break, and no wider
// than the area.
bool onOneLine(const QFontMetricsF& metrics, const QString& text, double W) {
    // The width is cut to whole pixels first, so a text 394.9 wide still counts as one line in an
    // area of 394. An empty text counts as one line too.
    return !KitPaint::hasLineBreak(text) && std::trunc(metrics.horizontalAdvance(text)) <= W;
}

// The last line is taken as the lowest one; a text without lines has its bottom at 0 and so never
// pushes anything down.
double bottomOf(const QList<KitPaint::TextLine>& lines) {
    return lines.isEmpty() ? 0.0 : lines.last().top + lines.last().height;
}
} // namespace

// A text of several lines starts one ascent higher to make room below. With H = 107 and an ascent
// of 14, one line gives 53.5 - 14 = 39.5, cut to 39; more lines give 53.5 - 28 = 25.5, cut to 25.
int MessageDialogPro::messageBaseline(const QFontMetricsF& metrics, const QString& text, double W, double H) {
    const double y =
        onOneLine(metrics, text, W) ? H / 2.0 - metrics.ascent() : H / 2.0 - 2.0 * metrics.ascent();
    return static_cast<int>(std::trunc(y));
}

// Mirrors messageBaseline below the middle. With H = 107 and an ascent of 12, one line gives 65.5,
// cut to 65; more lines give 53.5 + 19.2 = 72.7, cut to 72.
int MessageDialogPro::explanationBaseline(const QFontMetricsF& metrics, const QString& text, double W,
                                          double H) {
    const double y =
        onOneLine(metrics, text, W) ? H / 2.0 + metrics.ascent() : H / 2.0 + 1.6 * metrics.ascent();
    return static_cast<int>(std::trunc(y));
}

// The order matters: the message is placed and measured first, the explanation is then moved clear
// of it, and its own bottom is measured from the final baseline.
MessageDialogPro::TextPlacement MessageDialogPro::placeTexts(const QString& message,
                                                             const QString& explanation, double W, double H) {
    const QFont mf = messageFont();
    const QFontMetricsF em(explanationFont());
    TextPlacement placed;
    placed.messageBaseline = messageBaseline(QFontMetricsF(mf), message, W, H);
    placed.explanationBaseline = explanationBaseline(em, explanation, W, H);
    // A message of more lines than its place leaves room for would run into
    // the explanation: the explanation starts under its last line instead.
    const double messageBottom = bottomOf(KitPaint::wrappedLines(mf, placed.messageBaseline, W, message));
    // A baseline less the ascent is where the letters begin. If the message ends at 80.3 and the
    // explanation would begin at 60, it moves down by 20.3 rounded up, 21 pixels. An empty
    // explanation stays where it is.
    const double explanationTop = placed.explanationBaseline - em.ascent();
    if (!explanation.isEmpty() && messageBottom > explanationTop)
        placed.explanationBaseline += static_cast<int>(std::ceil(messageBottom - explanationTop));
    const double explanationBottom =
        bottomOf(KitPaint::wrappedLines(explanationFont(), placed.explanationBaseline, W, explanation));
    // Rounded up so that a last, partly used pixel row is counted. Including H keeps short texts
    // from shrinking the area.
    placed.height = static_cast<int>(std::ceil(std::max({H, messageBottom, explanationBottom})));
    return placed;
}

// The canvas's geometry is relative to the panel; adding the panel's position gives dialog
// coordinates.
QRect MessageDialogPro::textArea() const {
    return mTextCanvas->geometry().translated(mPanel->pos());
}

// Tries the given window, the parent widget and the dialog itself in turn, then falls back to the
// primary screen. ActiveWindow is a QPointer, so a window destroyed meanwhile reads as null here.
const QScreen* MessageDialogPro::textScreen() const {
    const QWidget* parent = ActiveWindow ? ActiveWindow->window() : parentWidget();
    const QScreen* screen = parent != nullptr ? parent->screen() : this->screen();
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

// The share applies to the whole dialog, so the 53 pixels outside the texts (160 - 107) come off
// it: a screen with 1000 usable pixels allows 800 - 53 = 747. A very low screen still gets the 107
// of the plain layout.
int MessageDialogPro::tallestTextArea() const {
    const int most = static_cast<int>(textScreen()->availableGeometry().height() * kMostScreenShare);
    return std::max(kTextHeight, most - (kHeight - kTextHeight));
}

// Everything is computed from the constants and not from current positions, so repeated calls do
// not add up. Texts needing 300 pixels give extra = 193: the dialog becomes 353 tall and the
// buttons move to 312.
void MessageDialogPro::fitToTexts() {
    const TextPlacement placed = placeTexts(Message, Explanation, kTextWidth, kTextHeight);
    const int area = std::min(placed.height, tallestTextArea());
    const int extra = area - kTextHeight;
    setFixedSize(kWidth, kHeight + extra);
    mPanel->setGeometry(0, 0, kWidth, kHeight + extra);
    mTextCanvas->setGeometry(kTextLeft, kTextTop, kTextWidth, area);
    for (IconGenericButton* button : {AlternateActionButton, CancelButton, ActionButton})
        button->move(button->x(), kButtonTop + extra);
    // The copies stay below the window's bottom edge.
    Label1->move(Label1->x(), kLabel1Top + extra);
    Label2->move(Label2->x(), kLabel2Top + extra);
    // Texts of 900 in an area of 747 leave 153 hidden; at that value the last row meets the
    // canvas's bottom edge. When all fits, this is 0 and the bar is hidden, which also turns off
    // key and wheel scrolling.
    const int hidden = placed.height - area;
    TextScrollBar->setGeometry(kScrollBarLeft, kTextTop, kScrollBarWidth, area);
    TextScrollBar->setRange(0, std::max(0, hidden));
    TextScrollBar->setPageStep(area);
    TextScrollBar->setSingleStep(static_cast<int>(std::ceil(QFontMetricsF(explanationFont()).lineSpacing())));
    TextScrollBar->setVisible(hidden > 0);
}

// A parent at (100, 100) of 1000 by 900 and a dialog of 434 by 160 give left = 100 + 500 - 217 =
// 383 and top = 100 + 300 - 80 = 320.
QPoint MessageDialogPro::placement(const QRect& parent, const QSize& dialog) {
    const double left = parent.left() + parent.width() / 2.0 - dialog.width() / 2.0;
    const double top = parent.top() + parent.height() / 3.0 - dialog.height() / 2.0;
    return {static_cast<int>(std::trunc(left)), static_cast<int>(std::trunc(top))};
}

namespace {
// The part of a window that the program draws in: its geometry without the
// menu bar that Linux puts inside the window (a bar shown elsewhere, as a
// desktop's global menu, is hidden here and takes nothing).
QRect contentBelowMenuBar(const QWidget* window) {
    // A menu bar can be held in three ways: by a main window, by a layout, or as a plain direct
    // child. The last is tried whenever the first two give nothing.
    const QWidget* bar = nullptr;
    if (const auto* main = qobject_cast<const QMainWindow*>(window))
        bar = main->menuWidget();
    else if (window->layout() != nullptr)
        bar = window->layout()->menuBar();
    if (bar == nullptr)
        bar = window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    QRect content = window->geometry();
    // QRect::bottom() is the last row inside, hence the + 1: a bar of 24 pixels at the top moves
    // the content's top down by 24. setTop keeps the bottom edge, so the height shrinks, and the
    // clamp stops it from going negative.
    if (bar != nullptr && bar->isVisible())
        content.setTop(content.top() + std::clamp(bar->geometry().bottom() + 1, 0, content.height()));
    return content;
}
} // namespace

QRect MessageDialogPro::parentGeometry() const {
    QWidget* parent = ActiveWindow.data();
    if (parent == nullptr) {
        // No parent given: the active window, else the screen.
        parent = QApplication::activeWindow();
        // The dialog itself is the active window once it has been activated, and centring it on
        // its own frame would make no sense.
        if (parent == this)
            parent = nullptr;
    }
    if (parent != nullptr)
        return contentBelowMenuBar(parent->window());
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, kWidth, kHeight);
}

// Uses the current size, so fitToTexts must have run before for the final position.
int MessageDialogPro::cLeft() const {
    return placement(parentGeometry(), size()).x();
}

int MessageDialogPro::cTop() const {
    return placement(parentGeometry(), size()).y();
}

void MessageDialogPro::placeAndCopyTexts() {
    fitToTexts();
    // A dialog grown for a long text may reach past its screen's top or
    // bottom edge, where its texts or buttons could not be seen.
    const QRect screen = textScreen()->availableGeometry();
    // On a screen with rows 0 to 999, a dialog of 600 may have its top from 0 to 400. The inner
    // max keeps the upper limit from falling below the lower one, which std::clamp does not allow,
    // and a dialog taller than the screen then shows its top.
    const int top = std::clamp(cTop(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - height()));
    move(cLeft(), top);
    Label1->setText(Message);
    Label2->setText(Explanation);
    update();
}

void MessageDialogPro::ShowModal() {
    exec();
}

// Every ending is Accepted, cancelling included, so callers must read Button and not the dialog
// code. It is set before done, which ends the event loop ShowModal waits in.
void MessageDialogPro::endWith(const QString& buttonName) {
    Button = buttonName;
    done(QDialog::Accepted);
}

void MessageDialogPro::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        // Handled here because QDialog's own Escape would reject the dialog without setting
        // Button.
        endWith(QStringLiteral("CancelButton"));
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        endWith(QStringLiteral("ActionButton"));
        event->accept();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // They scroll a text that is taller than the dialog.
        if (TextScrollBar->isVisible()) {
            // The bar takes no focus, so keys reach it just by being passed on.
            QCoreApplication::sendEvent(TextScrollBar, event);
            event->accept();
            return;
        }
        event->ignore();
        return;
    default:
        // Every other key, Ctrl+W included, leaves the dialog open.
        event->ignore();
        return;
    }
}

void MessageDialogPro::wheelEvent(QWheelEvent* event) {
    if (TextScrollBar->isVisible())
        QCoreApplication::sendEvent(TextScrollBar, event);
    else
        QDialog::wheelEvent(event);
}

void MessageDialogPro::showEvent(QShowEvent* event) {
    // Runs before the base handler, once the caller has set the texts, so the dialog gets its size
    // and place for them as it is shown.
    placeAndCopyTexts();
    QDialog::showEvent(event);
}

void MessageDialogPro::changeEvent(QEvent* event) {
    // Placed again at every activation: after a switch to another application
    // and back, on the parent's current frame.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        placeAndCopyTexts();
    QDialog::changeEvent(event);
}

#include "controls/MessageDialogPro.h"
#include "controls/SecondaryMenuBar.h"
#include "controls/PaintArea.h"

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

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr int kWidth = 434;
constexpr int kHeight = 160;

} // namespace

MessageDialogPro::MessageDialogPro(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    SecondaryMenuBar::install(this, SecondaryMenuBar::Kind::CopyWithNormalCopyPaste);
    setWindowTitle(QStringLiteral("Untitled"));
    setFixedSize(kWidth, kHeight);
    setModal(true);
    // Only the panel is seen: its rounded corners show what lies behind.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);

    auto* canvas1 = new PaintArea(this, [](QPainter& p, const QSize& s) {
        const QRectF area(0, 0, s.width(), s.height());
        KitPaint::fillRoundRect(p, area, 20, 20, kitColor(ModuleGlobal::uiColour2_DarkWindowBackground));
        KitPaint::strokeRoundRect(p, area, 20, 20, kitColor(kOutlineGrey));
    });
    canvas1->setGeometry(0, 0, kWidth, kHeight);

    AlternateActionButton = new IconGenericButton(canvas1);
    AlternateActionButton->setGeometry(20, 119, 110, 28);
    AlternateActionButton->ButtonColor = ModuleGlobal::uiColour5_ButtonCancel;
    CancelButton = new IconGenericButton(canvas1);
    CancelButton->setGeometry(182, 119, 110, 28);
    CancelButton->ButtonColor = ModuleGlobal::uiColour5_ButtonCancel;
    if (CancelButton->Caption == QLatin1String("Button"))
        CancelButton->Caption = QStringLiteral("Cancel");
    ActionButton = new IconGenericButton(canvas1);
    ActionButton->setGeometry(304, 119, 110, 28);
    ActionButton->ButtonColor = ModuleGlobal::uiColour4_ButtonSave;

    auto* canvas2 = new PaintArea(canvas1, [this](QPainter& p, const QSize& s) {
        const double W = s.width();
        const double H = s.height();
        const QColor text = kitColor(ModuleGlobal::cTextColor);
        const QFont mf = messageFont();
        KitPaint::wrappedText(p, mf, 0, messageBaseline(QFontMetricsF(mf), Message, W, H), W, Message, text);
        const QFont ef = explanationFont();
        KitPaint::wrappedText(p, ef, 0, explanationBaseline(QFontMetricsF(ef), Explanation, W, H), W,
                              Explanation, text);
    });
    canvas2->setGeometry(20, 7, 394, 107);
    canvas2->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Copies of the texts for selection and accessibility, below the visible area.
    const auto styleLabel = [](QLabel* label, int size, bool bold) {
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setTextFormat(Qt::PlainText);
        label->setFont(KitFont::named(size, bold));
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, kitColor(ModuleGlobal::cTextColor));
        label->setPalette(pal);
        label->setFocusPolicy(Qt::NoFocus);
    };
    Label1 = new QLabel(QStringLiteral("Message"), this);
    Label1->setGeometry(0, 309, 394, 47);
    styleLabel(Label1, 14, true);
    Label2 = new QLabel(QStringLiteral("Explanation"), this);
    Label2->setGeometry(20, 508, 394, 49);
    styleLabel(Label2, 12, false);

    connect(ActionButton, &IconGenericButton::Pressed, this,
            [this] { endWith(QStringLiteral("ActionButton")); });
    connect(AlternateActionButton, &IconGenericButton::Pressed, this,
            [this] { endWith(QStringLiteral("AlternateActionButton")); });
    connect(CancelButton, &IconGenericButton::Pressed, this,
            [this] { endWith(QStringLiteral("CancelButton")); });

    ModuleGlobal::ForceDarkMode(this);
}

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

int MessageDialogPro::messageBaseline(const QFontMetricsF& metrics, const QString& text, double W, double H) {
    const double tw = std::trunc(metrics.horizontalAdvance(text));
    const double y = tw <= W ? H / 2.0 - metrics.ascent() : H / 2.0 - 2.0 * metrics.ascent();
    return static_cast<int>(std::trunc(y));
}

int MessageDialogPro::explanationBaseline(const QFontMetricsF& metrics, const QString& text, double W,
                                          double H) {
    const double tw = std::trunc(metrics.horizontalAdvance(text));
    const double y = tw <= W ? H / 2.0 + metrics.ascent() : H / 2.0 + 1.6 * metrics.ascent();
    return static_cast<int>(std::trunc(y));
}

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
    const QWidget* bar = nullptr;
    if (const auto* main = qobject_cast<const QMainWindow*>(window))
        bar = main->menuWidget();
    else if (window->layout() != nullptr)
        bar = window->layout()->menuBar();
    if (bar == nullptr)
        bar = window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    QRect content = window->geometry();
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
        if (parent == this)
            parent = nullptr;
    }
    if (parent != nullptr)
        return contentBelowMenuBar(parent->window());
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, kWidth, kHeight);
}

int MessageDialogPro::cLeft() const {
    return placement(parentGeometry(), size()).x();
}

int MessageDialogPro::cTop() const {
    return placement(parentGeometry(), size()).y();
}

void MessageDialogPro::placeAndCopyTexts() {
    move(cLeft(), cTop());
    Label1->setText(Message);
    Label2->setText(Explanation);
    update();
}

void MessageDialogPro::ShowModal() {
    exec();
}

void MessageDialogPro::endWith(const QString& buttonName) {
    Button = buttonName;
    done(QDialog::Accepted);
}

void MessageDialogPro::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        endWith(QStringLiteral("CancelButton"));
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        endWith(QStringLiteral("ActionButton"));
        event->accept();
        return;
    default:
        // Every other key, Ctrl+W included, leaves the dialog open.
        event->ignore();
        return;
    }
}

void MessageDialogPro::showEvent(QShowEvent* event) {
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

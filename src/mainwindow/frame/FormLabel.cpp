/*
 * Brings the form's own text, colour and alignment conventions onto a QLabel, and announces each
 * press that reaches it through MouseDown.
 */
#include "mainwindow/frame/FormLabel.h"

#include <QMouseEvent>

FormLabel::FormLabel(QWidget* parent) : QLabel(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setAlignmentCode(0);
    setReportsMouseDown(false);
}

void FormLabel::setFormText(const QString& text) {
    QString t = text;
    // Each carriage return counts by itself: "a\rb" gives two lines, but "a\r\nb" gives three, the
    // middle one empty.
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setText(t);
}

void FormLabel::setReportsMouseDown(bool on) {
    setAttribute(Qt::WA_TransparentForMouseEvents, !on);
}

void FormLabel::setTextColor(quint32 rgb) {
    QPalette pal = palette();
    const QColor c(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                   static_cast<int>(rgb & 0xFF));
    // 0xFF8000 gives 255, 128, 0. Setting all three groups keeps that colour when the window is
    // inactive or the label disabled.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(g, QPalette::WindowText, c);
    setPalette(pal);
}

void FormLabel::setAlignmentCode(int code, bool multiline) {
    // Codes 0 and 1 stay left, as does an unknown code.
    Qt::Alignment h = Qt::AlignLeft;
    if (code == 2)
        h = Qt::AlignHCenter;
    else if (code == 3)
        h = Qt::AlignRight;
    setWordWrap(multiline);
    setAlignment(h | (multiline ? Qt::AlignTop : Qt::AlignVCenter));
}

void FormLabel::mousePressEvent(QMouseEvent* event) {
    emit MouseDown(static_cast<int>(event->position().x()), static_cast<int>(event->position().y()));
    QLabel::mousePressEvent(event);
}

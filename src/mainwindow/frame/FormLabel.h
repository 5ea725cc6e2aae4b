#pragma once

#include <QLabel>

// A label of the main window's form. The form's texts break lines with a
// carriage return, which a Qt label does not; setFormText turns each into a
// line break. A label reports mouse presses only when asked to, so that a
// hint lying over a list lets clicks and drops through.
class FormLabel : public QLabel {
    Q_OBJECT
public:
    explicit FormLabel(QWidget* parent = nullptr);

    void setFormText(const QString& text);
    void setReportsMouseDown(bool on);
    // The label's text colour (0xRRGGBB).
    void setTextColor(quint32 rgb);
    // Alignment codes of the form: 0 default, 1 left, 2 centre, 3 right. A
    // one-line label centres its text vertically, a multiline one starts at
    // the top and wraps.
    void setAlignmentCode(int code, bool multiline = false);

signals:
    void MouseDown(int x, int y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

#pragma once

#include <QWidget>

class QLineEdit;

// Four small boxes, hours, minutes, seconds and frames (or milliseconds), each
// under a caption, in which the user types a time. Whenever a box changes or
// is left, the boxes are turned into one time in seconds and reported with
// TimecodeChanged. Each box clamps its value to its limit, pads itself to its
// full length on Tab, Return, Enter or when it is left, and a full frame box
// takes the keyboard focus away. The control shows and reports magnitudes
// only; the placing window keeps the sign.
class ContainerTimecodeEntry : public QWidget {
    Q_OBJECT
public:
    explicit ContainerTimecodeEntry(QWidget* parent = nullptr);

    // Pixel size of the captions.
    qint64 ContainerTinyFont = 12;
    qint64 limitFF = 30;
    qint64 limitHH = 48;
    qint64 limitMM = 59;
    qint64 limitSS = 59;
    // 24, 25 or 30 frames per second, or 1000 for milliseconds.
    qint64 mFrameFormat = 30;
    // The time last computed from the boxes; never negative.
    double mTimeInSeconds = 0.0;

    QWidget* CanvasLeftRounded = nullptr;
    QLineEdit* TextFieldHH = nullptr;
    QWidget* CanvasSquare = nullptr;
    QLineEdit* TextFieldMM = nullptr;
    QWidget* CanvasSquare1 = nullptr;
    QLineEdit* TextFieldSS = nullptr;
    QWidget* CanvasRightRounded = nullptr;
    QLineEdit* TextFieldFF = nullptr;

    // Shows the magnitude of a time in the given format and switches the
    // fourth box between frames and milliseconds. Returns the time as given,
    // sign included.
    double SetValueFromSeconds(double seconds, qint64 frameFormat);
    // Computes mTimeInSeconds from the boxes and reports it.
    void OffsetChanged();

    // The caption of the fourth box.
    QString fourthCaption() const;
    // The decimal number a text begins with; 0 when it begins with none.
    static double numericValue(const QString& text);

signals:
    void TimecodeChanged(double seconds);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* makeField(QWidget* canvas, int left, int width);
    void boxChanged(QLineEdit* box);
    void pad(QLineEdit* box);
    qint64 limitOf(const QLineEdit* box) const;
    bool isMilliseconds() const { return mFrameFormat == 1000; }
    void focusMoved(QWidget* old, QWidget* now);
};

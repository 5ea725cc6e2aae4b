#pragma once

#include "controls/IDialogs.h"

#include <QDialog>
#include <QFontMetricsF>
#include <QPointer>

class IconGenericButton;
class PaintArea;
class QLabel;
class QScreen;
class QScrollBar;

// The application's own modal message box: a borderless dark panel with
// rounded corners, a bold message line, an explanation under it and up to
// three caption buttons. The caller fills in the texts and captions, hides
// the buttons it does not need, shows it with ShowModal and reads Button.
// Return and Enter end it with "ActionButton", Escape with "CancelButton",
// also when those buttons are hidden.
class MessageDialogPro : public QDialog {
    Q_OBJECT
public:
    explicit MessageDialogPro(QWidget* parent = nullptr);

    QPointer<QWidget> ActiveWindow;
    QString Message = QStringLiteral("DefaultMessage");
    QString Explanation;
    // The result.
    QString Button;

    IconGenericButton* AlternateActionButton = nullptr;
    IconGenericButton* CancelButton = nullptr;
    IconGenericButton* ActionButton = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    // Scrolls the texts when they are taller than the dialog may grow.
    QScrollBar* TextScrollBar = nullptr;

    // Sets the texts, captions, visibility and colours of a request.
    void configure(const MessageDialogRequest& request);

    // Where the dialog places itself: centred across the parent, its centre
    // one third down it. The parent is the area its window draws in, below
    // a menu bar that the window holds.
    int cLeft() const;
    int cTop() const;
    static QPoint placement(const QRect& parentGeometry, const QSize& dialogSize);

    // The baselines of the two texts in the text area (W x H).
    static int messageBaseline(const QFontMetricsF& metrics, const QString& text, double W, double H);
    static int explanationBaseline(const QFontMetricsF& metrics, const QString& text, double W, double H);
    // Where both texts stand in the text area of W x H: the explanation
    // moves down when the message's lines reach it, and height is what the
    // area needs to show every line of both (at least H).
    struct TextPlacement {
        int messageBaseline = 0;
        int explanationBaseline = 0;
        int height = 0;
    };
    static TextPlacement placeTexts(const QString& message, const QString& explanation, double W, double H);
    // The text area: the part of the dialog the texts are drawn in.
    QRect textArea() const;
    static QFont messageFont();
    static QFont explanationFont();

    // Shows the dialog and returns when it has closed.
    void ShowModal();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void endWith(const QString& buttonName);
    void placeAndCopyTexts();
    // Grows the dialog to the height of its texts, up to a share of the
    // screen; a text taller than that scrolls.
    void fitToTexts();
    int tallestTextArea() const;
    // The screen the dialog shows on: its parent's.
    const QScreen* textScreen() const;
    QRect parentGeometry() const;

    PaintArea* mPanel = nullptr;
    PaintArea* mTextCanvas = nullptr;
};

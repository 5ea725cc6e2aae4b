#pragma once

#include "controls/IDialogs.h"

#include <QDialog>
#include <QFontMetricsF>
#include <QPointer>

class IconGenericButton;
class QLabel;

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
    static QFont messageFont();
    static QFont explanationFont();

    // Shows the dialog and returns when it has closed.
    void ShowModal();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void endWith(const QString& buttonName);
    void placeAndCopyTexts();
    QRect parentGeometry() const;
};

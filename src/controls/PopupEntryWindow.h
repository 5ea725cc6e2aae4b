#pragma once

#include "controls/IDialogs.h"

#include <QDialog>

class IconCloseWindow;
class QLabel;
class QLineEdit;

// The one-line entry balloon: a small borderless black panel with a caption
// in its top edge, a text field and a close mark, shown modally next to the
// thing being edited. The caller places it, sets the caption and the starting
// text, shows it, and reads the entered text and how the entry ended.
// Entries keep only the characters names and labels may hold.
//
// Endings: Return or Enter (EnterPressed) and Tab (TabPressed) store the
// field's text; Escape, Ctrl+W and the close mark cancel (Cancelled); losing
// the active state closes it storing nothing (FocusLost).
class PopupEntryWindow : public QDialog {
    Q_OBJECT
public:
    explicit PopupEntryWindow(QWidget* parent = nullptr);

    // The screen position the popup holds itself at, when mLeft > 0.
    int mLeft = 0;
    int mTop = 0;
    bool DrawUnder = false;
    // Outline and caption in uiColor, with a dashed centre line.
    bool useUIColor = false;
    ModuleGlobal::Color uiColor = 0x000000;
    // The marker whose label is being entered; only tested for being set.
    const Marker* markerRef = nullptr;

    // Results.
    QString dataEntered;
    bool EnterPressed = false;
    bool TabPressed = false;
    bool Cancelled = false;
    bool FocusLost = false;

    // Holds the caption (hidden; the balloon draws its text).
    QLabel* Label1 = nullptr;
    IconCloseWindow* IconCloseWindow1 = nullptr;
    QLineEdit* TextField1 = nullptr;

    // Places and sets up the popup from a request.
    void configure(const PopupEntryRequest& request);
    PopupEntryResult result() const;

    // "999" or "99.9": a 9 stands for a digit place, other characters for
    // themselves; an empty mask removes the limit.
    void setValidationMask(const QString& mask);

    // Shows the popup modally and returns when it has closed.
    void ShowModal();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void cancel();
    void finish();
    void cleanText();
    bool m_wasActive = false;
    bool m_finished = false;
};

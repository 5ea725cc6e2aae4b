#pragma once

#include <QDialog>
#include <QPointer>

class IconGenericButton;
class QTableWidget;

// The keyboard-shortcuts dialog: one key for each application action
// (mPreferences->pKBShortcuts, in memory) and for each marker type
// (MARKER_TYPES.MARKER_TYPE_KEYBOARD_SHORTCUT). A key is assigned by
// selecting a row and pressing it; Backspace or Delete clear it. Every
// change rebuilds the key dictionaries at once. Keys used twice, across
// both lists and ignoring letter case, show red and keep "Done" from
// closing the dialog. There is no cancel; the dialog writes no file.
class Window3 : public QDialog {
    Q_OBJECT
public:
    // The open dialog, or a new one (deleted when it closes).
    static Window3* instance(QWidget* parent = nullptr);
    static Window3* existing();
    ~Window3() override;

    QTableWidget* Listbox1 = nullptr;
    QTableWidget* Listbox2 = nullptr;
    IconGenericButton* IconGenericButtonDefault = nullptr;
    IconGenericButton* IconGenericButtonDone = nullptr;

    // True while a key text is used more than once.
    bool DuplicateError = false;

    void Event_Open();
    void Event_Close();
    // Fills both lists from the current data and checks for duplicates.
    void LoadUI();
    // The key text of a character code: "Left", "Right", "Space", the
    // character for 33 to 125, else empty (such keys cannot be assigned).
    static QString ChrCodeLookup(qint64 code);
    // Tags doubled key texts "Duplicate" (drawn red) and sets DuplicateError.
    void CellTagDuplicates();
    // A key pressed on a list; false: the list handles the key as well.
    bool Listbox1_KeyDown(QKeyEvent* event);
    bool Listbox2_KeyDown(QKeyEvent* event);
    void IconGenericButtonDone_Pressed();
    void IconGenericButtonDefault_Pressed();

    // The cell tag of a key cell ("Duplicate" or empty).
    static QString keyCellTag(const QTableWidget* list, int row);
    // The code a key press stands for: 8 Backspace, 127 Delete, the arrows
    // 28 to 31, otherwise the code of the key's text.
    static qint64 keyCode(const QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

public:
    void done(int result) override;

private:
    explicit Window3(QWidget* parent);
    static QTableWidget* makeList(QWidget* parent, int x, const QString& firstHeading);
    static void applyColumnWidths(QTableWidget* list);
    void paintKeyColumns();

    bool m_closed = false;
};

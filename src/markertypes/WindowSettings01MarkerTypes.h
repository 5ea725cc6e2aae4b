#pragma once

#include <QDialog>
#include <QPixmap>
#include <optional>

class IconAddAdd;
class IconGenericButton;
class QLabel;
class lbMarkerSettingsList;

// The marker-type settings window "Vardelo Settings" (420 x 420): the list
// of every marker type with its visibility, lock and sync, reordering by
// dragging a type by its name, " New Type", and "Done". Every change is
// written at once and the main window follows at once; there is no Save or
// Cancel. The Sync and Edit cells and " New Type" open the editor of one
// type (WindowMarkerDetailsPanel) over this window. The window exists at
// most once; closing destroys it.
class WindowSettings01MarkerTypes : public QDialog {
    Q_OBJECT
public:
    static WindowSettings01MarkerTypes* instance(QWidget* parent = nullptr);
    static WindowSettings01MarkerTypes* existing();
    ~WindowSettings01MarkerTypes() override;

    // Shows the window modally within parent (the main window) with its
    // top-left corner at a global position.
    static WindowSettings01MarkerTypes* openAt(QWidget* parent, const QPoint& topLeft);

    // The type the editor is to edit; -1 for a new type.
    qint64 mDBindexID = 0;

    QWidget* grpCanvasBackground = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    IconAddAdd* IconAddAdd1 = nullptr;
    lbMarkerSettingsList* lbMarkerSettings1 = nullptr;
    QLabel* Label6 = nullptr;
    IconGenericButton* IconGenericButtonDone = nullptr;

    // ---- handlers ----
    void lbMarkerSettings1_CellClick(int row, int column, int x, int y);
    void lbMarkerSettings1_MouseMove(int x, int y);
    // The drag picture of a row: the type's name on a tint of its colour.
    std::optional<QPixmap> lbMarkerSettings1_DragRow(int row);
    // Writes SORTING_NUMBER 1 to n in the list's new order.
    void lbMarkerSettings1_DropObject();
    void IconAddAdd1_Pressed();
    void IconGenericButtonDone_Pressed();

    // Opens the editor of one type over this window (-1: a new type, at the
    // panel's own place; else at this window's left, 350 below its top).
    void openEditor(qint64 markerTypeId);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    explicit WindowSettings01MarkerTypes(QWidget* parent);
};

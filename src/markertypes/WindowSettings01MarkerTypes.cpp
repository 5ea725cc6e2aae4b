/*
 * Builds the settings window and turns clicks and drags in its list into database writes. A row's
 * tag holds the marker type's ID, which ties the row to its record, and cell tags hold the current
 * state of the switches. A toggle changes the tag, writes the column and then refreshes the main
 * window through MarkerTypesMainWindow::get(). Editing goes through openEditor, which hands the
 * type over in mDBindexID before the details panel is created.
 */
#include "markertypes/WindowSettings01MarkerTypes.h"
#include "controls/SecondaryMenuBar.h"
#include "controls/PaintArea.h"

#include "controls/Appearance.h"
#include "controls/IconAddAdd.h"
#include "controls/IconGenericButton.h"
#include "controls/KitColor.h"
#include "controls/KitFont.h"
#include "controls/KitPaint.h"
#include "core/global/ModuleGlobal.h"
#include "markertypes/IMarkerTypesMainWindow.h"
#include "markertypes/WindowMarkerDetailsPanel.h"
#include "markertypes/lbMarkerSettingsList.h"
#include "model/MarkerLookup.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>

#include <cmath>
#include <functional>

namespace {

// Becomes null by itself when the window is deleted, for instance along with its parent, so
// instance() then makes a new one.
QPointer<WindowSettings01MarkerTypes> gInstance;

QLabel* heading(QWidget* parent, const QString& text, const QRect& bounds) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(bounds);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    label->setFont(KitFont::named(11));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, kitColor(ModuleGlobal::cTextColor));
    label->setPalette(pal);
    return label;
}

// Compared with the tag of the list's column 3 to recognise a listening type, so it must stay the
// same character that the list stores there.
const QString kListenMark = QStringLiteral("\u21E4");

} // namespace

// The parent counts only when the window is created; an existing window keeps the one it has.
WindowSettings01MarkerTypes* WindowSettings01MarkerTypes::instance(QWidget* parent) {
    if (!gInstance)
        gInstance = new WindowSettings01MarkerTypes(parent);
    return gInstance;
}

WindowSettings01MarkerTypes* WindowSettings01MarkerTypes::existing() {
    return gInstance;
}

WindowSettings01MarkerTypes::~WindowSettings01MarkerTypes() = default;

WindowSettings01MarkerTypes::WindowSettings01MarkerTypes(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    SecondaryMenuBar::install(this, SecondaryMenuBar::Kind::OnlyCopyPaste);
    setWindowTitle(QStringLiteral("Vardelo Settings"));
    setFixedSize(420, 420);
    setWindowModality(Qt::WindowModal);
    // Closing deletes the window, so a pointer taken from instance() must not be kept beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    // Only the painted panel is seen; its rounded corners show what lies behind.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);

    grpCanvasBackground = new PaintArea(this, [](QPainter& p, const QSize& s) {
        // The panel runs from y 25 to 415 in the 420 high window (25 + 420 - 30), leaving a
        // transparent strip above and below.
        const QRectF panel(0, 25, s.width(), s.height() - 30);
        KitPaint::fillRoundRect(p, panel, 30, 30, kitColor(ModuleGlobal::uiColour2_DarkWindowBackground));
        KitPaint::strokeRoundRect(p, panel, 30, 30, kitColor(ModuleGlobal::uiColour5_ButtonCancel));
    });
    grpCanvasBackground->setGeometry(0, 0, 420, 420);

    Label1 = new QLabel(QStringLiteral("Vardelo Settings"), grpCanvasBackground);
    Label1->setGeometry(20, 34, 192, 33);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label1->setFont(KitFont::system(18, true));
    QPalette titlePalette = Label1->palette();
    titlePalette.setColor(QPalette::WindowText, kitColor(ModuleGlobal::cTextColor));
    Label1->setPalette(titlePalette);

    // The headings are 60 wide and adjoin at x 150, 210, 270 and, for Edit, 330. They follow the
    // order of list columns 1 to 4, which the click handler switches on.
    Label2 = heading(grpCanvasBackground, QStringLiteral("Visible"), QRect(150, 70, 60, 20));
    Label3 = heading(grpCanvasBackground, QStringLiteral("Locked"), QRect(210, 70, 60, 20));
    Label4 = heading(grpCanvasBackground, QStringLiteral("Sync"), QRect(270, 70, 60, 20));

    IconAddAdd1 = new IconAddAdd(grpCanvasBackground);
    IconAddAdd1->setGeometry(281, 42, 95, 16);
    IconAddAdd1->Caption = QStringLiteral(" New Type");

    lbMarkerSettings1 = new lbMarkerSettingsList(grpCanvasBackground);
    lbMarkerSettings1->setGeometry(20, 92, 380, 266);
    lbMarkerSettings1->DrawRows();

    Label6 = heading(grpCanvasBackground, QStringLiteral("Edit"), QRect(330, 70, 60, 20));

    IconGenericButtonDone = new IconGenericButton(grpCanvasBackground);
    IconGenericButtonDone->setGeometry(300, 372, 100, 28);
    IconGenericButtonDone->ButtonRadius = 20;
    IconGenericButtonDone->ButtonColor = ModuleGlobal::uiColour5_ButtonCancel;
    IconGenericButtonDone->Caption = QStringLiteral("Done");

    connect(lbMarkerSettings1, &lbMarkerSettingsList::CellClick, this,
            &WindowSettings01MarkerTypes::lbMarkerSettings1_CellClick);
    connect(lbMarkerSettings1, &lbMarkerSettingsList::MouseMove, this,
            &WindowSettings01MarkerTypes::lbMarkerSettings1_MouseMove);
    connect(lbMarkerSettings1, &lbMarkerSettingsList::DropObject, this,
            &WindowSettings01MarkerTypes::lbMarkerSettings1_DropObject);
    // A callback and not a signal, because the list needs the picture back as a return value.
    lbMarkerSettings1->onDragRow = [this](int row) { return lbMarkerSettings1_DragRow(row); };
    connect(IconAddAdd1, &IconAddAdd::Pressed, this, &WindowSettings01MarkerTypes::IconAddAdd1_Pressed);
    connect(IconGenericButtonDone, &IconGenericButton::Pressed, this,
            &WindowSettings01MarkerTypes::IconGenericButtonDone_Pressed);

    ModuleGlobal::ForceDarkMode(this);
}

WindowSettings01MarkerTypes* WindowSettings01MarkerTypes::openAt(QWidget* parent, const QPoint& topLeft) {
    // Moved before it is opened, so that it first appears in its place.
    WindowSettings01MarkerTypes* window = instance(parent);
    window->move(topLeft);
    window->open();
    window->raise();
    window->activateWindow();
    return window;
}

// ---- the list ----

void WindowSettings01MarkerTypes::lbMarkerSettings1_CellClick(int row, int column, int, int) {
    lbMarkerSettingsList* list = lbMarkerSettings1;
    const QString id = list->RowTag(row);
    IMarkerTypesMainWindow& main = MarkerTypesMainWindow::get();
    switch (column) {
    case 3:
    case 4:
        ModuleGlobal::log(QStringLiteral("DB INDEX TO EDIT = ") + id);
        // Read as a decimal and cut to a whole number: "12.0" gives 12, and text that is not a
        // number gives 0.
        openEditor(static_cast<qint64>(std::trunc(id.toDouble())));
        break;
    case 1: {
        // A tag of "0" turns into 1 and any other number into 0. Empty or unreadable text counts
        // as 0 and so turns into 1.
        const qint64 value = list->CellTag(row, 1).toString().toLongLong() == 0 ? 1 : 0;
        list->setCellTag(row, 1, QString::number(value));
        // The empty text makes the update write the integer instead.
        list->UpdateDBRecord(id, QStringLiteral("MARKER_TYPE_VISABILITY"), QString(), value);
        main.DrawLozenges();
        main.UpdateMarkersToListbox();
        // A timeline of 155 or less keeps its height; only a taller one is arranged anew.
        if (main.timelineHeight() > 155)
            main.AutoArrangeTimelineHeight();
        break;
    }
    case 2: {
        // A listening type stays locked: its markers come from its file.
        if (list->CellTag(row, 3).toString() == kListenMark)
            break;
        const qint64 value = list->CellTag(row, 2).toString().toLongLong() == 0 ? 1 : 0;
        list->setCellTag(row, 2, QString::number(value));
        list->UpdateDBRecord(id, QStringLiteral("MARKER_TYPE_EDITABLE"), QString(), value);
        main.DrawLozenges();
        // Read before the marker list is refilled and put back afterwards, so the user keeps their
        // place in it.
        const int scroll = main.markerListScrollPosition();
        main.UpdateMarkersToListbox();
        main.setMarkerListScrollPosition(scroll);
        break;
    }
    default:
        break;
    }
    list->viewport()->update();
}

void WindowSettings01MarkerTypes::lbMarkerSettings1_MouseMove(int x, int y) {
    QWidget* surface = lbMarkerSettings1->viewport();
    // The hand appears only over the left 150 pixels of existing rows. With no rows this height is
    // 0 and the arrow stays.
    const int rowsHeight = lbMarkerSettings1->DefaultRowHeight * lbMarkerSettings1->RowCount();
    if (x < 150 && y > 0 && y < rowsHeight)
        surface->setCursor(Qt::OpenHandCursor);
    else
        surface->setCursor(Qt::ArrowCursor);
}

std::optional<QPixmap> WindowSettings01MarkerTypes::lbMarkerSettings1_DragRow(int row) {
    const qreal scale = devicePixelRatioF();
    const int width = lbMarkerSettings1->width();
    const int height = lbMarkerSettings1->DefaultRowHeight;
    // Allocated in device pixels: at a ratio of 2, a list 380 wide needs 760. Setting the ratio
    // before the painter starts lets all drawing below use logical sizes.
    QPixmap picture(QSize(width, height) * scale);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const ModuleGlobal::Color color =
        MarkerLookup::markerType(lbMarkerSettings1->RowTag(row).toLongLong()).color;
    const QRectF area(0, 0, width, height);
    KitPaint::fillRoundRect(p, area, 10, 10, kitColor(color, 60));
    KitPaint::strokeRoundRect(p, area, 10, 10, kitColor(color));
    KitPaint::text(p, KitFont::named(16), 0, 20, lbMarkerSettings1->CellText(row, 0).simplified(),
                   kitColor(color));
    return picture;
}

void WindowSettings01MarkerTypes::lbMarkerSettings1_DropObject() {
    // Renumbers every row and not just the moved one, so the order has no gaps or duplicates: rows
    // C, A, B get 1, 2, 3.
    for (int i = 0; i < lbMarkerSettings1->RowCount(); ++i)
        lbMarkerSettings1->UpdateDBRecord(lbMarkerSettings1->RowTag(i), QStringLiteral("SORTING_NUMBER"),
                                          QString(), i + 1);
    // Takes away the open hand that hovering may have left; the next mouse move chooses the cursor
    // again.
    lbMarkerSettings1->viewport()->setCursor(Qt::ArrowCursor);
    MarkerTypesMainWindow::get().DrawLozenges();
}

void WindowSettings01MarkerTypes::openEditor(qint64 markerTypeId) {
    // The editor loads its type when the panel is created: the ID first.
    mDBindexID = markerTypeId;
    ModuleGlobal::log(QStringLiteral("mDBindexID = ") + QString::number(mDBindexID));
    // If a panel still exists, instance() returns that one with the type it loaded when it was
    // created; the new mDBindexID does not reload it.
    WindowMarkerDetailsPanel* panel = WindowMarkerDetailsPanel::instance(this);
    // The window is 420 high, so a panel of 300 placed 350 down overlaps its lowest 70 pixels and
    // reaches 230 below it.
    if (markerTypeId != -1)
        panel->move(frameGeometry().left(), frameGeometry().top() + 350);
    panel->open();
}

void WindowSettings01MarkerTypes::IconAddAdd1_Pressed() {
    openEditor(-1);
}

void WindowSettings01MarkerTypes::IconGenericButtonDone_Pressed() {
    close();
}

void WindowSettings01MarkerTypes::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Deletion on close is deferred to the event loop, so the object and the event can still
        // be used after this call.
        close();
        event->accept();
        return;
    }
    // No other key does anything here (Return must not close it either).
    event->ignore();
}

// Done and Escape both go through close() and so arrive here, which keeps clearing the main
// window's open state in one place.
void WindowSettings01MarkerTypes::closeEvent(QCloseEvent* event) {
    MarkerTypesMainWindow::get().setMarkerSettingsOpen(false);
    // The base class has to handle the event first, since the check below reads whether the close
    // was accepted. Comparing with this keeps a newer window's pointer from being cleared.
    QDialog::closeEvent(event);
    // Closed is gone: the next use makes a fresh window.
    if (event->isAccepted() && gInstance == this)
        gInstance = nullptr;
}

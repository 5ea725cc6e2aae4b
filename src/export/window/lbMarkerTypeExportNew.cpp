/*
 * Lists the project's marker types and lets the user edit each one's export tick, executor number,
 * playback style and Fix flag. DrawRows copies the database rows into cells: the text is what is
 * seen, the tag holds the stored value, and the two may differ. Clicks go through CellClickCode,
 * which changes the cells and writes the new value with UpdateDBRecord, so no reload is needed.
 * Painting reads those cells and a cache of colours and shapes, and raises the shared ErrorsExist
 * flag for clashing numbers. DisplayExecIDColumn has to be set before DrawRows, which fills the
 * last three columns only when it is on.
 */
#include "export/window/lbMarkerTypeExportNew.h"

#include "controls/IDialogs.h"
#include "controls/KitColor.h"
#include "controls/KitPaint.h"
#include "core/database/ModuleDatabase.h"
#include "core/database/Schema.h"
#include "core/global/SystemLog.h"
#include "core/preferences/ExportSettings.h"
#include "export/window/ExportValidation.h"
#include "export/writer/ExportGrouping.h"
#include "model/RowUpdate.h"

#include <QPainter>

using namespace ModuleGlobal;

namespace {

// These names serve both as keys into the row set and as column names in the UPDATE text, so they
// have to match the table exactly.
const QString kEnable = QStringLiteral("MARKER_TYPE_EXPORT_ENABLE");
const QString kExecId = QStringLiteral("MARKER_TYPE_EXPORT_EXEC_ID");
const QString kStyle = QStringLiteral("MARKER_TYPE_EXPORT_PLAYBACK_STYLE");
const QString kFix = QStringLiteral("MARKER_TYPE_EXPORT_FIX");

// The order here is also the order of the widths passed to applyColumnWidths, so a moved column
// needs its width moved too.
constexpr int kNameColumn = 0;
constexpr int kTickColumn = 1;
constexpr int kExecColumn = 2;
constexpr int kStyleColumn = 3;
constexpr int kFixColumn = 4;

constexpr Color kGrey = 0x808080;
constexpr Color kRed = 0xFF0000;
constexpr Color kFixOn = 0xFFFF00;
constexpr Color kFixOff = 0x555555;

} // namespace

lbMarkerTypeExportNew::lbMarkerTypeExportNew(QWidget* parent) : ExportListBox(kTickColumn, parent) {
    // The window's background shows through between the rows.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTableWidget { background: transparent; border: none; }"));
}

// Only executor numbers are typed in; the other columns toggle or cycle on a click.
bool lbMarkerTypeExportNew::opensEntry(int column) const {
    return column == kExecColumn;
}

// The answer depends on the current track grouping as well as the style, so it is asked again at
// every draw, click and paint and not kept per row.
bool lbMarkerTypeExportNew::fixApplies(const QString& style) {
    return ExportGrouping::fixApplies(style, static_cast<qint64>(settings().pTrackExport));
}

// Rebuilds the whole list from the table. The sort order matters beyond looks: the row that comes
// first here is the one whose executor number renumbers all the others.
void lbMarkerTypeExportNew::DrawRows() {
    RowSetPtr rows = ModuleDatabase::dbaReturnRowSet(QString::fromLatin1(Schema::MARKER_TYPES),
                                                     QStringLiteral("SORTING_NUMBER"), QString(), QVariant());
    clearRows();
    if (!rows)
        return; // the query has reported its error; the list stays empty
    for (; !rows->afterLastRow(); rows->moveNext()) {
        const int row = addRow();
        const QString id = rows->stringColumn(QStringLiteral("ID"));
        setRowTag(row, id);
        setCellText(row, kNameColumn, rows->stringColumn(QStringLiteral("MARKER_TYPE_NAME")));
        setCellAlignmentOffset(row, kNameColumn, 25);
        setCellTag(row, kTickColumn, rows->stringColumn(kEnable));
        // Only a stored 1 counts as ticked.
        setTicked(row, rows->intColumn(kEnable) == 1);
        if (DisplayExecIDColumn) {
            const QString exec = rows->stringColumn(kExecId);
            setCellText(row, kExecColumn, exec);
            setCellTag(row, kExecColumn, exec);
            const QString style = rows->stringColumn(kStyle);
            setCellText(row, kStyleColumn, style);
            setCellTag(row, kStyleColumn, style);
            // The tag always carries the stored flag, so that a type made
            // "Temp" later shows it; the word only where the grouping uses
            // it. A flag that does not apply is kept, and the export
            // ignores it too.
            setCellTag(row, kFixColumn, rows->stringColumn(kFix));
            if (fixApplies(style))
                setCellText(row, kFixColumn, QStringLiteral("Fix"));
        }
        // A stored 0 means no number and is shown as an empty cell. The tag keeps the "0", which
        // is why CellClickCode makes the same test when it brings a number back.
        if (cellText(row, kExecColumn) == QLatin1String("0"))
            setCellText(row, kExecColumn, QString());
    }
    setColumnAlignment(kNameColumn, Qt::AlignLeft, 25);
    for (int c : {kExecColumn, kStyleColumn, kFixColumn})
        setColumnAlignment(c, Qt::AlignHCenter, 3);
    setColumnAlignment(kTickColumn, Qt::AlignHCenter, 0);
    applyColumnWidths({170, 45, 45, 45, 45});
}

void lbMarkerTypeExportNew::SelectAllOrNone(bool ticked) {
    for (int row = 0; row < rowCount(); ++row) {
        setTicked(row, ticked);
        UpdateDBRecord(rowTag(row), kEnable, ticked ? QStringLiteral("1") : QStringLiteral("0"));
    }
    viewport()->update();
}

// Writes one value of one marker type. Returns false without touching the table when the column is
// not in the list below or the id is not a whole number.
bool lbMarkerTypeExportNew::UpdateDBRecord(const QString& dbIndexID, const QString& columnToUpdate,
                                           const QString& newStringValue) {
    ModuleGlobal::log(QStringLiteral("UPDATE DB RECORD: dbIndexID: ") + dbIndexID +
                      QStringLiteral(", columnToUpdate ") + columnToUpdate +
                      QStringLiteral(", Optional newStringValue ") + newStringValue);
    // Only the export columns of this list are ever written here.
    static const QStringList writable = {kEnable, kExecId, kStyle, kFix};
    // A placeholder can stand for a value but not for a column name, so the name is joined into
    // the SQL text and has to be one of the four known ones.
    if (!writable.contains(columnToUpdate)) {
        SystemLog::warning(QStringLiteral("Not an export column of MARKER_TYPES: ") + columnToUpdate);
        return false;
    }
    bool ok = false;
    const qint64 id = dbIndexID.toLongLong(&ok);
    if (!ok)
        return false;
    return RowUpdate::byId(QStringLiteral("UPDATE MARKER_TYPES SET ") + columnToUpdate +
                               QStringLiteral(" = ? WHERE ID = ?"),
                           {QVariant(newStringValue)}, id, QStringLiteral("marker type"));
}

// Carries out a click on a cell. Name and tick column both toggle the tick; the other three react
// only on a ticked row while the executor columns are in use. enterExecutorNumber also calls this
// to move on to the next row.
void lbMarkerTypeExportNew::CellClickCode(int row, int column) {
    if (row < 0 || row >= rowCount())
        return;
    switch (column) {
    case kNameColumn:
    case kTickColumn: {
        const bool nowTicked = !isTicked(row);
        UpdateDBRecord(rowTag(row), kEnable, nowTicked ? QStringLiteral("1") : QStringLiteral("0"));
        setTicked(row, nowTicked);
        // Unticking hides the number but leaves its tag and the database alone, so ticking again
        // brings it back: a tag of "12" shows 12 again, a tag of "0" shows nothing.
        if (nowTicked) {
            const QString stored = cellTag(row, kExecColumn);
            setCellText(row, kExecColumn, stored == QLatin1String("0") ? QString() : stored);
        } else {
            setCellText(row, kExecColumn, QString());
        }
        viewport()->update();
        return;
    }
    case kExecColumn:
        if (!DisplayExecIDColumn || !isTicked(row))
            return;
        enterExecutorNumber(row, column);
        viewport()->update();
        return;
    case kStyleColumn: {
        if (!DisplayExecIDColumn || !isTicked(row))
            return;
        // Each click moves one step round Goto, Temp, Go and back to Goto. Any other text, such as
        // that of an empty cell, matches no branch and stays as it is.
        const QString style = cellText(row, kStyleColumn);
        if (style == QLatin1String("Goto")) {
            setCellText(row, kStyleColumn, QStringLiteral("Temp"));
            UpdateDBRecord(rowTag(row), kStyle, QStringLiteral("Temp"));
            // Only the word appears here; the tag is left alone, so a Fix flag stored earlier as 1
            // takes effect again and is painted in its "on" colour.
            setCellText(row, kFixColumn, QStringLiteral("Fix"));
        } else if (style == QLatin1String("Temp")) {
            setCellText(row, kStyleColumn, QStringLiteral("Go"));
            UpdateDBRecord(rowTag(row), kStyle, QStringLiteral("Go"));
            // Leaving Temp clears the stored flag too, so a full round back to Temp starts with
            // Fix off.
            CellClickDisableFix(row);
        } else if (style == QLatin1String("Go")) {
            setCellText(row, kStyleColumn, QStringLiteral("Goto"));
            UpdateDBRecord(rowTag(row), kStyle, QStringLiteral("Goto"));
            CellClickDisableFix(row);
        }
        viewport()->update();
        return;
    }
    case kFixColumn:
        if (!DisplayExecIDColumn || !isTicked(row) || !fixApplies(cellText(row, kStyleColumn)))
            return;
        if (cellTag(row, kFixColumn) == QLatin1String("1")) {
            setCellTag(row, kFixColumn, QStringLiteral("0"));
            UpdateDBRecord(rowTag(row), kFix, QStringLiteral("0"));
        } else {
            setCellTag(row, kFixColumn, QStringLiteral("1"));
            setCellText(row, kFixColumn, QStringLiteral("Fix"));
            UpdateDBRecord(rowTag(row), kFix, QStringLiteral("1"));
        }
        viewport()->update();
        return;
    default:
        viewport()->update();
        return;
    }
}

// Asks for an executor number in a popup under the cell, then stores it in text, tag and database
// together. popupEntry hands back its result directly, so everything after it runs once the entry
// has closed.
void lbMarkerTypeExportNew::enterExecutorNumber(int row, int column) {
    const QPoint listOrigin = mapToGlobal(QPoint(0, 0));
    // Below the cell where it is on screen (the row's place after scrolling).
    const int cellCentreY = rowViewportPosition(row) + kRowHeight / 2 + viewport()->y();
    PopupEntryRequest request;
    request.within = window();
    request.position =
        QPoint(listOrigin.x() + centreXPosOfColumn(column) - 290 / 2, listOrigin.y() + cellCentreY + 10);
    request.holdPosition = true;
    request.DrawUnder = true;
    request.useUIColor = true;
    request.uiColor = ModuleDatabase::dbaMarkerColorLookup(rowTag(row).toLongLong());
    request.text = cellText(row, column);
    request.validationMask = QStringLiteral("999");
    request.caption = cellText(row, kNameColumn) + QStringLiteral(" Exec ID");
    const PopupEntryResult result = Dialogs::get().popupEntry(request);

    // Only Return, Enter and Tab store the entry: any other ending leaves
    // every number as it was.
    if (!result.EnterPressed && !result.TabPressed) {
        // The entry that Return opens sits below its row's cell, so the
        // user's next click on a cell lands beside it and closes it: that
        // click still opens its cell's entry.
        if (result.FocusLost)
            passOnClickThatClosedEntry(window());
        return;
    }
    const QString entered = result.dataEntered;
    setCellText(row, column, entered);
    setCellTag(row, column, entered);
    UpdateDBRecord(rowTag(row), kExecId, entered);

    if (row == 0 && rowCount() >= 2) {
        // The first row numbers the whole list, ticked or not.
        const qint64 first = numberOf(entered);
        // Numbers run on from the first row's entry in list order: entering 10 in a list of four
        // rows gives 10, 11, 12 and 13, replacing whatever the other rows held.
        for (int j = 0; j < rowCount(); ++j) {
            const QString number = QString::number(first + j);
            setCellText(j, column, number);
            setCellTag(j, column, number);
            UpdateDBRecord(rowTag(j), kExecId, number);
        }
        return;
    }
    // Return goes on to the next row's entry, while Tab stores and stops. The call passes through
    // CellClickCode, so an unticked next row ends the chain. In a list of two or more rows the
    // first row never gets here, as its entry has already numbered the rest.
    if (result.EnterPressed && row < lastRowIndex())
        CellClickCode(row + 1, column);
}

void lbMarkerTypeExportNew::CellClickDisableFix(int row) {
    UpdateDBRecord(rowTag(row), kFix, QStringLiteral("0"));
    setCellTag(row, kFixColumn, QStringLiteral("0"));
    setCellText(row, kFixColumn, QString());
}

// Gives one flag per row, in row order. Unticked rows are passed along with their tick state so
// that the result's indexes still match the list's rows.
QVector<bool> lbMarkerTypeExportNew::executorClashes() const {
    QList<ExportValidation::NumberRow> rows;
    for (int r = 0; r < rowCount(); ++r)
        rows.append({isTicked(r), cellText(r, kExecColumn)});
    return ExportValidation::markerTypeExecFlags(rows, static_cast<qint64>(settings().pVardeloExport));
}

bool lbMarkerTypeExportNew::checkDuplicates() {
    const bool clash = ExportValidation::anyFlag(executorClashes());
    // The shared flag is raised here but not lowered, so a result of false leaves an error found
    // elsewhere standing.
    if (clash)
        settings().ErrorsExist = true;
    return clash;
}

// Painting asks for these values for every cell, so they are looked up once per marker type and
// kept until the data version changes. The result is a copy, so it stays valid when the cache is
// emptied or grows.
lbMarkerTypeExportNew::Looks lbMarkerTypeExportNew::looksOf(int row) {
    if (mLooksVersion != ModuleDatabase::dataVersion()) {
        mLooks.clear();
        mLooksVersion = ModuleDatabase::dataVersion();
    }
    const qint64 id = rowTag(row).toLongLong();
    auto it = mLooks.constFind(id);
    if (it == mLooks.constEnd())
        it = mLooks.insert(
            id, {ModuleDatabase::dbaMarkerColorLookup(id), ModuleDatabase::dbaMarkerShapeLookup(id)});
    return *it;
}

void lbMarkerTypeExportNew::paintCellBackground(QPainter& p, int w, int h, int row, int column) {
    // Nothing is cleared: the window's background shows through the list,
    // and Qt composes it anew for every paint.
    if (row >= rowCount())
        return;
    const Color c = looksOf(row).color;
    // The name and tick cells together look like one bar. With widths of 170 and 45, the name's
    // shape runs from 0 to 180 and the tick's from -10 to 45, so the rounded corners at the join
    // lie outside their own cells.
    const auto band = [&](double x) {
        const QRectF r(x, 5, w + 10, h - 10);
        KitPaint::fillRoundRect(p, r, 10, 10, kitColor(c, 80));
        KitPaint::strokeRoundRect(p, r, 10, 10, kitColor(c, 0), 0.5);
    };
    const auto numberBox = [&](bool active) {
        const QRectF r(5, 5, w - 5, h - 10);
        if (active) {
            KitPaint::strokeRoundRect(p, r, 15, 15, kitColor(cTextColor, 50));
            KitPaint::fillRoundRect(p, r, 15, 15, kitColor(cTextColor, 80));
        } else {
            KitPaint::fillRoundRect(p, r, 15, 15, kitColor(cTextColor, 95));
        }
    };
    switch (column) {
    case kNameColumn:
        band(0);
        break;
    case kTickColumn:
        band(-10);
        break;
    case kExecColumn:
    case kStyleColumn:
        numberBox(DisplayExecIDColumn && isTicked(row));
        break;
    case kFixColumn:
        // The Fix box has one more condition than its neighbours, the same one that CellClickCode
        // tests, so a box drawn as active is one that answers a click.
        numberBox(DisplayExecIDColumn && isTicked(row) && fixApplies(cellText(row, kStyleColumn)));
        break;
    default:
        break;
    }
}

ExportListBox::TextStyle lbMarkerTypeExportNew::paintCellText(QPainter& p, int, int, int row, int column) {
    TextStyle style;
    const Looks looks = looksOf(row);
    style.color = kitColor(column == kNameColumn ? looks.color : cTextColor);
    // The exact opposite of the condition for an active executor or style box, so text and box
    // change together.
    const bool greyed = !isTicked(row) || !DisplayExecIDColumn;
    switch (column) {
    case kNameColumn: {
        const double x0 = paddingX + buttonGap;
        const double t = topY();
        const double s = sizeOfGraphic();
        const double hh = sizeHalfOfGraphic();
        const QColor fill = kitColor(looks.color);
        if (looks.shape == QLatin1String("Triangle"))
            KitPaint::fillPolygon(p, {{x0, t}, {x0 + s, t}, {x0 + hh, t + s}}, fill);
        else if (looks.shape == QLatin1String("Circle"))
            KitPaint::fillOval(p, QRectF(x0, t, s, s), fill);
        else if (looks.shape == QLatin1String("Square"))
            KitPaint::fillRect(p, QRectF(x0, t, s, s), fill);
        else
            KitPaint::fillPolygon(p, {{x0, t}, {x0 + s, t}, {x0 + s, t + hh}, {x0 + hh, t + s}, {x0, t + hh}},
                                  fill);
        break;
    }
    case kExecColumn:
        // One executor shared by all makes the separate numbers irrelevant, so that mode skips the
        // check. The clashes are worked out afresh at each paint, so the red follows every edit at
        // once; value() gives false for a row outside the result.
        if (isTicked(row) && static_cast<qint64>(settings().pVardeloExport) != SingleExecAllVardelos &&
            executorClashes().value(row)) {
            style.color = kitColor(kRed);
            style.bold = true;
            settings().ErrorsExist = true;
        }
        // Set after the clash colour, so grey wins over red when the executor columns are not in
        // use.
        if (greyed)
            style.color = kitColor(kGrey);
        break;
    case kStyleColumn:
        style.pixelSize = 12;
        if (greyed)
            style.color = kitColor(kGrey);
        break;
    case kFixColumn:
        style.pixelSize = 12;
        // The colour follows the stored flag in the tag, not the text: the word "Fix" shows that
        // the option applies, its colour whether it is on.
        style.color = kitColor(cellTag(row, kFixColumn) == QLatin1String("1") ? kFixOn : kFixOff);
        break;
    default:
        break;
    }
    return style;
}

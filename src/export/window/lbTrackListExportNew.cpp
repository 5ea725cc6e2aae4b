/*
 * Fills the export window's track rows from the database, turns clicks on them into ticks or typed
 * numbers, and paints the cells. DrawRows loads cell texts and row tags; from then on a click goes
 * through CellClickCode and, for numbers, enterNumber and writeNumber to UpdateDBRecord, which
 * finds the database row by the tag. Rippling, clash tests and painting read the cell texts and
 * not the database, so a change has to reach both. DisplayPageColumn and DisplayExecIDColumn must
 * be set before DrawRows, because it fills a number cell only when its flag is on.
 */
#include "export/window/lbTrackListExportNew.h"

#include "controls/IDialogs.h"
#include "controls/KitColor.h"
#include "controls/KitPaint.h"
#include "core/database/ModuleDatabase.h"
#include "core/database/Schema.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/SystemLog.h"
#include "core/preferences/ExportSettings.h"
#include "core/preferences/XmlWritePrefs.h"
#include "export/writer/ExportGrouping.h"
#include "model/RowUpdate.h"

#include <QPainter>

using namespace ModuleGlobal;

namespace {

const QString kExport = QStringLiteral("TRACK_EXPORT");
const QString kPage = QStringLiteral("TRACK_EXPORT_PAGE");
const QString kExec = QStringLiteral("TRACK_EXPORT_EXEC_ID");

// The order matches the widths that DrawRows hands to applyColumnWidths, where the plain name gets
// width 0.
constexpr int kNameColumn = 0;
constexpr int kPlainNameColumn = 1;
constexpr int kTickColumn = 2;
constexpr int kPageColumn = 3;
constexpr int kExecColumn = 4;

constexpr Color kGrey = 0x808080;
constexpr Color kRed = 0xFF0000;

} // namespace

lbTrackListExportNew::lbTrackListExportNew(QWidget* parent) : ExportListBox(kTickColumn, parent) {
    QPalette pal = palette();
    pal.setColor(QPalette::Base, kitColor(uiColour2_DarkWindowBackground));
    setPalette(pal);
    viewport()->setAutoFillBackground(true);
}

// The option is compared as a whole text, quotes included. For sorting number 3 and name Intro the
// results are "3. Intro", "[3] Intro" and "3 - Intro"; an option that matches none, such as an
// empty one, gives the bare name.
QString lbTrackListExportNew::displayName(const QString& numbering, const QString& sortingNumber,
                                          const QString& name) {
    if (numbering == QLatin1String("'1.' Track Name"))
        return sortingNumber + QStringLiteral(". ") + name;
    if (numbering == QLatin1String("'[1]' Track Name"))
        return QStringLiteral("[") + sortingNumber + QStringLiteral("] ") + name;
    if (numbering == QLatin1String("'1-' Track Name"))
        return sortingNumber + QStringLiteral(" - ") + name;
    return name;
}

void lbTrackListExportNew::DrawRows() {
    ModuleGlobal::log(QStringLiteral("Loading Sources Tracks From DB"));
    clearRows();
    RowSetPtr rows = ModuleDatabase::dbaReturnRowSet(QString::fromLatin1(Schema::TRACK_LIST),
                                                     QStringLiteral("SORTING_NUMBER"), QString(), QVariant());
    const QString numbering = mPreferences ? mPreferences->pTrackNumbering : QString();
    // A null row set leaves the list empty, yet the column layout below is still applied.
    for (; rows && !rows->afterLastRow(); rows->moveNext()) {
        const QString name = rows->stringColumn(QStringLiteral("TRACK_NAME"));
        const int row = addRow();
        setCellText(row, kNameColumn,
                    displayName(numbering, rows->stringColumn(QStringLiteral("SORTING_NUMBER")), name));
        // The ID is kept as text, and later writes find their database row through it.
        setRowTag(row, rows->stringColumn(QStringLiteral("ID")));
        setCellToolTip(row, kNameColumn, name);
        setCellText(row, kPlainNameColumn, name);
        setCellToolTip(row, kPlainNameColumn, name);
        setTicked(row, rows->intColumn(kExport) != 0);
        if (DisplayPageColumn) {
            setCellText(row, kPageColumn, rows->stringColumn(kPage));
            setCellTag(row, kPageColumn, rows->stringColumn(kPage));
        }
        if (DisplayExecIDColumn) {
            setCellText(row, kExecColumn, rows->stringColumn(kExec));
            setCellTag(row, kExecColumn, rows->stringColumn(kExec));
        }
        // A stored 0 is shown as a blank cell, while the cell's tag keeps the 0.
        for (int c : {kPageColumn, kExecColumn})
            if (cellText(row, c) == QLatin1String("0"))
                setCellText(row, c, QString());
    }
    setColumnAlignment(kNameColumn, Qt::AlignLeft, 0);
    setColumnAlignment(kTickColumn, Qt::AlignHCenter, 0);
    setColumnAlignment(kPageColumn, Qt::AlignHCenter, 3);
    setColumnAlignment(kExecColumn, Qt::AlignHCenter, 3);
    // A width of 415 leaves 400 to share, giving columns of 240, 0, 40, 60 and 60; the casts drop
    // fractions.
    const double b = width() - 15;
    applyColumnWidths({static_cast<int>(b * 0.6), 0, static_cast<int>(b * 0.1), static_cast<int>(b * 0.15),
                       static_cast<int>(b * 0.15)});
}

void lbTrackListExportNew::SelectAllOrNone(bool ticked) {
    for (int row = 0; row < rowCount(); ++row) {
        setTicked(row, ticked);
        UpdateDBRecord(rowTag(row), kExport, QString(), ticked ? 1 : 0);
    }
    viewport()->update();
}

bool lbTrackListExportNew::UpdateDBRecord(const QString& dbIndexID, const QString& columnToUpdate,
                                          const QString& newStringValue, qint64 newIntegerValue) {
    ModuleGlobal::log(QStringLiteral("UPDATE DB RECORD: dbIndexID: ") + dbIndexID +
                      QStringLiteral(", columnToUpdate ") + columnToUpdate +
                      QStringLiteral(", Optional newStringValue ") + newStringValue +
                      QStringLiteral(", Optional newIntegerValue ") + QString::number(newIntegerValue));
    // A column name cannot be bound as a statement parameter and is joined into the SQL text, so
    // only these three names get that far.
    static const QStringList writable = {kExport, kPage, kExec};
    if (!writable.contains(columnToUpdate)) {
        SystemLog::warning(QStringLiteral("Not an export column of TRACK_LIST: ") + columnToUpdate);
        return false;
    }
    bool ok = false;
    const qint64 id = dbIndexID.toLongLong(&ok);
    if (!ok)
        return false;
    // An empty text with 7 binds 7, but the text 12 with 7 binds the text 12, so an empty text can
    // never be stored this way.
    const QVariant value = newStringValue.isEmpty() ? QVariant(newIntegerValue) : QVariant(newStringValue);
    return RowUpdate::byId(QStringLiteral("UPDATE TRACK_LIST SET ") + columnToUpdate +
                               QStringLiteral(" = ? WHERE ID = ?"),
                           {value}, id, QStringLiteral("track"));
}

bool lbTrackListExportNew::opensEntry(int column) const {
    return column == kPageColumn || column == kExecColumn;
}

void lbTrackListExportNew::CellClickCode(int row, int column) {
    if (row < 0 || row >= rowCount())
        return;
    switch (column) {
    case kNameColumn:
    case kPlainNameColumn:
    case kTickColumn: {
        const bool nowTicked = !isTicked(row);
        UpdateDBRecord(rowTag(row), kExport, QString(), nowTicked ? 1 : 0);
        setTicked(row, nowTicked);
        viewport()->update();
        return;
    }
    case kPageColumn:
    case kExecColumn:
        // An unticked row takes no numbers, which also ends a run of entries that Return carries
        // down from the row above.
        if (!isTicked(row) || (!DisplayPageColumn && !DisplayExecIDColumn))
            return;
        enterNumber(row, column);
        viewport()->update();
        return;
    default:
        viewport()->update();
        return;
    }
}

// A column whose flag is off is passed over without a write, so enterNumber can call this for
// every row without testing the flags itself.
void lbTrackListExportNew::writeNumber(int row, int column, qint64 value) {
    if (column == kPageColumn && DisplayPageColumn)
        UpdateDBRecord(rowTag(row), kPage, QString(), value);
    else if (column == kExecColumn && DisplayExecIDColumn)
        UpdateDBRecord(rowTag(row), kExec, QString(), value);
}

void lbTrackListExportNew::enterNumber(int row, int column) {
    const QPoint listOrigin = mapToGlobal(QPoint(0, 0));
    // Below the cell where it is on screen (the row's place after scrolling).
    const int cellCentreY = rowViewportPosition(row) + kRowHeight / 2 + viewport()->y();
    PopupEntryRequest request;
    request.within = window();
    request.position =
        QPoint(listOrigin.x() + centreXPosOfColumn(column) - 290 / 2, listOrigin.y() + cellCentreY + 10);
    request.holdPosition = true;
    request.DrawUnder = true;
    request.text = cellText(row, column);
    request.validationMask = QStringLiteral("999");
    // The plain name is used because the visible name may carry the numbering.
    request.caption = cellText(row, kPlainNameColumn) +
                      (column == kPageColumn ? QStringLiteral(" Page") : QStringLiteral(" Exec ID"));
    const PopupEntryResult result = Dialogs::get().popupEntry(request);

    // Only Return, Enter and Tab store the entry: any other ending leaves
    // every number as it was.
    if (!result.EnterPressed && !result.TabPressed) {
        // A click on another cell beside the open entry closed it: that
        // click still opens its cell's entry.
        if (result.FocusLost)
            passOnClickThatClosedEntry(window());
        return;
    }
    const QString entered = result.dataEntered;
    const qint64 value = numberOf(entered);
    setCellText(row, column, entered);
    setCellTag(row, column, entered);
    writeNumber(row, column, value);

    const qint64 grouping = static_cast<qint64>(settings().pTrackExport);
    // One executor for all tracks means one page too, so both columns are shared; with a single
    // page only the page is, and an executor number goes on to the counting below.
    const bool shared =
        grouping == ExportTracksSingleExec || (grouping == ExportTracksSinglePage && column == kPageColumn);
    if (shared) {
        for (int j = 0; j < rowCount(); ++j)
            writeNumber(j, column, value);
        // Has to follow the writes, since the shown numbers are looked up again rather than taken
        // from the entry.
        showSharedNumbers(grouping == ExportTracksSingleExec);
        return;
    }
    if (row == 0 && rowCount() >= 2) {
        // Whichever column is filled first counts up; the second one then
        // holds one number for all, so every track gets its own pair.
        const int other = column == kPageColumn ? kExecColumn : kPageColumn;
        // With four tracks all on page 1, typing 5 as the first executor gives 5, 6, 7, 8; typing
        // 2 as the first page after that finds the executors differing and gives page 2 to all
        // four.
        const bool otherDiffers = ColumnAlreadyRippled(other);
        for (int j = 0; j < rowCount(); ++j) {
            const qint64 v = otherDiffers ? value : value + j;
            setCellText(j, column, QString::number(v));
            setCellTag(j, column, QString::number(v));
            writeNumber(j, column, v);
        }
        // Return in the first row does not step down, as every row below has just been numbered.
        return;
    }
    // Tab stores the number and stops here; Return opens the entry one row down through
    // CellClickCode, until the last row or an unticked one.
    if (result.EnterPressed && row < lastRowIndex())
        CellClickCode(row + 1, column);
}

// Changes cell texts and tags only; without a result the cells keep what they had. When
// executorToo is false the executor cells are left alone.
void lbTrackListExportNew::showSharedNumbers(bool executorToo) {
    const auto shared = ExportGrouping::sharedTrackNumbers();
    if (!shared)
        return; // the query has reported its error
    const auto show = [this](int column, qint64 number) {
        for (int row = 0; row < rowCount(); ++row) {
            setCellText(row, column, QString::number(number));
            setCellTag(row, column, QString::number(number));
        }
    };
    show(kPageColumn, shared->page);
    if (executorToo)
        show(kExecColumn, shared->executor);
}

// Compares numbers, not texts, against the first row; a list with a single row has nothing to
// differ and gives false.
bool lbTrackListExportNew::ColumnAlreadyRippled(int column) const {
    const qint64 first = numberOf(cellText(0, column));
    for (int i = 1; i < rowCount(); ++i)
        if (numberOf(cellText(i, column)) != first)
            return true;
    return false;
}

// Every row is passed, ticked or not, so that positions in the result can be used as row indexes,
// as paintCellText does.
QVector<ExportValidation::TrackFlags> lbTrackListExportNew::numberClashes() const {
    QList<ExportValidation::TrackRow> rows;
    for (int r = 0; r < rowCount(); ++r)
        rows.append({isTicked(r), cellText(r, kPageColumn), cellText(r, kExecColumn)});
    return ExportValidation::trackFlags(rows, static_cast<qint64>(settings().pTrackExport));
}

// ErrorsExist is raised on a clash but not lowered without one, so a true value can stem from an
// earlier check or from painting.
bool lbTrackListExportNew::checkDuplicates() {
    const bool clash = ExportValidation::anyFlag(numberClashes());
    if (clash)
        settings().ErrorsExist = true;
    return clash;
}

void lbTrackListExportNew::paintCellBackground(QPainter& p, int w, int h, int row, int column) {
    p.fillRect(QRect(0, 0, w, h), kitColor(uiColour2_DarkWindowBackground));
    if (row >= rowCount())
        return;
    const QColor bar = kitColor(cTextColor, 80);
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
        // Name, plain name and tick cells join into one bar. This piece runs 20 past the cell, so
        // its rounded right end lies beyond the edge, and the tick's piece closes the bar with a
        // rounded end of its own.
        KitPaint::fillRoundRect(p, QRectF(0, 5, w + 20, h - 10), 15, 15, bar);
        break;
    case kPlainNameColumn:
        KitPaint::fillRect(p, QRectF(0, 5, w, h - 10), bar);
        break;
    case kTickColumn:
        KitPaint::fillRoundRect(p, QRectF(-10, 5, w + 5, h - 10), 15, 15, bar);
        break;
    case kPageColumn:
        numberBox(DisplayPageColumn && isTicked(row));
        break;
    case kExecColumn:
        numberBox(DisplayExecIDColumn && isTicked(row));
        break;
    default:
        break;
    }
}

ExportListBox::TextStyle lbTrackListExportNew::paintCellText(QPainter&, int, int, int row, int column) {
    TextStyle style;
    style.color = kitColor(cTextColor);
    // The clash test below reads the whole list, so it is run for number cells only.
    if (column != kPageColumn && column != kExecColumn)
        return style;
    const ExportValidation::TrackFlags flags = numberClashes().value(row);
    if ((column == kPageColumn && flags.page) || (column == kExecColumn && flags.exec)) {
        style.color = kitColor(kRed);
        style.bold = true;
        settings().ErrorsExist = true;
    }
    const bool applies = column == kPageColumn ? DisplayPageColumn : DisplayExecIDColumn;
    // Comes last so that grey replaces the clash's red, though bold type and the raised flag
    // remain.
    if (!isTicked(row) || !applies)
        style.color = kitColor(kGrey);
    return style;
}

#pragma once

#include "export/window/ExportListBox.h"
#include "export/window/ExportValidation.h"

#include <QVector>

// The export window's list of tracks: one row per TRACK_LIST row in
// SORTING_NUMBER order with the numbered name (column 0), the plain name in
// a hidden column (1), the export tick (2), the console page (3) and the
// executor number (4). Numbers typed into the first row are carried down the
// list by grouping; every edit goes to the track's row at once.
class lbTrackListExportNew : public ExportListBox {
    Q_OBJECT
public:
    explicit lbTrackListExportNew(QWidget* parent = nullptr);

    // The page column applies in the chosen grouping (set by the window's refresh).
    bool DisplayPageColumn = false;

    // Rebuilds every row and the column layout from TRACK_LIST; writes nothing.
    void DrawRows();
    void SelectAllOrNone(bool ticked);
    // Writes one export column of a TRACK_LIST row: the text when it is not
    // empty, else the integer. Marks the project changed. False when nothing
    // was written.
    bool UpdateDBRecord(const QString& dbIndexID, const QString& columnToUpdate,
                        const QString& newStringValue, qint64 newIntegerValue);

    // A click on a cell: the tick (or the name, which acts as the tick), or a
    // page or executor entry, shared by every track, counted down the list
    // from the first row, or continued into the next row with Return.
    void CellClickCode(int row, int column);
    bool opensEntry(int column) const override;
    // The single groupings: every row shows the shared page (and, when
    // executorToo, the shared executor) that the export uses; nothing is
    // written.
    void showSharedNumbers(bool executorToo);
    // True when a row below the first holds another number than the first.
    bool ColumnAlreadyRippled(int column) const;

    // The name shown for a track under a numbering option.
    static QString displayName(const QString& numbering, const QString& sortingNumber, const QString& name);

    // The page and executor clashes of the whole list in the current grouping.
    // checkDuplicates raises ExportSettings::ErrorsExist when any is found.
    QVector<ExportValidation::TrackFlags> numberClashes() const;
    bool checkDuplicates();

protected:
    void paintCellBackground(QPainter& p, int w, int h, int row, int column) override;
    TextStyle paintCellText(QPainter& p, int w, int h, int row, int column) override;

private:
    void enterNumber(int row, int column);
    void writeNumber(int row, int column, qint64 value);
};

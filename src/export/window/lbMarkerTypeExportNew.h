#pragma once

#include "core/global/ModuleGlobal.h"
#include "export/window/ExportListBox.h"

#include <QHash>
#include <QVector>

// The export window's list of marker types: one row per MARKER_TYPES row in
// SORTING_NUMBER order with the type's shape and name on a band of its colour
// (column 0), the export tick (1), and while every type gets a sequence of
// its own the executor number (2), the playback style (3) and the Fix flag (4).
// Every edit goes to the type's row at once.
class lbMarkerTypeExportNew : public ExportListBox {
    Q_OBJECT
public:
    explicit lbMarkerTypeExportNew(QWidget* parent = nullptr);

    int paddingX = 5;
    int buttonGap = 1;
    int sizeOfGraphic() const { return 10; }
    int sizeHalfOfGraphic() const { return sizeOfGraphic() / 2; }
    int topY() const { return kRowHeight / 3 + 2; }

    // Rebuilds every row and the column layout from MARKER_TYPES. While the
    // executor columns show, the Fix flag of every type it does not apply to
    // is reset to 0.
    void DrawRows();
    // Ticks or unticks every row, writing each one.
    void SelectAllOrNone(bool ticked);
    // Writes one export column of a MARKER_TYPES row as text and marks the
    // project changed. False when nothing was written.
    bool UpdateDBRecord(const QString& dbIndexID, const QString& columnToUpdate,
                        const QString& newStringValue);

    // A click on a cell: the tick, an executor number entry (the first row
    // numbers every row, Return steps down), the playback style cycle, the
    // Fix toggle. A click on the name acts as a click on the tick.
    void CellClickCode(int row, int column);
    void CellClickDisableFix(int row);
    bool opensEntry(int column) const override;

    // Whether the Fix flag applies to a style in the current track grouping.
    static bool fixApplies(const QString& style);

    // The rows whose executor number clashes with another ticked row's,
    // over the whole list. Raises ExportSettings::ErrorsExist when any does.
    QVector<bool> executorClashes() const;
    bool checkDuplicates();

protected:
    void paintCellBackground(QPainter& p, int w, int h, int row, int column) override;
    TextStyle paintCellText(QPainter& p, int w, int h, int row, int column) override;

private:
    struct Looks {
        ModuleGlobal::Color color = 0;
        QString shape;
    };
    // The colour and shape of a type, read again after any database change.
    Looks looksOf(int row);
    void enterExecutorNumber(int row, int column);

    QHash<qint64, Looks> mLooks;
    quint64 mLooksVersion = 0;
};

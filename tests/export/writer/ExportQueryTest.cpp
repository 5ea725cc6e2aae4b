// The text of the export query in each grouping mode.
#include "ExportProject.h"

#include "core/database/ModuleDatabase.h"

using namespace ModuleGlobal;

namespace {

const QString kSelect = QStringLiteral(
    "SELECT TRACK_LIST.ID AS TRACK_LIST_ID, TRACK_LIST.SORTING_NUMBER, TRACK_LIST.TRACK_NAME, "
    "TRACK_LIST.TRACK_OFFSET, TRACK_LIST.TRACK_FRAME_RATE, TRACK_LIST.TRACK_EXPORT_PAGE, "
    "TRACK_LIST.TRACK_EXPORT_EXEC_ID, MARKER_TYPES.ID AS MARKER_TYPES_ID, MARKER_TYPES.MARKER_TYPE_NAME, "
    "MARKER_TYPES.MARKER_TYPE_EXPORT_EXEC_ID, MARKER_TYPES.MARKER_TYPE_EXPORT_PLAYBACK_STYLE, "
    "MARKER_TYPES.MARKER_TYPE_EXPORT_FIX, MARKERS.ID AS MARKERS_ID, MARKERS.POSITION, "
    "MARKERS.POSITION_OFFSET, "
    "MARKERS.NOTE, MARKERS.FADE, MARKERS.MARKER_EXPORT_PAGE, MARKERS.MARKER_EXPORT_EXEC_ID, "
    "MARKERS.MARKER_EXPORT_SEQ_ID, MARKERS.MARKER_EXPORT_SEQ_NAME, MARKERS.MARKER_EXPORT_CUE_ID FROM MARKERS "
    "JOIN MARKER_TYPES ON MARKERS.MARKER_TYPE_INDEX_LOOKUP = MARKER_TYPES.ID JOIN TRACK_LIST ON "
    "MARKERS.TRACK_LIST_INDEX_LOOKUP = TRACK_LIST.ID");
const QString kDefaultWhere =
    QStringLiteral(" WHERE TRACK_LIST.TRACK_EXPORT = 1 AND MARKER_TYPES.MARKER_TYPE_EXPORT_ENABLE = 1");

class ExportQuery : public ExportProject {};

TEST_F(ExportQuery, StatementTexts) {
    struct Case {
        qint64 mode;
        QString where, groupBy, expected;
    };
    const Case cases[] = {
        {0, "", "", kSelect + kDefaultWhere + " ORDER BY TRACK_LIST.TRACK_OFFSET, MARKERS.POSITION"},
        {1, "", "",
         kSelect + kDefaultWhere +
             " ORDER BY TRACK_LIST.SORTING_NUMBER, TRACK_LIST.TRACK_OFFSET, MARKERS.POSITION"},
        {2, "", "MARKERS.MARKER_EXPORT_SEQ_ID",
         kSelect + kDefaultWhere +
             " GROUP BY MARKERS.MARKER_EXPORT_SEQ_ID ORDER BY MARKER_TYPES.SORTING_NUMBER, "
             "TRACK_LIST.TRACK_OFFSET, "
             "MARKERS.POSITION"},
        {3, "", "TRACK_LIST.SORTING_NUMBER",
         kSelect + kDefaultWhere +
             " GROUP BY TRACK_LIST.SORTING_NUMBER ORDER BY TRACK_LIST.TRACK_EXPORT_PAGE, "
             "MARKER_TYPES.MARKER_TYPE_EXPORT_EXEC_ID, MARKERS.POSITION"},
        {0, "TRACK_LIST.SORTING_NUMBER = ?", "",
         kSelect + " WHERE TRACK_LIST.SORTING_NUMBER = ? ORDER BY TRACK_LIST.TRACK_OFFSET, MARKERS.POSITION"},
        {4, "", "", kSelect + kDefaultWhere},
        {-1, "", "X", kSelect + kDefaultWhere + " GROUP BY X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        settings.pTrackExport = static_cast<ExportTypesTracks>(c.mode);
        EXPECT_EQ(writer.sqlStatementBuilder(c.where, c.groupBy), c.expected);
    }
}

TEST_F(ExportQuery, TheDefaultFilterKeepsTickedTracksAndTypes) {
    const qint64 on = addTrack(1, "On");
    const qint64 off = addTrack(2, "Off", 0.0, 30, 1, 1, 0);
    const qint64 shown = addType(1, "Shown", 1);
    const qint64 hidden = addType(2, "Hidden", 1, "Goto", 0, "Color1_Yellow", 0);
    const qint64 kept = addMarker(on, shown, 1.0);
    addMarker(on, hidden, 2.0);
    addMarker(off, shown, 3.0);
    addMarker(on, 999, 4.0); // its marker type is gone
    const RowSetPtr rows =
        ModuleDatabase::dbaReturnRowSetSQL(writer.sqlStatementBuilder(QString(), QString()));
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->intColumn("MARKERS_ID"), kept);
    EXPECT_EQ(rows->columnNames().size(), 22);
}

} // namespace

// The text of the export query in each grouping mode.
#include "ExportProject.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/RowSet.h"

#include <vector>

using namespace ModuleGlobal;

namespace {

// Pins down the SELECT that sqlStatementBuilder writes, then uses the database's answer to it as
// the measure for the writer's own sorting and grouping. The first tests compare the statement's
// exact text and the rows its default filter lets through. The ExportOrder tests then run the
// statement on a project full of awkward sort keys and expect exportRows and groupedRows to return
// the same rows in the same order. The mode goes in through settings.pTrackExport, so it has to be
// set before the writer is asked for a statement or for rows.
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
// Stands in the statement when the caller passes an empty where text; a text of the caller's own
// replaces it entirely, as the SORTING_NUMBER case below shows.
const QString kDefaultWhere =
    QStringLiteral(" WHERE TRACK_LIST.TRACK_EXPORT = 1 AND MARKER_TYPES.MARKER_TYPE_EXPORT_ENABLE = 1");

class ExportQuery : public ExportProject {};

// The where and groupBy texts are pasted in as they are, in the order WHERE, GROUP BY, ORDER BY.
// The mode picks just the ORDER BY: modes 0 to 3 have one, while 4 and -1 end without any.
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
        // sqlStatementBuilder takes no mode argument, so the cast number has to be in the settings
        // before the call.
        settings.pTrackExport = static_cast<ExportTypesTracks>(c.mode);
        EXPECT_EQ(writer.sqlStatementBuilder(c.where, c.groupBy), c.expected);
    }
}

// Four markers go in and one may come out: the second has a type that is not enabled, the third a
// track that is not exported, and the fourth a type ID without a row, which the inner JOIN drops.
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
    // One column per entry in the select list, 7 from the track, 5 from the marker type and 10
    // from the marker.
    EXPECT_EQ(rows->columnNames().size(), 22);
}

// A project whose sort keys tie, repeat across tracks and types, and hold
// every storage class a hand-written file may give them, with markers
// added out of position order and some of them numbered by an earlier run.
class ExportOrder : public ExportProject {
protected:
    // The base SetUp must run first, because the rows below need its project. SQLite sorts NULL
    // before numbers and numbers before text, so the tracks' sorting numbers order as NULL, 1,
    // 1.5, 2 twice, then "ten".
    void SetUp() override {
        ExportProject::SetUp();
        const std::vector<qint64> tracks = {
            addTrack(2, "Two"),           addTrack(1, "One", 5.0), addTrack(2, "Two again", 5.0),
            addTrack(3, "Text"),          addTrack(4, "Null", 1.5), addTrack(5, "Real"),
        };
        const std::vector<qint64> types = {addType(1, "A"), addType(1, "A too"), addType(2, "B"),
                                           addType(3, "C")};
        set("TRACK_LIST", "SORTING_NUMBER", tracks[3], QStringLiteral("ten"));
        set("TRACK_LIST", "SORTING_NUMBER", tracks[4], QVariant());
        set("TRACK_LIST", "SORTING_NUMBER", tracks[5], 1.5);
        set("TRACK_LIST", "TRACK_EXPORT_PAGE", tracks[1], 2);
        set("TRACK_LIST", "TRACK_EXPORT_PAGE", tracks[3], QStringLiteral("p"));
        set("MARKER_TYPES", "MARKER_TYPE_EXPORT_EXEC_ID", types[1], QVariant());
        set("MARKER_TYPES", "MARKER_TYPE_EXPORT_EXEC_ID", types[2], 2.5);
        set("MARKER_TYPES", "SORTING_NUMBER", types[3], QStringLiteral("z"));
        // Positions that tie within and across tracks, in a scrambled order.
        for (int i = 0; i < 120; ++i) {
            // The multipliers walk the lists out of order: i = 0, 1, 2, 3 takes tracks 0, 5, 4, 3,
            // types 0, 3, 2, 1 and positions 0.0, 3.5, 2.5, 1.5. The whole pattern repeats after
            // 36 markers, so i and i + 36 share track, type and position and tie on the sort keys.
            const qint64 id = addMarker(tracks[size_t(i * 5) % tracks.size()], types[size_t(i * 3) % types.size()],
                                        double((i * 7) % 9) / 2.0);
            // Markers 0, 22, 44 and so on get the text "late" as their position and 11, 33, 55 and
            // so on get NULL, so positions of three storage classes meet in one sort.
            if (i % 11 == 0)
                set("MARKERS", "POSITION", id, i % 2 ? QVariant() : QVariant(QStringLiteral("late")));
            // Sequence numbers: several groups, some markers without one.
            if (i % 5 != 0)
                set("MARKERS", "MARKER_EXPORT_SEQ_ID", id, (i * 13) % 7);
        }
    }
    // Table and column names cannot be bound as SQL parameters, so they are formatted into the
    // text, while the value and ID are bound and keep their storage type. A failed ASSERT_TRUE
    // leaves just this helper, not the SetUp that called it.
    static void set(const char* table, const char* column, qint64 id, const QVariant& value) {
        ASSERT_TRUE(ModuleDatabase::dbaUpdateSQL(
            QStringLiteral("UPDATE %1 SET %2 = ? WHERE ID = ?").arg(QLatin1String(table), QLatin1String(column)),
            {value, QVariant(id)}));
    }
};

// The rows read in ID order and sorted here come out as the database's own
// ORDER BY gives them, in every grouping.
TEST_F(ExportOrder, TheRowsComeInTheExportQuerysOrder) {
    // Mode 4 is included although its statement has no ORDER BY: the writer has to match the order
    // in which the database happens to return the rows.
    for (qint64 mode = 0; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        settings.pTrackExport = static_cast<ExportTypesTracks>(mode);
        const RowSetPtr expected = ModuleDatabase::dbaReturnRowSetSQL(writer.sqlStatementBuilder(QString(), QString()));
        ASSERT_TRUE(expected);
        QList<qint64> expectedIds;
        for (expected->moveFirst(); !expected->afterLastRow(); expected->moveNext())
            expectedIds << expected->intColumn("MARKERS_ID");
        QList<qint64> ids;
        for (const ExportQueryRow& row : writer.exportRows())
            ids << row.markersId;
        // Whole lists are compared, so markers that tie on all sort keys must also come in the
        // same order.
        EXPECT_EQ(ids, expectedIds);
    }
}

// The grouped rows are the ones the database's GROUP BY gives, cell for
// cell and in the same order, in every grouping.
TEST_F(ExportOrder, TheGroupedRowsAreTheDatabasesGroupedRows) {
    // The third grouping has two keys, joined below to one "a, b" GROUP BY text. groupedRows
    // answers with one row set per grouping, in this order.
    const QList<QStringList> groupings = {
        {"MARKERS.MARKER_EXPORT_SEQ_ID"},
        {"TRACK_LIST.SORTING_NUMBER"},
        {"TRACK_LIST.SORTING_NUMBER", "MARKERS.MARKER_EXPORT_SEQ_ID"},
    };
    for (qint64 mode = 0; mode <= 4; ++mode) {
        settings.pTrackExport = static_cast<ExportTypesTracks>(mode);
        const std::vector<RowSetPtr> grouped = writer.groupedRows(groupings);
        ASSERT_EQ(grouped.size(), size_t(groupings.size()));
        for (qsizetype g = 0; g < groupings.size(); ++g) {
            SCOPED_TRACE(QStringLiteral("mode %1, %2").arg(mode).arg(groupings[g].join(", ")).toStdString());
            const RowSetPtr expected = ModuleDatabase::dbaReturnRowSetSQL(
                writer.sqlStatementBuilder(QString(), groupings[g].join(QStringLiteral(", "))));
            ASSERT_TRUE(expected);
            const RowSetPtr& actual = grouped[size_t(g)];
            ASSERT_EQ(actual->columnNames(), expected->columnNames());
            ASSERT_EQ(actual->rowCount(), expected->rowCount());
            // Keeps the comparison from passing on a trivial result. SORTING_NUMBER, for instance,
            // gives five groups: NULL, 1, 1.5, 2 (shared by two tracks) and "ten".
            EXPECT_GT(actual->rowCount(), 1);
            for (int r = 0; r < expected->rowCount(); ++r) {
                expected->moveTo(r);
                actual->moveTo(r);
                for (int c = 0; c < expected->columnNames().size(); ++c) {
                    const QVariant e = expected->columnAt(c);
                    const QVariant a = actual->columnAt(c);
                    // The type is compared as well because QVariant counts an integer 2 and a
                    // double 2.0 as equal. Columns outside the GROUP BY come from one row that
                    // SQLite picks in the group, so equal cells also mean the writer picked an
                    // equal row.
                    EXPECT_TRUE(e.metaType() == a.metaType() && e == a)
                        << "row " << r << " column " << expected->columnNames()[c].toStdString() << ": "
                        << a.toString().toStdString() << " against " << e.toString().toStdString();
                }
            }
        }
    }
}

} // namespace

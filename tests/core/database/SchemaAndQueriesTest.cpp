/*
 * Runs the database layer against a real SQLite database and checks stored rows, return values,
 * reported messages and the two "unsaved changes" flags together. The tests add rows through
 * dbaAddRow, act through one family of functions, then read back with the query functions or a
 * plain Statement. They share state through globals: the collected messages, App().SaveNeeded and
 * ModuleGlobal::AutoBackupChangesToSave. A test that checks a flag therefore clears it just before
 * the call under test. Many expectations rely on SQLite numbering rows from 1 in the order they
 * are inserted.
 */
#include "core/database/ModuleDatabase.h"
#include "core/database/Schema.h"
#include "core/database/Sqlite.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

using namespace ModuleDatabase;

namespace {
// The tests use the tables, the message lists and mainWindow without creating them, and they
// expect the first row added to a table to get ID 1. Any change to the base fixture has to keep
// that starting state.
class Database : public CoreFixture {};

// Columns not set here are left to the defaults of the schema. The sorting number is independent
// of the ID, which SQLite hands out on insert, so lookups by ID depend on the order of the
// dbaAddRow calls.
DatabaseRow markerType(qint64 sorting, const QString& name, qint64 visible = 1) {
    DatabaseRow row;
    row.setIntegerColumn(QStringLiteral("SORTING_NUMBER"), sorting);
    row.setTextColumn(QStringLiteral("MARKER_TYPE_NAME"), name);
    row.setTextColumn(QStringLiteral("MARKER_TYPE_COLOR"), QStringLiteral("Color3_Red"));
    row.setIntegerColumn(QStringLiteral("MARKER_TYPE_VISABILITY"), visible);
    return row;
}

// Track and type are plain numbers that need no matching row in TRACK_LIST or MARKER_TYPES. Most
// tests use this freely, and the join test needs it to build a marker with a dangling type.
DatabaseRow marker(qint64 track, qint64 type, double position) {
    DatabaseRow row;
    row.setIntegerColumn(QStringLiteral("TRACK_LIST_INDEX_LOOKUP"), track);
    row.setIntegerColumn(QStringLiteral("MARKER_TYPE_INDEX_LOOKUP"), type);
    row.setDoubleColumn(QStringLiteral("POSITION"), position);
    return row;
}
} // namespace

// SQLite keeps the text of each CREATE TABLE statement in sqlite_master, so comparing that text
// catches a change of spelling, letter case, spacing, type word, default or column order, not just
// a missing column.
TEST_F(Database, SchemaTextIsTheFileFormat) {
    // The strings must stay exactly as they are, including unusual spellings and the mixed case of
    // TRACK_OVERIDE_OFFSET_value. Tidying one here without the schema, or the other way round,
    // fails the comparison.
    const QStringList expected = {
        "CREATE TABLE DB_VERSION (ID INTEGER PRIMARY KEY, VERSION_NUMBER integer)",
        "CREATE TABLE UNDO_BUFFER (ID INTEGER PRIMARY KEY, INSTRUCTION text)",
        "CREATE TABLE UNDO_MARKERS (ID INTEGER PRIMARY KEY, MARKERS_ID numeric, TRACK_LIST_INDEX_LOOKUP numeric, "
        "POSITION numeric, POSITION_OFFSET numeric, MARKER_TYPE_INDEX_LOOKUP numeric, NOTE text, FADE numeric, "
        "EXEC_REF text, EXEC_ACTION text, MARKER_EXPORT_CUE_ID numeric, M_SELECTED text, UNDO_STACK_INDEX numeric)",
        "CREATE TABLE UNDO_STATUS (ID INTEGER PRIMARY KEY, UNDO_STACK_INDEX numeric, U_PLAYHEAD_POSITION numeric, "
        "U_MARKERLIST_SCROLL_POSITION numeric)",
        "CREATE TABLE AUTO_SAVE (ID INTEGER PRIMARY KEY, NATIVE_PATH text, CALCULATED_DATETIME number)",
        "CREATE TABLE MARKER_TYPES (ID INTEGER PRIMARY KEY, SORTING_NUMBER integer, MARKER_TYPE_NAME text, "
        "MARKER_TYPE_COLOR text, MARKER_TYPE_SHAPE text, MARKER_TYPE_VISABILITY integer default 1, "
        "MARKER_TYPE_EDITABLE integer default 1, MARKER_TYPE_CLOUDSYNC integer default 0, "
        "MARKER_TYPE_CLOUDSYNC_FILEPATH text, MARKER_TYPE_CLOUDSYNC_FILE_MODIFICATION_DATETIME text, "
        "MARKER_TYPE_EXPORT_ENABLE integer default 1, MARKER_TYPE_EXPORT_SEQU_NAME text, "
        "MARKER_TYPE_EXPORT_EXEC_PAGE integer, MARKER_TYPE_EXPORT_EXEC_ID integer, "
        "MARKER_TYPE_EXPORT_PLAYBACK_STYLE text default 'Goto', MARKER_TYPE_EXPORT_FIX integer default 0, "
        "MARKER_TYPE_KEYBOARD_SHORTCUT integer)",
        "CREATE TABLE TRACK_LIST (ID INTEGER PRIMARY KEY, SORTING_NUMBER integer, TRACK_EXPORT integer default 1, "
        "TRACK_EXPORT_EXEC_ID integer, TRACK_EXPORT_PAGE integer, TRACK_NAME text, TRACK_FRAME_RATE numeric, "
        "TRACK_OFFSET numeric, TRACK_OVERIDE_FRAME_RATE numeric, TRACK_OVERIDE_FRAME_RATE_VALUE numeric, "
        "TRACK_OVERIDE_OFFSET numeric, TRACK_OVERIDE_OFFSET_value text, TRACK_FILEPATH_PRIMARY text, "
        "TRACK_FILEPATH_SECONDARY text, TRACK_FILEPATH_TERTIARY text, TRACK_FILE_SECONDARY_OFFSET real, "
        "TRACK_FILE_TERTIARY_OFFSET real, TRACK_IMAGE_PRIMARY blob, TRACK_IMAGE_SECONDARY blob, TRACK_IMAGE_TERTIARY "
        "blob, TRACK_AUDIO_PRIMARY_LEFT text, TRACK_AUDIO_PRIMARY_RIGHT text, TRACK_AUDIO_PRIMARY_LEFT_MONO text, "
        "TRACK_AUDIO_PRIMARY_RIGHT_MONO text, TRACK_AUDIO_PRIMARY_STEREO text, TRACK_AUDIO_SETTING integer, "
        "TRACK_FILE_PRIMARY_MODIFICATION_DATETIME text, TRACK_FILEPATH_PRIMARY_PROBE_DURATION number, "
        "TRACK_FILE_SECONDARY_MODIFICATION_DATETIME text, TRACK_FILEPATH_SECONDARY_PROBE_DURATION number, "
        "TRACK_FILE_TERTIARY_MODIFICATION_DATETIME text, TRACK_FILEPATH_TERTIARY_PROBE_DURATION number, LTC_STRIPE "
        "numeric, LTC_STRIPE_IS_RIGHT numeric, PERSISTANT_USER_POSITION numeric)",
        "CREATE TABLE MARKERS (ID INTEGER PRIMARY KEY, MARKERS_ID numeric, TRACK_LIST_INDEX_LOOKUP numeric, POSITION "
        "numeric, POSITION_OFFSET numeric, MARKER_TYPE_INDEX_LOOKUP numeric, NOTE text, FADE numeric default 0, "
        "EXEC_REF text, EXEC_ACTION text, MARKER_EXPORT_PAGE numeric, MARKER_EXPORT_EXEC_ID numeric, "
        "MARKER_EXPORT_SEQ_ID numeric, MARKER_EXPORT_SEQ_NAME text, MARKER_EXPORT_CUE_ID numeric, M_SELECTED text)",
    };
    // Ordering by rowid returns the tables in the order they were created, so the order of the
    // expected list is checked as well.
    Statement st = myDB()->prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY rowid"));
    QStringList actual;
    while (st.step())
        actual << st.text(0);
    EXPECT_EQ(actual, expected);

    // Column counts including ID.
    const QList<int> counts = {2, 2, 13, 4, 3, 17, 35, 16};
    // Counts are matched by position, so Schema::tables() must keep the same order as the list
    // above: index 5 is MARKER_TYPES with 17 columns, index 7 is MARKERS with 16.
    for (int i = 0; i < counts.size(); ++i)
        EXPECT_EQ(Schema::tables().at(i).columns.size(), counts.at(i)) << Schema::tables().at(i).name.toStdString();

    // A second creation is silent and keeps the rows.
    ASSERT_TRUE(dbaAddRow("MARKER_TYPES", markerType(1, "A")));
    dbaCreateTables();
    EXPECT_EQ(dbaReturnRowCount("MARKER_TYPES", "", ""), 1);
    EXPECT_TRUE(messages.all().isEmpty());
}

// A row with no columns set must still insert a record. Each table is empty beforehand, so the new
// record has ID 1 and shows what the schema alone supplies.
TEST_F(Database, EmptyInsertsTakeTheDeclaredDefaults) {
    ASSERT_TRUE(dbaAddRow("MARKER_TYPES", DatabaseRow()));
    ASSERT_TRUE(dbaAddRow("TRACK_LIST", DatabaseRow()));
    ASSERT_TRUE(dbaAddRow("MARKERS", DatabaseRow()));
    auto type = dbaReturnSingleRow("MARKER_TYPES", "", "ID", "1");
    ASSERT_TRUE(type.has_value());
    EXPECT_EQ(type->intColumn("MARKER_TYPE_VISABILITY"), 1);
    EXPECT_EQ(type->intColumn("MARKER_TYPE_EDITABLE"), 1);
    EXPECT_EQ(type->intColumn("MARKER_TYPE_CLOUDSYNC"), 0);
    EXPECT_EQ(type->intColumn("MARKER_TYPE_EXPORT_ENABLE"), 1);
    EXPECT_EQ(type->stringColumn("MARKER_TYPE_EXPORT_PLAYBACK_STYLE"), "Goto");
    EXPECT_EQ(type->intColumn("MARKER_TYPE_EXPORT_FIX"), 0);
    EXPECT_EQ(dbaSingleIntegerQuery("TRACK_LIST", "ID", "1", "TRACK_EXPORT", ""), 1);
    EXPECT_EQ(dbaSingleIntegerQuery("MARKERS", "ID", "1", "FADE", ""), 0);
    // The lower-case column is reached by its upper-case name.
    EXPECT_TRUE(dbaUpdateSQL("UPDATE TRACK_LIST SET TRACK_OVERIDE_OFFSET_VALUE = ? WHERE ID = ?", {"01:00", 1}));
    EXPECT_EQ(dbaSingleStringQuery("TRACK_LIST", "ID", "1", "TRACK_OVERIDE_OFFSET_VALUE", ""), "01:00");
}

// Values must be compared as data, never read as SQL. Pasted into a quoted literal, the second
// name would end the literal early and turn the condition into one that is true for all three
// rows. Finding exactly 1 match, and having 2 rows left after the removal, shows that this does
// not happen.
TEST_F(Database, ApostropheValuesMatchLiterally) {
    ASSERT_TRUE(dbaAddRow("MARKER_TYPES", markerType(1, "Rock'n'Roll")));
    ASSERT_TRUE(dbaAddRow("MARKER_TYPES", markerType(2, "x' OR 'a'='a")));
    ASSERT_TRUE(dbaAddRow("MARKER_TYPES", markerType(3, "Plain")));
    EXPECT_EQ(dbaReturnRowCount("MARKER_TYPES", "MARKER_TYPE_NAME", "Rock'n'Roll"), 1);
    EXPECT_EQ(dbaReturnRowCount("MARKER_TYPES", "MARKER_TYPE_NAME", "x' OR 'a'='a"), 1);
    // A value with an apostrophe that matches nothing has to give a plain 0. The empty message
    // list at the end shows that it was not a syntax error counted as 0.
    EXPECT_EQ(dbaReturnRowCount("MARKER_TYPES", "MARKER_TYPE_NAME", "7'8"), 0);
    EXPECT_EQ(dbaSingleIntegerQuery("MARKER_TYPES", "MARKER_TYPE_NAME", "Rock'n'Roll", "SORTING_NUMBER", ""), 1);
    EXPECT_TRUE(dbaRemoveRow("MARKER_TYPES", "MARKER_TYPE_NAME", "x' OR 'a'='a"));
    EXPECT_EQ(dbaReturnRowCount("MARKER_TYPES", "", ""), 2);
    EXPECT_TRUE(messages.all().isEmpty());
}

// IDs are often passed as text. The ID column has integer affinity, so SQLite converts "2" to 2
// before comparing, and text and number find the same row. Names start at T0 while IDs start at 1,
// hence ID 2 is T1. An ID that does not exist gives an empty string.
TEST_F(Database, QuotedIdsMatchNumericColumnsByAffinity) {
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(dbaAddRow("MARKER_TYPES", markerType(i + 1, QStringLiteral("T%1").arg(i))));
    EXPECT_EQ(dbaSingleStringQuery("MARKER_TYPES", "ID", "2", "MARKER_TYPE_NAME", ""), "T1");
    EXPECT_EQ(dbaSingleStringQuery("MARKER_TYPES", "ID", 3, "MARKER_TYPE_NAME", ""), "T2");
    EXPECT_EQ(dbaSingleStringQuery("MARKER_TYPES", "ID", "9", "MARKER_TYPE_NAME", ""), "");
}

// dbaRemoveRow acts only when exactly one row matches. With two matches it returns false and
// leaves both, with none it returns false, and neither case produces a message. Callers that want
// to delete several rows need dbaRemoveMultipleRows.
TEST_F(Database, RemoveRowRemovesOnlyASingleMatch) {
    struct Case {
        int matching;
        bool result;
        int left;
    };
    for (const Case c : {Case{2, false, 2}, Case{1, true, 0}, Case{0, false, 0}}) {
        SCOPED_TRACE(c.matching);
        // The first case leaves its two rows behind. Without this clearing, the second case would
        // start with three matches instead of one.
        RemoveAllRows("MARKERS", "", "");
        for (int i = 0; i < c.matching; ++i)
            ASSERT_TRUE(dbaAddRow("MARKERS", marker(7, 1, i)));
        // Cleared after the inserts and the clearing above, so that the value checked below can
        // only come from dbaRemoveRow. It must be set when a row was removed and stay clear when
        // the call refused.
        ModuleGlobal::AutoBackupChangesToSave = false;
        EXPECT_EQ(dbaRemoveRow("MARKERS", "TRACK_LIST_INDEX_LOOKUP", "7"), c.result);
        EXPECT_EQ(dbaReturnRowCount("MARKERS", "", ""), c.left);
        EXPECT_EQ(ModuleGlobal::AutoBackupChangesToSave, c.result);
    }
    EXPECT_TRUE(messages.all().isEmpty());
}

// The loop gives IDs 1 to 4 the tracks 0, 1, 0, 1 and the positions 0 to 3. Removing track 1
// leaves positions 0 and 2, and removing positions from 2.0 up then leaves only position 0.
TEST_F(Database, RemovalsAndDirtyFlags) {
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(dbaAddRow("MARKERS", marker(i % 2, 1, i)));
    DatabaseRow version;
    version.setIntegerColumn("VERSION_NUMBER", 3);
    ASSERT_TRUE(dbaAddRow("DB_VERSION", version));

    ModuleGlobal::AutoBackupChangesToSave = false;
    EXPECT_TRUE(dbaRemoveMultipleRows("MARKERS", "TRACK_LIST_INDEX_LOOKUP", "1"));
    EXPECT_EQ(dbaReturnRowCount("MARKERS", "", ""), 2);
    EXPECT_TRUE(ModuleGlobal::AutoBackupChangesToSave);

    ModuleGlobal::AutoBackupChangesToSave = false;
    // This variant is given a SELECT and deletes the rows it finds, with the values bound to the
    // question marks in order.
    EXPECT_TRUE(dbaRemoveMultipleRowsSQL("SELECT * FROM MARKERS WHERE POSITION >= ?", {2.0}));
    EXPECT_EQ(dbaReturnRowCount("MARKERS", "", ""), 1);
    EXPECT_TRUE(ModuleGlobal::AutoBackupChangesToSave);

    // A column with an empty value still empties the whole table.
    RemoveAllRows("MARKERS", "TRACK_LIST_INDEX_LOOKUP", "");
    EXPECT_EQ(dbaReturnRowCount("MARKERS", "", ""), 0);

    ASSERT_TRUE(dbaAddRow("MARKERS", marker(1, 1, 1)));
    ASSERT_TRUE(dbaAddRow("TRACK_LIST", DatabaseRow()));
    // DB_VERSION is the exception to "all tables": its row must survive, while the marker and the
    // track added just above are gone.
    RemoveAllRowsAllTables();
    EXPECT_EQ(dbaReturnRowCount("MARKERS", "", ""), 0);
    EXPECT_EQ(dbaReturnRowCount("TRACK_LIST", "", ""), 0);
    EXPECT_EQ(dbaReturnRowCount("DB_VERSION", "", ""), 1);

    // Unknown tables are database errors, reported, and still mark the flag.
    ModuleGlobal::AutoBackupChangesToSave = false;
    RemoveAllRows("NO_SUCH_TABLE", "", "");
    ASSERT_EQ(messages.standard.size(), 1);
    EXPECT_TRUE(messages.standard.at(0).startsWith("DB Error: "));
    EXPECT_TRUE(ModuleGlobal::AutoBackupChangesToSave);
}

// Covers the batch update: the result is the number of markers written, here 3 of 4 records, and
// each record's written field tells its own outcome at its original place in the vector. A missing
// marker does not stop the records after it, and it is named in a single message.
TEST_F(Database, ManyMarkersNumbersAreWrittenWhateverTheirOrder) {
    for (int m = 0; m < 4; ++m)
        ASSERT_TRUE(dbaAddRow("MARKERS", marker(1, 1, m)));
    // Given out of ID order, with one marker that does not exist.
    std::vector<MarkerExportNumbers> records = {
        {3, 30, 31, 32, QStringLiteral("C"), 33},
        {99, 1, 1, 1, QStringLiteral("x"), 1},
        {1, 10, 11, 12, QStringLiteral("Seq 'A' \u00e9"), 13},
        {2, 20, 21, 22, QStringLiteral("C"), 23},
    };
    App().SaveNeeded = false;
    EXPECT_EQ(dbaUpdateMarkerDBRecords(records), 3);
    EXPECT_TRUE(App().SaveNeeded);
    EXPECT_TRUE(records[0].written);
    EXPECT_FALSE(records[1].written);
    EXPECT_TRUE(records[2].written);
    EXPECT_TRUE(records[3].written);
    ASSERT_EQ(messages.standard.size(), 1);
    EXPECT_TRUE(messages.standard.at(0).contains("99"));

    // Each marker holds its own record's numbers, as integers and text.
    Statement st = myDB()->prepare(QStringLiteral(
        "SELECT ID, typeof(MARKER_EXPORT_PAGE) || ' ' || MARKER_EXPORT_PAGE || ' ' || MARKER_EXPORT_EXEC_ID || ' ' ||"
        " MARKER_EXPORT_SEQ_ID || ' ' || MARKER_EXPORT_CUE_ID || ' ' || typeof(MARKER_EXPORT_SEQ_NAME) || ' ' ||"
        " MARKER_EXPORT_SEQ_NAME FROM MARKERS ORDER BY ID"));
    QStringList rows;
    while (st.step())
        rows << st.text(0) + QLatin1Char(':') + st.text(1);
    EXPECT_EQ(rows, (QStringList{QString::fromUtf8("1:integer 10 11 12 13 text Seq 'A' \u00e9"),
                                 "2:integer 20 21 22 23 text C", "3:integer 30 31 32 33 text C", "4:"}));

    // An empty list is valid input and gives 0.
    std::vector<MarkerExportNumbers> none;
    EXPECT_EQ(dbaUpdateMarkerDBRecords(none), 0);
}

// Checks that success, a missing marker and a rejected statement can be told apart from the return
// value, and that the flags follow it: a statement SQLite rejects must leave both of them clear.
TEST_F(Database, UpdateFunctionsReportFailureAsFailure) {
    ASSERT_TRUE(dbaAddRow("MARKERS", marker(1, 1, 1.0)));
    App().SaveNeeded = false;
    // The arguments are marker ID, page, exec ID, sequence ID, sequence name and cue ID. Five of
    // the six are integers, so swapped arguments would compile; different values for each one
    // expose a mix-up when the row is read back.
    EXPECT_TRUE(dbaUpdateMarkerDBRecord(1, 2, 3, 4, "Seq 'A'", 5));
    EXPECT_TRUE(App().SaveNeeded);
    auto row = dbaReturnSingleRow("MARKERS", "", "ID", 1);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->intColumn("MARKER_EXPORT_PAGE"), 2);
    EXPECT_EQ(row->intColumn("MARKER_EXPORT_EXEC_ID"), 3);
    EXPECT_EQ(row->intColumn("MARKER_EXPORT_SEQ_ID"), 4);
    EXPECT_EQ(row->stringColumn("MARKER_EXPORT_SEQ_NAME"), "Seq 'A'");
    EXPECT_EQ(row->intColumn("MARKER_EXPORT_CUE_ID"), 5);

    // An UPDATE that matches no row is no error to SQLite, yet here a marker that does not exist
    // must give false and one message. The plain dbaUpdateSQL further down treats the same
    // situation as success.
    EXPECT_FALSE(dbaUpdateMarkerDBRecord(99, 1, 1, 1, "x", 1));
    EXPECT_EQ(messages.standard.size(), 1);

    App().SaveNeeded = false;
    ModuleGlobal::AutoBackupChangesToSave = false;
    EXPECT_FALSE(dbaUpdateSQL("UPDATE NO_SUCH SET A = ?", {1}));
    EXPECT_FALSE(App().SaveNeeded);
    EXPECT_FALSE(ModuleGlobal::AutoBackupChangesToSave);
    // Accepted but changing nothing still marks the project.
    EXPECT_TRUE(dbaUpdateSQL("UPDATE MARKERS SET NOTE = ? WHERE ID = ?", {"x", 42}));
    EXPECT_TRUE(App().SaveNeeded);

    // Only the named column is emptied. The page set to 2 above now reads as an empty string,
    // while the exec ID beside it is still 3.
    EXPECT_TRUE(NullAllDBRowsForColumn("MARKERS", "MARKER_EXPORT_PAGE"));
    EXPECT_EQ(dbaSingleStringQuery("MARKERS", "ID", "1", "MARKER_EXPORT_PAGE", ""), "");
    EXPECT_EQ(dbaSingleIntegerQuery("MARKERS", "ID", "1", "MARKER_EXPORT_EXEC_ID", ""), 3);
}

// Walks through the read functions on empty tables, ordinary rows and failing queries. On an empty
// table the maximum and the last ID are both 0, not an error.
TEST_F(Database, QueryFamily) {
    EXPECT_EQ(dbaReturnMAXintegerValue("TRACK_LIST", "SORTING_NUMBER", ""), 0);
    EXPECT_EQ(dbaReturnLastCreatedIndexID("TRACK_LIST"), 0);
    for (qint64 sorting : {1, 4, 2}) {
        DatabaseRow t;
        t.setIntegerColumn("SORTING_NUMBER", sorting);
        ASSERT_TRUE(dbaAddRow("TRACK_LIST", t));
    }
    // An ID set by the caller is kept instead of the next free one, which would be 4.
    DatabaseRow withId;
    withId.setIntegerColumn("ID", 9);
    withId.setIntegerColumn("SORTING_NUMBER", -5);
    ASSERT_TRUE(dbaAddRow("TRACK_LIST", withId));
    EXPECT_EQ(dbaReturnMAXintegerValue("TRACK_LIST", "SORTING_NUMBER", ""), 4);
    // With a condition, the maximum covers only the matching rows. A negative result such as -5 is
    // passed on as it is, unlike in dbaReturnMAXDoubleValueFromRowSet below.
    EXPECT_EQ(dbaReturnMAXintegerValue("TRACK_LIST", "SORTING_NUMBER", "ID = ?", {9}), -5);
    EXPECT_EQ(dbaReturnLastCreatedIndexID("TRACK_LIST"), 9);

    auto ordered = dbaReturnRowSet("TRACK_LIST", "SORTING_NUMBER DESC", "", "");
    ASSERT_TRUE(ordered);
    EXPECT_EQ(ordered->rowCount(), 4);
    // A new row set already stands on its first row, so no move is needed before reading. The
    // descending order is 4, 2, 1, -5, which puts -5 last.
    EXPECT_EQ(ordered->intColumn("SORTING_NUMBER"), 4);
    ordered->moveLast();
    EXPECT_EQ(ordered->intColumn("SORTING_NUMBER"), -5);

    RowSet* none = nullptr;
    EXPECT_EQ(dbaReturnMAXDoubleValueFromRowSet(none, "POSITION"), 0.0);
    for (double p : {-3.5, -1.0})
        ASSERT_TRUE(dbaAddRow("MARKERS", marker(1, 1, p)));
    // The result never falls below 0: positions -3.5 and -1.0 give 0.0, the same as a null row
    // set. The row set is a temporary that lives until the end of the statement, long enough for
    // the raw pointer passed in.
    EXPECT_EQ(dbaReturnMAXDoubleValueFromRowSet(dbaReturnRowSet("MARKERS", "", "", "").get(), "POSITION"), 0.0);
    for (double p : {2.5, 7.25, 7.25})
        ASSERT_TRUE(dbaAddRow("MARKERS", marker(1, 1, p)));
    EXPECT_EQ(dbaReturnMAXDoubleValueFromRowSet(dbaReturnRowSet("MARKERS", "", "", "").get(), "POSITION"), 7.25);
    EXPECT_TRUE(messages.all().isEmpty());

    // Errors: shown once as "Error: ", empty results.
    EXPECT_EQ(dbaReturnRowSet("NOPE", "", "", ""), nullptr);
    EXPECT_EQ(dbaSingleIntegerQuery("TRACK_LIST", "", "", "ID", ""), 0);
    // The ordering argument must not be able to carry a second statement. The whole query is
    // refused, and the row count at the end of the test shows that MARKERS still exists.
    EXPECT_EQ(dbaReturnRowSet("TRACK_LIST", "ID; DROP TABLE MARKERS", "", ""), nullptr);
    // One message for each of the three failing calls. They arrive in messages.pro with the prefix
    // "Error: ", whereas the failed RemoveAllRows is reported in messages.standard with "DB Error:
    // ".
    EXPECT_EQ(messages.pro.size(), 3);
    for (const QString& m : messages.pro)
        EXPECT_TRUE(m.startsWith("Error: ")) << m.toStdString();
    EXPECT_GT(dbaReturnRowCount("MARKERS", "", ""), 0);
}

// A type is listed once if it is visible and at least one marker uses it, however many markers do.
// The 20 markers of type 1 therefore add a single row.
TEST_F(Database, DistinctVisibleMarkerTypesInUse) {
    ASSERT_TRUE(dbaAddRow("MARKER_TYPES", markerType(1, "Shown")));
    ASSERT_TRUE(dbaAddRow("MARKER_TYPES", markerType(2, "Hidden", 0)));
    ASSERT_TRUE(dbaAddRow("MARKER_TYPES", markerType(3, "Unused")));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(dbaAddRow("MARKERS", marker(7, 1, i)));
    ASSERT_TRUE(dbaAddRow("MARKERS", marker(8, 2, 1)));
    ASSERT_TRUE(dbaAddRow("MARKERS", marker(8, 99, 1))); // dangling type
    // This marker puts the type named "Unused" into use, so it counts. The two rows expected below
    // are types 1 and 3: type 2 is hidden, and 99 has no row to join.
    ASSERT_TRUE(dbaAddRow("MARKERS", marker(8, 3, 1)));

    auto all = dbaReturnRowSetDISTINCTJOIN(false);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->rowCount(), 2);
    // No track loaded: the same as all tracks.
    EXPECT_EQ(dbaReturnRowSetDISTINCTJOIN(true)->rowCount(), 2);
    // With a track loaded, passing true narrows the result to the markers of track 7, which all
    // have type 1.
    mainWindow.trackLoaded = true;
    mainWindow.trackId = 7;
    auto one = dbaReturnRowSetDISTINCTJOIN(true);
    ASSERT_EQ(one->rowCount(), 1);
    EXPECT_EQ(one->stringColumn("MARKER_TYPE_NAME"), "Shown");
}

// Editing goes through the row the set currently stands on: editRow, then setColumn for each
// value, then saveRow to store them.
TEST_F(Database, RowSetEditsAndSavesTheCurrentRow) {
    ASSERT_TRUE(dbaAddRow("MARKERS", marker(1, 1, 1.0)));
    ASSERT_TRUE(dbaAddRow("MARKERS", marker(1, 1, 2.0)));
    auto rows = dbaReturnRowSet("MARKERS", "POSITION", "", "");
    // Moves from the marker at position 1.0 to the one at 2.0, which has ID 2. The last check,
    // that ID 1 still has no note, proves that only the current row was written.
    rows->moveNext();
    rows->editRow();
    rows->setColumn("NOTE", QStringLiteral("it's \"quoted\""));
    rows->setColumn("FADE", 1.5);
    rows->saveRow();
    EXPECT_EQ(dbaSingleStringQuery("MARKERS", "ID", "2", "NOTE", ""), "it's \"quoted\"");
    EXPECT_EQ(dbaSingleDoubleQuery("MARKERS", "ID", "2", "FADE", ""), 1.5);
    EXPECT_EQ(dbaSingleStringQuery("MARKERS", "ID", "1", "NOTE", ""), "");
}

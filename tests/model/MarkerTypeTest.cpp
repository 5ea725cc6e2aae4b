/*
 * Checks how DefaultKBShortcuts renumbers the shortcut keys in MARKER_TYPES, and how it handles an
 * empty or a dropped table. The tests insert rows with plain SQL, run the method and read the key
 * column back, so the stored result counts. SaveNeeded and the data version tell whether anything
 * was written.
 */
#include "ModelFixture.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"
#include "model/MarkerType.h"

namespace {

class MarkerTypes : public ModelFixture {
protected:
    static QVariant keyOf(qint64 id) { return cell("MARKER_TYPES", id, "MARKER_TYPE_KEYBOARD_SHORTCUT"); }
    static qint64 addType(qint64 sorting, qint64 key, qint64 visible = 1, qint64 editable = 1) {
        exec("INSERT INTO MARKER_TYPES (SORTING_NUMBER, MARKER_TYPE_NAME, MARKER_TYPE_VISABILITY, "
             "MARKER_TYPE_EDITABLE, MARKER_TYPE_KEYBOARD_SHORTCUT) VALUES (?, ?, ?, ?, ?)",
             {QVariant(sorting), QVariant(QStringLiteral("T%1").arg(sorting)), QVariant(visible), QVariant(editable),
              QVariant(key)});
        // Must directly follow the insert, as a later insert on this connection would replace the
        // id.
        return ModuleDatabase::myDB()->lastInsertRowId();
    }
};

TEST_F(MarkerTypes, TheFirstNineBySortingNumberGetTheDigitsAndTheRestLoseTheirKeys) {
    // Twelve types stored out of order, with keys that must all go.
    const qint64 sortings[] = {12, 3, 7, 1, 10, 5, 2, 11, 9, 4, 8, 6};
    QHash<qint64, qint64> idBySorting;
    // The old keys run from 66 to 77, outside the digits' 49 to 57, so an untouched key cannot
    // pass for a new one.
    for (qint64 s : sortings)
        idBySorting.insert(s, addType(s, 65 + s, s == 2 ? 0 : 1, s == 4 ? 0 : 1));
    MarkerType mt;
    EXPECT_TRUE(mt.DefaultKBShortcuts());
    for (qint64 s = 1; s <= 12; ++s) {
        SCOPED_TRACE(s);
        const QVariant key = keyOf(idBySorting[s]);
        // 48 + s is the digit's character code: 1 gives 49, 9 gives 57. From 10 on the key must
        // read back invalid, not 0.
        if (s <= 9)
            EXPECT_EQ(key.toLongLong(), 48 + s); // hidden (2) and locked (4) types included
        else
            EXPECT_FALSE(key.isValid()) << key.toString().toStdString();
    }
    EXPECT_TRUE(App().SaveNeeded);
}

TEST_F(MarkerTypes, AnEarlierAssignmentIsNeverKept) {
    const qint64 first = addType(1, 53);
    // Holds 49, the very key the first type must get, so it has to move on to 50.
    const qint64 second = addType(2, 49);
    MarkerType().DefaultKBShortcuts();
    EXPECT_EQ(keyOf(first).toLongLong(), 49);
    EXPECT_EQ(keyOf(second).toLongLong(), 50);
}

TEST_F(MarkerTypes, WithoutTypesNothingIsWritten) {
    const quint64 before = ModuleDatabase::dataVersion();
    EXPECT_TRUE(MarkerType().DefaultKBShortcuts());
    EXPECT_EQ(ModuleDatabase::dataVersion(), before);
    EXPECT_FALSE(App().SaveNeeded);
}

TEST_F(MarkerTypes, AFailedReadWritesNothing) {
    ModuleDatabase::myDB()->execute(QStringLiteral("DROP TABLE MARKER_TYPES"));
    // Read after the DROP, so that only the call itself is measured.
    const quint64 before = ModuleDatabase::dataVersion();
    EXPECT_FALSE(MarkerType().DefaultKBShortcuts());
    EXPECT_EQ(ModuleDatabase::dataVersion(), before);
    // Stops here on an empty list, on which first() must not be called.
    ASSERT_EQ(messages.pro.size(), 1);
    EXPECT_TRUE(messages.pro.first().startsWith("Error: "));
}

TEST_F(MarkerTypes, ANewMarkerTypeIsEmpty) {
    const MarkerType mt;
    EXPECT_EQ(mt.dbIndexID, 0);
    EXPECT_EQ(mt.lozengeColor, 0u);
    EXPECT_TRUE(mt.name.isEmpty());
}

} // namespace

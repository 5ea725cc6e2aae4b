/*
 * Gives each marker-type test a project of its own and lets it read back what the code under test
 * stored. Set-up fills the database and registers the fixture's own fakes as the process-wide main
 * window, dialogs and sync target chooser; tear-down undoes this in an order that windows still
 * open depend on. The add helpers write rows straight to the tables and return their IDs, which
 * the query helpers take to check the results.
 */
#include "MarkerTypesFixture.h"

#include "controls/IDialogs.h"
#include "core/database/ModuleDatabase.h"
#include "markertypes/WindowMarkerDetailsPanel.h"
#include "markertypes/WindowSettings01MarkerTypes.h"
#include "markertypes/sync/SyncProblems.h"

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>

void MarkerTypesFixture::SetUp() {
    CoreFixture::SetUp();
    ModuleDatabase::dbaCreateDefaultMarkerTypes();
    // These three calls register pointers to members of this fixture, so TearDown() must reset
    // them before the object dies.
    MarkerTypesMainWindow::set(&mainWindowHost);
    Dialogs::set(&dialogs);
    SyncTargetChooser::set(&chooser);
    SyncProblems::forgetAll();
    trackIntro = addTrack(QStringLiteral("Intro"));
    trackRock = addTrack(QStringLiteral("Rock 'n' Roll"));
    messages.clear();
}

void MarkerTypesFixture::TearDown() {
    // Leftover windows go first, while the fakes are still registered for anything their
    // destructors call.
    if (auto* panel = WindowMarkerDetailsPanel::existing())
        delete panel;
    if (auto* settings = WindowSettings01MarkerTypes::existing())
        delete settings;
    // Without a running event loop, objects passed to deleteLater() would live on into the next
    // test, so their deletion is forced here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MarkerTypesMainWindow::set(nullptr);
    Dialogs::set(nullptr);
    SyncTargetChooser::set(nullptr);
    SyncProblems::forgetAll();
    CoreFixture::TearDown();
}

// A failed ASSERT_TRUE leaves only this function, and the caller carries on. The two tracks are
// not added again, so trackIntro and trackRock still hold IDs from the previous project; the calls
// recorded by the fakes stay too.
void MarkerTypesFixture::newProject() {
    ASSERT_TRUE(ModuleDatabase::dba_InitDB());
    ModuleDatabase::dbaCreateTables();
    ModuleDatabase::dbaCreateDefaultMarkerTypes();
    SyncProblems::forgetAll();
    messages.clear();
}

qint64 MarkerTypesFixture::addTrack(const QString& name) {
    DatabaseRow row;
    // Appends after the highest number in use: if that is 4, the new track gets 5.
    row.setIntegerColumn(QStringLiteral("SORTING_NUMBER"),
                         ModuleDatabase::dbaReturnMAXintegerValue(
                             QStringLiteral("TRACK_LIST"), QStringLiteral("SORTING_NUMBER"), QString()) +
                             1);
    row.setTextColumn(QStringLiteral("TRACK_NAME"), name);
    row.setIntegerColumn(QStringLiteral("TRACK_FRAME_RATE"), 30);
    // EXPECT_TRUE, because ASSERT_TRUE cannot be used in a function that returns a value. After a
    // failure the test goes on, and the returned ID is not that of a new row.
    EXPECT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("TRACK_LIST"), row));
    return ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("TRACK_LIST"));
}

qint64 MarkerTypesFixture::addMarkerType(const QString& name, qint64 sortingNumber, qint64 syncMode,
                                         const QString& syncPath, const QString& color,
                                         const QString& shape) {
    DatabaseRow row;
    row.setIntegerColumn(QStringLiteral("SORTING_NUMBER"), sortingNumber);
    row.setTextColumn(QStringLiteral("MARKER_TYPE_NAME"), name);
    row.setTextColumn(QStringLiteral("MARKER_TYPE_COLOR"), color);
    row.setTextColumn(QStringLiteral("MARKER_TYPE_SHAPE"), shape);
    row.setIntegerColumn(QStringLiteral("MARKER_TYPE_VISABILITY"), 1);
    // Mode 2 makes the type read-only; modes 0 and 1 leave it editable.
    row.setIntegerColumn(QStringLiteral("MARKER_TYPE_EDITABLE"), syncMode == 2 ? 0 : 1);
    row.setIntegerColumn(QStringLiteral("MARKER_TYPE_CLOUDSYNC"), syncMode);
    // With no path the column is left out of the insert rather than set to an empty string.
    if (!syncPath.isEmpty())
        row.setTextColumn(QStringLiteral("MARKER_TYPE_CLOUDSYNC_FILEPATH"), syncPath);
    EXPECT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("MARKER_TYPES"), row));
    return ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("MARKER_TYPES"));
}

qint64 MarkerTypesFixture::addMarker(qint64 trackId, qint64 typeId, double position, const QString& label,
                                     double fade) {
    DatabaseRow row;
    row.setIntegerColumn(QStringLiteral("TRACK_LIST_INDEX_LOOKUP"), trackId);
    row.setDoubleColumn(QStringLiteral("POSITION"), position);
    row.setIntegerColumn(QStringLiteral("MARKER_TYPE_INDEX_LOOKUP"), typeId);
    row.setTextColumn(QStringLiteral("NOTE"), label);
    row.setDoubleColumn(QStringLiteral("FADE"), fade);
    EXPECT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("MARKERS"), row));
    return ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("MARKERS"));
}

qint64 MarkerTypesFixture::typeId(const QString& name) const {
    return ModuleDatabase::dbaSingleIntegerQuery(QStringLiteral("MARKER_TYPES"),
                                                 QStringLiteral("MARKER_TYPE_NAME"), name,
                                                 QStringLiteral("ID"), QString());
}

QVariant MarkerTypesFixture::typeColumn(qint64 id, const QString& column) const {
    const auto row = ModuleDatabase::dbaReturnSingleRow(QStringLiteral("MARKER_TYPES"), QString(),
                                                        QStringLiteral("ID"), QVariant(id));
    // A missing row gives an invalid QVariant.
    return row ? row->column(column) : QVariant();
}

QList<MarkerTypesFixture::MarkerValues> MarkerTypesFixture::markersOfType(qint64 typeId) const {
    QList<MarkerValues> out;
    // The LEFT JOIN keeps markers whose track no longer exists; an inner join would hide them from
    // the test.
    const RowSetPtr rows = ModuleDatabase::dbaReturnRowSetSQL(
        QStringLiteral("SELECT T.TRACK_NAME, M.POSITION, M.NOTE FROM MARKERS M LEFT JOIN TRACK_LIST T "
                       "ON T.ID = M.TRACK_LIST_INDEX_LOOKUP WHERE M.MARKER_TYPE_INDEX_LOOKUP = ?"),
        {QVariant(typeId)});
    if (!rows)
        return out;
    for (rows->moveFirst(); !rows->afterLastRow(); rows->moveNext())
        out << MarkerValues{rows->stringColumn(QStringLiteral("TRACK_NAME")),
                            rows->doubleColumn(QStringLiteral("POSITION")),
                            rows->stringColumn(QStringLiteral("NOTE"))};
    // The query has no ORDER BY, so the order is fixed here: (2.0, B), (1.0, B), (1.0, A) becomes
    // (1.0, A), (1.0, B), (2.0, B). Markers equal in both, on different tracks, have no set order.
    std::sort(out.begin(), out.end(), [](const MarkerValues& a, const MarkerValues& b) {
        return a.position != b.position ? a.position < b.position : a.label < b.label;
    });
    return out;
}

qint64 MarkerTypesFixture::markerCount() const {
    return ModuleDatabase::dbaReturnRowCount(QStringLiteral("MARKERS"), QString(), QVariant());
}

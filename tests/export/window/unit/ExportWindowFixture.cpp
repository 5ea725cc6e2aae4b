#include "ExportWindowFixture.h"

#include "controls/IDialogs.h"
#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"

#include <QTableWidget>
#include <QTest>

void ExportWindowFixture::SetUp() {
    CoreFixture::SetUp();
    // Frees whatever settings object is already there, as the pointer is about to be replaced;
    // deleting null does nothing.
    delete ModuleGlobal::currentExportSettings;
    ModuleGlobal::currentExportSettings = new ExportSettings();
    prefsFile = dir.file(QStringLiteral("VardelosPrefs.xml"));
    ModuleGlobal::mPreferences->pXMLPrefsLocation = prefsFile;
    dialogs = ScriptedDialogs();
    destination = ScriptedDestination();
    // Registers the address of a fixture member, which is why tear-down has to take it back before
    // the fixture is destroyed.
    Dialogs::set(&dialogs);
}

void ExportWindowFixture::TearDown() {
    // The window goes while everything it may still reach is alive.
    window.reset();
    Dialogs::set(nullptr);
    delete ModuleGlobal::currentExportSettings;
    ModuleGlobal::currentExportSettings = nullptr;
    CoreFixture::TearDown();
}

// Page and exec are QVariants, so a test can store NULL in them; frame rate and offset are the
// same for each track.
qint64 ExportWindowFixture::addTrack(qint64 sorting, const QString& name, QVariant page, QVariant exec,
                                     qint64 exported) {
    DatabaseRow row;
    row.setIntegerColumn(QStringLiteral("SORTING_NUMBER"), sorting);
    row.setTextColumn(QStringLiteral("TRACK_NAME"), name);
    row.setIntegerColumn(QStringLiteral("TRACK_FRAME_RATE"), 30);
    row.setDoubleColumn(QStringLiteral("TRACK_OFFSET"), 0.0);
    row.setColumn(QStringLiteral("TRACK_EXPORT_PAGE"), page);
    row.setColumn(QStringLiteral("TRACK_EXPORT_EXEC_ID"), exec);
    row.setIntegerColumn(QStringLiteral("TRACK_EXPORT"), exported);
    // EXPECT, because a function that returns a value cannot use ASSERT. After a failed insert the
    // ID returned below is not that of a new row.
    EXPECT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("TRACK_LIST"), row));
    // Asked for directly after the insert, before another row can become the last one created.
    return ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("TRACK_LIST"));
}

qint64 ExportWindowFixture::addType(qint64 sorting, const QString& name, QVariant exec, const QString& style,
                                    QVariant fix, qint64 enabled, const QString& colour,
                                    const QString& shape) {
    DatabaseRow row;
    row.setIntegerColumn(QStringLiteral("SORTING_NUMBER"), sorting);
    row.setTextColumn(QStringLiteral("MARKER_TYPE_NAME"), name);
    row.setTextColumn(QStringLiteral("MARKER_TYPE_COLOR"), colour);
    row.setTextColumn(QStringLiteral("MARKER_TYPE_SHAPE"), shape);
    row.setColumn(QStringLiteral("MARKER_TYPE_EXPORT_EXEC_ID"), exec);
    row.setTextColumn(QStringLiteral("MARKER_TYPE_EXPORT_PLAYBACK_STYLE"), style);
    row.setColumn(QStringLiteral("MARKER_TYPE_EXPORT_FIX"), fix);
    row.setIntegerColumn(QStringLiteral("MARKER_TYPE_EXPORT_ENABLE"), enabled);
    EXPECT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("MARKER_TYPES"), row));
    return ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("MARKER_TYPES"));
}

// Sets no export columns: the test of a cancelled export relies on MARKER_EXPORT_SEQ_ID being NULL
// until the writer fills it.
qint64 ExportWindowFixture::addMarker(qint64 track, qint64 type, double position) {
    DatabaseRow row;
    row.setIntegerColumn(QStringLiteral("TRACK_LIST_INDEX_LOOKUP"), track);
    row.setIntegerColumn(QStringLiteral("MARKER_TYPE_INDEX_LOOKUP"), type);
    row.setDoubleColumn(QStringLiteral("POSITION"), position);
    row.setTextColumn(QStringLiteral("NOTE"), QStringLiteral("cue"));
    row.setDoubleColumn(QStringLiteral("FADE"), 0.0);
    EXPECT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("MARKERS"), row));
    return ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("MARKERS"));
}

QVariant ExportWindowFixture::stored(const QString& table, qint64 id, const QString& column) {
    const auto row = ModuleDatabase::dbaReturnSingleRow(table, QString(), QStringLiteral("ID"), QVariant(id));
    EXPECT_TRUE(row.has_value()) << table.toStdString() << " " << id;
    // A missing row also gives an invalid QVariant, which isNull() cannot tell from a stored NULL;
    // only the failure recorded above shows the difference.
    return row ? row->column(column) : QVariant();
}

qint64 ExportWindowFixture::storedInt(const QString& table, qint64 id, const QString& column) {
    return DbValue::toInt64(stored(table, id, column));
}

// The reference holds until tear-down or the next open(), which destroys the earlier window.
WindowExportMaster& ExportWindowFixture::open() {
    window = std::make_unique<WindowExportMaster>();
    // Set before the window is shown, so no click can reach a real folder dialog.
    window->DestinationChooser = &destination;
    window->show();
    return *window;
}

void ExportWindowFixture::click(QWidget* control) {
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
}

void ExportWindowFixture::clickCell(QTableWidget* list, int row, int column) {
    // visualRect gives viewport coordinates, so the click goes to the viewport and not to the
    // table widget, whose origin differs by headers and frame. The cell must be scrolled into
    // view.
    const QRect cell = list->visualRect(list->model()->index(row, column));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

// The three helpers build the possible ends of a popup entry, each raising one flag; escaped()
// carries no text.
PopupEntryResult enterReturn(const QString& text) {
    PopupEntryResult r;
    r.dataEntered = text;
    r.EnterPressed = true;
    return r;
}

PopupEntryResult enterTab(const QString& text) {
    PopupEntryResult r;
    r.dataEntered = text;
    r.TabPressed = true;
    return r;
}

PopupEntryResult escaped() {
    PopupEntryResult r;
    r.Cancelled = true;
    return r;
}

// The seven marker types of a new project, and lookups by ID.
#include "core/database/ModuleDatabase.h"
#include "core/database/Schema.h"
#include "core/preferences/XmlWritePrefs.h"

namespace ModuleDatabase {

// The rows are inserted without looking for types that are already there, so a second call would
// try to add the same seven again.
void dbaCreateDefaultMarkerTypes() {
    // The digit keys go to all seven or to none: an application shortcut on
    // "1" to "7" keeps every default type without a key.
    bool assignKeys = true;
    // Codes 49 to 55 are the digits "1" to "7". With no preferences object the check is skipped
    // and the keys are assigned.
    if (ModuleGlobal::mPreferences)
        for (const KeyboardShortcuts& k : std::as_const(ModuleGlobal::mPreferences->pKBShortcuts))
            if (k.kbKey >= 49 && k.kbKey <= 55)
                assignKeys = false;
    static const struct {
        const char* name;
        const char* color;
        const char* shape;
    } defaults[] = {
        {"Choreo", "Color2_Orange", "Circle"},      {"Audio", "Color7_Cyan", "Circle"},
        {"Video", "Color5_Purple", "Square"},       {"Notes", "Color6_Blue", "Circle"},
        {"Lighting", "Color3_Red", "Triangle"},     {"Pyro", "Color8_Green", "SquarePoint"},
        {"Automation", "Color4_Pink", "Triangle"},
    };
    // The sorting number also yields the key: the first type gets 1 and so code 1 + 48 = 49, the
    // seventh gets 7 and 55. An eighth entry would need the range tested above to reach 56.
    qint64 sorting = 1;
    for (const auto& d : defaults)
        dbaCreateMarkerType(sorting++, QString::fromLatin1(d.name), QString::fromLatin1(d.color),
                            QString::fromLatin1(d.shape), 1, 1, 0, assignKeys);
    dbaReportContents(QStringLiteral("MARKER_TYPES"), QStringLiteral("MARKER_TYPE_NAME"));
}

// Adds one type through dbaAddRow, which shows its own message when the insert fails; the caller
// is told nothing. The shortcut is a digit key only for sorting numbers 1 to 9, as 10 would give
// 58, the code of the colon.
void dbaCreateMarkerType(qint64 sortingNumber, const QString& name, const QString& colorName,
                         const QString& shapeName, qint64 visibility, qint64 editable, qint64 syncMode,
                         bool assignShortcut) {
    DatabaseRow row;
    row.setIntegerColumn(QStringLiteral("SORTING_NUMBER"), sortingNumber);
    row.setTextColumn(QStringLiteral("MARKER_TYPE_NAME"), name);
    row.setTextColumn(QStringLiteral("MARKER_TYPE_COLOR"), colorName);
    row.setTextColumn(QStringLiteral("MARKER_TYPE_SHAPE"), shapeName);
    row.setIntegerColumn(QStringLiteral("MARKER_TYPE_VISABILITY"), visibility);
    row.setIntegerColumn(QStringLiteral("MARKER_TYPE_EDITABLE"), editable);
    row.setIntegerColumn(QStringLiteral("MARKER_TYPE_CLOUDSYNC"), syncMode);
    // Without a key the column is left out of the INSERT, so the table's own default applies.
    if (assignShortcut)
        row.setIntegerColumn(QStringLiteral("MARKER_TYPE_KEYBOARD_SHORTCUT"), sortingNumber + 48);
    if (dbaAddRow(QString::fromLatin1(Schema::MARKER_TYPES), row))
        ModuleGlobal::log(QStringLiteral("DB Row Added:"));
}

// An unknown name gives 0x000000, which a caller cannot tell from a palette entry that is really
// black.
ModuleGlobal::Color paletteColorOrBlack(const QString& name) {
    const ModuleGlobal::PaletteEntry* entry = ModuleGlobal::findPaletteEntry(name);
    return entry ? entry->color : 0x000000;
}

// The ID is passed as text; since ID is an INTEGER PRIMARY KEY, SQLite turns "12" into 12 before
// comparing. The other lookups here rely on the same conversion.
ModuleGlobal::Color dbaMarkerColorLookup(qint64 markerTypeId) {
    return paletteColorOrBlack(dbaSingleStringQuery(QStringLiteral("MARKER_TYPES"), QStringLiteral("ID"),
                                                    QString::number(markerTypeId),
                                                    QStringLiteral("MARKER_TYPE_COLOR"), QString()));
}

ModuleGlobal::Color dbaMarkerColorLookupTouchbar(qint64 markerTypeId) {
    const ModuleGlobal::Color c = dbaMarkerColorLookup(markerTypeId);
    // Black means no palette name matched: it is returned as it is.
    return c == 0x000000 ? c : ModuleGlobal::Brightness(c, 0.3, 1.0);
}

QString dbaMarkerShapeLookup(qint64 markerTypeId) {
    return dbaSingleStringQuery(QStringLiteral("MARKER_TYPES"), QStringLiteral("ID"), QString::number(markerTypeId),
                                QStringLiteral("MARKER_TYPE_SHAPE"), QString());
}

QString dbaMarkerTypeNameLookup(qint64 markerTypeId) {
    return dbaSingleStringQuery(QStringLiteral("MARKER_TYPES"), QStringLiteral("ID"), QString::number(markerTypeId),
                                QStringLiteral("MARKER_TYPE_NAME"), QString());
}

// Returns 0 both for a marker that does not exist and for one whose track is NULL.
qint64 dbaMarkerTrackIDLookup(qint64 markerId) {
    return dbaSingleIntegerQuery(QStringLiteral("MARKERS"), QStringLiteral("ID"), QString::number(markerId),
                                 QStringLiteral("TRACK_LIST_INDEX_LOOKUP"), QString());
}

QString dbaMarkerTrackNameLookup(qint64 trackId) {
    return dbaSingleStringQuery(QStringLiteral("TRACK_LIST"), QStringLiteral("ID"), QString::number(trackId),
                                QStringLiteral("TRACK_NAME"), QString());
}

} // namespace ModuleDatabase

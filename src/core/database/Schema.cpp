/*
 * Describes the tables of a project as data and checks names against that description. makeTable
 * derives the list of column names from the same text that createStatement puts into the CREATE
 * TABLE statement, so the two cannot drift apart. findTable and canonicalColumn turn a caller's
 * spelling into the schema's own, and checkedOrderBy builds on canonicalColumn to rebuild a sort
 * clause from known names. Callers can put the results into SQL text, where names cannot be bound
 * as parameters.
 */
#include "core/database/Schema.h"

#include <QRegularExpression>

namespace Schema {
namespace {

Table makeTable(const char* name, const char* columnList) {
    Table t;
    t.name = QString::fromLatin1(name);
    t.columnList = QString::fromLatin1(columnList);
    t.columns << QStringLiteral("ID");
    // Entries are split at comma plus space, and the first word of each is the column name: "FADE
    // numeric default 0" gives FADE. A column list therefore needs exactly ", " between entries,
    // and no type or default value may contain that pair of characters.
    for (const QString& entry : t.columnList.split(QStringLiteral(", ")))
        t.columns << entry.section(QLatin1Char(' '), 0, 0);
    return t;
}

// Whether SQLite takes two names for the same: it ignores the letter case
// of ASCII letters only, so "MARKER\u017F" is not "MARKERS".
bool sameSqlName(const QString& a, const QString& b) {
    // Equal lengths also keep b.at(i) within range in the loop below.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        // Adding 32 turns an ASCII capital into its small letter, as 'M' (77) into 'm' (109).
        // Every other character is compared as it stands.
        const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (lower(x) != lower(y))
            return false;
    }
    return true;
}

} // namespace

const QList<Table>& tables() {
    // Built once, at the first call, and constant from then on. findTable hands out pointers into
    // this list, so they stay valid between calls and callers do not own them.
    static const QList<Table> all = {
        makeTable(DB_VERSION, "VERSION_NUMBER integer"),
        makeTable(UNDO_BUFFER, "INSTRUCTION text"),
        makeTable(UNDO_MARKERS,
                  "MARKERS_ID numeric, TRACK_LIST_INDEX_LOOKUP numeric, POSITION numeric, POSITION_OFFSET numeric, "
                  "MARKER_TYPE_INDEX_LOOKUP numeric, NOTE text, FADE numeric, EXEC_REF text, EXEC_ACTION text, "
                  "MARKER_EXPORT_CUE_ID numeric, M_SELECTED text, UNDO_STACK_INDEX numeric"),
        makeTable(UNDO_STATUS,
                  "UNDO_STACK_INDEX numeric, U_PLAYHEAD_POSITION numeric, U_MARKERLIST_SCROLL_POSITION numeric"),
        makeTable(AUTO_SAVE, "NATIVE_PATH text, CALCULATED_DATETIME number"),
        makeTable(MARKER_TYPES,
                  "SORTING_NUMBER integer, MARKER_TYPE_NAME text, MARKER_TYPE_COLOR text, MARKER_TYPE_SHAPE text, "
                  "MARKER_TYPE_VISABILITY integer default 1, MARKER_TYPE_EDITABLE integer default 1, "
                  "MARKER_TYPE_CLOUDSYNC integer default 0, MARKER_TYPE_CLOUDSYNC_FILEPATH text, "
                  "MARKER_TYPE_CLOUDSYNC_FILE_MODIFICATION_DATETIME text, MARKER_TYPE_EXPORT_ENABLE integer default 1, "
                  "MARKER_TYPE_EXPORT_SEQU_NAME text, MARKER_TYPE_EXPORT_EXEC_PAGE integer, "
                  "MARKER_TYPE_EXPORT_EXEC_ID integer, MARKER_TYPE_EXPORT_PLAYBACK_STYLE text default 'Goto', "
                  "MARKER_TYPE_EXPORT_FIX integer default 0, MARKER_TYPE_KEYBOARD_SHORTCUT integer"),
        makeTable(TRACK_LIST,
                  "SORTING_NUMBER integer, TRACK_EXPORT integer default 1, TRACK_EXPORT_EXEC_ID integer, "
                  "TRACK_EXPORT_PAGE integer, TRACK_NAME text, TRACK_FRAME_RATE numeric, TRACK_OFFSET numeric, "
                  "TRACK_OVERIDE_FRAME_RATE numeric, TRACK_OVERIDE_FRAME_RATE_VALUE numeric, TRACK_OVERIDE_OFFSET "
                  "numeric, TRACK_OVERIDE_OFFSET_value text, TRACK_FILEPATH_PRIMARY text, TRACK_FILEPATH_SECONDARY "
                  "text, TRACK_FILEPATH_TERTIARY text, TRACK_FILE_SECONDARY_OFFSET real, TRACK_FILE_TERTIARY_OFFSET "
                  "real, TRACK_IMAGE_PRIMARY blob, TRACK_IMAGE_SECONDARY blob, TRACK_IMAGE_TERTIARY blob, "
                  "TRACK_AUDIO_PRIMARY_LEFT text, TRACK_AUDIO_PRIMARY_RIGHT text, TRACK_AUDIO_PRIMARY_LEFT_MONO text, "
                  "TRACK_AUDIO_PRIMARY_RIGHT_MONO text, TRACK_AUDIO_PRIMARY_STEREO text, TRACK_AUDIO_SETTING integer, "
                  "TRACK_FILE_PRIMARY_MODIFICATION_DATETIME text, TRACK_FILEPATH_PRIMARY_PROBE_DURATION number, "
                  "TRACK_FILE_SECONDARY_MODIFICATION_DATETIME text, TRACK_FILEPATH_SECONDARY_PROBE_DURATION number, "
                  "TRACK_FILE_TERTIARY_MODIFICATION_DATETIME text, TRACK_FILEPATH_TERTIARY_PROBE_DURATION number, "
                  "LTC_STRIPE numeric, LTC_STRIPE_IS_RIGHT numeric, PERSISTANT_USER_POSITION numeric"),
        makeTable(MARKERS,
                  "MARKERS_ID numeric, TRACK_LIST_INDEX_LOOKUP numeric, POSITION numeric, POSITION_OFFSET numeric, "
                  "MARKER_TYPE_INDEX_LOOKUP numeric, NOTE text, FADE numeric default 0, EXEC_REF text, EXEC_ACTION "
                  "text, MARKER_EXPORT_PAGE numeric, MARKER_EXPORT_EXEC_ID numeric, MARKER_EXPORT_SEQ_ID numeric, "
                  "MARKER_EXPORT_SEQ_NAME text, MARKER_EXPORT_CUE_ID numeric, M_SELECTED text"),
    };
    return all;
}

// The ID column is written here because columnList leaves it out. DB_VERSION becomes "CREATE TABLE
// DB_VERSION (ID INTEGER PRIMARY KEY, VERSION_NUMBER integer);".
QString createStatement(const Table& table) {
    return QStringLiteral("CREATE TABLE ") + table.name + QStringLiteral(" (ID INTEGER PRIMARY KEY, ") +
           table.columnList + QStringLiteral(");");
}

const Table* findTable(const QString& name) {
    for (const Table& t : tables())
        if (sameSqlName(t.name, name))
            return &t;
    return nullptr;
}

// Gives back the stored spelling and not the argument: "track_overide_offset_VALUE" returns
// "TRACK_OVERIDE_OFFSET_value", whose mixed case is that of the column list.
QString canonicalColumn(const Table& table, const QString& column) {
    for (const QString& c : table.columns)
        if (sameSqlName(c, column))
            return c;
    return {};
}

bool isKnownColumn(const QString& table, const QString& column) {
    const Table* t = findTable(table);
    // The pointer is tested first, since an unknown table gives nullptr.
    return t && !canonicalColumn(*t, column).isEmpty();
}

// The result is put together from schema names and the words ASC and DESC, never copied from the
// input. For MARKERS, " position desc, id" gives "POSITION DESC, ID". One bad term rejects the
// whole clause, so a caller does not get a partial sort order.
QString checkedOrderBy(const Table& table, const QString& orderBy) {
    // Group 1 is the column name and group 2 the optional direction. The anchors make the pattern
    // cover the whole term, so an expression, a quoted name or a COLLATE suffix does not match.
    static const QRegularExpression term(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)(?:\\s+(ASC|DESC))?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    // Splitting keeps empty parts, so an empty clause, a doubled comma or a trailing comma yields
    // a part that fails the match and returns an empty string.
    for (const QString& part : orderBy.split(QLatin1Char(','))) {
        const auto m = term.match(part);
        if (!m.hasMatch())
            return {};
        const QString column = canonicalColumn(table, m.captured(1));
        if (column.isEmpty())
            return {};
        out << (m.captured(2).isEmpty() ? column : column + QLatin1Char(' ') + m.captured(2).toUpper());
    }
    return out.join(QStringLiteral(", "));
}

} // namespace Schema

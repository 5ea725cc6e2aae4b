/*
 * Turns MARKERS rows into Marker objects, writes groups of columns back, and works out the texts
 * and positions shown for a marker. Reading goes through markerFrom(), fed by a DatabaseRow or a
 * stepped Statement, so both follow the same rules. Updates find their row by markerUID;
 * CreateMarkerAtTime() inserts without setting markerUID, so the new row must be read back before
 * it can be updated. Type and track values come from MarkerLookup, and the overloads that take
 * LoadedTrackInfo let a loop fetch it once.
 */
#include "model/Marker.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"
#include "core/global/SystemLog.h"
#include "core/preferences/XmlWritePrefs.h"
#include "model/MarkerLookup.h"
#include "model/RowUpdate.h"

#include <QLocale>

#include <cmath>
#include <optional>

namespace {

// The words M_SELECTED holds. ReadFromRow compares them exactly, so "true" or "1" in a row reads
// as not selected.
const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");

using RowUpdate::markChanged;

// One UPDATE of the row markerId (see RowUpdate::byId).
bool updateMarkerRow(const QString& statement, QVariantList values, qint64 markerId) {
    // The statements passed here list their values first and end in WHERE ID = ?, the place for
    // markerId.
    return RowUpdate::byId(statement, std::move(values), markerId, QStringLiteral("marker"));
}

} // namespace

// ---- rows ----

namespace {

// The MARKERS columns a marker is made from.
enum StoredColumn {
    // The values index both storedColumnName's table and ReadFromStatement::index, so they must
    // start at 0 without gaps, and kStoredColumns must stay last as the count.
    ColumnId,
    ColumnPosition,
    ColumnType,
    ColumnNote,
    ColumnFade,
    ColumnExecRef,
    ColumnSelected,
    kStoredColumns
};

const QString& storedColumnName(StoredColumn column) {
    // In the order of StoredColumn: ColumnNote is 3 and gives NOTE. A new column needs its name at
    // the same place here.
    static const QString names[kStoredColumns] = {
        QStringLiteral("ID"),        QStringLiteral("POSITION"), QStringLiteral("MARKER_TYPE_INDEX_LOOKUP"),
        QStringLiteral("NOTE"),      QStringLiteral("FADE"),     QStringLiteral("EXEC_REF"),
        QStringLiteral("M_SELECTED")};
    return names[column];
}

// The one place stored values become a marker, whatever they are read from:
// `read` gives a column as an integer, a real or a text.
template <typename Read> Marker markerFrom(const Read& read) {
    // Fields that no column feeds, such as mHoverHighlight and mListboxIndex, keep the defaults of
    // a new Marker.
    Marker m;
    m.markerUID = read.integer(ColumnId);
    // Times from a hand-edited row are brought into the program's range.
    m.markerPositionSeconds = ModuleGlobal::clampTime(read.real(ColumnPosition));
    m.markerTypeIndexLookup = read.integer(ColumnType);
    m.markerLabel = read.text(ColumnNote);
    m.markerFade = ModuleGlobal::clampTime(read.real(ColumnFade));
    m.markerExecRef = read.text(ColumnExecRef);
    m.mSelected = read.textIs(ColumnSelected, kTrue);
    return m;
}

// Holds only a reference, so it must not outlive the row; fromRow() uses it within a single
// expression.
struct ReadFromRow {
    const DatabaseRow& row;
    qint64 integer(StoredColumn c) const { return row.intColumn(storedColumnName(c)); }
    double real(StoredColumn c) const { return row.doubleColumn(storedColumnName(c)); }
    QString text(StoredColumn c) const { return row.stringColumn(storedColumnName(c)); }
    bool textIs(StoredColumn c, const QString& word) const { return text(c) == word; }
};

// A statement's row by column index, the indexes looked up once by name as
// a DatabaseRow made of the row would answer (case ignored; of two columns
// of one name, the later); a column the statement lacks reads as NULL.
struct ReadFromStatement {
    // A pointer to the statement, so one reader serves a whole query: stepping changes the values
    // but not the column indexes.
    const Statement* row = nullptr;
    int index[kStoredColumns];

    explicit ReadFromStatement(const Statement& statement) : row(&statement) {
        const int count = statement.columnCount();
        for (int c = 0; c < kStoredColumns; ++c) {
            // Stays -1 for a missing column. The search below has no early exit, which is what
            // lets the later of two equal names win.
            index[c] = -1;
            for (int i = 0; i < count; ++i)
                if (statement.columnName(i).compare(storedColumnName(static_cast<StoredColumn>(c)),
                                                    Qt::CaseInsensitive) == 0)
                    index[c] = i;
        }
    }
    qint64 integer(StoredColumn c) const { return DbValue::toInt64(*row, index[c]); }
    double real(StoredColumn c) const { return DbValue::toDouble(*row, index[c]); }
    QString text(StoredColumn c) const { return DbValue::toText(*row, index[c]); }
    bool textIs(StoredColumn c, const QString& word) const { return DbValue::textIs(*row, index[c], word); }
};

} // namespace

Marker Marker::fromRow(const DatabaseRow& row) {
    return markerFrom(ReadFromRow{row});
}

QList<Marker> Marker::loadForTrack(qint64 trackId) {
    QList<Marker> markers;
    // The query's result is not passed on, so a caller that must tell a failed query from a track
    // without markers uses readForTrack().
    readForTrack(trackId, [&markers](Marker&& m) { markers << std::move(m); });
    return markers;
}

bool Marker::readForTrack(qint64 trackId, const std::function<void(Marker&&)>& take) {
    std::optional<ReadFromStatement> read;
    return ModuleDatabase::dbaForEachRowSQL(
        QStringLiteral("SELECT * FROM MARKERS WHERE TRACK_LIST_INDEX_LOOKUP = ? ORDER BY POSITION"),
        {QVariant(trackId)}, [&](const Statement& row) {
            // The reader is built at the first row, when a statement is at hand. With 12 columns
            // in the table the search makes 7 x 12 = 84 name comparisons, once per query and not
            // once per marker.
            if (!read)
                read.emplace(row);
            take(markerFrom(*read));
        });
}

// ---- writes ----

bool Marker::CreateMarkerAtTime(double seconds) { return CreateMarkerAtTime(seconds, ModelServices::loadedTrack()); }

// Taking the track as an argument lets a caller add several markers with one LoadedTrackInfo; the
// other overload fetches it for each marker, which without an installed view means a query.
bool Marker::CreateMarkerAtTime(double seconds, const LoadedTrackInfo& loadedTrack) {
    if (!loadedTrack.loaded) {
        SystemLog::warning(QStringLiteral("No track is loaded: no marker was made"));
        return false;
    }
    // Stored in the object before the insert, so the rounded time stays there even when the insert
    // fails.
    markerPositionSeconds = ModuleGlobal::RoundToFrame(seconds, loadedTrack.frameRate);
    DatabaseRow row;
    row.setIntegerColumn(QStringLiteral("TRACK_LIST_INDEX_LOOKUP"), loadedTrack.id);
    row.setDoubleColumn(QStringLiteral("POSITION"), markerPositionSeconds);
    row.setIntegerColumn(QStringLiteral("MARKER_TYPE_INDEX_LOOKUP"), markerTypeIndexLookup);
    row.setTextColumn(QStringLiteral("NOTE"), markerLabel);
    row.setDoubleColumn(QStringLiteral("FADE"), markerFade);
    row.setTextColumn(QStringLiteral("EXEC_REF"), QStringLiteral("EXEC_REF"));
    row.setTextColumn(QStringLiteral("EXEC_ACTION"), QStringLiteral("EXEC_ACTION"));
    // Taken from loadedTrack because markerPositionOffsetSeconds() finds the track through
    // markerUID, which a new marker does not have yet.
    row.setDoubleColumn(QStringLiteral("POSITION_OFFSET"), loadedTrack.offset);
    row.setTextColumn(QStringLiteral("M_SELECTED"), mSelected ? kTrue : kFalse);
    const bool added = ModuleDatabase::dbaAddRow(QStringLiteral("MARKERS"), row);
    if (added)
        SystemLog::notice(QStringLiteral("AddedMarker"));
    markChanged();
    return added;
}

bool Marker::UpdateDBCurrentPosition() {
    // The frame rate is the loaded track's, while the offset written below is that of the marker's
    // own track, found through markerUID.
    const double rounded = ModuleGlobal::RoundToFrame(markerPositionSeconds, ModelServices::loadedTrack().frameRate);
    const bool ok = updateMarkerRow(QStringLiteral("UPDATE MARKERS SET POSITION = ?, POSITION_OFFSET = ? WHERE ID = ?"),
                                    {QVariant(rounded), QVariant(markerPositionOffsetSeconds())}, markerUID);
    SystemLog::notice(QStringLiteral("^*^*^*^*^*^**^*^*^*^*^*^*^*^*^*^*^*^*^^*MARKER POSITION NOW = ") +
                      QString::number(rounded, 'f', QLocale::FloatingPointShortest));
    return ok;
}

bool Marker::UpdateDBMarkerFade() {
    // Written as it stands; the clamp to the program's time range comes when markerFrom() reads
    // the row.
    return updateMarkerRow(QStringLiteral("UPDATE MARKERS SET FADE = ? WHERE ID = ?"), {QVariant(markerFade)},
                           markerUID);
}

bool Marker::UpdateDBMarkerType() {
    return updateMarkerRow(QStringLiteral("UPDATE MARKERS SET MARKER_TYPE_INDEX_LOOKUP = ? WHERE ID = ?"),
                           {QVariant(markerTypeIndexLookup)}, markerUID);
}

bool Marker::UpdateDBSelectionStatus() {
    return updateMarkerRow(QStringLiteral("UPDATE MARKERS SET M_SELECTED = ? WHERE ID = ?"),
                           {QVariant(mSelected ? kTrue : kFalse)}, markerUID);
}

// ---- derived values ----

QString Marker::fadeDisplay(double fade) {
    // "##.#": no leading zero, one decimal shown only when it is not zero.
    const qint64 tenths = static_cast<qint64>(std::round(std::fabs(fade) * 10.0));
    QString text;
    // Tested after rounding and before the sign: 0.04 and -0.04 both give 0 tenths and an empty
    // text, with no lone minus sign.
    if (tenths == 0)
        return text;
    // A long list writes every fade at each rebuild: one text, reserved once.
    text.reserve(24);
    if (fade < 0.0)
        text += QLatin1Char('-');
    // 12.34 gives 123 tenths, so 12 and then .3 are written. 0.96 rounds up to 10 tenths and gives
    // "1"; -0.26 gives 3 tenths without a whole part, hence "-.3".
    if (tenths / 10 != 0)
        text += QString::number(tenths / 10);
    if (tenths % 10 != 0) {
        text += QLatin1Char('.');
        text += QChar(static_cast<char16_t>(u'0' + tenths % 10));
    }
    return text;
}

QString Marker::cMarkerFadeDisplay() const { return fadeDisplay(markerFade); }

qint64 Marker::cMarkerPositionInPixels() const {
    // Fetches track and geometry at each call; a loop over many markers should fetch both once and
    // use the overload.
    return cMarkerPositionInPixels(ModelServices::loadedTrack(), ModelServices::timeline());
}

qint64 Marker::cMarkerPositionInPixels(const LoadedTrackInfo& loadedTrack, const TimelineGeometry& timeline) const {
    // The duration is a divisor below. The negated comparison also turns away a NaN, which a test
    // for <= 0.0 would let through.
    if (!loadedTrack.loaded || !loadedTrack.hasWaveform || !(loadedTrack.primaryDuration > 0.0))
        return 0;
    // With zoom 2, width 1000, a duration of 100 s and a scroll of 150, a marker at 30 s lies at 2
    // * 1000 / 100 * 30 - 150 = 450.
    const double x = timeline.zoom * timeline.width / loadedTrack.primaryDuration * markerPositionSeconds -
                     static_cast<double>(timeline.scrollOffset);
    // Converting a NaN or an infinity to an integer is undefined in C++, so it must be caught
    // before the cast.
    if (!std::isfinite(x))
        return 0;
    // Cuts toward zero: 450.9 becomes 450 and -3.7 becomes -3. A negative result is a marker
    // scrolled off to the left.
    return static_cast<qint64>(std::trunc(x));
}

// Like the other getters of type values, this reads a default TypeValues when the type's ID has no
// row, so a marker of a deleted type still gets an answer.
ModuleGlobal::Color Marker::markerColor() const { return MarkerLookup::markerType(markerTypeIndexLookup).color; }

QString Marker::markerPositionDisplay() const {
    // Before a preferences object exists, the time is shown without the offset.
    const bool showOffset = ModuleGlobal::mPreferences && ModuleGlobal::mPreferences->pShowOffset;
    return markerPositionDisplay(ModelServices::loadedTrack().frameRate, showOffset);
}

QString Marker::markerPositionDisplay(qint64 frameFormat, bool showOffset) const {
    double t = markerPositionSeconds;
    // A marker at 10 s on a track with an offset of 3600 s is shown as 3610 s, one hour and ten
    // seconds.
    if (showOffset)
        t += markerPositionOffsetSeconds();
    return ModuleGlobal::secondsToHHMMSSFF(t, frameFormat);
}

// The track's current offset, not the POSITION_OFFSET stored in the marker's row, so a changed
// track offset shows without rewriting markers.
double Marker::markerPositionOffsetSeconds() const { return MarkerLookup::track(markerTrackID()).offset; }

QString Marker::markerShape() const { return MarkerLookup::markerType(markerTypeIndexLookup).shape; }

qint64 Marker::markerTrackID() const {
    const quint64 version = ModuleDatabase::dataVersion();
    // The lookup costs a query, so its answer is kept, a 0 for not found included, until the data
    // version changes. The cache does not watch markerUID: set that before the first read.
    if (!mTrackIdKnown || mTrackIdVersion != version) {
        mTrackIdCache = MarkerLookup::trackOfMarker(markerUID);
        // This version was read before the query, so a change in between makes the next call ask
        // again.
        mTrackIdVersion = version;
        mTrackIdKnown = true;
    }
    return mTrackIdCache;
}

QString Marker::markerTrackName() const { return MarkerLookup::track(markerTrackID()).name; }

qint64 Marker::markerTypeCloudSync() const { return MarkerLookup::markerType(markerTypeIndexLookup).cloudSync; }

bool Marker::markerTypeEditable() const { return MarkerLookup::markerType(markerTypeIndexLookup).editable; }

QString Marker::markerTypeName() const { return MarkerLookup::markerType(markerTypeIndexLookup).name; }

bool Marker::markerTypeVisability() const { return MarkerLookup::markerType(markerTypeIndexLookup).visible; }

QString Marker::xmlEscaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    // One pass over the input, so an ampersand written as part of an entity is not escaped again.
    // Text that already holds entities is: A&amp;B becomes A&amp;amp;B.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'\'':
            out += QStringLiteral("&apos;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString Marker::xmlEscapedLabel() const { return xmlEscaped(markerLabel); }

QString Marker::xmlEscapedTrackName() const { return xmlEscaped(markerTrackName()); }

#include "export/writer/XmlWriteTimecode.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/RowSet.h"
#include "core/database/SqlSortKeys.h"
#include "core/database/Transaction.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/Services.h"
#include "core/global/SystemLog.h"
#include "core/preferences/ExportSettings.h"
#include "core/preferences/XmlWritePrefs.h"
#include "export/writer/ConsoleFormat.h"
#include "export/writer/ExportDestination.h"
#include "export/writer/ExportFailure.h"
#include "export/writer/ExportGrouping.h"
#include "export/writer/ExportQueryRow.h"
#include "export/writer/IExportDestinationChooser.h"

#include <QBuffer>
#include <QDir>
#include <QLocale>
#include <QStringBuilder>
#include <QXmlStreamWriter>
#include <cmath>
#include <algorithm>
#include <charconv>
#include <numeric>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

using namespace ModuleGlobal;

namespace {

const QString kDq = QStringLiteral("\"");

// The result columns, one table a line; the three IDs get names of their own.
const QString kExportColumns = QStringLiteral(
    "SELECT"
    " TRACK_LIST.ID AS TRACK_LIST_ID, TRACK_LIST.SORTING_NUMBER, TRACK_LIST.TRACK_NAME,"
    " TRACK_LIST.TRACK_OFFSET, TRACK_LIST.TRACK_FRAME_RATE, TRACK_LIST.TRACK_EXPORT_PAGE,"
    " TRACK_LIST.TRACK_EXPORT_EXEC_ID,"
    " MARKER_TYPES.ID AS MARKER_TYPES_ID, MARKER_TYPES.MARKER_TYPE_NAME,"
    " MARKER_TYPES.MARKER_TYPE_EXPORT_EXEC_ID, MARKER_TYPES.MARKER_TYPE_EXPORT_PLAYBACK_STYLE,"
    " MARKER_TYPES.MARKER_TYPE_EXPORT_FIX,"
    " MARKERS.ID AS MARKERS_ID, MARKERS.POSITION, MARKERS.POSITION_OFFSET, MARKERS.NOTE, MARKERS.FADE,"
    " MARKERS.MARKER_EXPORT_PAGE, MARKERS.MARKER_EXPORT_EXEC_ID, MARKERS.MARKER_EXPORT_SEQ_ID,"
    " MARKERS.MARKER_EXPORT_SEQ_NAME, MARKERS.MARKER_EXPORT_CUE_ID");
const QString kExportFrom = QStringLiteral(
    " FROM MARKERS"
    " JOIN MARKER_TYPES ON MARKERS.MARKER_TYPE_INDEX_LOOKUP = MARKER_TYPES.ID"
    " JOIN TRACK_LIST ON MARKERS.TRACK_LIST_INDEX_LOOKUP = TRACK_LIST.ID");

// Every numbered marker with what its timecode event needs, grouped by
// sequence and in cue order within it.
const QString kNumberedMarkersQuery =
    QStringLiteral("SELECT MARKERS.POSITION, MARKERS.NOTE, MARKERS.FADE, MARKERS.MARKER_EXPORT_CUE_ID,"
                   " TRACK_LIST.TRACK_OFFSET, TRACK_LIST.ID, MARKERS.MARKER_EXPORT_SEQ_ID"
                   " FROM MARKERS JOIN TRACK_LIST ON MARKERS.TRACK_LIST_INDEX_LOOKUP = TRACK_LIST.ID"
                   " WHERE MARKERS.MARKER_EXPORT_SEQ_ID IS NOT NULL"
                   " ORDER BY MARKERS.MARKER_EXPORT_SEQ_ID, MARKERS.MARKER_EXPORT_CUE_ID, MARKERS.ID");

bool isTemp(const QString& style) {
    return style.compare(QLatin1String("Temp"), Qt::CaseInsensitive) == 0;
}

QString num(qint64 n) {
    return QString::number(n);
}

// "<rate> FPS", or empty for the millisecond frame format.
QString frameFormatText(const QVariant& rate) {
    if (DbValue::toDouble(rate) == 1000.0)
        return {};
    return DbValue::toText(rate) + QStringLiteral(" FPS");
}

// A column every reader of a sequence row relies on.
int requireColumn(const RowSet& rows, const char* name) {
    const int i = rows.columnIndex(QLatin1String(name));
    if (i < 0)
        throw ExportFailure(QStringLiteral("the sequence rows have no column ") + QLatin1String(name) +
                            QLatin1Char('.'));
    return i;
}

enum class EventKind { Goto, Go, Temp, Plain };

// XML text built as UTF-8, escaped as QXmlStreamWriter escapes: attribute
// values in double quotes with < > & " and the white space characters as
// references; element text with < > & ". A character XML 1.0 cannot hold
// is left out and marks the text as failed, as the stream writer does.
struct XmlText {
    // The object's text itself: written here as the stream writer would
    // write it, it needs no conversion or copy afterwards.
    QString out;
    bool encodingError = false;

    void raw(std::string_view text) { out.append(QLatin1String(text.data(), qsizetype(text.size()))); }
    void number(qint64 n) {
        // The decimal digits QString::number gives, without its allocation.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        out.append(QLatin1String(digits, end - digits));
    }
    void attribute(const char* name, qint64 value) {
        raw(" ");
        raw(name);
        raw("=\"");
        number(value);
        out.append(QLatin1Char('"'));
    }
    void attribute(const char* name, const QString& value) {
        raw(" ");
        raw(name);
        raw("=\"");
        escaped(value, true);
        out.append(QLatin1Char('"'));
    }
    void textElement(const char* name, const QString& text) {
        raw("<");
        raw(name);
        raw(">");
        escaped(text, false);
        raw("</");
        raw(name);
        raw(">");
    }
    void escaped(const QString& text, bool attributeValue) {
        const qsizetype n = text.size();
        const QChar* chars = text.constData();
        qsizetype plainFrom = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t u = chars[i].unicode();
            const char* replacement = nullptr;
            switch (u) {
            case '<':
                replacement = "&lt;";
                break;
            case '>':
                replacement = "&gt;";
                break;
            case '&':
                replacement = "&amp;";
                break;
            case '"':
                replacement = "&quot;";
                break;
            case '\t':
                replacement = attributeValue ? "&#9;" : nullptr;
                break;
            case '\n':
                replacement = attributeValue ? "&#10;" : nullptr;
                break;
            case '\r':
                replacement = attributeValue ? "&#13;" : nullptr;
                break;
            default:
                // What XML cannot hold: other control characters, the two
                // non-characters, a surrogate without its other half.
                if ((u < 0x20) || u == 0xFFFE || u == 0xFFFF)
                    encodingError = true;
                else if (QChar::isHighSurrogate(u) && i + 1 < n && chars[i + 1].isLowSurrogate())
                    ++i;
                else if (QChar::isSurrogate(u))
                    encodingError = true;
                continue;
            }
            if (!replacement)
                continue;
            out.append(chars + plainFrom, i - plainFrom);
            raw(replacement);
            plainFrom = i + 1;
        }
        out.append(chars + plainFrom, n - plainFrom);
    }
};

} // namespace

XmlWriteTimecode::XmlWriteTimecode() : Clock([] { return QDateTime::currentDateTime(); }) {}

ExportSettings& XmlWriteTimecode::settings() const {
    if (!Settings)
        throw ExportFailure(QStringLiteral("no export settings were given."));
    return *Settings;
}

bool XmlWriteTimecode::useFadeTimes() const {
    if (!mPreferences)
        throw ExportFailure(QStringLiteral("the preferences are not loaded."));
    return mPreferences->pUseFadeTimesForMarkers;
}

double XmlWriteTimecode::latencySeconds(double frameRate) const {
    return HHMMSSFFToSeconds(0, 0, 0, settings().pGlobalNegativeOffsetFrames, static_cast<qint64>(frameRate));
}

QString XmlWriteTimecode::dateTimeText() const {
    return Clock().toString(QLatin1String(ConsoleFormat::kDateTimeFormat));
}

// ---- the run ----

XmlWriteTimecode::Outcome XmlWriteTimecode::writeXMLData00SetExportLocation() {
    try {
        if (!DestinationChooser)
            throw ExportFailure(QStringLiteral("no folder chooser was given."));
        settings();
        const QString chosen =
            DestinationChooser->chooseExportFolder(QLatin1String(ConsoleFormat::kDestinationDialogTitle),
                                                   QLatin1String(ConsoleFormat::kDestinationDialogAccept));
        if (chosen.isEmpty())
            return Outcome::Cancelled;
        ExportFolder_MA2_plugins = ExportDestination::prepare(chosen);
        writeXMLData01();
        return Outcome::Exported;
    } catch (const ExportFailure& e) {
        FailureReason = e.message();
    } catch (const std::exception& e) {
        // Database errors and anything else unexpected end the run the same way.
        FailureReason = QString::fromStdString(e.what());
    }
    SystemLog::warning(QLatin1String(ConsoleFormat::kExportFailedPrefix) + FailureReason);
    MessageBoxPro(QLatin1String(ConsoleFormat::kExportFailedPrefix) + FailureReason);
    return Outcome::Failed;
}

void XmlWriteTimecode::writeXMLData01() {
    if (writeXMLData01_CUES())
        log(QStringLiteral("Cues Created"));

    LuaCmd << ConsoleFormat::separatorLine() << QLatin1String(ConsoleFormat::kSelectDriveLine)
           << QLatin1String(ConsoleFormat::kPauseLine) << QLatin1String(ConsoleFormat::kTimecodeSectionTitle);

    switch (static_cast<qint64>(settings().pTimecodeExport)) {
    case ExportTimecodeMergeTracks:
        appendMergedTimecodeObject();
        break;
    case ExportTimecodePerTrack:
        appendTimecodeObjectsPerTrack();
        break;
    default:
        // Trigger times only: the cues carry their own times.
        break;
    }

    writeXMLData03PluginXML();
    writeXMLData04LUA();
}

void XmlWriteTimecode::cmd(const QString& line) {
    cmdOf(line);
}

template <typename Line> void XmlWriteTimecode::cmdOf(const Line& line) {
    LuaCmd << QString(QLatin1String("CMD('") % line % QLatin1String("');"));
}

// The database sorts a large result slowly: the whole rows go through its
// sorter, which grows faster than the rows do. The rows are read in ID order
// instead, with the order's keys beside them, and sorted here. SQLite's sort
// keeps rows of equal keys in the order it reads them, which for this join
// is MARKERS' ID order, so a stable sort by the same comparison gives the
// rows in the very order the ORDER BY gives them.
std::vector<ExportQueryRow> XmlWriteTimecode::exportRows() {
    Db* db = ModuleDatabase::myDB();
    if (!db)
        throw ExportFailure(QStringLiteral("no project is open."));
    const QStringList terms = orderTerms();
    QString sql = kExportColumns;
    for (int k = 0; k < terms.size(); ++k)
        sql += QStringLiteral(", ") + terms[k] + QStringLiteral(" AS ORDER_KEY_") + QString::number(k);
    sql += kExportFrom + QStringLiteral(" WHERE ") + defaultCondition() + QStringLiteral(" ORDER BY MARKERS.ID");

    std::vector<ExportQueryRow> rows;
    const auto expected = static_cast<size_t>(
        std::max<qint64>(0, ModuleDatabase::dbaReturnRowCount(QStringLiteral("MARKERS"), QString(), QVariant())));
    rows.reserve(expected);
    SqlSortKeys keys(static_cast<int>(terms.size()));
    keys.reserve(expected);
    try {
        Statement statement = db->cached(sql);
        const ExportQueryReader reader(statement);
        const int firstKey = statement.columnCount() - static_cast<int>(terms.size());
        while (statement.step()) {
            // The keys first, as the statement holds them: reading a column
            // as another type converts it.
            keys.appendRow(statement.handle(), firstKey);
            rows.push_back(reader.current());
        }
    } catch (const DbError& e) {
        // Reported as every failed query is.
        MessageBoxPro(QStringLiteral("Error: ") + e.message());
        throw ExportFailure(QStringLiteral("the markers of the project could not be read."));
    }
    if (terms.isEmpty())
        return rows;
    // Into that order in place, one cycle of the permutation at a time: a
    // sorted copy would need as much memory again as the rows themselves.
    std::vector<size_t> order = keys.stableOrder();
    for (size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        ExportQueryRow first = std::move(rows[start]);
        size_t at = start;
        while (order[at] != start) {
            const size_t from = order[at];
            rows[at] = std::move(rows[from]);
            order[at] = at;
            at = from;
        }
        rows[at] = std::move(first);
        order[at] = at;
    }
    return rows;
}

// A query grouped by columns shows, for each group, the first row of the
// group in the order the database reads the join (by MARKERS' ID), and it
// sorts all the exported rows to find the groups. Here one pass in ID order
// finds each group's first marker, and only those rows are read back, in
// the export query's order, equal keys in the order of the groups.
std::vector<RowSetPtr> XmlWriteTimecode::groupedRows(const QList<QStringList>& groupings) {
    Db* db = ModuleDatabase::myDB();
    if (!db)
        throw ExportFailure(QStringLiteral("no project is open."));
    QStringList terms;
    for (const QStringList& grouping : groupings)
        for (const QString& term : grouping)
            if (!terms.contains(term))
                terms << term;
    std::vector<RowSetPtr> result;
    try {
        std::vector<qint64> ids;
        SqlSortKeys keys(static_cast<int>(terms.size()));
        {
            Statement scan = db->cached(QStringLiteral("SELECT MARKERS.ID, ") + terms.join(QStringLiteral(", ")) +
                                        kExportFrom + QStringLiteral(" WHERE ") + defaultCondition() +
                                        QStringLiteral(" ORDER BY MARKERS.ID"));
            while (scan.step()) {
                ids.push_back(scan.int64(0));
                keys.appendRow(scan.handle(), 1);
            }
        }
        const QStringList order = orderTerms();
        for (const QStringList& grouping : groupings) {
            std::vector<int> columns;
            for (const QString& term : grouping)
                columns.push_back(static_cast<int>(terms.indexOf(term)));
            QByteArray list = "[";
            for (const size_t r : keys.firstOfEachGroup(columns)) {
                if (list.size() > 1)
                    list += ',';
                list += QByteArray::number(ids[r]);
            }
            list += ']';
            Statement rows = db->cached(kExportColumns + kExportFrom + QStringLiteral(" WHERE (") +
                                        defaultCondition() +
                                        QStringLiteral(") AND MARKERS.ID IN (SELECT value FROM json_each(?))") +
                                        QStringLiteral(" ORDER BY ") + (order + grouping).join(QStringLiteral(", ")));
            rows.bind(1, QString::fromLatin1(list));
            result.push_back(RowSet::fromStatement(*db, rows));
        }
    } catch (const DbError& e) {
        MessageBoxPro(QStringLiteral("Error: ") + e.message());
        throw ExportFailure(QStringLiteral("the markers of the project could not be read."));
    }
    return result;
}

void XmlWriteTimecode::appendMergedTimecodeObject() {
    ExportSettings& s = settings();
    const RowSetPtr rows = groupedRows({{QStringLiteral("MARKERS.MARKER_EXPORT_SEQ_ID")}}).front();

    // Events of a merged object sit at position plus track offset, so its
    // length is measured on that time base.
    double longest = 0.0;
    for (const ExportQueryRow& r : mExportRows)
        longest = std::max(longest, r.position + r.trackOffset);

    // One frame format for every track: the first sequence's. Without any
    // exported marker the object gets none.
    rows->moveFirst();
    s.tcExportFrameRate.clear();
    if (!rows->isEmpty()) {
        const auto rate = static_cast<qint64>(rows->doubleColumn(QStringLiteral("TRACK_FRAME_RATE")));
        s.tcExportFrameRate = frameFormatText(QVariant(rate));
    }
    s.TimecodeName = globalSaveAsName();

    if (writeXMLData01_TC_XML(*rows, num(MA2Frame30Calc(longest)), QString()))
        log(QStringLiteral("TC Object Created"));
    appendTimecodeBlock(s.FirstTimecodePoolID, false);
}

void XmlWriteTimecode::appendTimecodeObjectsPerTrack() {
    ExportSettings& s = settings();
    qint64 poolNumber = s.FirstTimecodePoolID;
    // The rows grouped by track, and the sequence rows of every track grouped
    // by track and sequence rather than one query per track: the rows of a
    // track come out as its own grouped query would give them, in the same
    // order. A track is its sorting number and its ID: tracks that share a
    // sorting number (a file edited by hand or from elsewhere) still get an
    // object each, ordered by their ID after the sorting number, while unique
    // sorting numbers give the very groups and order they alone would give.
    const QString sortingNumber = QStringLiteral("TRACK_LIST.SORTING_NUMBER");
    const QString trackId = QStringLiteral("TRACK_LIST.ID");
    const std::vector<RowSetPtr> groups = groupedRows(
        {{sortingNumber, trackId}, {sortingNumber, trackId, QStringLiteral("MARKERS.MARKER_EXPORT_SEQ_ID")}});
    const RowSetPtr tracks = groups[0];
    const ExportQueryReader trackReader(*tracks);

    // The length of each track's object: its largest exported position (0
    // when none is larger), all tracks in one pass over the export query.
    QHash<qint64, double> longestByTrack;
    for (const ExportQueryRow& r : mExportRows) {
        double& longest = longestByTrack[DbValue::toInt64(r.trackListId)];
        longest = std::max(longest, r.position);
    }

    const RowSetPtr grouped = groups[1];
    QHash<qint64, QList<int>> sequenceRowsByTrack;
    {
        const int trackColumn = requireColumn(*grouped, "TRACK_LIST_ID");
        int index = 0;
        for (grouped->moveFirst(); !grouped->afterLastRow(); grouped->moveNext(), ++index)
            sequenceRowsByTrack[DbValue::toInt64(grouped->columnAt(trackColumn))] << index;
    }

    for (tracks->moveFirst(); !tracks->afterLastRow(); tracks->moveNext()) {
        const ExportQueryRow t = trackReader.current();
        const qint64 id = DbValue::toInt64(t.trackListId);
        const QList<int> rows = sequenceRowsByTrack.value(id);
        const double longest = longestByTrack.value(id, 0.0);
        const QString offset = t.trackOffset > 0.0 ? num(MA2Frame30Calc(t.trackOffset)) : QString();
        s.TimecodeName = DbValue::toText(t.sortingNumber) + QLatin1Char(' ') + t.trackName;
        s.tcExportFrameRate = frameFormatText(tracks->column(QStringLiteral("TRACK_FRAME_RATE")));

        if (writeTimecodeXml(*grouped, rows, num(MA2Frame30Calc(longest)), offset))
            log(QStringLiteral("TC Object Created"));
        appendTimecodeBlock(poolNumber, true);
        ++poolNumber;
    }
}

void XmlWriteTimecode::appendTimecodeBlock(qint64 poolNumber, bool pauseBeforeRemoval) {
    const QString name = QLatin1String(ConsoleFormat::kTimecodeObjectNamePrefix) + num(poolNumber);
    const QString file = QLatin1String(ConsoleFormat::kImportExportFolder) + name + QStringLiteral(".xml");
    const QString handle = QStringLiteral("tcxml[") + num(poolNumber) + QLatin1Char(']');

    LuaCmd << ConsoleFormat::separatorLine();
    LuaCmd << handle + QStringLiteral(" = io.open('") + file + QStringLiteral("', 'w');");
    {
        // The object's text is most of the plug-in: it becomes its line in
        // its own memory.
        QString line = std::exchange(TimecodePoolsXML, QString());
        PluginFiles::makeLuaStringLine(line, QString(handle + QLatin1String(":write('")), u"');");
        LuaCmd << line;
    }
    LuaCmd << handle + QStringLiteral(":close();");
    cmd(QStringLiteral("Import ") + kDq + name + kDq + QStringLiteral(" At Timecode ") + num(poolNumber));
    if (pauseBeforeRemoval)
        LuaCmd << QLatin1String(ConsoleFormat::kPauseLine);
    LuaCmd << QStringLiteral("os.remove('") + file + QStringLiteral("');");
    LuaCmd << ConsoleFormat::separatorLine();
}

// ---- the export query ----

QString XmlWriteTimecode::defaultCondition() {
    return QStringLiteral("TRACK_LIST.TRACK_EXPORT = 1 AND MARKER_TYPES.MARKER_TYPE_EXPORT_ENABLE = 1");
}

QStringList XmlWriteTimecode::orderTerms() const {
    switch (static_cast<qint64>(settings().pTrackExport)) {
    case ExportTracksSingleExec:
        return {QStringLiteral("TRACK_LIST.TRACK_OFFSET"), QStringLiteral("MARKERS.POSITION")};
    case ExportTracksExecPerTrack:
        return {QStringLiteral("TRACK_LIST.SORTING_NUMBER"), QStringLiteral("TRACK_LIST.TRACK_OFFSET"),
                QStringLiteral("MARKERS.POSITION")};
    case ExportTracksSinglePage:
        return {QStringLiteral("MARKER_TYPES.SORTING_NUMBER"), QStringLiteral("TRACK_LIST.TRACK_OFFSET"),
                QStringLiteral("MARKERS.POSITION")};
    case ExportTracksPagePerTrack:
        return {QStringLiteral("TRACK_LIST.TRACK_EXPORT_PAGE"),
                QStringLiteral("MARKER_TYPES.MARKER_TYPE_EXPORT_EXEC_ID"), QStringLiteral("MARKERS.POSITION")};
    default:
        return {};
    }
}

QString XmlWriteTimecode::sqlStatementBuilder(const QString& where, const QString& groupBy) const {
    QString sql = kExportColumns + kExportFrom;
    sql += QStringLiteral(" WHERE ") + (where.isEmpty() ? defaultCondition() : where);
    if (!groupBy.isEmpty())
        sql += QStringLiteral(" GROUP BY ") + groupBy;
    const QStringList terms = orderTerms();
    if (!terms.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
    return sql;
}

// ---- numbering of sequences and cues ----

bool XmlWriteTimecode::isFixed(const ExportQueryRow& row) const {
    return row.markerTypeExportFix == 1 &&
           ExportGrouping::fixApplies(row.playbackStyle, static_cast<qint64>(settings().pTrackExport));
}

QString XmlWriteTimecode::PageDotExec(qint64 page, qint64 executor) {
    return num(page) + QLatin1Char('.') + num(executor);
}

bool XmlWriteTimecode::writeXMLData01_CUES() {
    const ExportSettings& s = settings();
    Db* db = ModuleDatabase::myDB();
    if (!db)
        throw ExportFailure(QStringLiteral("no project is open."));

    bool noMarkers = false;
    {
        // One savepoint for the whole renumbering: much faster than a
        // statement of its own per marker, and a run that fails half-way
        // leaves the previous export's numbers as they were.
        Transaction tx(*db);
        // The previous export's numbers go, in one pass over the markers.
        bool previousNumbersCleared = false;
        try {
            db->cached(QStringLiteral(
                           "UPDATE MARKERS SET MARKER_EXPORT_SEQ_ID = NULL, MARKER_EXPORT_CUE_ID = NULL,"
                           " MARKER_EXPORT_PAGE = NULL, MARKER_EXPORT_SEQ_NAME = NULL"))
                .exec();
            previousNumbersCleared = true;
        } catch (const DbError& e) {
            Services::messages().standardMessageBox(QStringLiteral("DB Error: ") + e.message());
        }

        mExportRows = exportRows();
        noMarkers = mExportRows.empty();
        mCollectNumbers = true;
        mPendingNumbers.clear();
        mPendingRows.clear();
        mPendingLogged.clear();
        mPendingNumbers.reserve(mExportRows.size());
        mPendingRows.reserve(mExportRows.size());
        mPendingLogged.reserve(mExportRows.size());

        qint64 sequence = s.FirstSequencePoolID;
        qint64 cue = 1;
        bool sequenceLinesMade = false;
        qint64 previousPage = 0;
        qint64 previousExecutor = 0;
        bool firstRow = true;
        // Mode 3: executor of a fixed marker type -> (page, sequence) of its one cue.
        QHash<qint64, std::pair<qint64, qint64>> fixedExecutors;

        const auto newSequence = [&] {
            ++sequence;
            cue = 1;
            sequenceLinesMade = false;
        };
        const auto cueStep = [&](qint64 page, qint64 executor, const QString& name,
                                 const ExportQueryRow& row) {
            GenerateCueLine(page, executor, sequence, name, cue, row);
            if (!sequenceLinesMade) {
                GenerateSequenceProperties(sequence, name, page, executor, row);
                sequenceLinesMade = true;
            }
            ++cue;
        };
        const qint64 mode = static_cast<qint64>(s.pTrackExport);
        // The single groupings put every track on the same page (and
        // executor); the tracks' own numbers stay for the other groupings.
        ExportGrouping::SharedTrackNumbers shared;
        if (mode == ExportTracksSingleExec || mode == ExportTracksSinglePage) {
            const auto numbers = ExportGrouping::sharedTrackNumbers();
            if (!numbers)
                throw ExportFailure(QStringLiteral("the tracks could not be read."));
            shared = *numbers;
        }

        for (const ExportQueryRow& row : mExportRows) {
            switch (mode) {
            case ExportTracksSingleExec:
                cueStep(shared.page, shared.executor, QStringLiteral("Vardelos ") + dateTimeText(), row);
                break;
            case ExportTracksExecPerTrack: {
                const qint64 page = row.trackExportPage;
                const qint64 executor = row.trackExportExecId;
                if (!firstRow && (executor != previousExecutor || page != previousPage))
                    newSequence();
                cueStep(page, executor, cleanedName(row.trackName), row);
                previousPage = page;
                previousExecutor = executor;
                firstRow = false;
                break;
            }
            case ExportTracksSinglePage: {
                const qint64 executor = row.markerTypeExportExecId;
                if (!firstRow && executor != previousExecutor)
                    newSequence();
                cueStep(shared.page, executor, cleanedName(row.markerTypeName), row);
                previousExecutor = executor;
                firstRow = false;
                break;
            }
            case ExportTracksPagePerTrack: {
                const qint64 page = row.trackExportPage;
                const qint64 executor = row.markerTypeExportExecId;
                const bool fixed = isFixed(row);
                const QString name = cleanedName(row.markerTypeName);
                if (fixed && fixedExecutors.contains(executor)) {
                    // A fixed type keeps the one cue of its first marker.
                    const auto [fixedPage, fixedSequence] = fixedExecutors.value(executor);
                    writeNumbers(row, fixedPage, executor, fixedSequence, name, 1, false);
                    break;
                }
                // "page.executor" differs exactly where either number does.
                if (!firstRow && (page != previousPage || executor != previousExecutor))
                    newSequence();
                if (fixed)
                    fixedExecutors.insert(executor, {page, sequence});
                cueStep(page, executor, name, row);
                previousPage = page;
                previousExecutor = executor;
                firstRow = false;
                break;
            }
            default:
                break;
            }
        }
        mCollectNumbers = false;
        writePendingNumbers(previousNumbersCleared);
        tx.commit();
    }
    if (noMarkers)
        MessageBoxPro(QLatin1String(ConsoleFormat::kNoMarkersMessage));
    return true;
}

// ---- console command lines ----

void XmlWriteTimecode::GenerateSequenceProperties(qint64 sequence, const QString& sequenceName, qint64 page,
                                                  qint64 executor, const ExportQueryRow& row) {
    const ExportSettings& s = settings();
    if (s.ExportType != ExportTypeGrandMA2)
        return;
    const QString seq = num(sequence);
    cmd(QStringLiteral("Label Sequence ") % seq % QLatin1Char(' ') % kDq % luaEscapedName(sequenceName) %
        kDq);
    cmd(QStringLiteral("Store Page 1.") % num(page));
    cmd(QStringLiteral("Assign Sequence ") % seq % QStringLiteral(" At Page 1.") % num(page) %
        QLatin1Char('.') % num(executor));
    if (s.SetPoolAppearance)
        cmd(QStringLiteral("Appearance Sequence ") % seq % QLatin1Char(' ') %
            GetAppearanceColor(row.markerTypesId));
    if (isFixed(row))
        cmd(QStringLiteral("Fix Executor ") % num(page) % QLatin1Char('.') % num(executor));
}

void XmlWriteTimecode::GenerateCueLine(qint64 page, qint64 executor, qint64 sequence,
                                       const QString& sequenceName, qint64 cue, const ExportQueryRow& row) {
    const ExportSettings& s = settings();
    if (s.ExportType != ExportTypeGrandMA2)
        return;
    const bool fadeTimes = useFadeTimes();
    const bool temp = isTemp(row.playbackStyle);
    const bool laterTempCue = temp && cue > 1;
    // "Sequence <s> Cue <c>", the target of every line of the cue.
    char targetText[64] = "Sequence ";
    char* end = std::to_chars(targetText + 9, targetText + 32, sequence).ptr;
    end = std::copy_n(" Cue ", 5, end);
    end = std::to_chars(end, targetText + sizeof targetText, cue).ptr;
    const QLatin1String target(targetText, end);

    {
        QString line;
        line.reserve(target.size() + row.note.size() + 32);
        line += QLatin1String("CMD('Store ");
        line += target;
        line += QLatin1String(" \"");
        appendEscaped(line, row.note, true, true);
        line += QLatin1String("\"');");
        LuaCmd << line;
    }
    writeNumbers(row, page, executor, sequence, sequenceName, cue, true);

    if (fadeTimes && !temp)
        cmdOf(QLatin1String("Assign ") % target % QLatin1String(" /Fade=") % fadeText(row.fade));
    if (static_cast<qint64>(s.pTimecodeExport) == ExportTimecodeTrigTimeOnly && !temp) {
        double time = row.position + row.trackOffset;
        if (s.pGlobalNegativeOffsetFrames != 0) {
            time -= latencySeconds(row.trackFrameRate);
            if (time < 0.0)
                time = 0.0;
        }
        cmdOf(QLatin1String("Assign ") % target % QLatin1String(" /Trig=Timecode"));
        cmdOf(QLatin1String("Assign ") % target % QLatin1String(" /TrigTime=") % decimalText(time));
    }
    if (s.VardeloNameAsInfoColumn && !laterTempCue)
        cmdOf(QLatin1String("Assign ") % target % QLatin1String(" /info=") % kDq %
              luaEscapedName(row.markerTypeName) % kDq);
    if (s.SetCueAppearance && !laterTempCue)
        cmdOf(QLatin1String("Appearance ") % target % QLatin1Char(' ') % GetAppearanceColor(row.markerTypesId));
    if (static_cast<qint64>(s.pVardeloExport) == ExecPerVardelo && laterTempCue) {
        // A Temp playback keeps only its cue 1, labelled with the type's name.
        cmdOf(QLatin1String("Delete ") % target % QLatin1String(" /noconfirm"));
        cmdOf(QLatin1String("Label Sequence ") % num(sequence) % QLatin1String(" Cue 1 ") % kDq %
              luaEscapedName(row.markerTypeName) % kDq);
    }
}

void XmlWriteTimecode::writeNumbers(const ExportQueryRow& row, qint64 page, qint64 executor, qint64 sequence,
                                    const QString& sequenceName, qint64 cue, bool logWritten) {
    if (!mCollectNumbers) {
        if (ModuleDatabase::dbaUpdateMarkerDBRecord(row.markersId, page, executor, sequence, sequenceName, cue) &&
            logWritten)
            log(QStringLiteral("Database Updated"));
        return;
    }
    mPendingNumbers.push_back({row.markersId, page, executor, sequence, sequenceName, cue});
    mPendingRows.push_back(&row);
    mPendingLogged.push_back(logWritten);
}

void XmlWriteTimecode::writePendingNumbers(bool previousNumbersCleared) {
    ModuleDatabase::dbaUpdateMarkerDBRecords(mPendingNumbers);
    for (size_t i = 0; i < mPendingNumbers.size(); ++i)
        if (mPendingNumbers[i].written && mPendingLogged[i])
            log(QStringLiteral("Database Updated"));

    // The numbered markers are then exactly the ones written now, each with
    // the columns its export row read: the timecode objects take them from
    // here instead of reading and sorting them all again. Not where the old
    // numbers could not be cleared, nor where a marker came twice.
    std::vector<size_t> order;
    order.reserve(mPendingNumbers.size());
    for (size_t i = 0; i < mPendingNumbers.size(); ++i)
        if (mPendingNumbers[i].written)
            order.push_back(i);
    const auto byKey = [&](size_t a, size_t b) {
        const auto& x = mPendingNumbers[a];
        const auto& y = mPendingNumbers[b];
        return std::tie(x.sequence, x.cue, x.markerId) < std::tie(y.sequence, y.cue, y.markerId);
    };
    std::sort(order.begin(), order.end(), byKey);
    bool usable = previousNumbersCleared;
    if (usable) {
        std::vector<qint64> ids;
        ids.reserve(order.size());
        for (const size_t i : order)
            ids.push_back(mPendingNumbers[i].markerId);
        std::sort(ids.begin(), ids.end());
        usable = std::adjacent_find(ids.begin(), ids.end()) == ids.end();
    }
    mSequenceMarkers.clear();
    mSequenceMarkersRead = false;
    if (usable) {
        QList<SequenceMarker>* markers = nullptr;
        for (size_t k = 0; k < order.size(); ++k) {
            const ModuleDatabase::MarkerExportNumbers& n = mPendingNumbers[order[k]];
            const ExportQueryRow& row = *mPendingRows[order[k]];
            if (!markers || n.sequence != mPendingNumbers[order[k - 1]].sequence) {
                // A sequence's markers are next to each other: its list is
                // made at its full length once.
                size_t end = k + 1;
                while (end < order.size() && mPendingNumbers[order[end]].sequence == n.sequence)
                    ++end;
                markers = &mSequenceMarkers[n.sequence];
                markers->reserve(qsizetype(end - k));
            }
            markers->append({row.position, row.note, row.fade, n.cue, row.trackOffset,
                             DbValue::toInt64(row.trackListId)});
        }
        mSequenceMarkersVersion = ModuleDatabase::dataVersion();
        mSequenceMarkersRead = true;
    }
    mPendingNumbers.clear();
    mPendingRows.clear();
    mPendingLogged.clear();
}

QString XmlWriteTimecode::GetAppearanceColor(qint64 markerTypeId) {
    const auto known = mAppearanceColors.constFind(markerTypeId);
    if (known != mAppearanceColors.constEnd())
        return *known;
    const Color colour = ModuleDatabase::dbaMarkerColorLookup(markerTypeId);
    const auto percent = [](Color channel) { return num(static_cast<qint64>((channel & 0xFF) * 100 / 255)); };
    const QString text = QStringLiteral("/r=") + percent(colour >> 16) + QStringLiteral(" /g=") +
                         percent(colour >> 8) + QStringLiteral(" /b=") + percent(colour);
    mAppearanceColors.insert(markerTypeId, text);
    return text;
}

QString XmlWriteTimecode::cleanedName(const QString& name) {
    auto it = mCleanedNames.find(name);
    if (it == mCleanedNames.end())
        it = mCleanedNames.insert(name, IllegalCharacterCleaner(name));
    return *it;
}

QString XmlWriteTimecode::luaEscapedName(const QString& name) {
    auto it = mLuaEscapedNames.find(name);
    if (it == mLuaEscapedNames.end())
        it = mLuaEscapedNames.insert(name, escapeCleaned(cleanedName(name), true));
    return *it;
}

QString XmlWriteTimecode::EscapeCharacterReplacer(const QString& text, const QString& mode) {
    const bool lua = mode.compare(QLatin1String("LUA"), Qt::CaseInsensitive) == 0;
    const bool xml = mode.compare(QLatin1String("XML"), Qt::CaseInsensitive) == 0;
    if (!lua && !xml)
        return {};
    QString out;
    out.reserve(text.size() + 8);
    appendEscaped(out, text, lua, true);
    return out;
}

QString XmlWriteTimecode::escapeCleaned(const QString& clean, bool lua) {
    QString out;
    out.reserve(clean.size() + 8);
    appendEscaped(out, clean, lua, false);
    return out;
}

void XmlWriteTimecode::appendEscaped(QString& out, QStringView text, bool lua, bool clean) {
    // Runs of characters that stay as they are are copied whole.
    const QChar* chars = text.data();
    const qsizetype n = text.size();
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = chars[i].unicode();
        const bool dropped = clean && !IllegalCharacterKept(c);
        const bool special =
            c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\'' || c == '"';
        if (!dropped && !special)
            continue;
        out.append(chars + plainFrom, i - plainFrom);
        plainFrom = i + 1;
        if (dropped)
            continue;
        switch (c) {
        case '\n':
        case '\r':
            out += QLatin1Char('_');
            break;
        case '\v':
        case '\f':
            // White space the cleaner keeps but XML 1.0 cannot hold: a break
            // of the text, like a line break.
            out += lua ? QChar(c) : QLatin1Char('_');
            break;
        default:
            // ' and ": the XML writer escapes what an attribute needs itself.
            if (lua)
                out += QLatin1Char('\\');
            out += QChar(c);
        }
    }
    out.append(chars + plainFrom, n - plainFrom);
}

QString XmlWriteTimecode::fadeText(double seconds) {
    QString text = QString::number(seconds, 'f', 1);
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return text;
}

QString XmlWriteTimecode::decimalText(double value) {
    if (value == 0.0)
        value = 0.0; // no "-0"
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// ---- timecode XML ----

qint64 XmlWriteTimecode::MA2Frame30Calc(double seconds) {
    const double units = seconds * 30.0;
    // Times on a frame (4.1 s is 123 units) can come out a hair below the
    // whole unit in binary; truncation would then lose a unit.
    const double nearest = std::round(units);
    if (std::abs(units - nearest) < 1e-6)
        return static_cast<qint64>(nearest);
    return static_cast<qint64>(std::trunc(units));
}

QList<XmlWriteTimecode::SequenceMarker> XmlWriteTimecode::markersOfSequence(qint64 sequence) {
    // The numbers change only with the database; read them again after any change.
    if (!mSequenceMarkersRead || mSequenceMarkersVersion != ModuleDatabase::dataVersion()) {
        mSequenceMarkers.clear();
        Db* db = ModuleDatabase::myDB();
        if (!db)
            throw ExportFailure(QStringLiteral("no project is open."));
        try {
            // Read straight from the statement: one row per exported marker.
            Statement rows = db->cached(kNumberedMarkersQuery);
            while (rows.step()) {
                SequenceMarker m;
                m.position = DbValue::toDouble(rows.value(0));
                m.note = DbValue::toText(rows.value(1));
                m.fade = DbValue::toDouble(rows.value(2));
                m.cue = DbValue::toInt64(rows.value(3));
                m.trackOffset = DbValue::toDouble(rows.value(4));
                m.trackId = DbValue::toInt64(rows.value(5));
                mSequenceMarkers[DbValue::toInt64(rows.value(6))].append(std::move(m));
            }
        } catch (const DbError& e) {
            MessageBoxPro(QStringLiteral("Error: ") + e.message());
            throw ExportFailure(QStringLiteral("the numbered markers could not be read."));
        }
        mSequenceMarkersVersion = ModuleDatabase::dataVersion();
        mSequenceMarkersRead = true;
    }
    return mSequenceMarkers.value(sequence);
}

bool XmlWriteTimecode::writeXMLData01_TC_XML(RowSet& sequenceRows, const QString& lenght,
                                             const QString& offset) {
    QList<int> all(sequenceRows.rowCount());
    std::iota(all.begin(), all.end(), 0);
    return writeTimecodeXml(sequenceRows, all, lenght, offset);
}

bool XmlWriteTimecode::writeTimecodeXml(RowSet& sequenceRows, const QList<int>& rowIndexes,
                                        const QString& lenght, const QString& offset) {
    log(QStringLiteral("writeXMLData01 has started"));
    const ExportSettings& s = settings();
    const bool fadeTimes = useFadeTimes();
    const bool merged = static_cast<qint64>(s.pTimecodeExport) == ExportTimecodeMergeTracks;
    const bool perTrack = static_cast<qint64>(s.pTimecodeExport) == ExportTimecodePerTrack;
    const bool allGoto = static_cast<qint64>(s.pVardeloExport) == SingleExecAllVardelos;

    const int seqNameColumn = requireColumn(sequenceRows, "MARKER_EXPORT_SEQ_NAME");
    const int pageColumn = requireColumn(sequenceRows, "MARKER_EXPORT_PAGE");
    const int execColumn = requireColumn(sequenceRows, "MARKER_EXPORT_EXEC_ID");
    const int seqIdColumn = requireColumn(sequenceRows, "MARKER_EXPORT_SEQ_ID");
    const int trackIdColumn = requireColumn(sequenceRows, "TRACK_LIST_ID");
    const int rateColumn = requireColumn(sequenceRows, "TRACK_FRAME_RATE");
    const int styleColumn = requireColumn(sequenceRows, "MARKER_TYPE_EXPORT_PLAYBACK_STYLE");

    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&device);
    xml.setAutoFormatting(false);
    xml.writeStartDocument();
    ConsoleFormat::writeMaRootStart(xml, Clock());

    xml.writeStartElement(QStringLiteral("Timecode"));
    xml.writeAttribute(QStringLiteral("index"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("name"),
                       EscapeCharacterReplacer(s.TimecodeName, QStringLiteral("XML")));
    if (!offset.isEmpty())
        xml.writeAttribute(QStringLiteral("offset"), offset);
    if (!s.tcExportFrameRate.isEmpty())
        xml.writeAttribute(QStringLiteral("frame_format"), s.tcExportFrameRate);
    xml.writeAttribute(QStringLiteral("lenght"), lenght);

    // The tracks and their events are most of the document: they are written
    // straight into its text, exactly as the stream writer would write them,
    // and the stream writer frames them.
    XmlText body;
    if (!rowIndexes.isEmpty())
        xml.writeCharacters(QString()); // ends the Timecode start tag
    // The body follows what the stream writer has written so far; its end
    // comes after.
    const qsizetype bodyStart = bytes.size();
    body.out = QString::fromUtf8(bytes);
    qint64 trackIndex = 0;
    QString cueName;
    for (const int rowIndex : rowIndexes) {
        sequenceRows.moveTo(rowIndex);
        const qint64 sequence = DbValue::toInt64(sequenceRows.columnAt(seqIdColumn));
        body.raw("<Track");
        body.attribute("index", trackIndex);
        body.raw(" active=\"true\" expanded=\"true\"><Object");
        body.attribute(
            "name", escapeCleaned(cleanedName(DbValue::toText(sequenceRows.columnAt(seqNameColumn))), false));
        body.raw("><No>30</No><No>1</No>");
        body.textElement("No", DbValue::toText(sequenceRows.columnAt(pageColumn)));
        body.textElement("No", DbValue::toText(sequenceRows.columnAt(execColumn)));
        body.raw("</Object><SubTrack index=\"0\"");

        // A per-track object holds only its own track's markers, even where
        // a sequence spans tracks; the merged object holds them all.
        const qint64 trackId = DbValue::toInt64(sequenceRows.columnAt(trackIdColumn));
        const QList<SequenceMarker> markers = markersOfSequence(sequence);

        EventKind kind = EventKind::Goto;
        if (!allGoto) {
            const QString style = DbValue::toText(sequenceRows.columnAt(styleColumn));
            const auto is = [&](const char* word) {
                return style.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
            };
            kind = is("Goto")   ? EventKind::Goto
                   : is("Go")   ? EventKind::Go
                   : is("Temp") ? EventKind::Temp
                                : EventKind::Plain;
        }
        const double rate = DbValue::toDouble(sequenceRows.columnAt(rateColumn));
        const double latency = s.pGlobalNegativeOffsetFrames != 0 ? latencySeconds(rate) : 0.0;

        bool anyEvent = false;
        for (const SequenceMarker& marker : markers) {
            if (perTrack && marker.trackId != trackId)
                continue;
            if (!anyEvent) {
                body.raw(">");
                anyEvent = true;
            }
            double t = marker.position;
            if (s.pGlobalNegativeOffsetFrames != 0) {
                t -= latency;
                if (t < 0.0)
                    t = 0.0;
            }
            if (merged)
                t += marker.trackOffset;

            body.raw("<Event");
            body.attribute("index", EventCounter);
            body.attribute("time", MA2Frame30Calc(t));
            if (kind == EventKind::Temp) {
                const double release = t + (fadeTimes && marker.fade > 0.0 ? marker.fade : 0.5);
                body.raw(" command=\"Temp\" pressed=\"true\" step=\"1\"/>");
                ++EventCounter;
                ++StepCounter;
                body.raw("<Event");
                body.attribute("index", EventCounter);
                body.attribute("time", MA2Frame30Calc(release));
                body.raw(" command=\"Temp\" step=\"1\" fade_overwrite=\"0\"/>");
                ++EventCounter;
                ++StepCounter;
                continue;
            }
            if (kind != EventKind::Plain) {
                body.raw(kind == EventKind::Goto ? " command=\"Goto\" pressed=\"true\""
                                                 : " command=\"Go\" pressed=\"true\"");
                body.attribute("step", StepCounter);
            }
            body.raw("><Cue");
            cueName.resize(0); // keeps its capacity
            appendEscaped(cueName, marker.note, false, true);
            body.attribute("name", cueName);
            body.raw("><No>1</No><No>");
            body.number(sequence);
            body.raw("</No><No>");
            body.number(marker.cue);
            body.raw("</No></Cue></Event>");
            ++EventCounter;
            ++StepCounter;
        }
        body.raw(anyEvent ? "</SubTrack></Track>" : "/></Track>");
        EventCounter = 0;
        StepCounter = 1;
        ++trackIndex;
    }
    if (body.encodingError)
        throw ExportFailure(QStringLiteral("the timecode object \"") + s.TimecodeName +
                            QStringLiteral("\" could not be written as XML."));
    xml.writeEndElement(); // Timecode
    xml.writeEndElement(); // MA
    xml.writeEndDocument();
    if (xml.hasError())
        throw ExportFailure(QStringLiteral("the timecode object \"") + s.TimecodeName +
                            QStringLiteral("\" could not be written as XML."));

    QString text = std::move(body.out);
    text.append(QString::fromUtf8(QByteArrayView(bytes).sliced(bodyStart)));
    // The end of document leaves a line break behind; the text is one line.
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    SystemLog::info(QStringLiteral("Timecode object \"") + s.TimecodeName + QStringLiteral("\": ") +
                    num(text.size()) + QStringLiteral(" characters of XML"));
    if (SystemLog::hotEnabled())
        SystemLog::hot(text);
    TimecodePoolsXML = text;
    return true;
}

// ---- the plug-in files ----

void XmlWriteTimecode::writeXMLData03PluginXML() {
    if (ExportFolder_MA2_plugins.isEmpty())
        throw ExportFailure(QStringLiteral("no plugins folder was prepared."));
    const QDateTime infoTime = Clock();
    const QDateTime nameTime = Clock();
    PluginFiles::writeFile(
        QDir(ExportFolder_MA2_plugins).filePath(QLatin1String(ConsoleFormat::kDescriptorFileName)),
        PluginFiles::descriptorText(infoTime, nameTime));
}

void XmlWriteTimecode::writeXMLData04LUA() {
    if (ExportFolder_MA2_plugins.isEmpty())
        throw ExportFailure(QStringLiteral("no plugins folder was prepared."));
    LuaCmd << QLatin1String(ConsoleFormat::kLuaFunctionEnd);
    PluginFiles::writeLuaFile(
        QDir(ExportFolder_MA2_plugins).filePath(QLatin1String(ConsoleFormat::kLuaFileName)), LuaCmd,
        LuaLinesPerFunction);
    MessageBoxPro(QLatin1String(ConsoleFormat::kImportHint) + QLatin1String(ConsoleFormat::kEndOfLine) +
                  QLatin1String(ConsoleFormat::kImportCommandLine));
}

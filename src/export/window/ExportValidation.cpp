#include "export/window/ExportValidation.h"

#include "core/global/Enumerations.h"

#include <QHash>

namespace ExportValidation {

namespace {
// How many ticked rows show each text.
QHash<QString, int> tickedCounts(const QList<NumberRow>& rows) {
    QHash<QString, int> counts;
    for (const NumberRow& row : rows)
        if (row.ticked)
            ++counts[row.text];
    return counts;
}
} // namespace

QVector<bool> doubledNumbers(const QList<NumberRow>& rows) {
    const QHash<QString, int> counts = tickedCounts(rows);
    QVector<bool> flags;
    flags.reserve(rows.size());
    for (const NumberRow& row : rows)
        flags.append(row.ticked && counts.value(row.text) >= 2);
    return flags;
}

QVector<bool> markerTypeExecFlags(const QList<NumberRow>& rows, qint64 pVardeloExport) {
    if (pVardeloExport == ModuleGlobal::SingleExecAllVardelos)
        return QVector<bool>(rows.size(), false);
    return doubledNumbers(rows);
}

QVector<TrackFlags> trackFlags(const QList<TrackRow>& rows, qint64 pTrackExport) {
    QList<NumberRow> pages, execs;
    for (const TrackRow& row : rows) {
        pages.append({row.ticked, row.page});
        execs.append({row.ticked, row.exec});
    }
    const QVector<bool> pageDoubled = doubledNumbers(pages);
    const QVector<bool> execDoubled = doubledNumbers(execs);
    QVector<TrackFlags> flags(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        switch (pTrackExport) {
        case ModuleGlobal::ExportTracksExecPerTrack: {
            const bool both = pageDoubled[i] && execDoubled[i];
            flags[i] = {both, both};
            break;
        }
        case ModuleGlobal::ExportTracksPagePerTrack:
            flags[i] = {pageDoubled[i], false};
            break;
        default:
            break;
        }
    }
    return flags;
}

bool anyFlag(const QVector<bool>& flags) {
    for (bool f : flags)
        if (f)
            return true;
    return false;
}

bool anyFlag(const QVector<TrackFlags>& flags) {
    for (const TrackFlags& f : flags)
        if (f.page || f.exec)
            return true;
    return false;
}

bool timecodeChoiceFitsStyles(qint64 pTimecodeExport, const QStringList& enabledStyles) {
    if (pTimecodeExport != ModuleGlobal::ExportTimecodeTrigTimeOnly)
        return true;
    bool anyGoto = false;
    for (const QString& style : enabledStyles) {
        if (style == QLatin1String("Goto"))
            anyGoto = true;
        if (style.compare(QLatin1String("Temp"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return anyGoto;
}

} // namespace ExportValidation

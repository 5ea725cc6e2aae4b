/*
 * Turns the lists' rows into clash flags, one per row. Each cell becomes a text key, the keys of
 * the ticked rows are counted in a hash, and a ticked row whose key was counted at least twice is
 * flagged. The export grouping decides which cells make up the key, or that nothing is compared.
 * No state is kept between calls, so they need no order.
 */
#include "export/window/ExportValidation.h"

#include "core/global/Enumerations.h"
#include "export/window/ExportListBox.h"

#include <QHash>

namespace ExportValidation {

namespace {
// What a cell stands for in the export: its number, whatever zeros lead it;
// an empty cell is kept apart from every number.
QString numberKey(const QString& text) {
    if (text.isEmpty())
        return QString();
    // "07" and "7" both give "n7"; "0" gives "n0", which still differs from the key of an empty
    // cell.
    return QStringLiteral("n") + QString::number(ExportListBox::numberOf(text));
}

// For each row: true when the row is ticked and another ticked row has the
// same key.
QVector<bool> doubledKeys(const QList<bool>& ticked, const QStringList& keys) {
    // Two passes, because the row that clashes may stand further down: the ticked keys n7, n7, n3
    // give true, true, false. Both lists are read with the same index and must be equally long.
    QHash<QString, int> counts;
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (ticked[i])
            ++counts[keys[i]];
    QVector<bool> flags;
    flags.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i)
        flags.append(ticked[i] && counts.value(keys[i]) >= 2);
    return flags;
}
} // namespace

QVector<bool> doubledNumbers(const QList<NumberRow>& rows) {
    QList<bool> ticked;
    QStringList keys;
    for (const NumberRow& row : rows) {
        ticked.append(row.ticked);
        keys.append(numberKey(row.text));
    }
    return doubledKeys(ticked, keys);
}

QVector<bool> markerTypeExecFlags(const QList<NumberRow>& rows, qint64 pVardeloExport) {
    if (pVardeloExport == ModuleGlobal::SingleExecAllVardelos)
        return QVector<bool>(rows.size(), false);
    return doubledNumbers(rows);
}

QVector<TrackFlags> trackFlags(const QList<TrackRow>& rows, qint64 pTrackExport) {
    // Starts with both flags false for every row, so the result matches the rows even when the
    // grouping compares nothing.
    QVector<TrackFlags> flags(rows.size());
    switch (pTrackExport) {
    case ModuleGlobal::ExportTracksExecPerTrack: {
        // Each track's sequence sits at its (page, executor): only a pair
        // that two ticked tracks share clashes.
        QList<bool> ticked;
        QStringList pairs;
        for (const TrackRow& row : rows) {
            ticked.append(row.ticked);
            // Page "01" with executor "5" gives "n1/n5", the same key as page "1" with executor
            // "5".
            pairs.append(numberKey(row.page) + QLatin1Char('/') + numberKey(row.exec));
        }
        const QVector<bool> doubled = doubledKeys(ticked, pairs);
        for (qsizetype i = 0; i < rows.size(); ++i)
            flags[i] = {doubled[i], doubled[i]};
        break;
    }
    case ModuleGlobal::ExportTracksPagePerTrack: {
        QList<NumberRow> pages;
        for (const TrackRow& row : rows)
            pages.append({row.ticked, row.page});
        const QVector<bool> doubled = doubledNumbers(pages);
        for (qsizetype i = 0; i < rows.size(); ++i)
            flags[i] = {doubled[i], false};
        break;
    }
    default:
        break;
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
    // One Temp style decides at once, whatever stood before it; an empty list ends as false, since
    // no Goto was met.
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

/*
 * Gathers the tracks' page and executor numbers into two lists in one pass and reduces each list
 * on its own, so the shared page and shared executor can come from different tracks.
 */
#include "export/writer/ExportGrouping.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/RowSet.h"
#include "core/database/Schema.h"
#include "core/global/Enumerations.h"

namespace ExportGrouping {

qint64 sharedNumber(const QList<qint64>& topToBottom) {
    for (qint64 number : topToBottom)
        if (number != 0)
            return number;
    return 1;
}

std::optional<SharedTrackNumbers> sharedTrackNumbers() {
    const RowSetPtr rows = ModuleDatabase::dbaReturnRowSet(
        QString::fromLatin1(Schema::TRACK_LIST), QStringLiteral("SORTING_NUMBER"), QString(), QVariant());
    // Only a failed read ends here; an empty track table leaves both lists empty and gives 1 and
    // 1.
    if (!rows)
        return std::nullopt;
    QList<qint64> pages, executors;
    for (rows->moveFirst(); !rows->afterLastRow(); rows->moveNext()) {
        pages.append(rows->intColumn(QStringLiteral("TRACK_EXPORT_PAGE")));
        executors.append(rows->intColumn(QStringLiteral("TRACK_EXPORT_EXEC_ID")));
    }
    // Pages 0, 3, 5 with executors 0, 0, 7 give page 3 and executor 7.
    return SharedTrackNumbers{sharedNumber(pages), sharedNumber(executors)};
}

bool fixApplies(const QString& playbackStyle, qint64 pTrackExport) {
    return playbackStyle.compare(QLatin1String("Temp"), Qt::CaseInsensitive) == 0 &&
           pTrackExport == ModuleGlobal::ExportTracksPagePerTrack;
}

} // namespace ExportGrouping

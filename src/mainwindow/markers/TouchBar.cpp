/*
 * Keeps one application-wide Touch Bar model and turns presses on it into markers.
 * BuildAppTouchBar fills a fresh bar with the names of at most seven marker types and then swaps
 * it in. A press carries only a title, so it is resolved against the database again, without the
 * limit of seven, and each matching ID goes to the main window's marker creation.
 */
#include "mainwindow/markers/TouchBar.h"

#include "core/database/ModuleDatabase.h"
#include "core/global/SystemLog.h"
#include "mainwindow/frame/Window1.h"
#include "mainwindow/markers/MyNSTouchBar.h"
#include "mainwindow/markers/Window1Markers.h"

namespace TouchBar {

namespace {
// The application's bar (the application object's Touch Bar): replaced by
// every build, kept until the next one.
std::shared_ptr<MyNSTouchBar> gAppTouchBar;
} // namespace

RowSetPtr qualifyingMarkerTypes(bool limitToSeven) {
    return ModuleDatabase::dbaReturnRowSetSQL(
        limitToSeven ? QStringLiteral("SELECT * FROM MARKER_TYPES WHERE MARKER_TYPE_VISABILITY = ? AND "
                                      "MARKER_TYPE_EDITABLE = ? ORDER BY SORTING_NUMBER LIMIT 7")
                     : QStringLiteral("SELECT * FROM MARKER_TYPES WHERE MARKER_TYPE_VISABILITY = ? AND "
                                      "MARKER_TYPE_EDITABLE = ? ORDER BY SORTING_NUMBER"),
        {QVariant(1), QVariant(1)});
}

bool BuildAppTouchBar() {
    SystemLog::info(QStringLiteral("TouchBar.BuildAppTouchBar"));
    const RowSetPtr rows = qualifyingMarkerTypes(true);
    if (!rows)
        return false;
    auto bar = std::make_shared<MyNSTouchBar>();
    for (rows->moveFirst(); !rows->afterLastRow(); rows->moveNext())
        bar->defaultItemIdentifiers << rows->stringColumn(QStringLiteral("MARKER_TYPE_NAME"));
    // Swapped in only once it is filled, so current() never hands out a half-built bar; whoever
    // still holds the previous one keeps it alive.
    gAppTouchBar = bar;
    SystemLog::info(QStringLiteral("TouchBar.BuildAppTouchBar done"));
    return true;
}

std::shared_ptr<MyNSTouchBar> current() {
    return gAppTouchBar;
}

QList<qint64> markerTypeIdsForTitle(const QString& title) {
    QList<qint64> ids;
    const RowSetPtr rows = qualifyingMarkerTypes(false);
    if (!rows)
        return ids;
    for (rows->moveFirst(); !rows->afterLastRow(); rows->moveNext())
        if (rows->stringColumn(QStringLiteral("MARKER_TYPE_NAME")).compare(title, Qt::CaseInsensitive) == 0)
            ids << rows->intColumn(QStringLiteral("ID"));
    return ids;
}

void buttonPressed(const QString& title) {
    // A press must never open a main window of its own.
    Window1* window = Window1::existing();
    if (!window)
        return;
    // Names need not be unique: two types called "Verse" and "verse" both match, and one press
    // runs the action for each. The IDs are all collected before the first action runs.
    for (qint64 id : markerTypeIdsForTitle(title))
        window->markers().LozengeButtonAction(id);
}

} // namespace TouchBar

#pragma once

#include "core/database/RowSet.h"

#include <QList>
#include <QString>
#include <memory>

class MyNSTouchBar;

// The application's Touch Bar: one coloured button for each of the first
// seven visible, unlocked marker types, in the order of the on-screen bar;
// a press creates a marker of that type at the playhead. The bar is rebuilt
// as the last step of every rebuild of the marker-type bar. No Linux
// hardware shows it: the bar is a model (identifiers, items, presses by
// name) that tests and an optional strip read.
namespace TouchBar {

// Builds a new bar from the qualifying marker types and makes it the
// application's bar. False when the query failed (the previous bar stays).
bool BuildAppTouchBar();

// The application's current bar; nullptr before the first build.
std::shared_ptr<MyNSTouchBar> current();

// The visible, unlocked marker types in SORTING_NUMBER order, at most
// seven when limited. nullptr after a database error (reported).
RowSetPtr qualifyingMarkerTypes(bool limitToSeven);

// The IDs of every qualifying marker type whose name equals the title
// (letter case ignored), in order.
QList<qint64> markerTypeIdsForTitle(const QString& title);

// A press of the button with that title: a marker of each matching type,
// through the main window's marker creation. Nothing while no main window
// is open.
void buttonPressed(const QString& title);

} // namespace TouchBar

#pragma once

#include <QString>
#include <QtGlobal>

namespace ModuleGlobal {

// Rebuilds the two key dictionaries: dKSC_AppDictionary_asciiKey_name from
// mPreferences->pKBShortcuts (a later shortcut on the same key wins) and
// dKSC_LozengeDict_asciiKey_DBIndex from MARKER_TYPES in SORTING_NUMBER order
// (a later type on the same key wins; types without a key land on code 0).
void LoadKSC_Dictionaries();

// The stored character code of a key press: 28 to 31 for the left, right,
// up and down arrows, 32 for Space, otherwise the code of the first character
// of the key's text; 0 when the key gives no text. key is a Qt::Key value.
qint64 KeyCodeFromQtKey(int key, const QString& text);

} // namespace ModuleGlobal

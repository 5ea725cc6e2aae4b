/*
 * Rebuilds two lookup tables keyed by character code, one for application shortcuts and one for
 * marker types, and turns a key press into a code of the same kind, so that a press can be looked
 * up in either.
 */
#include "core/preferences/KeyDictionaries.h"

#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"

#include <QChar>

namespace ModuleGlobal {

void LoadKSC_Dictionaries() {
    dKSC_AppDictionary_asciiKey_name.clear();
    if (mPreferences)
        for (const KeyboardShortcuts& k : std::as_const(mPreferences->pKBShortcuts))
            dKSC_AppDictionary_asciiKey_name.insert(k.kbKey, k.kbName);

    dKSC_LozengeDict_asciiKey_DBIndex.clear();
    // ID breaks ties between equal sorting numbers, so the result is the same every time.
    RowSetPtr rows = ModuleDatabase::dbaReturnRowSetSQL(
        QStringLiteral("SELECT * FROM MARKER_TYPES ORDER BY SORTING_NUMBER, ID"));
    // Without a row set the marker table stays empty, while the shortcut table is already rebuilt.
    if (!rows)
        return;
    for (rows->moveFirst(); !rows->afterLastRow(); rows->moveNext())
        dKSC_LozengeDict_asciiKey_DBIndex.insert(
            rows->intColumn(QStringLiteral("MARKER_TYPE_KEYBOARD_SHORTCUT")),
            rows->intColumn(QStringLiteral("ID")));
}

qint64 KeyCodeFromQtKey(int key, const QString& text) {
    switch (key) {
    case Qt::Key_Left:
        return 28;
    case Qt::Key_Right:
        return 29;
    case Qt::Key_Up:
        return 30;
    case Qt::Key_Down:
        return 31;
    case Qt::Key_Space:
        return 32;
    default:
        break;
    }
    if (text.isEmpty())
        return 0;
    const QChar first = text.at(0);
    // A character beyond U+FFFF arrives as two UTF-16 units; joining them gives one code, so
    // U+1F600 becomes 128512.
    if (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, text.at(1));
    return first.unicode();
}

} // namespace ModuleGlobal

#pragma once

#include "core/preferences/ExportSettings.h"
#include "core/preferences/XmlWritePrefs.h"

#include <QLatin1StringView>
#include <QList>
#include <variant>

// The preferences file's format in one place: element and attribute names,
// their order, and the rule by which each attribute is read back.
namespace PrefsFileFormat {

inline constexpr QLatin1StringView kFolderName{"Vardelos"};
inline constexpr QLatin1StringView kFileName{"VardelosPrefs.xml"};

inline constexpr QLatin1StringView kRoot{"Vardelos"};
inline constexpr QLatin1StringView kXsiNamespace{"http://www.w3.org/2001/XMLSchema-instance"};
inline constexpr QLatin1StringView kXsiPrefix{"xsi"};
inline constexpr QLatin1StringView kMajorVersion{"major_vers"};
inline constexpr QLatin1StringView kMinorVersion{"minor_vers"};
inline constexpr QLatin1StringView kPreferences{"Preferences"};
inline constexpr QLatin1StringView kDatetime{"datetime"};
inline constexpr QLatin1StringView kRecentFilePrefix{"pRecentFiles_"};
// The reader takes the recent projects of these indexes only.
inline constexpr int kRecentFilesRead = 10;
inline constexpr QLatin1StringView kExportSettings{"ExportSettings"};
inline constexpr QLatin1StringView kKeyboardShortcuts{"KeyboardShortcuts"};

// Attributes of one shortcut element, in written order.
inline constexpr QLatin1StringView kIndex{"index"};
inline constexpr QLatin1StringView kKbName{"kbName"};
inline constexpr QLatin1StringView kKbKey{"kbKey"};
inline constexpr QLatin1StringView kKbModAltOption{"kbModAltOption"};
inline constexpr QLatin1StringView kKbModCommand{"kbModCommand"};
inline constexpr QLatin1StringView kKbModShift{"kbModShift"};
inline constexpr QLatin1StringView kKbModControl{"kbModControl"};

// The shortcut element names the reader knows; the first one starts a new list.
inline constexpr QLatin1StringView kShortcutElements[] = {
    QLatin1StringView{"PlayPause"},
    QLatin1StringView{"SkipPlayheadBackwards"},
    QLatin1StringView{"SkipPlayheadForwards"},
    QLatin1StringView{"PreviousVardelo"},
    QLatin1StringView{"NextVardelo"},
    QLatin1StringView{"SkipToStart"},
    QLatin1StringView{"PreviousTrack"},
    QLatin1StringView{"NextTrack"},
};

// How an attribute's text becomes a value.
enum class Rule {
    True,     // true only for "True" (any letter case); absent gives false
    NotFalse, // false only for "False" (any letter case); absent gives true
    Number,   // the leading decimal number; absent or no number gives 0
    Text,     // the text unchanged; absent gives ""
};

// One setting of the Preferences element.
struct PreferenceAttribute {
    QLatin1StringView name;
    Rule rule;
    std::variant<bool XmlWritePrefs::*, qint64 XmlWritePrefs::*, double XmlWritePrefs::*,
                 QString XmlWritePrefs::*>
        field;
    // For numbers: the range the setting's control offers; a value read is clamped into it.
    // Both zero: no range (the reader checks the value itself).
    double minimum = 0.0;
    double maximum = 0.0;
};
// The 25 settings in written (and read) order, after "datetime".
const QList<PreferenceAttribute>& preferenceAttributes();

// One attribute of the ExportSettings element. Enumerations are read by the
// member rule: only a number equal to a member is taken (absent gives 0).
struct ExportAttribute {
    QLatin1StringView name;
    enum Kind { Boolean, Integer, Member } kind;
    bool ExportSettings::*boolField = nullptr;
    qint64 ExportSettings::*intField = nullptr;
    // For members: the highest member (members run from 0 up to it) and the
    // field's accessors, the enumeration types being distinct.
    qint64 maxMember = 0;
    qint64 (*getMember)(const ExportSettings&) = nullptr;
    void (*setMember)(ExportSettings&, qint64) = nullptr;
};
// The twelve attributes in written order.
const QList<ExportAttribute>& exportAttributes();

} // namespace PrefsFileFormat

/*
 * Reads the preferences XML as a stream and applies each known element to the shared mPreferences
 * and currentExportSettings as soon as its start tag arrives. Values sit in attributes, which the
 * tables of PrefsFileFormat map to fields, while the rule functions turn their text into booleans
 * and numbers. Because nothing is collected first, settings read before an error stay in place.
 * After an error the shortcut list is completed from the defaults. Both shared objects should
 * exist before parsing, since elements without their target are passed over.
 */
#include "core/preferences/XmlReadPrefs.h"

#include "core/global/ModuleGlobal.h"
#include "core/global/Services.h"
#include "core/global/XmlInputScan.h"
#include "core/preferences/AutoBackupFolderItemConfigure.h"
#include "core/preferences/ExportSettings.h"
#include "core/preferences/PrefsFileFormat.h"
#include "core/preferences/ShellPath.h"
#include "core/preferences/XmlWritePrefs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Only ASCII digits count, because the callers narrow the character to char or subtract '0' from
// it; QChar::isDigit would also accept digits of other scripts.
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool sameName(QStringView a, QLatin1StringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The frame formats a track can have.
bool isFrameFormat(qint64 rate) {
    return rate == 24 || rate == 25 || rate == 30 || rate == 1000;
}

QString boolText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

// The text is not trimmed, so "true" passes but "True " with a trailing space does not.
bool XmlReadPrefs::trueRule(QStringView text) {
    return text.compare(QLatin1StringView("True"), Qt::CaseInsensitive) == 0;
}

bool XmlReadPrefs::notFalseRule(QStringView text) {
    return text.compare(QLatin1StringView("False"), Qt::CaseInsensitive) != 0;
}

// Takes the longest leading number and ignores the rest: " -12.5abc" gives -12.5, "12e" gives 12
// and "abc" gives 0. The text is scanned by hand into a plain ASCII string, which from_chars then
// converts without regard to the locale.
double XmlReadPrefs::numberRule(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    // The sign is kept apart because from_chars does not accept a leading plus.
    std::string digits; // the number without its sign, for from_chars
    qsizetype mantissaDigits = 0;
    // Decimal position of the first significant digit, relative to the point.
    bool seenSignificant = false;
    bool seenPoint = false;
    qint64 integerDigitsAfterSignificant = 0;
    qint64 zerosAfterPoint = 0;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (isDigit(c)) {
            digits += static_cast<char>(c.unicode());
            ++mantissaDigits;
            if (c != QLatin1Char('0'))
                seenSignificant = true;
            if (seenSignificant && !seenPoint)
                ++integerDigitsAfterSignificant;
            if (!seenSignificant && seenPoint)
                ++zerosAfterPoint;
        } else if (c == QLatin1Char('.') && !seenPoint) {
            digits += '.';
            seenPoint = true;
        } else {
            break;
        }
    }
    if (mantissaDigits == 0)
        return 0.0;
    // Also turns "-0" into a plain 0, and guarantees a significant digit for the position worked
    // out next.
    if (!seenSignificant)
        return 0.0;
    // "123.4" gives 3 and "0.00042" gives -3. Added to the exponent, this tells a number that is
    // too large from one that is too small.
    const qint64 leadingPosition =
        integerDigitsAfterSignificant > 0 ? integerDigitsAfterSignificant : -zerosAfterPoint;
    // An exponent counts only when at least one digit follows its letter.
    qint64 exponent = 0;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        bool negativeExponent = false;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            negativeExponent = text[j++] == QLatin1Char('-');
        if (j < n && isDigit(text[j])) {
            for (; j < n && isDigit(text[j]); ++j) {
                // Digits stop counting once the exponent has reached 100000, so it stays below
                // 1000000 and cannot overflow however many digits follow.
                if (exponent < 100000)
                    exponent = exponent * 10 + (text[j].unicode() - '0');
            }
            if (negativeExponent)
                exponent = -exponent;
            digits += 'e';
            digits += std::to_string(exponent);
        }
    }
    // from_chars leaves value alone when the number is out of range, so the sign of the decimal
    // position decides: "1e400" gives 401 and becomes DBL_MAX, "1e-400" gives -399 and becomes 0.
    double value = 0.0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond a double's range: very large numbers clamp to the largest
        // finite value, very small ones to zero.
        value = leadingPosition + exponent > 0 ? DBL_MAX : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    if (!std::isfinite(value))
        value = DBL_MAX;
    return negative ? -value : value;
}

// Converting a double outside the target's range is undefined in C++, so both ends are tested
// before the cast. The limit is 2^63 itself because a double cannot hold the largest qint64
// exactly. 2.9 becomes 2 and -2.9 becomes -2.
qint64 XmlReadPrefs::toInt64(double value) {
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (std::isnan(value))
        return 0;
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value <= -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value); // truncates toward zero
}

// The stream reader pulls from the file while parsing, so the file has to stay open until
// parseWith returns. If it cannot be opened, no setting is touched.
bool XmlReadPrefs::parseFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        mError = file.errorString();
        return false;
    }
    QXmlStreamReader reader(&file);
    return parseWith(reader);
}

bool XmlReadPrefs::parse(const QByteArray& text) {
    QXmlStreamReader reader(text);
    return parseWith(reader);
}

bool XmlReadPrefs::parseWith(QXmlStreamReader& reader) {
    // Both fields are reset so that the same object can parse again without an old error or
    // restart flag.
    mError.clear();
    mShortcutListRestarted = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Only start tags matter. Elements are recognised by name at any depth, and the root's
        // name is not checked.
        if (token == QXmlStreamReader::StartElement)
            Event_StartElement(reader.name(), reader.attributes());
        // The file never holds one: nothing after it is taken.
        else if (token == QXmlStreamReader::DTD)
            reader.raiseError(XmlInputScan::documentTypeDeclarationRefusal());
    }
    if (reader.hasError()) {
        mError = QStringLiteral("line %1, column %2: %3")
                     .arg(reader.lineNumber())
                     .arg(reader.columnNumber())
                     .arg(reader.errorString());
        restoreUnreadShortcuts();
        return false;
    }
    return true;
}

// Picks the handler by element name, ignoring letter case. Without mPreferences no element is
// applied, the export settings included.
void XmlReadPrefs::Event_StartElement(QStringView name, const QXmlStreamAttributes& attributes) {
    using namespace PrefsFileFormat;
    if (ModuleGlobal::mPreferences) {
        if (sameName(name, kPreferences)) {
            readPreferences(attributes);
        } else if (ModuleGlobal::currentExportSettings && sameName(name, kExportSettings)) {
            readExportSettings(attributes);
        } else {
            // Stays true only while the first known name is compared, so PlayPause restarts the
            // list and the later names append to it.
            bool first = true;
            for (const QLatin1StringView shortcut : kShortcutElements) {
                if (sameName(name, shortcut)) {
                    readShortcut(first, attributes);
                    break;
                }
                first = false;
            }
        }
    }
    logState();
}

void XmlReadPrefs::readPreferences(const QXmlStreamAttributes& attributes) {
    using namespace PrefsFileFormat;
    XmlWritePrefs& prefs = *ModuleGlobal::mPreferences;
    // A fresh object supplies the value for each number the file lacks, so files without a newer
    // setting still load sensibly.
    const XmlWritePrefs defaults;
    // A number read is kept within what its control offers: a volume of 2^63 or a skip of
    // centuries would otherwise reach the player as they stand.
    const auto inRange = [](const PreferenceAttribute& a, double value) {
        // Equal limits mean no range and let the value through; otherwise a volume of 300 becomes
        // 255.
        return a.minimum < a.maximum ? std::clamp(value, a.minimum, a.maximum) : value;
    };
    for (const PreferenceAttribute& a : preferenceAttributes()) {
        const QStringView text = attributes.value(a.name);
        // An absent number keeps its default rather than becoming 0.
        const bool absent = !attributes.hasAttribute(a.name);
        if (auto* b = std::get_if<bool XmlWritePrefs::*>(&a.field))
            prefs.** b = a.rule == Rule::NotFalse ? notFalseRule(text) : trueRule(text);
        else if (auto* i = std::get_if<qint64 XmlWritePrefs::*>(&a.field))
            prefs.** i = absent ? defaults.** i : toInt64(inRange(a, numberRule(text)));
        else if (auto* d = std::get_if<double XmlWritePrefs::*>(&a.field))
            prefs.** d = absent ? defaults.** d : inRange(a, numberRule(text));
        else if (auto* t = std::get_if<QString XmlWritePrefs::*>(&a.field))
            prefs.** t = text.toString();
    }
    // Values other windows cannot work with take their defaults.
    if (!isFrameFormat(prefs.pTrackDefaultFrameRate))
        prefs.pTrackDefaultFrameRate = XmlWritePrefs::kDefaultTrackFrameRate;

    // Has to follow the loop, because the backup target depends on the location settings just
    // read.
    ModuleGlobal::AutoBackupFolderItemConfigure();

    // Empty or missing indexes are skipped rather than ending the loop, so a gap does not hide
    // later entries.
    for (int index = 0; index < kRecentFilesRead; ++index) {
        const QStringView text = attributes.value(kRecentFilePrefix + QString::number(index));
        if (text.isEmpty())
            continue;
        // The backslashes must go before the checks below, which need the real file name.
        const QString path = ShellPath::unescape(text.toString());
        // Only absolute paths: a relative one would name a different file
        // depending on where the program was started.
        if (QDir::isAbsolutePath(path) && QFileInfo::exists(path))
            prefs.pRecentFiles.append(path);
    }
    prefs.RemoveDuplicateRecents();
}

void XmlReadPrefs::readExportSettings(const QXmlStreamAttributes& attributes) {
    using namespace PrefsFileFormat;
    ExportSettings& settings = *ModuleGlobal::currentExportSettings;
    for (const ExportAttribute& a : exportAttributes()) {
        const QStringView text = attributes.value(a.name);
        switch (a.kind) {
        case ExportAttribute::Boolean:
            settings.*a.boolField = trueRule(text);
            break;
        case ExportAttribute::Integer:
            settings.*a.intField = toInt64(numberRule(text));
            break;
        case ExportAttribute::Member: {
            // Taken only when the number is exactly one of the members.
            const double number = numberRule(text);
            // With a highest member of 3, the numbers 1.5, -1 and 4 are refused and the field
            // keeps its value. An absent attribute reads as 0 and so selects member 0. The test
            // also keeps the cast within the enumeration.
            if (number >= 0.0 && number <= static_cast<double>(a.maxMember) && number == std::floor(number))
                a.setMember(settings, static_cast<qint64>(number));
            break;
        }
        }
    }
}

// Appends one shortcut; the element that starts the list first drops the entries already there, so
// the file's list replaces the defaults instead of adding to them.
void XmlReadPrefs::readShortcut(bool startsList, const QXmlStreamAttributes& attributes) {
    using namespace PrefsFileFormat;
    XmlWritePrefs& prefs = *ModuleGlobal::mPreferences;
    if (startsList) {
        prefs.pKBShortcuts.clear();
        // Remembered so that a later error can tell a cleared list from one that was never
        // touched.
        mShortcutListRestarted = true;
    }
    KeyboardShortcuts k;
    k.kbName = attributes.value(kKbName).toString();
    // A missing or unreadable key gives 0, which stands for no key.
    k.kbKey = toInt64(numberRule(attributes.value(kKbKey)));
    k.kbModAltOption = trueRule(attributes.value(kKbModAltOption));
    k.kbModCommand = trueRule(attributes.value(kKbModCommand));
    k.kbModShift = trueRule(attributes.value(kKbModShift));
    k.kbModControl = trueRule(attributes.value(kKbModControl));
    prefs.pKBShortcuts.append(k);
}

void XmlReadPrefs::restoreUnreadShortcuts() {
    // The file broke off inside the shortcut list: the actions it did not
    // reach keep their default keys instead of vanishing.
    if (!mShortcutListRestarted || !ModuleGlobal::mPreferences)
        return;
    XmlWritePrefs& prefs = *ModuleGlobal::mPreferences;
    for (const KeyboardShortcuts& d : XmlWritePrefs::defaultKeyboardShortcuts()) {
        // Entries are matched by name and not by key, so an action whose key the user changed is
        // not added a second time with its default key.
        bool present = false;
        for (const KeyboardShortcuts& k : std::as_const(prefs.pKBShortcuts))
            present = present || k.kbName == d.kbName;
        if (!present)
            prefs.pKBShortcuts.append(d);
    }
}

// Runs after each start tag, known or not, so with StageCode 0 the log shows the settings as they
// stand at every step of the parse.
void XmlReadPrefs::logState() const {
    if (App().StageCode != 0 || !ModuleGlobal::mPreferences)
        return;
    const XmlWritePrefs& p = *ModuleGlobal::mPreferences;
    ModuleGlobal::log(QStringLiteral("mPreferences.pAutoBackupIsRunning = ") +
                      boolText(p.pAutoBackupIsRunning));
    ModuleGlobal::log(QStringLiteral("mPreferences.pAutoBackupIntervalSeconds = ") +
                      QString::number(p.pAutoBackupIntervalSeconds));
    ModuleGlobal::log(QStringLiteral("mPreferences.pAutoScrollCuelist = ") + boolText(p.pAutoScrollCuelist));
    ModuleGlobal::log(QStringLiteral("mPreferences.pClockColorChange = ") + boolText(p.pClockColorChange));
    ModuleGlobal::log(QStringLiteral("mPreferences.pLabelMarkersAtCreation = ") +
                      boolText(p.pLabelMarkersAtCreation));
    ModuleGlobal::log(QStringLiteral("mPreferences.pShowOffset = ") + boolText(p.pShowOffset));
    ModuleGlobal::log(QStringLiteral("mPreferences.pTrackNumbering = ") + p.pTrackNumbering);
    ModuleGlobal::log(QStringLiteral("mPreferences.pUseFadeTimesForMarkers = ") +
                      boolText(p.pUseFadeTimesForMarkers));
    ModuleGlobal::log(QStringLiteral("mPreferences.pCheckForUpdatesAutomatically = ") +
                      boolText(p.pCheckForUpdatesAutomatically));
    for (const QString& path : p.pRecentFiles)
        ModuleGlobal::log(path);
}

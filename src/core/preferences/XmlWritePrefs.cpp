/*
 * Builds the whole preferences document in memory and then swaps it for the file on disk. The
 * constructor fills in the default shortcuts and settles the file location, and each save goes
 * through writeXMLPrefs, which takes the text from documentText before it opens the file. The
 * simple preferences and the export settings are written by walking attribute tables that pair an
 * attribute name with a way to reach its value, so a new setting gets into the file through its
 * table entry. Recent files and shortcuts are lists and have loops of their own.
 */
#include "core/preferences/XmlWritePrefs.h"

#include "core/global/ModuleGlobal.h"
#include "core/global/Services.h"
#include "core/global/SystemLog.h"
#include "core/preferences/ExportSettings.h"
#include "core/preferences/PrefsFileFormat.h"
#include "core/preferences/ShellPath.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

QString boolText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Gives the fewest digits that read back as the same double, without an exponent and with a point
// in every locale: 0.1 gives "0.1".
QString doubleText(double value) {
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// A shortcut's element is named after its action; a name that XML cannot
// carry would make the whole file unreadable.
bool isPlainXmlName(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9._-]*$"));
    // XML reserves names that begin with "xml" in any letter case, so they are refused as well.
    // "Next_1" passes; "1st" and "go to" do not.
    return plain.match(name).hasMatch() && !name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive);
}

} // namespace

XmlWritePrefs::XmlWritePrefs() {
    ConstructDefaultKeyboardShortcuts();
    const QString folder = applicationDataFolder();
    // With no folder the location stays empty, which is the state writeXMLPrefs tests before it
    // opens a file.
    if (!folder.isEmpty())
        pXMLPrefsLocation = QDir(folder).filePath(PrefsFileFormat::kFileName);
}

QString XmlWritePrefs::applicationDataFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {};
    const QString folder = QDir(base).filePath(PrefsFileFormat::kFolderName);
    // A folder that cannot be made shows up as a failed write, which is reported.
    QDir().mkpath(folder);
    return folder;
}

QList<KeyboardShortcuts> XmlWritePrefs::defaultKeyboardShortcuts() {
    // Space, the four arrows, comma, "<" and ">".
    static const qint64 defaultKeys[] = {32, 28, 29, 30, 31, 44, 60, 62};
    QList<KeyboardShortcuts> list;
    int i = 0;
    // Names and keys are paired by position, so a change of order or number in kShortcutElements
    // needs the same change in defaultKeys. The modifier flags keep the defaults of
    // KeyboardShortcuts.
    for (const QLatin1StringView name : PrefsFileFormat::kShortcutElements) {
        KeyboardShortcuts k;
        k.kbName = name;
        k.kbKey = defaultKeys[i++];
        list.append(k);
    }
    return list;
}

void XmlWritePrefs::ConstructDefaultKeyboardShortcuts() {
    pKBShortcuts = defaultKeyboardShortcuts();
}

bool XmlWritePrefs::InsertRecentFile() {
    // Removing the path first moves a project that is already listed instead of listing it twice:
    // with b opened, a, b, c becomes b, a, c.
    pRecentFiles.removeAll(ModuleGlobal::globalDbFile);
    pRecentFiles.insert(0, ModuleGlobal::globalDbFile);
    return writeXMLPrefs();
}

void XmlWritePrefs::RemoveDuplicateRecents() {
    pRecentFiles.removeAll(QString());
    for (qsizetype j = 0; j < pRecentFiles.size(); ++j) {
        // Runs from the end so that a removal does not shift entries still to be compared. For a,
        // b, a, b the first pass removes the second a, the next one the second b, and a, b
        // remains.
        for (qsizetype k = pRecentFiles.size() - 1; k > j; --k) {
            if (pRecentFiles[k] == pRecentFiles[j]) {
                ModuleGlobal::log(QStringLiteral("remove file ") + pRecentFiles[k]);
                pRecentFiles.removeAt(k);
            }
        }
    }
}

QString XmlWritePrefs::cFadeTimeDisplay() const {
    // "##.#": whole digits without leading zeros, then a tenth shown only
    // when it is not zero; a trailing point goes.
    const double tenths = std::round(pUseFadeTimeDefault * 10.0);
    // Rounding comes before this test, so a value such as 0.04 also gives the empty text, as do
    // infinity and NaN.
    if (!std::isfinite(tenths) || tenths == 0.0)
        return {};
    // The sign is set aside and the rest split in whole tenths: 12.34 becomes 123 tenths, then 12
    // and 3, and shows "12.3"; -0.5 shows "-.5". Rounding first lets 1.96 carry over to "2".
    const double magnitude = std::fabs(tenths);
    const double whole = std::floor(magnitude / 10.0);
    const int tenth = static_cast<int>(magnitude - whole * 10.0);
    QString text = tenths < 0 ? QStringLiteral("-") : QString();
    if (whole > 0.0)
        text += QString::number(whole, 'f', 0);
    if (tenth != 0)
        text += QLatin1Char('.') + QString::number(tenth);
    return text;
}

QByteArray XmlWritePrefs::documentText() {
    using namespace PrefsFileFormat;
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();

    xml.writeStartElement(kRoot);
    xml.writeNamespace(kXsiNamespace, kXsiPrefix);
    xml.writeAttribute(kMajorVersion, QString::number(App().MajorVersion));
    xml.writeAttribute(kMinorVersion, QString::number(App().MinorVersion));

    xml.writeStartElement(kPreferences);
    xml.writeAttribute(kDatetime,
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")));
    // Each entry points to a member of this class, and the type of that pointer picks the
    // conversion. A field type without a branch here would be written as an empty value.
    for (const PreferenceAttribute& a : preferenceAttributes()) {
        QString value;
        if (auto* b = std::get_if<bool XmlWritePrefs::*>(&a.field))
            value = boolText(this->**b);
        else if (auto* i = std::get_if<qint64 XmlWritePrefs::*>(&a.field))
            value = QString::number(this->**i);
        else if (auto* d = std::get_if<double XmlWritePrefs::*>(&a.field))
            value = doubleText(this->**d);
        else if (auto* t = std::get_if<QString XmlWritePrefs::*>(&a.field))
            value = this->**t;
        xml.writeAttribute(a.name, value);
    }
    // Has to run before the loop below, which numbers the attributes by list position. It changes
    // pRecentFiles itself, so producing the text also tidies the list in memory.
    RemoveDuplicateRecents();
    for (qsizetype i = 0; i < pRecentFiles.size(); ++i)
        xml.writeAttribute(kRecentFilePrefix + QString::number(i), ShellPath::escape(pRecentFiles[i]));
    xml.writeEndElement();

    // Without a settings object the section is still written in full, with default values.
    const ExportSettings defaults;
    const ExportSettings& settings =
        ModuleGlobal::currentExportSettings ? *ModuleGlobal::currentExportSettings : defaults;
    xml.writeStartElement(kExportSettings);
    for (const ExportAttribute& a : exportAttributes()) {
        switch (a.kind) {
        case ExportAttribute::Boolean:
            xml.writeAttribute(a.name, boolText(settings.*a.boolField));
            break;
        case ExportAttribute::Integer:
            xml.writeAttribute(a.name, QString::number(settings.*a.intField));
            break;
        // This kind has no field pointer; its number comes from the entry's getter function.
        case ExportAttribute::Member:
            xml.writeAttribute(a.name, QString::number(a.getMember(settings)));
            break;
        }
    }
    xml.writeEndElement();

    xml.writeStartElement(kKeyboardShortcuts);
    for (qsizetype i = 0; i < pKBShortcuts.size(); ++i) {
        const KeyboardShortcuts& k = pKBShortcuts[i];
        if (!isPlainXmlName(k.kbName)) {
            SystemLog::warning(QStringLiteral("Shortcut not written, its name is not an XML name: ") +
                               k.kbName);
            // The index written below is the position in pKBShortcuts, so a skipped shortcut
            // leaves a gap: with the second of three refused, the file holds 0 and 2.
            continue;
        }
        // The attributes that follow attach to this element, and it needs no end call.
        xml.writeEmptyElement(k.kbName);
        xml.writeAttribute(kIndex, QString::number(i));
        xml.writeAttribute(kKbName, k.kbName);
        xml.writeAttribute(kKbKey, QString::number(k.kbKey));
        xml.writeAttribute(kKbModAltOption, boolText(k.kbModAltOption));
        xml.writeAttribute(kKbModCommand, boolText(k.kbModCommand));
        xml.writeAttribute(kKbModShift, boolText(k.kbModShift));
        xml.writeAttribute(kKbModControl, boolText(k.kbModControl));
    }
    xml.writeEndElement();

    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

bool XmlWritePrefs::writeXMLPrefs() {
    ModuleGlobal::log(QStringLiteral("writeXMLPrefs has started"));
    const QByteArray text = documentText();
    bool ok = false;
    if (pXMLPrefsLocation.isEmpty()) {
        // Without an application data folder every write would fail the same
        // way: say so once.
        static bool reported = false;
        const QString message =
            QStringLiteral("The preferences cannot be saved: there is no application data folder.");
        SystemLog::warning(message);
        // The log gets the warning on every call, the message box only on the first one in the
        // process.
        if (!reported) {
            reported = true;
            ModuleGlobal::MessageBoxPro(message);
        }
    } else {
        QSaveFile file(pXMLPrefsLocation);
        QString error;
        // Each step runs only if the one before it succeeded, and a short write counts as a
        // failure. The old file is replaced in commit, so ok is set only after that.
        if (!file.open(QIODevice::WriteOnly))
            error = file.errorString();
        else if (file.write(text) != text.size())
            error = file.errorString();
        else if (!file.commit())
            error = file.errorString();
        else
            ok = true;
        if (!ok) {
            file.cancelWriting();
            const QString message = QStringLiteral("The preferences could not be saved to ") +
                                    pXMLPrefsLocation + QStringLiteral(": ") + error;
            SystemLog::warning(message);
            ModuleGlobal::MessageBoxPro(message);
        }
    }
    ModuleGlobal::log(QStringLiteral("writeXMLPrefs has finished"));
    return ok;
}

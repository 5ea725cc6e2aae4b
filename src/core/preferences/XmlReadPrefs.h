#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

class QXmlStreamAttributes;
class QXmlStreamReader;

// Reads the preferences file into ModuleGlobal::mPreferences and
// ModuleGlobal::currentExportSettings, one start element at a time: the
// Preferences element, the ExportSettings element and the eight shortcut
// elements, wherever they stand. Both objects must exist before parsing.
//
// A file that is not well-formed is read as far as it goes: what was read
// is kept and everything else keeps its default. A document type
// declaration, which the file never holds, ends the reading as an error.
class XmlReadPrefs {
public:
    // True when the whole file was read; false (with errorString) when it
    // could not be opened or is not well-formed.
    bool parseFile(const QString& path);
    bool parse(const QByteArray& text);
    QString errorString() const { return mError; }

    // One start element with its attributes; an absent attribute reads as "".
    void Event_StartElement(QStringView name, const QXmlStreamAttributes& attributes);

    // The rules that turn attribute text into values.
    static bool trueRule(QStringView text);
    static bool notFalseRule(QStringView text);
    // The decimal number at the start of the text (sign, digits, point,
    // exponent); 0 when there is none. Too large a number gives the largest
    // finite double of its sign.
    static double numberRule(QStringView text);
    // Truncated toward zero, clamped to the 64-bit range.
    static qint64 toInt64(double value);

private:
    bool parseWith(QXmlStreamReader& reader);
    void readPreferences(const QXmlStreamAttributes& attributes);
    void readExportSettings(const QXmlStreamAttributes& attributes);
    void readShortcut(bool startsList, const QXmlStreamAttributes& attributes);
    void restoreUnreadShortcuts();
    void logState() const;

    bool mShortcutListRestarted = false;
    QString mError;
};

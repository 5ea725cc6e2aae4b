#include "export/writer/ConsoleFormat.h"

#include <QDateTime>
#include <QXmlStreamWriter>

namespace ConsoleFormat {
namespace {

QString border() {
    return QStringLiteral("--") + QString(68, QLatin1Char('*'));
}

// A header banner line: "--**", the text placed after `lead` blanks, padded
// with blanks to 68 characters, then "**".
QString bannerLine(int lead, const QString& text) {
    QString line = QStringLiteral("--**") + QString(lead, QLatin1Char(' ')) + text;
    line += QString(68 - line.size(), QLatin1Char(' '));
    return line + QStringLiteral("**");
}

} // namespace

QString separatorLine() {
    QString line = QStringLiteral("--");
    for (int i = 0; i < 34; ++i)
        line += QStringLiteral("* ");
    return line;
}

QString luaFileHeader() {
    // The console functions the plug-in uses, bound to constants; the
    // spacing before "=" lines the values up in the console's editor.
    const QStringList constants = {
        QStringLiteral("\tlocal CMD       \t\t=gma.cmd;"),
        QStringLiteral("\tlocal ECHO      \t\t=gma.echo;"),
        QStringLiteral("\tlocal FEEDBACK\t\t\t=gma.feedback;"),
        QStringLiteral("\tlocal DIALOG\t\t\t=gma.gui.confirm;"),
        QStringLiteral("\tlocal GET_OBJ\t\t\t=gma.show.getobj;"),
        QStringLiteral("\tlocal GET_HANDLE\t\t=gma.show.getobj.handle;"),
        QStringLiteral("\tlocal GET_INDEX\t\t\t=gma.show.getobj.index;"),
        QStringLiteral("\tlocal GET_PROPERTY\t\t=gma.show.property.get;"),
        QStringLiteral("\tlocal GETVAR\t\t\t=gma.show.getvar;"),
        QStringLiteral("\tlocal ZZZ\t\t\t\t=gma.sleep;"),
        QStringLiteral("\tlocal LUA_NAME\t\t\t='Vardelos  : ';"),
    };
    QStringList lines;
    lines << border() << bannerLine(16, QStringLiteral("VARDELOS TIMECODE IMPORTER"))
          << bannerLine(24, QStringLiteral("version 0.1")) << border() << QString() << border()
          << QStringLiteral("--PROGRAM CONSTANTS - DO NOT EDIT") << border() + QLatin1Char('\t');
    lines << constants;
    lines << QString() << border() << QStringLiteral("--MAIN FUNCTION") << border()
          << QStringLiteral("local function vardelosimporter()")
          // The files of the timecode objects live in one table, so the
          // number of objects never meets Lua's limit on local variables.
          << QStringLiteral("local tcxml = {};");
    return lines.join(QLatin1Char('\n'));
}

void writeMaRootStart(QXmlStreamWriter& xml, const QDateTime& infoTime) {
    xml.writeStartElement(QStringLiteral("MA"));
    xml.writeAttribute(QStringLiteral("xmlns:xsi"), QLatin1String(kXsiNamespace));
    xml.writeAttribute(QStringLiteral("xmlns"), QLatin1String(kMaNamespace));
    xml.writeAttribute(QStringLiteral("xsi:schemaLocation"), QLatin1String(kMaSchemaLocation));
    xml.writeAttribute(QStringLiteral("major_vers"), QLatin1String(kMajorVersion));
    xml.writeAttribute(QStringLiteral("minor_vers"), QLatin1String(kMinorVersion));
    xml.writeAttribute(QStringLiteral("stream_vers"), QLatin1String(kStreamVersion));
    xml.writeEmptyElement(QStringLiteral("Info"));
    xml.writeAttribute(QStringLiteral("datetime"), infoTime.toString(QLatin1String(kXmlDateTimeFormat)));
    xml.writeAttribute(QStringLiteral("showfile"), QLatin1String(kShowFile));
}

} // namespace ConsoleFormat

/*
 * Turns markers, or just a marker type name, into the XML text of a sync file and puts that text
 * at a path. The text is built whole in memory first: document() supplies the frame and a callback
 * fills in the Marker elements. writeWhole then checks the target and replaces it only if its
 * bytes differ from the new text. The same check, checkTarget, also answers mayWrite, so asking
 * ahead and writing follow one set of rules. Failures come back as false, with a text if the
 * caller passed an error pointer.
 */
#include "markertypes/sync/XmlMarkerExport.h"

#include "core/global/Services.h"
#include "core/global/SystemLog.h"
#include "markertypes/sync/SyncFile.h"

#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <functional>

namespace {

// XML 1.0 cannot carry some characters in any form (most control
// characters, lone surrogates); they are left out so the file stays
// readable for every listener.
QString xmlSafe(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // A complete pair is copied as two units and ++i steps over its low half. This test has to
        // come before the next one, which would drop both halves as lone surrogates.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        // Tab, line feed and carriage return are the only characters below 0x20 that XML 1.0
        // allows.
        if (u < 0x20 && u != 0x9 && u != 0xA && u != 0xD)
            continue;
        out += c;
    }
    return out;
}

// The document around the Marker elements that `body` writes.
QByteArray document(const std::function<void(QXmlStreamWriter&)>& body) {
    QByteArray text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    xml.writeStartElement(QLatin1String(SyncFile::kRoot));
    xml.writeNamespace(QLatin1String(SyncFile::kSchemaInstanceNamespace), QStringLiteral("xsi"));
    xml.writeAttribute(QLatin1String(SyncFile::kMajorVersion), QString::number(App().MajorVersion));
    xml.writeAttribute(QLatin1String(SyncFile::kMinorVersion), QString::number(App().MinorVersion));
    xml.writeStartElement(QLatin1String(SyncFile::kMarkers));
    body(xml);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

// Whether path may be written (see mayWrite); existing gets the bytes of
// the sync file there, if any.
bool checkTarget(const QString& path, QByteArray* existing, QString* error) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isAbsolute()) {
        if (error)
            *error = QStringLiteral("the path is not absolute");
        return false;
    }
    if (!info.fileName().endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive)) {
        if (error)
            *error = QStringLiteral("a marker sync file must be an .xml file");
        return false;
    }
    // existing stays empty here; writeWhole relies on that to see that there is something to
    // write.
    if (!info.exists())
        return true;
    QByteArray data;
    QString why;
    // isUnfinished is asked only after isSyncFile has said no, so an empty file fails the first
    // test and is still accepted by the second. If both say no, why holds the reason from
    // isSyncFile.
    if (!SyncFile::readBytes(path, data, why) ||
        (!SyncFile::isSyncFile(data, why) && !SyncFile::isUnfinished(data))) {
        if (error)
            *error = QStringLiteral("the file there is not a marker sync file (") + why + QStringLiteral(")");
        return false;
    }
    if (existing)
        *existing = data;
    return true;
}

bool writeWhole(const QString& path, const QByteArray& text, QString* error) {
    QByteArray existing;
    if (!checkTarget(path, &existing, error))
        return false;
    // The same text is there already: a rewrite would only wake every
    // listener and cloud client for nothing.
    if (existing == text)
        return true;
    // The text goes to a temporary file; until commit() the file at path keeps its old contents,
    // so each early return below leaves it untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // A short count is a failure as well as -1: a full disk may take only part of the text.
    if (file.write(text) != text.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

bool XmlMarkerExport::mayWrite(const QString& path, QString* error) {
    return checkTarget(path, nullptr, error);
}

QByteArray XmlMarkerExport::documentText() const {
    // The text depends only on the markers, their order, the names and the program version. It
    // must stay free of times or other changing values, or writeWhole would never find the same
    // text in place.
    return document([this](QXmlStreamWriter& xml) {
        for (const Marker& m : markersToExport) {
            xml.writeEmptyElement(QLatin1String(SyncFile::kMarker));
            // The writer escapes every value itself: names and labels go in
            // as they are, escaped exactly once.
            xml.writeAttribute(QLatin1String(SyncFile::kMarkerTypeName), xmlSafe(m.markerTypeName()));
            xml.writeAttribute(QLatin1String(SyncFile::kTrackName), xmlSafe(m.markerTrackName()));
            // Shortest form gives the fewest digits that still read back as the same double,
            // without an exponent: 12.5 becomes "12.5".
            xml.writeAttribute(QLatin1String(SyncFile::kPosition),
                               QString::number(m.markerPositionSeconds, 'f', QLocale::FloatingPointShortest));
            xml.writeAttribute(QLatin1String(SyncFile::kLabel), xmlSafe(m.markerLabel));
        }
    });
}

QByteArray XmlMarkerExport::starterDocumentText(const QString& markerTypeName) {
    return document([&markerTypeName](QXmlStreamWriter& xml) {
        xml.writeEmptyElement(QLatin1String(SyncFile::kMarker));
        xml.writeAttribute(QLatin1String(SyncFile::kMarkerTypeName), xmlSafe(markerTypeName));
    });
}

bool XmlMarkerExport::writeXMLMarkers(const QString& path, QString* error) const {
    SystemLog::info(QStringLiteral("writeXMLMarkers has started"));
    // The text, with its name lookups, is built before the path is checked, so a refused path
    // costs that work too.
    const bool ok = writeWhole(path, documentText(), error);
    SystemLog::info(QStringLiteral("writeXMLMarkers has finished"));
    return ok;
}

bool XmlMarkerExport::writeStarterFile(const QString& path, const QString& markerTypeName, QString* error) {
    return writeWhole(path, starterDocumentText(markerTypeName), error);
}

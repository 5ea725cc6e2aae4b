#include "markertypes/sync/SyncFile.h"

#include "core/database/DatabaseRow.h"
#include "core/global/ModuleGlobal.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <cmath>

namespace SyncFile {

bool read(const QString& path, Content& content, QString& error) {
    content = Content();
    QFile file(path);
    const QFileInfo info(path);
    if (!info.isFile()) {
        error = QStringLiteral("it is not a file");
        return false;
    }
    if (info.size() > kMaxFileBytes) {
        error = QStringLiteral("it is larger than %1 MB").arg(kMaxFileBytes / (1024 * 1024));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    // The size is checked again on the bytes read: the file may have grown.
    const QByteArray data = file.read(kMaxFileBytes + 1);
    if (data.size() > kMaxFileBytes) {
        error = QStringLiteral("it is larger than %1 MB").arg(kMaxFileBytes / (1024 * 1024));
        return false;
    }
    return readData(data, content, error);
}

bool readData(const QByteArray& data, Content& content, QString& error) {
    content = Content();
    Content parsed;
    QXmlStreamReader xml(data);
    int depth = 0;
    bool rootSeen = false;
    bool markersSeen = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringView name = xml.name();
            if (depth == 1) {
                if (name != QLatin1String(kRoot)) {
                    error = QStringLiteral("its root element is \"%1\", not \"%2\"")
                                .arg(name.toString(), QLatin1String(kRoot));
                    return false;
                }
                rootSeen = true;
            } else if (depth == 2 && name == QLatin1String(kMarkers)) {
                markersSeen = true;
            }
            if (name == QLatin1String(kMarker)) {
                const QXmlStreamAttributes attributes = xml.attributes();
                MarkerEntry entry;
                entry.markerTypeName = attributes.value(QLatin1String(kMarkerTypeName)).toString();
                entry.trackName = decodeEntitiesOnce(attributes.value(QLatin1String(kTrackName)).toString());
                entry.position = positionValue(attributes.value(QLatin1String(kPosition)).toString());
                entry.label = decodeEntitiesOnce(attributes.value(QLatin1String(kLabel)).toString());
                parsed.markers << entry;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (xml.hasError()) {
        error = QStringLiteral("it is not well-formed XML (line %1: %2)")
                    .arg(xml.lineNumber())
                    .arg(xml.errorString());
        return false;
    }
    if (!rootSeen) {
        error = QStringLiteral("it holds no \"%1\" element").arg(QLatin1String(kRoot));
        return false;
    }
    if (!markersSeen) {
        error = QStringLiteral("it holds no \"%1\" element").arg(QLatin1String(kMarkers));
        return false;
    }
    content = parsed;
    return true;
}

QString decodeEntitiesOnce(const QString& text) {
    static const struct {
        QLatin1String entity;
        QChar character;
    } entities[] = {
        {QLatin1String("&amp;"), QLatin1Char('&')},  {QLatin1String("&lt;"), QLatin1Char('<')},
        {QLatin1String("&gt;"), QLatin1Char('>')},   {QLatin1String("&apos;"), QLatin1Char('\'')},
        {QLatin1String("&quot;"), QLatin1Char('"')},
    };
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) == QLatin1Char('&')) {
            bool replaced = false;
            for (const auto& e : entities) {
                if (QStringView(text).mid(i).startsWith(e.entity)) {
                    out += e.character;
                    i += e.entity.size();
                    replaced = true;
                    break;
                }
            }
            if (replaced)
                continue;
        }
        out += text.at(i);
        ++i;
    }
    return out;
}

double positionValue(const QString& text) {
    const double v = DbValue::toDouble(QVariant(text));
    return std::isfinite(v) ? ModuleGlobal::clampTime(v) : 0.0;
}

QString fileNameForMarkerType(const QString& markerTypeName) {
    QString name = markerTypeName;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    if (name.isEmpty())
        name = QStringLiteral("Untitled");
    return name + QStringLiteral(".xml");
}

} // namespace SyncFile

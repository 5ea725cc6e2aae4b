#include "markertypes/sync/SyncFile.h"

#include "core/database/DatabaseRow.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/XmlInputScan.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <cmath>

namespace SyncFile {

bool readBytes(const QString& path, QByteArray& data, QString& error) {
    data.clear();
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
    data = file.read(kMaxFileBytes + 1);
    if (data.size() > kMaxFileBytes) {
        data.clear();
        error = QStringLiteral("it is larger than %1 MB").arg(kMaxFileBytes / (1024 * 1024));
        return false;
    }
    return true;
}

bool read(const QString& path, Content& content, QString& error) {
    content = Content();
    QByteArray data;
    if (!readBytes(path, data, error))
        return false;
    return readData(data, content, error);
}

namespace {

// Hands the reader the data a piece at a time: given all at once it decodes
// the whole of it before the first element, even when the check stops at
// the first few, and it reads small pieces faster. Each piece is looked at
// (XmlInputScan) before the reader gets it; a refused one ends the reading
// with refusal() set.
//
// A token cut by the end of a piece is read again from its start once the
// next piece is there. When a whole piece gave no token, the next one is
// twice as long: a long token is read again a few times, not once for every
// piece it spans.
class ChunkedReader : public QXmlStreamReader {
public:
    explicit ChunkedReader(const QByteArray& data) : m_data(data), m_look(data, XmlInputScan::kSyncFile) {
        feed();
    }
    QXmlStreamReader::TokenType next() {
        for (;;) {
            const TokenType token = readNext();
            if (error() != PrematureEndOfDocumentError || m_offset >= m_data.size()) {
                m_tokenSinceFeed = true;
                return token;
            }
            if (!feed())
                return readNext();
        }
    }
    // Why the look refused the data; empty when it did not.
    QString refusal() const { return m_refusal; }

private:
    bool feed() {
        constexpr qsizetype kChunk = 64 * 1024;
        m_chunk = m_tokenSinceFeed ? kChunk : m_chunk * 2;
        m_tokenSinceFeed = false;
        m_refusal = m_look.refusalUpTo(m_offset + m_chunk);
        if (!m_refusal.isEmpty()) {
            raiseError(m_refusal);
            return false;
        }
        addData(m_data.mid(m_offset, m_chunk));
        m_offset += m_chunk;
        return true;
    }
    const QByteArray& m_data;
    XmlInputScan m_look;
    QString m_refusal;
    qsizetype m_offset = 0;
    qsizetype m_chunk = 0;
    bool m_tokenSinceFeed = true;
};

// A sync file is three elements deep, and holds the root, Markers and its
// markers; a file that nests deeper or holds more elements is refused before
// the reader has gone through all of it.
constexpr int kMaxDepth = 32;
constexpr qsizetype kMaxElements = kMaxMarkers + 16;

// The check of a whole file; with content, its markers are taken too, at
// most kMaxMarkers of them. Without, a file that begins as a sync file and
// is only too long still counts as one.
bool check(const QByteArray& data, Content* content, QString& error) {
    Content parsed;
    ChunkedReader xml(data);
    int depth = 0;
    qsizetype elements = 0;
    bool rootSeen = false;
    bool markersSeen = false;
    bool inMarkers = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.next();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth > kMaxDepth) {
                error = QStringLiteral("its elements are nested more than %1 deep").arg(kMaxDepth);
                return false;
            }
            if (++elements > kMaxElements) {
                if (!content && rootSeen && markersSeen)
                    return true;
                error = QStringLiteral("it holds more than %1 elements").arg(kMaxElements);
                return false;
            }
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
                inMarkers = true;
            } else if (content && depth == 3 && inMarkers && name == QLatin1String(kMarker)) {
                if (parsed.markers.size() >= kMaxMarkers) {
                    error = QStringLiteral("it holds more than %1 markers").arg(kMaxMarkers);
                    return false;
                }
                const QXmlStreamAttributes attributes = xml.attributes();
                MarkerEntry entry;
                entry.markerTypeName = attributes.value(QLatin1String(kMarkerTypeName)).toString();
                entry.trackName = decodeEntitiesOnce(attributes.value(QLatin1String(kTrackName)).toString());
                entry.position = positionValue(attributes.value(QLatin1String(kPosition)).toString());
                entry.label = decodeEntitiesOnce(attributes.value(QLatin1String(kLabel)).toString());
                parsed.markers << entry;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 2)
                inMarkers = false;
            --depth;
        } else if (token == QXmlStreamReader::DTD) {
            // The look before the reader refuses every declaration; should
            // one still come through, it is refused here all the same.
            error = XmlInputScan::documentTypeDeclarationRefusal();
            return false;
        }
    }
    if (!xml.refusal().isEmpty()) {
        error = xml.refusal();
        return false;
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
    if (content)
        *content = parsed;
    return true;
}

} // namespace

bool readData(const QByteArray& data, Content& content, QString& error) {
    content = Content();
    return check(data, &content, error);
}

bool isSyncFile(const QByteArray& data, QString& error) {
    return check(data, nullptr, error);
}

bool isUnfinished(const QByteArray& data) {
    ChunkedReader xml(data);
    bool rootSeen = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.next();
        if (token == QXmlStreamReader::DTD)
            return false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        // Another document: no need to read further.
        if (!rootSeen && xml.name() != QLatin1String(kRoot))
            return false;
        rootSeen = true;
    }
    if (xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || !xml.refusal().isEmpty())
        return false;
    if (rootSeen)
        return true;
    // Cut off before the root's start tag was whole: only the XML
    // declaration and the beginning of that tag may stand there.
    QByteArray rest = data.trimmed();
    const QByteArray declaration = "<?xml";
    if (rest.startsWith(declaration)) {
        const qsizetype end = rest.indexOf("?>");
        if (end < 0)
            return true;
        rest = rest.mid(end + 2).trimmed();
    } else if (declaration.startsWith(rest)) {
        return true;
    }
    const QByteArray open = QByteArray("<") + kRoot;
    if (rest.size() <= open.size())
        return open.startsWith(rest);
    return rest.startsWith(open) && QChar::isSpace(static_cast<uchar>(rest.at(open.size())));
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

#pragma once

#include "markertypes/sync/SyncFile.h"

#include <QString>
#include <optional>
#include <QtGlobal>

// The reader of a listening marker type's sync file. The whole file is read
// and checked first (parseFile); only then are the type's markers replaced,
// in one transaction, by the file's markers of that type (replaceMarkers):
// a missing, truncated or broken file, or a failed write, leaves every
// marker as it was.
class XmlMarkerImport {
public:
    // False, with errorString(), when the file does not pass the check.
    bool parseFile(const QString& path);
    bool parseData(const QByteArray& data);
    const SyncFile::Content& content() const { return mContent; }
    const QString& errorString() const { return mError; }

    struct Result {
        bool ok = false;
        // The project already held exactly the file's markers of the type;
        // nothing was written.
        bool unchanged = false;
        int removed = 0;
        int added = 0;
        // Elements of the type whose track the project does not have.
        int skipped = 0;
        QString error;
    };
    // Deletes every MARKERS row of the type, on every track, and adds one
    // row per parsed Marker element whose MarkerTypeName is typeName and
    // whose TrackName names a track of the project (the first such track).
    // Elements of other type names are left out: they would otherwise pile
    // up on their own types pass after pass. When the type's markers already
    // are the file's (track, position and label, in any order) nothing is
    // written, so they keep their rows, IDs and selection. A database error
    // rolls the whole replacement back and gives ok false.
    Result replaceMarkers(qint64 markerTypeId, const QString& markerTypeName) const;
    // Adds one row per parsed Marker element whose TrackName and
    // MarkerTypeName name a track and a marker type of the project (the
    // first of each name) and removes nothing; the others count as skipped.
    // All or nothing, as above.
    Result addMarkers() const;

    // The developer import: checks the file as every file from outside
    // (absolute path, a regular file within the size limit, a sync file that
    // parses) and adds its markers. An empty text when that worked, else
    // why not; the project is marked changed when markers were added.
    static QString importFile(const QString& path);

    // The five entities turned back into characters, in one pass.
    static QString stripXMLEscapedCharacters(const QString& text) {
        return SyncFile::decodeEntitiesOnce(text);
    }

private:
    Result writeMarkers(std::optional<qint64> onlyTypeId, const QString& onlyTypeName) const;

    SyncFile::Content mContent;
    QString mError;
};

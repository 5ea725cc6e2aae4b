/*
 * Reads a sync file and keeps the type name of its last marker, cleared first so that a failed
 * read leaves no older name.
 */
#include "markertypes/sync/XmlMarkerTypeDiscovery.h"

#include "markertypes/sync/SyncFile.h"

bool XmlMarkerTypeDiscovery::parseFile(const QString& path) {
    MarkerType.clear();
    mError.clear();
    SyncFile::Content content;
    if (!SyncFile::read(path, content, mError))
        return false;
    if (!content.markers.isEmpty())
        MarkerType = content.markers.last().markerTypeName;
    return true;
}

#pragma once

#include <QString>

// Learns which marker type a sync file carries, so that a listening type
// can take the broadcasting type's name: the MarkerTypeName of the file's
// last Marker element (empty when it has none).
class XmlMarkerTypeDiscovery {
public:
    // False, with errorString(), when the file is not a sync file.
    bool parseFile(const QString& path);
    QString MarkerType;
    const QString& errorString() const { return mError; }

private:
    QString mError;
};

#pragma once

#include "model/Marker.h"

#include <QList>
#include <QString>

// The writer of a broadcasting marker type's sync file. The names of each
// marker's type and track are read from the working database while the
// file is written, so the markers need only their IDs, position and label.
class XmlMarkerExport {
public:
    QList<Marker> markersToExport;

    // Writes the sync file of markersToExport to path, replacing the file
    // that is there as a whole (temporary file, then rename), so a listener
    // never sees a half-written file; a file that already holds the same
    // text is left alone. Refuses a relative path, a path that does not end
    // in ".xml" and an existing file that is not a sync file (an empty or
    // cut-off sync file may be replaced), so a path taken from a project
    // file can never overwrite anything else. False with error set when
    // nothing could be written.
    bool writeXMLMarkers(const QString& path, QString* error = nullptr) const;

    // The starter file of a new broadcast: one Marker element that carries
    // only the type name, so a listener can learn the name before any
    // marker exists. The same checks as writeXMLMarkers.
    static bool writeStarterFile(const QString& path, const QString& markerTypeName,
                                 QString* error = nullptr);

    // The file's text for these markers (UTF-8, indented).
    QByteArray documentText() const;
    static QByteArray starterDocumentText(const QString& markerTypeName);

    // Whether path may be written: an absolute path to an ".xml" name, and
    // no file there, a sync file, or an unfinished one (SyncFile::isUnfinished).
    // error says why not.
    static bool mayWrite(const QString& path, QString* error);
};

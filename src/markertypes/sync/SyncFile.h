#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The marker sync file: one XML file per marker type, shared between
// projects through a folder both sides reach.
//
//   <Vardelos xmlns:xsi="..." major_vers="0" minor_vers="82">
//     <Markers>
//       <Marker MarkerTypeName="Hits" TrackName="Intro" Position="12.5" Label="Drop"/>
//     </Markers>
//   </Vardelos>
//
// Every name of the format, the check a file must pass before anything is
// taken from it, and the file name a marker type's broadcast gets.
namespace SyncFile {

inline constexpr auto kRoot = "Vardelos";
inline constexpr auto kMarkers = "Markers";
inline constexpr auto kMarker = "Marker";
inline constexpr auto kMarkerTypeName = "MarkerTypeName";
inline constexpr auto kTrackName = "TrackName";
inline constexpr auto kPosition = "Position";
inline constexpr auto kLabel = "Label";
inline constexpr auto kMajorVersion = "major_vers";
inline constexpr auto kMinorVersion = "minor_vers";
inline constexpr auto kSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";

// A sync file is read whole on the GUI thread; a larger file, or one of
// more markers, is refused rather than stalling the window (small empty
// elements pack millions of markers into the size limit).
inline constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;
inline constexpr int kMaxMarkers = 100000;

// One Marker element as the project takes it: the names and the label with
// the XML read and, for TrackName and Label, the five entities decoded once
// more (older files hold them escaped twice).
struct MarkerEntry {
    QString markerTypeName;
    QString trackName;
    double position = 0.0;
    QString label;
};

struct Content {
    QList<MarkerEntry> markers;
};

// Reads and checks a whole sync file. It passes when it parses to its end
// without error, with the root Vardelos holding a Markers child (its version
// attributes are not looked at), and holds at most kMaxMarkers markers. A file
// beyond XmlInputScan::kSyncFile (a document type declaration, too many
// attributes on an element, too long a text) is refused unparsed. Only
// Marker elements that are children of a Markers child of the root are
// markers. On failure error says why and content is left empty.
bool read(const QString& path, Content& content, QString& error);
bool readData(const QByteArray& data, Content& content, QString& error);
// The check of readData without taking the markers, and without their
// limit: whether the data is a sync file at all.
bool isSyncFile(const QByteArray& data, QString& error);
// The bytes of a file that may be a sync file: a regular file within
// kMaxFileBytes. error says why not.
bool readBytes(const QString& path, QByteArray& data, QString& error);

// A sync file that was never finished: empty, or cut off before its end (as
// a copy or a cloud client can leave it), with nothing in it that belongs to
// another kind of document. A broadcast may replace it.
bool isUnfinished(const QByteArray& data);

// The five entities &amp; &lt; &gt; &apos; &quot; turned back into their
// characters in one pass from left to right; any other "&" stays.
QString decodeEntitiesOnce(const QString& text);

// The leading number of a Position text ("." as separator); 0 for an empty
// text, a text that is no number, and a value that is not finite.
double positionValue(const QString& text);

// The sync file name of a marker type: the name with each "/" and a
// leading "." made "_" ("Untitled" for an empty name), then ".xml". The file
// can never lie outside the folder it is put in.
QString fileNameForMarkerType(const QString& markerTypeName);

} // namespace SyncFile

/*
 * Builds a fixed table of file types once and answers lookups by type name or file extension. The
 * named getters return references into one static registry, and the ordered list holds pointers
 * into that same object, so both speak of the same instances. Each is built on first use, so
 * callers need no set order of calls. Searches walk the list from the front, which makes its order
 * decide between types that share an extension.
 */
#include "core/filetypes/FileTypes1.h"

namespace FileTypes1 {
namespace {

struct Registry {
    FileType sqlite, mpeg, quicktime, mp3, droppedMedia, vardelos, csv, backup, templ, xml;
};

// Extensions may come with or without leading dots, since FileType::extensionList strips them.
// MacCreator and MimeType are left empty.
FileType make(const char* name, const char* extensions, const char* macType, bool imported,
              const char* conformsTo, const char* uti) {
    FileType t;
    t.Name = QString::fromLatin1(name);
    t.Extensions = QString::fromLatin1(extensions);
    t.MacType = QString::fromLatin1(macType);
    t.Imported = imported;
    t.ConformsTo = QString::fromLatin1(conformsTo);
    t.UTI = QString::fromLatin1(uti);
    return t;
}

const Registry& registry() {
    // A function-local static is initialised once, even when several threads arrive together, so
    // no caller sees a half-filled registry.
    static const Registry r = [] {
        Registry reg;
        reg.sqlite = make("Sqlite File Type", "sqlite", "", true, ", public.data", "");
        reg.mpeg = make("video/mpeg", ".mpe;.mpeg;.mpg;.m1s;.m1v;.m1a;.m75;.m15;.mp2;.mpm;.mpv;.mpa", "MPEG",
                        true, "public.movie, public.data", "public.mpeg");
        reg.quicktime = make("video/quicktime", ".moov;.mov;.qt;.mqv", "MooV", true,
                             "public.movie, public.data", "com.apple.quicktime-movie");
        reg.mp3 =
            make("audio/mp3", ".mp3;.swa;.wav;.caf", "Mp3 ", true, "public.audio, public.data", "public.mp3");
        // Overlaps the three media types above and adds .mp4, which no other type lists. So
        // typeNameOfFile gives "media/soundvideo" for "a.mp4" but "video/quicktime" for "a.mov".
        reg.droppedMedia =
            make("media/soundvideo",
                 ".mpe;.mpeg;.mpg;.m1s;.m1v;.m1a;.m75;.m15;.mp2;.mpm;.mpv;.mpa;.moov;.mov;.qt;.mqv;"
                 ".mp3;.swa;.wav;.mp4",
                 "", true, ", public.data", "");
        reg.vardelos =
            make("Vardelos File Type", "vdlop", "", false, "vdlop, public.data", "com.vardelos.project");
        reg.csv = make("CSV File Type", "csv", "", true, ", public.data", "");
        reg.backup = make("Vardelos Backup File Type", "vdlob", "", false, "vdlob, public.data",
                          "com.vardelos.backup");
        reg.templ = make("Vardelos Template File Type", "vdlot", "", false, "vdlot, public.data",
                         "com.vardelos.template");
        reg.xml = make("XML File Type", "xml", "", true, ", public.data", "");
        return reg;
    }();
    return r;
}

// The registration order; a file reports the first type that lists its extension.
const QList<const FileType*>& ordered() {
    // droppedMedia must stay behind mpeg, quicktime and mp3, or it would be reported for the
    // extensions it shares with them.
    static const QList<const FileType*> list = [] {
        const Registry& r = registry();
        return QList<const FileType*>{&r.sqlite,   &r.mpeg, &r.quicktime, &r.mp3,   &r.droppedMedia,
                                      &r.vardelos, &r.csv,  &r.backup,    &r.templ, &r.xml};
    }();
    return list;
}

} // namespace

void _Initialize() {
    // Building the list builds the registry too, because the list's initialiser asks for it.
    ordered();
}

const FileType& SQLITEFileType() {
    return registry().sqlite;
}
const FileType& Mpeg() {
    return registry().mpeg;
}
const FileType& Quicktime() {
    return registry().quicktime;
}
const FileType& Mp3() {
    return registry().mp3;
}
const FileType& DroppedMedia() {
    return registry().droppedMedia;
}
const FileType& VardelosFileType() {
    return registry().vardelos;
}
const FileType& CSVFileType() {
    return registry().csv;
}
const FileType& VardelosBackupFileType() {
    return registry().backup;
}
const FileType& VardelosTemplateFileType() {
    return registry().templ;
}
const FileType& XMLFileType() {
    return registry().xml;
}

const QList<const FileType*>& pAllFileTypes() {
    return ordered();
}

// The comparison is exact: "audio/mp3" is found, "Audio/MP3" gives nullptr.
const FileType* typeNamed(const QString& name) {
    for (const FileType* t : ordered())
        if (t->Name == name)
            return t;
    return nullptr;
}

QString typeNameOfFile(const QString& filePath) {
    for (const FileType* t : ordered())
        if (t->matchesFile(filePath))
            return t->Name;
    return {};
}

// An unknown type name refuses the file. Registration order plays no part here: "a.wav" is
// accepted both for "audio/mp3" and for "media/soundvideo".
bool acceptsDrop(const QString& typeName, const QString& filePath) {
    const FileType* t = typeNamed(typeName);
    return t && t->matchesFile(filePath);
}

} // namespace FileTypes1

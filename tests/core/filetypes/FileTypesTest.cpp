/*
 * Checks the fixed list of file types and the three things built on it: filter texts for file
 * dialogs, the type reported for a path, and whether a path may be dropped. The order of the list
 * carries meaning, because several types share extensions and the first one that lists an
 * extension names the file. Dropping works differently, as it asks one named type only.
 */
#include "core/filetypes/FileTypes1.h"

#include <gtest/gtest.h>

namespace {

TEST(FileTypes, TenTypesInRegistrationOrder) {
    FileTypes1::_Initialize();
    struct Row {
        const FileType& (*getter)();
        const char* name;
        const char* macType;
        bool imported;
        // The text is two parts joined by ", ", and the first may be empty. That is why several
        // expected values begin with a comma.
        const char* conformsTo;
    };
    const std::vector<Row> rows = {
        {FileTypes1::SQLITEFileType, "Sqlite File Type", "", true, ", public.data"},
        {FileTypes1::Mpeg, "video/mpeg", "MPEG", true, "public.movie, public.data"},
        {FileTypes1::Quicktime, "video/quicktime", "MooV", true, "public.movie, public.data"},
        {FileTypes1::Mp3, "audio/mp3", "Mp3 ", true, "public.audio, public.data"},
        {FileTypes1::DroppedMedia, "media/soundvideo", "", true, ", public.data"},
        {FileTypes1::VardelosFileType, "Vardelos File Type", "", false, "vdlop, public.data"},
        {FileTypes1::CSVFileType, "CSV File Type", "", true, ", public.data"},
        {FileTypes1::VardelosBackupFileType, "Vardelos Backup File Type", "", false, "vdlob, public.data"},
        {FileTypes1::VardelosTemplateFileType, "Vardelos Template File Type", "", false,
         "vdlot, public.data"},
        {FileTypes1::XMLFileType, "XML File Type", "", true, ", public.data"},
    };
    const QList<const FileType*>& all = FileTypes1::pAllFileTypes();
    ASSERT_EQ(all.size(), 10);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const FileType& t = rows[i].getter();
        EXPECT_EQ(all[static_cast<qsizetype>(i)], &t); // the same object every time
        EXPECT_EQ(t.Name, rows[i].name);
        EXPECT_EQ(t.MacType, rows[i].macType);
        EXPECT_EQ(t.Imported, rows[i].imported);
        EXPECT_EQ(t.ConformsTo, rows[i].conformsTo);
        EXPECT_TRUE(t.MimeType.isEmpty());
        EXPECT_TRUE(t.MacCreator.isEmpty());
        // Looking a type up by name must return the registered object itself, not an equal copy. A
        // name that is not registered, such as "audio/mpeg", gives a null pointer.
        EXPECT_EQ(FileTypes1::typeNamed(t.Name), &t);
    }
    EXPECT_EQ(FileTypes1::typeNamed("audio/mpeg"), nullptr);
}

TEST(FileTypes, NameFiltersForFileDialogs) {
    EXPECT_EQ(FileTypes1::VardelosFileType().nameFilter(), "Vardelos File Type (*.vdlop)");
    EXPECT_EQ(FileTypes1::XMLFileType().nameFilter(), "XML File Type (*.xml)");
    EXPECT_EQ(
        FileTypes1::DroppedMedia().nameFilter(),
        "media/soundvideo (*.mpe *.mpeg *.mpg *.m1s *.m1v *.m1a *.m75 *.m15 *.mp2 *.mpm *.mpv *.mpa *.moov "
        "*.mov *.qt *.mqv *.mp3 *.swa *.wav *.mp4)");
    EXPECT_EQ(FileTypes1::DroppedMedia().extensionList().size(), 20);
}

// ".wav" is listed by both the MP3 type and "media/soundvideo". The MP3 type is registered
// earlier, so it names the file, yet the file can still be dropped as media.
TEST(FileTypes, FilesReportTheFirstTypeListingTheirExtension) {
    struct Case {
        const char* path;
        const char* type;
        bool droppableMedia;
    };
    // Letter case is ignored and only the part after the last dot of the file name counts. A name
    // without a dot, a name that is nothing but ".wav", and a dot in a folder name all give no
    // type.
    const std::vector<Case> cases = {
        {"/m/song.wav", "audio/mp3", true},
        {"/m/song.mp3", "audio/mp3", true},
        {"/m/SONG.MP3", "audio/mp3", true},
        {"/m/loop.caf", "audio/mp3", false}, // only the MP3 type lists ".caf"
        {"/m/clip.swa", "audio/mp3", true},
        {"/m/clip.mp4", "media/soundvideo", true},
        {"/m/clip.mov", "video/quicktime", true},
        {"/m/clip.mpg", "video/mpeg", true},
        {"/p/Show.final.vdlop", "Vardelos File Type", false},
        {"/p/Show.vdlob", "Vardelos Backup File Type", false},
        {"/s/sync.xml", "XML File Type", false},
        {"/m/clip.mkv", "", false},
        {"/m/mp3", "", false},
        {"/m/.wav", "", false},
        {"/m.wav/clip", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileTypes1::typeNameOfFile(c.path), c.type);
        EXPECT_EQ(FileTypes1::acceptsDrop("media/soundvideo", c.path), c.droppableMedia);
    }
    // An unknown type name accepts nothing, even for a path that the media type would take.
    EXPECT_FALSE(FileTypes1::acceptsDrop("no such type", "/m/song.wav"));
}

} // namespace

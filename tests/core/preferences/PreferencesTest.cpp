/*
 * Tests the saved preferences: their defaults, the XML file they are written to and read from, the
 * recent projects, shell path escaping, the auto backup folder and the shortcut key tables. The
 * fixture tests work on shared state, reached through prefs(), exportSettings(), messages and the
 * globals in ModuleGlobal, and set what they need before the call. The start-up tests place a file
 * at the default location, run InitPrefs and then check the settings in memory, the message
 * reported and where the file went. A file refused as a whole leaves the defaults, while one that
 * breaks off keeps what was read before the break.
 */
#include "PrefsTestSupport.h"

#include "core/database/ModuleDatabase.h"
#include "core/global/XmlInputScan.h"
#include "core/preferences/AutoBackupFolderItemConfigure.h"
#include "core/preferences/InitPrefs.h"
#include "core/preferences/KeyDictionaries.h"
#include "core/preferences/ShellPath.h"
#include "support/HostileXml.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <functional>

#include <sys/stat.h>

namespace {

class Preferences : public PrefsFixture {};

TEST_F(Preferences, NewObjectsHoldTheDefaults) {
    // A fresh object is used instead of prefs(), so that nothing set elsewhere can hide a wrong
    // default.
    const XmlWritePrefs p;
    EXPECT_EQ(p.pAutoBackupIntervalSeconds, 60);
    EXPECT_FALSE(p.pAutoBackupIsRunning);
    EXPECT_EQ(p.pAutoBackupLocation, "'Backups' Subfolder");
    EXPECT_EQ(p.pAutobackupLocationShellPath, "");
    EXPECT_EQ(p.pAutoBackupNumber, 3);
    EXPECT_TRUE(p.pAutoScrollCuelist);
    EXPECT_TRUE(p.pCheckForUpdatesAutomatically);
    EXPECT_TRUE(p.pClockColorChange);
    EXPECT_FALSE(p.pExpandTimeline);
    EXPECT_TRUE(p.pLabelMarkersAtCreation);
    EXPECT_EQ(p.pMasterVolume, 128);
    EXPECT_FALSE(p.pPausePlaybackForLabelEntry);
    EXPECT_TRUE(p.pRecentFiles.isEmpty());
    EXPECT_EQ(p.pRowHeight, 30);
    EXPECT_TRUE(p.pShowOffset);
    // Three skip steps, each a pair of frames and seconds: ten frames, one second, one frame.
    EXPECT_EQ(QList<qint64>({p.pSkipFrames1, p.pSkipSeconds1, p.pSkipFrames2, p.pSkipSeconds2, p.pSkipFrames3,
                             p.pSkipSeconds3}),
              QList<qint64>({10, 0, 0, 1, 1, 0}));
    EXPECT_TRUE(p.pSkipToStartOnTrackChange);
    EXPECT_EQ(p.pTrackDefaultFrameRate, 30);
    EXPECT_EQ(p.pTrackNumbering, "'1.' Track Name");
    EXPECT_EQ(p.pUseFadeTimeDefault, 0.0);
    EXPECT_FALSE(p.pUseFadeTimesForMarkers);
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Vardelos";
    EXPECT_EQ(p.pXMLPrefsLocation, folder + "/VardelosPrefs.xml");
    // The folder must be there as soon as the object is, before anything has been written.
    EXPECT_TRUE(QDir(folder).exists());

    const QStringList names = {
        "PlayPause",   "SkipPlayheadBackwards", "SkipPlayheadForwards", "PreviousVardelo",
        "NextVardelo", "SkipToStart",           "PreviousTrack",        "NextTrack"};
    // These are the character codes that KeyCodeFromQtKey returns: 28 to 31 for the left, right,
    // up and down arrows, 32 for space, 44 for the comma, 60 and 62 for the less-than and
    // greater-than signs.
    const QList<qint64> keys = {32, 28, 29, 30, 31, 44, 60, 62};
    // Stops the test on another size, since the loop indexes eight entries.
    ASSERT_EQ(p.pKBShortcuts.size(), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const KeyboardShortcuts& k = p.pKBShortcuts[i];
        EXPECT_EQ(k.kbName, names[i]);
        EXPECT_EQ(k.kbKey, keys[i]);
        EXPECT_FALSE(k.kbModAltOption || k.kbModCommand || k.kbModControl || k.kbModShift);
    }

    const ExportSettings e;
    EXPECT_TRUE(e.VardeloNameAsInfoColumn);
    EXPECT_FALSE(e.ErrorsExist);
    EXPECT_EQ(e.ExportType, ModuleGlobal::ExportTypeSpreadsheet);
    EXPECT_EQ(e.FirstSequencePoolID, 1);
    EXPECT_EQ(e.FirstTimecodePoolID, 1);
    EXPECT_EQ(e.pVardeloExport, ModuleGlobal::SingleExecAllVardelos);
    EXPECT_EQ(e.pGlobalNegativeOffsetFrames, 0);
    EXPECT_FALSE(e.PrefixCueName);
    EXPECT_EQ(e.pTimecodeExport, ModuleGlobal::ExportTimecodePerTrack);
    EXPECT_EQ(e.pTrackExport, ModuleGlobal::ExportTracksSingleExec);
    EXPECT_FALSE(e.SetCueAppearance);
    EXPECT_FALSE(e.SetPoolAppearance);
    EXPECT_EQ(e.tcExportFrameRate, "");
    EXPECT_EQ(e.TimecodeName, "TC Vardelos");
    EXPECT_TRUE(e.UseTimecodePool);
}

TEST_F(Preferences, RecentProjectsStayUnique) {
    struct Case {
        QStringList before;
        QStringList after;
    };
    // The first occurrence of a path keeps its place, later ones go, and empty entries are dropped
    // altogether. In the first row the second /a.vdlop and the second /b.vdlop disappear while
    // /c.vdlop moves up.
    const std::vector<Case> cases = {
        {{"/a.vdlop", "/b.vdlop", "/a.vdlop", "/c.vdlop", "/b.vdlop"}, {"/a.vdlop", "/b.vdlop", "/c.vdlop"}},
        {{"", "", "/a.vdlop", "", "", "/a.vdlop"}, {"/a.vdlop"}},
        // Linux file systems tell letter case apart.
        {{"/Show.vdlop", "/show.vdlop"}, {"/Show.vdlop", "/show.vdlop"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        prefs().pRecentFiles = c.before;
        prefs().RemoveDuplicateRecents();
        EXPECT_EQ(prefs().pRecentFiles, c.after);
    }
}

TEST_F(Preferences, InsertRecentFileMovesTheProjectToTheFrontAndWrites) {
    prefs().pRecentFiles = {"/p/one.vdlop", "/p/two.vdlop", "/p/three.vdlop"};
    // InsertRecentFile takes no argument: the path it inserts is the one in this global.
    ModuleGlobal::globalDbFile = "/p/two.vdlop";
    ASSERT_TRUE(prefs().InsertRecentFile());
    EXPECT_EQ(prefs().pRecentFiles, QStringList({"/p/two.vdlop", "/p/one.vdlop", "/p/three.vdlop"}));
    EXPECT_TRUE(QFile::exists(prefs().pXMLPrefsLocation));

    ModuleGlobal::globalDbFile.clear(); // an unsaved project goes in and out again
    ASSERT_TRUE(prefs().InsertRecentFile());
    EXPECT_EQ(prefs().pRecentFiles, QStringList({"/p/two.vdlop", "/p/one.vdlop", "/p/three.vdlop"}));
}

TEST_F(Preferences, FadeTimeDisplay) {
    struct Case {
        double fade;
        const char* text;
    };
    // The text is rounded to one decimal, without a trailing .0 and without a zero before the
    // point; a value that rounds to zero gives no text at all. So 1.96 becomes 2.0 and then "2",
    // and 0.04 becomes an empty string. The row 1e20 is beyond the range of qint64 and must still
    // be written out without an exponent.
    const std::vector<Case> cases = {
        {0.0, ""},
        {2.0, "2"},
        {2.5, "2.5"},
        {0.5, ".5"},
        {0.04, ""},
        {0.05, ".1"},
        {1.96, "2"},
        {12.34, "12.3"},
        {100, "100"},
        {-1.5, "-1.5"},
        {1e20, "100000000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fade);
        prefs().pUseFadeTimeDefault = c.fade;
        EXPECT_EQ(prefs().cFadeTimeDisplay(), c.text);
    }
}

TEST_F(Preferences, ShellPathsEscapeAndReadBack) {
    EXPECT_EQ(ShellPath::escape("/Users/me/My Show (v2).vdlop"), R"(/Users/me/My\ Show\ \(v2\).vdlop)");
    EXPECT_EQ(ShellPath::escape("/a/b_c-d+e,f:g@h%i.vdlop"), "/a/b_c-d+e,f:g@h%i.vdlop");
    // The closing parenthesis belongs to the raw literal's delimiter, so the input ends in a lone
    // backslash. It has no character to escape and is kept, while the doubled one before c becomes
    // a single backslash.
    EXPECT_EQ(ShellPath::unescape(R"(/a\ b\\c\)"), R"(/a b\c\)");
    for (const QString& path :
         {QString("/plain/path.vdlop"), QString("/it's \"quoted\" $HOME & `cmd` ; rm *"),
          QString("/back\\slash\\"), QString("/tab\there/new\nline"), QString("/é/日本.vdlop"), QString()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(ShellPath::unescape(ShellPath::escape(path)), path);
    }
}

TEST_F(Preferences, FailedWriteIsReportedAndKeepsTheOldFile) {
    ASSERT_TRUE(prefs().writeXMLPrefs());
    // Bound to the first path, so it still reads the old file after pXMLPrefsLocation is changed
    // below.
    QFile file(prefs().pXMLPrefsLocation);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // A file where the folder should be: nothing can be created there.
    const QString blocker = touch("not a folder");
    prefs().pXMLPrefsLocation = blocker + "/VardelosPrefs.xml";
    EXPECT_FALSE(prefs().writeXMLPrefs());
    ASSERT_EQ(messages.pro.size(), 1);
    EXPECT_TRUE(messages.pro[0].contains(prefs().pXMLPrefsLocation));

    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // The two are the first preferences file and the blocker. Hidden entries are listed as well,
    // so that a temporary file whose name starts with a dot would be counted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary left behind
}

// InitPrefs works on the real location (the test-mode data folder), so one
// test walks through every start in order.
TEST_F(Preferences, InitPrefsWritesReadsAndSetsAsideDamagedOrHostileFiles) {
    // Taken from a new object, because InitPrefs works at the default location, whatever path
    // prefs() holds at this point.
    const QString location = XmlWritePrefs().pXMLPrefsLocation;
    const QString damaged = location + ".damaged";
    // Files left by an earlier run would turn the first start into a later one.
    QFile::remove(location);
    QFile::remove(damaged);

    // First start: a file with the defaults.
    ASSERT_TRUE(ModuleGlobal::InitPrefs());
    EXPECT_TRUE(QFile::exists(location));
    expectSamePrefs(prefs(), XmlWritePrefs());

    // Next start reads what was written.
    prefs().pMasterVolume = 99;
    exportSettings().FirstSequencePoolID = 42;
    ASSERT_TRUE(prefs().writeXMLPrefs());
    // Changed in memory after the write, so the 42 expected below can only have come from the
    // file. Export settings share the file with the preferences.
    exportSettings().FirstSequencePoolID = 1;
    ASSERT_TRUE(ModuleGlobal::InitPrefs());
    EXPECT_EQ(prefs().pMasterVolume, 99);
    EXPECT_EQ(exportSettings().FirstSequencePoolID, 42);
    EXPECT_TRUE(messages.all().isEmpty());

    // A damaged file: reported, read as far as it goes, and kept aside.
    const QByteArray garbage = "<Vardelos><Preferences pMasterVolume=\"7\"/><Export";
    writeFile(location, garbage);
    // False reports the damage, not that nothing was read: the Preferences element was complete
    // before the text broke off, so its volume of 7 is taken over.
    EXPECT_FALSE(ModuleGlobal::InitPrefs());
    EXPECT_EQ(prefs().pMasterVolume, 7);
    EXPECT_EQ(prefs().pRowHeight, 30); // absent from the element that was read: the default
    ASSERT_EQ(messages.pro.size(), 1);
    EXPECT_TRUE(messages.pro[0].contains(location));
    QFile kept(damaged);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbage);

    // Things at the file's place that are not read: each is reported, moved aside and leaves
    // the defaults, and the next write puts a file in its place.
    // Attributes on one element, made here: over the size limit, and under it but too many.
    const auto crowd = [](qsizetype size) {
        // The files made here carry a volume of 7 or 8 where they get as far as one, never the
        // default 128. If a refused file were read after all, the comparison with the defaults
        // would fail.
        QByteArray crowded = "<Vardelos><Preferences pMasterVolume=\"7\"";
        // Stops once the size is reached, and the closing tags come on top, so the result is
        // always larger than the size asked for.
        for (int i = 0; crowded.size() < size; ++i)
            crowded += HostileXml::attributes(i, i + 1);
        return crowded + "/></Vardelos>";
    };
    // `elements` elements of `attributes` attributes each.
    const auto spread = [](int elements, int attributes) {
        // pMasterVolume is itself an attribute, which is why the helper's range starts at 1: with
        // 1000 asked for, it supplies the other 999.
        QByteArray text = "<Vardelos>";
        for (int e = 0; e < elements; ++e)
            text += "<Preferences pMasterVolume=\"8\"" + HostileXml::attributes(1, attributes) + "/>";
        return text + "</Vardelos>";
    };
    const auto attlist = [](int count) {
        // The declaration comes before a small, valid root element, so the declaration alone is
        // the ground for refusal, whether it names one attribute or 60,000.
        return HostileXml::declarationOfAttributes("Preferences", count, true) +
               "<Vardelos><Preferences pMasterVolume=\"7\"/></Vardelos>";
    };
    const auto longValue = [](qsizetype length) {
        return "<Vardelos><Preferences pMasterVolume=\"7\" pTrackNumbering=\"" + QByteArray(length, 'x') +
               "\"/></Vardelos>";
    };
    const XmlInputScan::Limits& limits = XmlInputScan::kPreferencesFile;
    const int perElement = static_cast<int>(limits.attributesPerElement);
    // Exceeds the size limit by at least the length of the closing tags.
    const QByteArray oversized = crowd(ModuleGlobal::kLargestPreferencesFile);
    // A quarter of the size limit, so that the size check passes and the number of attributes has
    // to be what refuses it.
    const QByteArray crowded = crowd(ModuleGlobal::kLargestPreferencesFile / 4);
    const struct {
        const char* what;
        // Run only after the place has been cleared, since a folder or a pipe cannot be made where
        // something already stands. An ASSERT in one of these leaves just the lambda; the loop
        // goes on to the checks.
        std::function<void()> make;
        const char* why;
    } cases[] = {
        {"larger than 1 MB", [&] { writeFile(location, oversized); }, "larger than 1 MB"},
        {"many attributes on one element", [&] { writeFile(location, crowded); }, "attributes"},
        {"one attribute more on an element than allowed",
         [&] { writeFile(location, spread(1, perElement + 1)); }, "element of more than 1000 attributes"},
        {"more than 10000 attributes in all", [&] { writeFile(location, spread(11, perElement)); },
         "it holds more than 10000 attributes"},
        {"a declaration of 60,000 attributes", [&] { writeFile(location, attlist(60000)); },
         "document type declaration"},
        {"a declaration of one attribute", [&] { writeFile(location, attlist(1)); },
         "document type declaration"},
        {"a value one longer than allowed", [&] { writeFile(location, longValue(limits.tokenLength + 1)); },
         "characters"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(location)); }, "not a regular file"},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(location).constData(), 0600), 0); },
         "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both kinds of removal are needed: the folder case leaves a directory at the damaged
        // path, the others a file or a pipe, and the last step of each round leaves a regular file
        // at the location.
        QDir(location).removeRecursively();
        QFile::remove(location);
        QDir(damaged).removeRecursively();
        QFile::remove(damaged);
        c.make();
        messages.pro.clear();
        // For the named pipe, an ordinary open for reading would wait for a writer and hang the
        // test, so the kind of file has to be found out first.
        EXPECT_FALSE(ModuleGlobal::InitPrefs());
        expectSamePrefs(prefs(), XmlWritePrefs());
        // Each case reports for itself: the next one starts from a clean place.
        if (messages.pro.size() != 1) {
            // Skips to the next case instead of ending the test, and keeps the checks below from
            // indexing an empty list.
            ADD_FAILURE() << messages.pro.size() << " messages";
            continue;
        }
        EXPECT_TRUE(messages.pro[0].contains(location));
        EXPECT_TRUE(messages.pro[0].contains(" was not read: ")) << messages.pro[0].toStdString();
        EXPECT_TRUE(messages.pro[0].contains(c.why)) << messages.pro[0].toStdString();
        EXPECT_TRUE(messages.pro[0].contains("Settings keep their defaults"));
        // Asks only for existence, because the folder and the pipe are moved aside as what they
        // are, not turned into regular files.
        EXPECT_TRUE(QFileInfo(damaged).exists());
        EXPECT_FALSE(QFileInfo(location).exists());
        EXPECT_TRUE(prefs().writeXMLPrefs());
        EXPECT_TRUE(QFileInfo(location).isFile());
    }
    // A file just under every limit is read: its size, the attributes on one element and in
    // all, and the length of one value.
    QByteArray large = "<Vardelos><Preferences pMasterVolume=\"7\"";
    // Each value is 100 characters under the token limit, which leaves room for its name and
    // quotes: one step adds less than a full token length. The loop therefore ends below the size
    // limit, with a remainder that a single further value can fill.
    for (int i = 0; large.size() < ModuleGlobal::kLargestPreferencesFile - limits.tokenLength; ++i)
        large += " pad" + QByteArray::number(i) + "=\"" + QByteArray(limits.tokenLength - 100, 'x') + "\"";
    // The value is 30 shorter than the space left, while the name, quotes and closing tags take
    // 20, so the file ends 10 bytes under the limit.
    large += " end=\"" + QByteArray(ModuleGlobal::kLargestPreferencesFile - large.size() - 30, 'x') +
             "\"/></Vardelos>";
    ASSERT_LE(large.size(), ModuleGlobal::kLargestPreferencesFile);
    ASSERT_GE(large.size(), ModuleGlobal::kLargestPreferencesFile - 30);
    writeFile(location, large);
    // Also shows that attributes with unknown names, such as pad0, do not make the read fail.
    EXPECT_TRUE(ModuleGlobal::InitPrefs());
    EXPECT_EQ(prefs().pMasterVolume, 7);
    // Ten elements of 1000 attributes reach both limits exactly, which is still allowed. The
    // volume is 8 this time, so the 7 from the previous read cannot pass for it.
    writeFile(location, spread(10, perElement));
    EXPECT_TRUE(ModuleGlobal::InitPrefs());
    EXPECT_EQ(prefs().pMasterVolume, 8);
    writeFile(location, longValue(limits.tokenLength));
    EXPECT_TRUE(ModuleGlobal::InitPrefs());
    EXPECT_EQ(prefs().pTrackNumbering.size(), limits.tokenLength);

    // The location is the default one and outlives the test's temporary folder, so a file left
    // here would be found by the next test that calls InitPrefs.
    QFile::remove(location);
    QFile::remove(damaged);
}

// A declared encoding takes the reader to a place that a look at the whole
// file from its first byte does not show: the document type declaration there
// is refused before the reader gets to it, as a plain one is.
TEST_F(Preferences, InitPrefsRefusesADeclarationThatADeclaredEncodingBringsTheReaderTo) {
    const QString location = XmlWritePrefs().pXMLPrefsLocation;
    const QString damaged = location + ".damaged";
    const QString hidden = HostileXml::hiddenDeclarationOfAttributes(2000);
    for (const auto& c : HostileXml::kDeclaredEncodingPlaces) {
        SCOPED_TRACE(c.offset);
        QFile::remove(location);
        QFile::remove(damaged);
        const QByteArray data = HostileXml::afterDeclaredEncoding(c.offset, c.encoding, hidden);
        // An empty file would fail to read for a reason of its own and prove nothing about the
        // declaration.
        ASSERT_FALSE(data.isEmpty());
        writeFile(location, data);
        messages.pro.clear();
        EXPECT_FALSE(ModuleGlobal::InitPrefs());
        expectSamePrefs(prefs(), XmlWritePrefs());
        // Ends the test here on any other count, as the next check indexes the first message.
        ASSERT_EQ(messages.pro.size(), 1);
        EXPECT_TRUE(messages.pro[0].contains(" was not read: it holds a document type declaration"))
            << messages.pro[0].toStdString();
        EXPECT_TRUE(QFileInfo(damaged).isFile());
        EXPECT_FALSE(QFileInfo(location).exists());
    }
    QFile::remove(damaged);
}

TEST_F(Preferences, AutoBackupFolderFollowsTheLocationSetting) {
    const QString project = touch("Show.vdlop");
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    struct Case {
        const char* location;
        QString shellPath;
        QString project;
        QString expected;
    };
    // The setting is compared without regard to letter case, and a custom location with no path
    // falls back to the desktop. Overwriting yields the project file itself, not its folder. With
    // no saved project, or with a setting that is not known, the earlier value stays.
    const std::vector<Case> cases = {
        {"Custom Location", ShellPath::escape("/backups/My Shows"), project, "/backups/My Shows"},
        {"custom location", "", "", desktop},
        {"Overwrite Original File", "", project, project},
        {"Overwrite Original File", "", "", "/previous"},
        {"'Backups' Subfolder", "", project, dir.file("Backups")},
        {"'Backups' Subfolder", "", "", "/previous"},
        {"Somewhere Else", "", project, "/previous"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        prefs().pAutoBackupLocation = c.location;
        prefs().pAutobackupLocationShellPath = c.shellPath;
        ModuleGlobal::globalDbFile = c.project;
        // A value that no rule produces, so finding it afterwards shows that the call left the
        // global alone.
        ModuleGlobal::AutoBackupFolderItem = "/previous";
        ModuleGlobal::AutoBackupFolderItemConfigure();
        EXPECT_EQ(ModuleGlobal::AutoBackupFolderItem, c.expected);
    }
    // Only the project file was created above, so the folder was made by the configuring call.
    EXPECT_TRUE(QDir(dir.file("Backups")).exists());
}

// Adds marker types to the database for the tests of the two key tables, one for program commands
// and one for marker types.
class KeyDictionaries : public PrefsFixture {
protected:
    // The key is a QVariant so that a row can hold either no value or an empty text. A failed
    // ASSERT leaves only this helper, not the test that called it.
    static void addType(qint64 sorting, const QVariant& key) {
        DatabaseRow row;
        row.setIntegerColumn("SORTING_NUMBER", sorting);
        row.setTextColumn("MARKER_TYPE_NAME", QString("Type %1").arg(sorting));
        row.setColumn("MARKER_TYPE_KEYBOARD_SHORTCUT", key);
        ASSERT_TRUE(ModuleDatabase::dbaAddRow("MARKER_TYPES", row));
    }
    // The tests number the rows by sorting number but the table under test holds database IDs, so
    // the ID is looked up here.
    static qint64 idOfSorting(qint64 sorting) {
        return ModuleDatabase::dbaSingleIntegerQuery("MARKER_TYPES", "SORTING_NUMBER", sorting, "ID", "");
    }
};

TEST_F(KeyDictionaries, LaterEntriesWinAndKeylessEntriesLandOnZero) {
    // A reference to the live list: the edits below change the preferences that the dictionaries
    // are built from.
    QList<KeyboardShortcuts>& keys = prefs().pKBShortcuts;
    keys[5].kbKey = 32; // SkipToStart onto PlayPause's space: the later one wins
    keys[6].kbKey = 0;  // PreviousTrack cleared
    keys[7].kbKey = 49; // NextTrack on "1", which a marker type also uses
    // Inserted out of sorting order, so the lookup must sort.
    addType(3, 49);
    addType(1, 49);
    addType(2, QVariant()); // no key
    addType(5, "");         // no key, later
    addType(4, 97);
    ModuleGlobal::LoadKSC_Dictionaries();

    // Eight shortcuts give seven entries, because PlayPause lost code 32 to SkipToStart. The
    // cleared shortcut is not left out but filed under 0.
    const QHash<qint64, QString> app = {
        {32, "SkipToStart"},     {28, "SkipPlayheadBackwards"}, {29, "SkipPlayheadForwards"},
        {30, "PreviousVardelo"}, {31, "NextVardelo"},           {0, "PreviousTrack"},
        {49, "NextTrack"}};
    EXPECT_EQ(ModuleGlobal::dKSC_AppDictionary_asciiKey_name, app);
    // Five rows give three entries. Sorting 3 beats 1 for code 49 although it was inserted first,
    // and 5 beats 2 among the rows without a key. Code 49 is in the command table too, as the
    // tables do not exclude each other.
    const QHash<qint64, qint64> types = {{49, idOfSorting(3)}, {0, idOfSorting(5)}, {97, idOfSorting(4)}};
    EXPECT_EQ(ModuleGlobal::dKSC_LozengeDict_asciiKey_DBIndex, types);

    // Rebuilt whole on each call.
    ModuleDatabase::RemoveAllRows("MARKER_TYPES", "", "");
    prefs().ConstructDefaultKeyboardShortcuts();
    ModuleGlobal::LoadKSC_Dictionaries();
    EXPECT_EQ(ModuleGlobal::dKSC_AppDictionary_asciiKey_name.size(), 8);
    EXPECT_TRUE(ModuleGlobal::dKSC_LozengeDict_asciiKey_DBIndex.isEmpty());
}

TEST(KeyCodes, QtKeysMapToStoredCharacterCodes) {
    struct Case {
        int key;
        QString text;
        qint64 code;
    };
    // Arrow keys come without text and are told by the key alone; for other keys the text decides,
    // so "a" gives 97 and "A" gives 65 for the same key. Space gives 32 even without text. Keys
    // with neither, such as F1, give 0, the code that also stands for no shortcut. The last row is
    // two UTF-16 units long and must come out as one code point.
    const std::vector<Case> cases = {
        {Qt::Key_Left, "", 28},   {Qt::Key_Right, "", 29},
        {Qt::Key_Up, "", 30},     {Qt::Key_Down, "", 31},
        {Qt::Key_Space, " ", 32}, {Qt::Key_Space, "", 32},
        {Qt::Key_A, "a", 97},     {Qt::Key_A, "A", 65},
        {Qt::Key_Comma, ",", 44}, {Qt::Key_Less, "<", 60},
        {Qt::Key_1, "1", 49},     {Qt::Key_Return, "\r", 13},
        {Qt::Key_F1, "", 0},      {Qt::Key_Shift, "", 0},
        {Qt::Key_E, "é", 0xE9},   {Qt::Key_unknown, "\U0001F600", 0x1F600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ModuleGlobal::KeyCodeFromQtKey(c.key, c.text), c.code);
    }
}

} // namespace

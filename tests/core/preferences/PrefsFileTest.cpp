/*
 * Checks how preferences and export settings become XML text and come back, also for partial,
 * damaged or hand-written input. The objects under test are shared through ModuleGlobal: the
 * writer builds its text from them, and XmlReadPrefs::parse stores what it reads straight into
 * them and returns whether parsing succeeded. A round-trip test therefore changes the globals,
 * copies what it will compare, produces the text, and then calls readBack, which deletes the old
 * objects. A test that needs the previous values to be present calls parse directly instead.
 */
#include "PrefsTestSupport.h"

#include "core/preferences/ShellPath.h"
#include "core/preferences/XmlReadPrefs.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cfloat>
#include <functional>
#include <limits>

namespace {

// The two helpers pull in opposite directions: changeEveryField moves the shared objects away from
// their defaults, and readBack replaces them with new default ones before it parses. With
// readBack, a field equal to its default may simply not have been touched by the reader, so a test
// about overwriting old values must not use it.
class PrefsFile : public PrefsFixture {
protected:
    // Reads a file's text into fresh objects, as a new start does.
    bool readBack(const QByteArray& text) {
        // The path is copied out first because the object holding it is deleted on the next line.
        // The new object gets it back, so later writes still go to the test's own file.
        const QString location = prefs().pXMLPrefsLocation;
        delete ModuleGlobal::mPreferences;
        ModuleGlobal::mPreferences = new XmlWritePrefs();
        ModuleGlobal::mPreferences->pXMLPrefsLocation = location;
        delete ModuleGlobal::currentExportSettings;
        ModuleGlobal::currentExportSettings = new ExportSettings();
        // The reader is a temporary, since its results land in the two new global objects. Only
        // the success flag is passed on; a test that needs the error text must keep its own
        // reader.
        return XmlReadPrefs().parse(text);
    }

    // A preferences object and export settings with no default left.
    void changeEveryField() {
        // A field left at its default here would make the round-trip test pass even if the writer
        // or reader skipped it, so a new preference needs a line here too.
        XmlWritePrefs& p = prefs();
        p.pAutoBackupIntervalSeconds = 900;
        p.pAutoBackupIsRunning = true;
        p.pAutoBackupLocation = "Custom Location";
        // This field holds text that is already shell-escaped. The ampersand, angle brackets and
        // quotes in it must also survive XML escaping on top of that.
        p.pAutobackupLocationShellPath = ShellPath::escape("/tmp/My Backups & <more> \"x\"");
        p.pAutoBackupNumber = 7;
        p.pAutoScrollCuelist = false;
        p.pCheckForUpdatesAutomatically = false;
        p.pClockColorChange = false;
        p.pExpandTimeline = true;
        p.pLabelMarkersAtCreation = false;
        // The numbers must lie inside the range the reader clamps to, or the round trip would
        // change them. Several sit right on a limit: volume 255 and 900 seconds at the top, row
        // height 20 at the bottom, 99 skip seconds at the top.
        p.pMasterVolume = 255;
        p.pPausePlaybackForLabelEntry = true;
        // The names mix characters that are special to a shell, to XML or to both, plus a
        // non-ASCII letter. An XML reader turns a raw line break or tab inside an attribute into a
        // space, so the last name survives only if the writer encodes them.
        p.pRecentFiles = {touch("Show one.vdlop"), touch("it's $HOME & \"more\" \\ é.vdlop"),
                          touch("line\nbreak\tand tab.vdlop")};
        p.pRowHeight = 20;
        p.pShowOffset = false;
        p.pSkipFrames1 = 3;
        p.pSkipFrames2 = 4;
        p.pSkipFrames3 = 5;
        p.pSkipSeconds1 = 6;
        p.pSkipSeconds2 = 7;
        p.pSkipSeconds3 = 99;
        p.pSkipToStartOnTrackChange = false;
        p.pTrackDefaultFrameRate = 25;
        p.pTrackNumbering = "'[1]' Track Name";
        p.pUseFadeTimeDefault = 2.35;
        p.pUseFadeTimesForMarkers = true;
        // PlayPause must stay first: it starts the list when read.
        QList<KeyboardShortcuts> keys = p.pKBShortcuts;
        // Moves NextTrack from the last place to the second, so the comparison also covers the
        // order of the list. From here on index 1 is NextTrack and index 2 is
        // SkipPlayheadBackwards.
        keys.move(7, 1);
        keys[0].kbKey = 112;
        keys[0].kbModCommand = true;
        // Each of the four modifiers is set on a different shortcut, so two modifier attributes
        // swapped in the writer or reader would show up.
        keys[1].kbModAltOption = true;
        keys[2].kbModShift = true;
        keys[3].kbModControl = true;
        // Key 0 is a value like the others and has to come back as 0, not as the default key of
        // that shortcut.
        keys[4].kbKey = 0;
        p.pKBShortcuts = keys;

        ExportSettings& e = exportSettings();
        e.VardeloNameAsInfoColumn = false;
        e.ExportType = ModuleGlobal::ExportTypeGrandMA2;
        e.FirstSequencePoolID = 101;
        e.FirstTimecodePoolID = 202;
        e.pVardeloExport = ModuleGlobal::ExecPerVardelo;
        e.pGlobalNegativeOffsetFrames = -2;
        e.PrefixCueName = true;
        e.pTimecodeExport = ModuleGlobal::ExportTimecodeMergeTracks;
        e.pTrackExport = ModuleGlobal::ExportTracksPagePerTrack;
        e.SetCueAppearance = true;
        e.SetPoolAppearance = true;
        e.UseTimecodePool = false;
    }
};

TEST_F(PrefsFile, WriteThenReadRestoresEveryField) {
    changeEveryField();
    exportSettings().ErrorsExist = true; // working fields are not stored
    exportSettings().TimecodeName = "TC 3";
    ASSERT_TRUE(prefs().writeXMLPrefs());
    // These are copies, taken before readBack deletes the objects that prefs() and
    // exportSettings() refer to.
    const XmlWritePrefs written = prefs();
    ExportSettings expectedExport = exportSettings();
    // ErrorsExist and TimecodeName were set above only to show that they are not stored. After
    // reading they must have the values of a new ExportSettings, so the expectation is put back to
    // those.
    expectedExport.ErrorsExist = false;
    expectedExport.TimecodeName = ExportSettings().TimecodeName;

    QFile file(prefs().pXMLPrefsLocation);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(readBack(file.readAll()));
    expectSamePrefs(prefs(), written);
    expectSameExportSettings(exportSettings(), expectedExport);
    EXPECT_TRUE(messages.all().isEmpty());
}

TEST_F(PrefsFile, DocumentHasTheFileLayout) {
    const QString shortcutAttributes =
        "index kbName kbKey kbModAltOption kbModCommand kbModShift kbModControl";
    // One line for each start element, in document order, as "name: attributes". The attribute
    // names are joined in the order written, so moving an attribute fails the test as well as
    // dropping one. KeyboardShortcuts has no attributes, hence its trailing space.
    const QStringList expected = {
        "Vardelos: major_vers minor_vers",
        "Preferences: datetime pAutoBackupIsRunning pAutoBackupIntervalSeconds pAutoBackupLocation "
        "pAutobackupLocationShellPath pAutoBackupNumber pAutoScrollCuelist pClockColorChange "
        "pLabelMarkersAtCreation "
        "pShowOffset pTrackNumbering pUseFadeTimesForMarkers pUseFadeTimeDefault pMasterVolume "
        "pCheckForUpdatesAutomatically pTrackDefaultFrameRate pSkipFrames1 pSkipSeconds1 pSkipFrames2 "
        "pSkipSeconds2 "
        "pSkipFrames3 pSkipSeconds3 pPausePlaybackForLabelEntry pExpandTimeline pSkipToStartOnTrackChange "
        "pRowHeight "
        "pRecentFiles_0 pRecentFiles_1",
        "ExportSettings: VardeloNameAsInfoColumn ExportType FirstSequencePoolID FirstTimecodePoolID "
        "pVardeloExport "
        "PrefixCueName pTimecodeExport pTrackExport SetCueAppearance SetPoolAppearance UseTimecodePool "
        "pGlobalNegativeOffsetFrames",
        "KeyboardShortcuts: ",
        "PlayPause: " + shortcutAttributes,
        "SkipPlayheadBackwards: " + shortcutAttributes,
        "SkipPlayheadForwards: " + shortcutAttributes,
        "PreviousVardelo: " + shortcutAttributes,
        "NextVardelo: " + shortcutAttributes,
        "SkipToStart: " + shortcutAttributes,
        "PreviousTrack: " + shortcutAttributes,
        "NextTrack: " + shortcutAttributes,
    };
    // Three recent projects of which the second repeats the first: two are written.
    const QString a = touch("a.vdlop");
    const QString b = touch("b b.vdlop");
    prefs().pRecentFiles = {a, a, b};
    const QByteArray text = prefs().documentText();
    // Building the text also tidies the object itself: {a, a, b} goes in and {a, b} stays behind
    // in pRecentFiles. Code that compares preferences with written text should therefore copy them
    // after the text is built.
    EXPECT_EQ(prefs().pRecentFiles, QStringList({a, b}));

    QStringList seen;
    QXmlStreamReader xml(text);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            QStringList names;
            for (const QXmlStreamAttribute& attribute : xml.attributes())
                names << attribute.qualifiedName().toString();
            seen << xml.name().toString() + ": " + names.join(' ');
        }
    // The loop also ends when the text is malformed, so the error is checked separately from the
    // list of elements.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(seen, expected);

    const QStringList lines = QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts);
    // Stops the test before the fixed indexes below, which go up to 5, could run past the end of a
    // shorter list.
    ASSERT_GE(lines.size(), 12);
    EXPECT_EQ(lines[0], R"(<?xml version="1.0" encoding="UTF-8"?>)");
    EXPECT_EQ(
        lines[1],
        R"(<Vardelos xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" major_vers="0" minor_vers="82">)");
    EXPECT_TRUE(lines[2].startsWith("  <Preferences datetime=\""));
    EXPECT_TRUE(lines[4].startsWith("  <KeyboardShortcuts>"));
    EXPECT_TRUE(lines[5].startsWith(
        "    <PlayPause index=\"0\" kbName=\"PlayPause\" kbKey=\"32\" kbModAltOption=\"False\""));
    EXPECT_TRUE(
        QRegularExpression(R"(datetime="\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d")").match(lines[2]).hasMatch());
    // The path is escaped twice, first for the shell and then for XML, and the reader has to undo
    // this in reverse order. The space in "b b.vdlop" makes sure the shell step changes something.
    EXPECT_TRUE(lines[2].contains(ShellPath::escape(b).toHtmlEscaped()));

    // An empty list writes no numbered attributes at all, rather than an empty pRecentFiles_0.
    prefs().pRecentFiles.clear();
    EXPECT_FALSE(prefs().documentText().contains("pRecentFiles_"));
}

TEST_F(PrefsFile, AbsentAttributesReadAsTheFileFormatSaysAndNumbersKeepTheirDefaults) {
    changeEveryField();
    const QByteArray text = R"(<?xml version="1.0" encoding="UTF-8"?>
<Vardelos><Preferences datetime="2024-03-05T14:07:09"/><ExportSettings/>
<KeyboardShortcuts><PlayPause index="0" kbName="PlayPause"/></KeyboardShortcuts></Vardelos>)";
    // Start from non-default values, so every absent attribute must act.
    XmlReadPrefs reader;
    // Parses into the changed objects on purpose. With readBack they would be new ones, and an
    // attribute the reader ignores would look the same as one it resets.
    ASSERT_TRUE(reader.parse(text));

    // The numbers are the defaults, which the constructor gives.
    XmlWritePrefs expected;
    // Most switches are on only if the text says "true", so an absent one is off even where the
    // constructor turns it on, as with pShowOffset.
    expected.pAutoBackupIsRunning = false;
    expected.pAutoBackupLocation = "";
    expected.pAutobackupLocationShellPath = "";
    expected.pAutoScrollCuelist = false;
    expected.pClockColorChange = false;
    expected.pLabelMarkersAtCreation = false;
    expected.pShowOffset = false;
    expected.pTrackNumbering = "";
    expected.pUseFadeTimesForMarkers = false;
    expected.pCheckForUpdatesAutomatically = false;
    // These three work the other way round: they are on unless the text says "false".
    // pSkipToStartOnTrackChange shows it, since changeEveryField set it to false and the absent
    // attribute turns it on.
    expected.pPausePlaybackForLabelEntry = true;
    expected.pExpandTimeline = true;
    expected.pSkipToStartOnTrackChange = true;
    expected.pRecentFiles = prefs().pRecentFiles; // no entries read, the present ones stay
    // The lone PlayPause element starts a new list, so the eight changed shortcuts are gone. Its
    // missing key and modifiers are expected to equal those of a new KeyboardShortcuts.
    KeyboardShortcuts playPause;
    playPause.kbName = "PlayPause";
    expected.pKBShortcuts = {playPause};
    expectSamePrefs(prefs(), expected);

    ExportSettings expectedExport;
    expectedExport.VardeloNameAsInfoColumn = false;
    expectedExport.UseTimecodePool = false;
    // Unlike the numbers in Preferences, absent pool IDs become 0 and do not return to a default.
    // The values before were 101 and 202.
    expectedExport.FirstSequencePoolID = 0;
    expectedExport.FirstTimecodePoolID = 0;
    // The previous value was ExportTimecodeMergeTracks, so the reader must actively set this one
    // when the attribute is missing.
    expectedExport.pTimecodeExport = ModuleGlobal::ExportTimecodeTrigTimeOnly;
    expectSameExportSettings(exportSettings(), expectedExport);
}

TEST_F(PrefsFile, AttributeValuesFollowTheReadingRules) {
    using Check = std::function<void(const XmlWritePrefs&, const ExportSettings&)>;
    struct Case {
        const char* element;
        Check check;
    };
    // Fractions are cut toward zero and the result is then limited, so frame rate 24.9 gives 24
    // and row height 0 gives 20. Row height 4294967295 must give 30; squeezed into 32 signed bits
    // first it would be -1 and end at 20. The frame rate has one value outside its range: 1000 is
    // kept, while 50 drops to 30. In switches, "yes" and "1" do not count as true, and "no" does
    // not count as false.
    const std::vector<Case> cases = {
        {R"(<Preferences pAutoScrollCuelist="true"/>)",
         [](auto& p, auto&) { EXPECT_TRUE(p.pAutoScrollCuelist); }},
        {R"(<Preferences pAutoScrollCuelist="TRUE"/>)",
         [](auto& p, auto&) { EXPECT_TRUE(p.pAutoScrollCuelist); }},
        {R"(<Preferences pAutoScrollCuelist="yes"/>)",
         [](auto& p, auto&) { EXPECT_FALSE(p.pAutoScrollCuelist); }},
        {R"(<Preferences pAutoScrollCuelist="1"/>)",
         [](auto& p, auto&) { EXPECT_FALSE(p.pAutoScrollCuelist); }},
        {R"(<Preferences pExpandTimeline="false"/>)",
         [](auto& p, auto&) { EXPECT_FALSE(p.pExpandTimeline); }},
        {R"(<Preferences pExpandTimeline="no"/>)", [](auto& p, auto&) { EXPECT_TRUE(p.pExpandTimeline); }},
        {R"(<preferences pShowOffset="True"/>)", [](auto& p, auto&) { EXPECT_TRUE(p.pShowOffset); }},
        // Numbers are clamped to the range their controls offer.
        {R"(<Preferences pMasterVolume="9223372036854775807"/>)",
         [](auto& p, auto&) { EXPECT_EQ(p.pMasterVolume, 255); }},
        {R"(<Preferences pMasterVolume="1e30"/>)", [](auto& p, auto&) { EXPECT_EQ(p.pMasterVolume, 255); }},
        {R"(<Preferences pMasterVolume="-1e30"/>)", [](auto& p, auto&) { EXPECT_EQ(p.pMasterVolume, 0); }},
        {R"(<Preferences pMasterVolume="-2.9"/>)", [](auto& p, auto&) { EXPECT_EQ(p.pMasterVolume, 0); }},
        {R"(<Preferences pMasterVolume="77 dB"/>)", [](auto& p, auto&) { EXPECT_EQ(p.pMasterVolume, 77); }},
        {R"(<Preferences pMasterVolume="loud"/>)", [](auto& p, auto&) { EXPECT_EQ(p.pMasterVolume, 0); }},
        {R"(<Preferences pRowHeight="4294967295"/>)", [](auto& p, auto&) { EXPECT_EQ(p.pRowHeight, 30); }},
        {R"(<Preferences pRowHeight="0"/>)", [](auto& p, auto&) { EXPECT_EQ(p.pRowHeight, 20); }},
        {R"(<Preferences pRowHeight="20"/>)", [](auto& p, auto&) { EXPECT_EQ(p.pRowHeight, 20); }},
        {R"(<Preferences pSkipSeconds1="9e18"/>)", [](auto& p, auto&) { EXPECT_EQ(p.pSkipSeconds1, 99); }},
        {R"(<Preferences pSkipFrames3="-4"/>)", [](auto& p, auto&) { EXPECT_EQ(p.pSkipFrames3, 0); }},
        {R"(<Preferences pSkipFrames2="12"/>)", [](auto& p, auto&) { EXPECT_EQ(p.pSkipFrames2, 12); }},
        {R"(<Preferences pAutoBackupIntervalSeconds="-60"/>)",
         [](auto& p, auto&) { EXPECT_EQ(p.pAutoBackupIntervalSeconds, 0); }},
        {R"(<Preferences pAutoBackupIntervalSeconds="1e12"/>)",
         [](auto& p, auto&) { EXPECT_EQ(p.pAutoBackupIntervalSeconds, 900); }},
        {R"(<Preferences pAutoBackupIntervalSeconds="300"/>)",
         [](auto& p, auto&) { EXPECT_EQ(p.pAutoBackupIntervalSeconds, 300); }},
        {R"(<Preferences pAutoBackupNumber="5000"/>)",
         [](auto& p, auto&) { EXPECT_EQ(p.pAutoBackupNumber, 10); }},
        {R"(<Preferences pUseFadeTimeDefault="1.5"/>)",
         [](auto& p, auto&) { EXPECT_EQ(p.pUseFadeTimeDefault, 1.5); }},
        {R"(<Preferences pUseFadeTimeDefault="1e999"/>)",
         [](auto& p, auto&) { EXPECT_EQ(p.pUseFadeTimeDefault, 99.9); }},
        {R"(<Preferences pUseFadeTimeDefault="-0.5"/>)",
         [](auto& p, auto&) { EXPECT_EQ(p.pUseFadeTimeDefault, 0.0); }},
        {R"(<Preferences pTrackDefaultFrameRate="24.9"/>)",
         [](auto& p, auto&) { EXPECT_EQ(p.pTrackDefaultFrameRate, 24); }},
        {R"(<Preferences pTrackDefaultFrameRate="1000"/>)",
         [](auto& p, auto&) { EXPECT_EQ(p.pTrackDefaultFrameRate, 1000); }},
        {R"(<Preferences pTrackDefaultFrameRate="50"/>)",
         [](auto& p, auto&) { EXPECT_EQ(p.pTrackDefaultFrameRate, 30); }},
        {R"(<Preferences pAutoBackupNumber="-5"/>)",
         [](auto& p, auto&) { EXPECT_EQ(p.pAutoBackupNumber, 1); }},
        {R"(<Preferences pAutoBackupNumber="1"/>)",
         [](auto& p, auto&) { EXPECT_EQ(p.pAutoBackupNumber, 1); }},
        {R"(<Preferences pTrackNumbering="&lt;&amp;&gt; &quot;x&quot;"/>)",
         [](auto& p, auto&) { EXPECT_EQ(p.pTrackNumbering, "<&> \"x\""); }},
        {R"(<ExportSettings ExportType="2"/>)",
         [](auto&, auto& e) { EXPECT_EQ(e.ExportType, ModuleGlobal::ExportTypeGrandMA3); }},
        {R"(<ExportSettings ExportType="3"/>)",
         [](auto&, auto& e) { EXPECT_EQ(e.ExportType, ModuleGlobal::ExportTypeGrandMA2); }},
        {R"(<ExportSettings ExportType="1.5"/>)",
         [](auto&, auto& e) { EXPECT_EQ(e.ExportType, ModuleGlobal::ExportTypeGrandMA2); }},
        {R"(<ExportSettings ExportType="-1"/>)",
         [](auto&, auto& e) { EXPECT_EQ(e.ExportType, ModuleGlobal::ExportTypeGrandMA2); }},
        {R"(<ExportSettings pTrackExport="3"/>)",
         [](auto&, auto& e) { EXPECT_EQ(e.pTrackExport, ModuleGlobal::ExportTracksPagePerTrack); }},
        {R"(<ExportSettings pTrackExport="4"/>)",
         [](auto&, auto& e) { EXPECT_EQ(e.pTrackExport, ModuleGlobal::ExportTracksSinglePage); }},
        {R"(<ExportSettings pVardeloExport="2"/>)",
         [](auto&, auto& e) { EXPECT_EQ(e.pVardeloExport, ModuleGlobal::ExecPerVardelo); }},
        {R"(<ExportSettings pTimecodeExport="1e30"/>)",
         [](auto&, auto& e) { EXPECT_EQ(e.pTimecodeExport, ModuleGlobal::ExportTimecodeMergeTracks); }},
        {R"(<ExportSettings ExportType="1"/>)",
         [](auto&, auto& e) { EXPECT_EQ(e.pTimecodeExport, ModuleGlobal::ExportTimecodeTrigTimeOnly); }},
        {R"(<ExportSettings pGlobalNegativeOffsetFrames="-2"/>)",
         [](auto&, auto& e) { EXPECT_EQ(e.pGlobalNegativeOffsetFrames, -2); }},
        {R"(<PlayPause kbName="PlayPause" kbKey="32.9" kbModShift="true"/>)",
         [](auto& p, auto&) {
             // The ASSERT leaves only this lambda, which is enough to protect the access to index
             // 0. The size is 1 although the element is parsed twice, because PlayPause restarts
             // the list each time.
             ASSERT_EQ(p.pKBShortcuts.size(), 1);
             EXPECT_EQ(p.pKBShortcuts[0].kbKey, 32);
             EXPECT_TRUE(p.pKBShortcuts[0].kbModShift);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        // This first pass gives each case new objects, so nothing carries over from the case
        // before. The checks look at the second pass below.
        ASSERT_TRUE(readBack(QByteArray("<Vardelos>") + c.element + "</Vardelos>"));
        // Start values the cases depend on.
        ModuleGlobal::currentExportSettings->ExportType = ModuleGlobal::ExportTypeGrandMA2;
        // An unknown enum number ends at the value set here: pTrackExport 4 stays at single page,
        // whereas 3 switches to a page per track. The ExportType="1" case relies on
        // pTimecodeExport starting at merge tracks, because the missing attribute must change it.
        ModuleGlobal::currentExportSettings->pTrackExport = ModuleGlobal::ExportTracksSinglePage;
        ModuleGlobal::currentExportSettings->pVardeloExport = ModuleGlobal::ExecPerVardelo;
        ModuleGlobal::currentExportSettings->pTimecodeExport = ModuleGlobal::ExportTimecodeMergeTracks;
        // The same text is read again, now over the start values just set. Calling readBack here
        // would throw them away.
        ASSERT_TRUE(XmlReadPrefs().parse(QByteArray("<Vardelos>") + c.element + "</Vardelos>"));
        c.check(prefs(), exportSettings());
    }
}

TEST_F(PrefsFile, ShortcutElementsBuildTheList) {
    struct Case {
        const char* elements;
        QStringList names;
        QList<qint64> keys;
    };
    // The eight shortcuts a new preferences object starts with, in order; the keys below match
    // them by position.
    const QStringList defaultNames = {
        "PlayPause",   "SkipPlayheadBackwards", "SkipPlayheadForwards", "PreviousVardelo",
        "NextVardelo", "SkipToStart",           "PreviousTrack",        "NextTrack"};
    const QList<qint64> defaultKeys = {32, 28, 29, 30, 31, 44, 60, 62};
    // In the first case the list starts with eight defaults, NextTrack makes nine, PlayPause
    // clears it and becomes the first, and SkipToStart the second, leaving keys 2 and 3. In the
    // second case nothing clears the list, so NextTrack is in it twice, with 62 and with 1. A
    // complete file is taken as it is: shortcuts it leaves out are not filled in.
    const std::vector<Case> cases = {
        // Shortcuts before PlayPause are discarded when it comes.
        {R"(<NextTrack kbName="NextTrack" kbKey="1"/><PlayPause kbName="PlayPause" kbKey="2"/>
            <SkipToStart kbName="SkipToStart" kbKey="3"/>)",
         {"PlayPause", "SkipToStart"},
         {2, 3}},
        // Without PlayPause the defaults stay and the file's come behind them.
        {R"(<NextTrack kbName="NextTrack" kbKey="1"/>)", defaultNames + QStringList{"NextTrack"},
         defaultKeys + QList<qint64>{1}},
        // An unknown element is ignored even with a known kbName.
        {R"(<PlayPause kbName="PlayPause" kbKey="2"/><Bogus kbName="NextTrack" kbKey="9"/>)",
         {"PlayPause"},
         {2}},
        // The record's name is its kbName, not the element's.
        {R"(<PlayPause kbName="NextTrack" kbKey="5"/>)", {"NextTrack"}, {5}},
        // Element names ignore letter case.
        {R"(<playpause kbName="PlayPause" kbKey="7"/><NEXTTRACK kbName="NextTrack" kbKey="8"/>)",
         {"PlayPause", "NextTrack"},
         {7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elements);
        ASSERT_TRUE(readBack(QByteArray("<Vardelos><KeyboardShortcuts>") + c.elements +
                             "</KeyboardShortcuts></Vardelos>"));
        // Names and keys are collected in list order and not sorted, so the order of the elements
        // in the file is checked too.
        QStringList names;
        QList<qint64> keys;
        for (const KeyboardShortcuts& k : std::as_const(prefs().pKBShortcuts)) {
            names << k.kbName;
            keys << k.kbKey;
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(keys, c.keys);
    }
}

TEST_F(PrefsFile, NumberRule) {
    struct Case {
        const char* text;
        double value;
    };
    // The longest start of the text that forms a decimal number counts, after leading spaces, and
    // 0 if there is none. So "2e+" gives 2 because the unfinished exponent is dropped, "0x10"
    // gives 0 because reading stops at the x, and "inf" and "nan" are plain words. Too large a
    // value stops at DBL_MAX with its sign, but "0e99999999999" stays 0, since a huge exponent
    // does not make zero large.
    const std::vector<Case> cases = {
        {"", 0},          {"abc", 0},         {"12abc", 12},
        {"32.9", 32.9},   {"-2.9", -2.9},     {"+4", 4},
        {".5", 0.5},      {"5.", 5},          {"1e3", 1000},
        {"1.5E-1", 0.15}, {"2e", 2},          {"2e+", 2},
        {"  7", 7},       {"-", 0},           {"-.", 0},
        {"1e30", 1e30},   {"1e999", DBL_MAX}, {"-1e999", -DBL_MAX},
        {"1e-999", 0},    {"0x10", 0},        {"1.2.3", 1.2},
        {"inf", 0},       {"nan", 0},         {"0e99999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(XmlReadPrefs::numberRule(QString::fromLatin1(c.text)), c.value);
    }
    // Overflow and underflow must also be caught without an exponent: 400 nines are beyond the
    // largest double, about 1.8e308, and a 1 after 400 zeros is below the smallest.
    EXPECT_EQ(XmlReadPrefs::numberRule(QString(400, '9')), DBL_MAX);
    EXPECT_EQ(XmlReadPrefs::numberRule("0." + QString(400, '0') + "1"), 0.0);

    EXPECT_EQ(XmlReadPrefs::toInt64(2.9), 2);
    EXPECT_EQ(XmlReadPrefs::toInt64(-2.9), -2);
    EXPECT_EQ(XmlReadPrefs::toInt64(1e30), std::numeric_limits<qint64>::max());
    EXPECT_EQ(XmlReadPrefs::toInt64(-1e30), std::numeric_limits<qint64>::min());
    // As a double this literal is rounded up to 2^63, one more than qint64 can hold. Casting it
    // directly would be undefined, so the limit has to apply at this value already and not only
    // above it.
    EXPECT_EQ(XmlReadPrefs::toInt64(9223372036854775807.0), std::numeric_limits<qint64>::max());
}

TEST_F(PrefsFile, GarbageOrEmptyFilesGiveTheDefaults) {
    // The last text breaks off inside the Preferences tag after a complete pShowOffset="False".
    // That attribute must not take effect, because the element itself never ended.
    for (const QByteArray& text : {QByteArray(), QByteArray("not XML at all"), QByteArray("\xff\xfe\x00<"),
                                   QByteArray("<Vardelos><Preferences pShowOffset=\"False\"")}) {
        SCOPED_TRACE(text.toStdString());
        // The reader is a named object, and the steps of readBack are repeated here, because
        // errorString() is needed after the failed parse.
        XmlReadPrefs reader;
        const QString location = prefs().pXMLPrefsLocation;
        delete ModuleGlobal::mPreferences;
        ModuleGlobal::mPreferences = new XmlWritePrefs();
        ModuleGlobal::mPreferences->pXMLPrefsLocation = location;
        delete ModuleGlobal::currentExportSettings;
        ModuleGlobal::currentExportSettings = new ExportSettings();
        EXPECT_FALSE(reader.parse(text));
        EXPECT_FALSE(reader.errorString().isEmpty());
        expectSamePrefs(prefs(), XmlWritePrefs());
        expectSameExportSettings(exportSettings(), ExportSettings());
    }
}

TEST_F(PrefsFile, TruncatedFileKeepsWhatWasReadAndDefaultsTheRest) {
    changeEveryField();
    // The text is built before the copies are taken, since building it can shorten pRecentFiles.
    const QByteArray full = prefs().documentText();
    const XmlWritePrefs written = prefs();
    const ExportSettings writtenExport = exportSettings();
    // The position just behind the closing "/>" of the element. A prefix of exactly this many
    // bytes contains the whole tag, which is why the tests below use >=; with one byte less the
    // element must have no effect at all.
    const qsizetype preferencesEnd = full.indexOf("/>", full.indexOf("<Preferences")) + 2;
    const qsizetype exportEnd = full.indexOf("/>", full.indexOf("<ExportSettings")) + 2;
    const QStringList allNames = [] {
        QStringList names;
        for (const KeyboardShortcuts& k : XmlWritePrefs::defaultKeyboardShortcuts())
            names << k.kbName;
        names.sort();
        return names;
    }();
    // The end tag </Vardelos> has 11 characters, so stopping 12 bytes short means no prefix holds
    // all of it and each parse must fail. Steps of 7 keep the run short while still cutting inside
    // tags, names and values.
    for (qsizetype cut = 0; cut < full.size() - 12; cut += 7) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(readBack(full.left(cut)));
        const bool preferencesRead = cut >= preferencesEnd;
        const bool exportRead = cut >= exportEnd;
        if (preferencesRead) {
            XmlWritePrefs expected = written;
            // The shortcuts are taken from the result itself, which leaves them out of this
            // comparison. How many were read depends on the cut, so they are checked by name
            // further down.
            expected.pKBShortcuts = prefs().pKBShortcuts;
            expectSamePrefs(prefs(), expected);
        } else {
            // Nothing from an unfinished Preferences element may leak through, and the shortcut
            // list, which comes later in the file, is still the default one.
            expectSamePrefs(prefs(), XmlWritePrefs());
        }
        expectSameExportSettings(exportSettings(), exportRead ? writtenExport : ExportSettings());
        // Whatever part of the shortcut list was read, every action keeps a key.
        QStringList names;
        for (const KeyboardShortcuts& k : std::as_const(prefs().pKBShortcuts))
            names << k.kbName;
        // Sorted, because shortcuts read from the file come in its order, with NextTrack second,
        // and the rest are filled in. If the cut falls after PlayPause and NextTrack, two come
        // from the file and six must be added. Comparing whole lists also catches a name that
        // appears twice.
        names.sort();
        EXPECT_EQ(names, allNames);
        // Ends at the first failing cut, as the following ones would mostly repeat the same
        // message.
        if (HasFailure())
            break;
    }
}

TEST_F(PrefsFile, ReaderTakesTheFirstTenExistingRecentProjects) {
    QStringList files;
    for (int i = 0; i < 12; ++i)
        files << touch(QString("project %1.vdlop").arg(i));
    prefs().pRecentFiles = files;
    // The text is complete before readBack deletes the object it came from, because arguments are
    // evaluated before the call.
    ASSERT_TRUE(readBack(prefs().documentText()));
    EXPECT_EQ(prefs().pRecentFiles, files.mid(0, 10));

    // Index 3 absent, 4 present; a missing file, a relative path and a repeat drop out.
    const QString gone = dir.file("gone.vdlop");
    // Index 10 names an existing project but lies beyond the ten that are read, 0 to 9, so it
    // drops out too. The paths are shell-escaped but go in without XML escaping, so they must not
    // contain an ampersand, "<" or a double quote.
    const QByteArray text =
        "<Vardelos><Preferences pRecentFiles_0=\"" + ShellPath::escape(files[0]).toUtf8() +
        "\" pRecentFiles_1=\"" + ShellPath::escape(gone).toUtf8() +
        "\" pRecentFiles_2=\"project\\ 1.vdlop\" pRecentFiles_4=\"" + ShellPath::escape(files[4]).toUtf8() +
        "\" pRecentFiles_5=\"" + ShellPath::escape(files[0]).toUtf8() + "\" pRecentFiles_9=\"" +
        ShellPath::escape(files[9]).toUtf8() + "\" pRecentFiles_10=\"" +
        ShellPath::escape(files[10]).toUtf8() + "\"/></Vardelos>";
    ASSERT_TRUE(readBack(text));
    // The gap at index 3 does not end the reading, and the projects that remain close up in index
    // order.
    EXPECT_EQ(prefs().pRecentFiles, QStringList({files[0], files[4], files[9]}));
}

} // namespace

// The exact bytes of a large export: a 10,000-marker project made the same
// way every time, exported in every timecode mode and marker grouping, must
// give the same plug-in files and the same numbers in MARKERS as the writer
// gave when these hashes were taken. Any change to the output, however small,
// shows here; a deliberate one means taking the hashes again.
#include "ExportProject.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"
#include "core/database/Transaction.h"
#include "core/global/ModuleGlobal.h"
#include "core/preferences/XmlWritePrefs.h"
#include "support/TempDir.h"

#include <QCryptographicHash>
#include <QFile>

using namespace ModuleGlobal;

namespace {

// A small deterministic generator, the same on every machine.
class Lcg {
public:
    // The unsigned multiplication wraps modulo 2^64, which is well defined. The shift by 33 keeps
    // the upper 31 bits, because the low bits of such a generator repeat after short periods.
    quint32 next() {
        mState = mState * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<quint32>(mState >> 33);
    }
    // Gives 0 to n - 1. n must be positive, as 0 would divide by zero.
    int below(int n) { return static_cast<int>(next() % static_cast<quint32>(n)); }

private:
    // Every generator starts from this fixed seed. Another value would give a different project
    // and so different hashes.
    quint64 mState = 20211;
};

// The result is 64 lower-case hex digits in a std::string, which compares by content with the
// literals in the table and prints readably on failure.
std::string sha256Of(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

// A missing file returns a word that can never equal a hash, so the comparison fails with a
// message that tells the cause.
std::string fileHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "unreadable";
    return sha256Of(file.readAll());
}

// The export columns of every marker, with their storage classes.
std::string numbersHash() {
    QByteArray dump;
    // SQL promises no row order without ORDER BY, and the hash depends on the order.
    Statement st = ModuleDatabase::myDB()->prepare(
        QStringLiteral("SELECT ID, MARKER_EXPORT_PAGE, MARKER_EXPORT_EXEC_ID, MARKER_EXPORT_SEQ_ID,"
                       " MARKER_EXPORT_SEQ_NAME, MARKER_EXPORT_CUE_ID FROM MARKERS ORDER BY ID"));
    while (st.step()) {
        for (int i = 0; i < st.columnCount(); ++i) {
            const QVariant v = st.value(i);
            // The type name goes in front of the value, so an integer 5 and a text 5 give
            // different dumps although both print alike. A value without a type name is marked as
            // null.
            dump += v.typeName() ? v.typeName() : "null";
            dump += ':';
            dump += v.toString().toUtf8();
            dump += '|';
        }
        dump += '\n';
    }
    return sha256Of(dump);
}

// Adds one large project to the common fixture. Its names, notes, offsets and frame rates are
// chosen to reach the writer's special cases together.
class ExportBytes : public ExportProject {
protected:
    // 20 tracks and 7 marker types of every playback style, 10,000 markers
    // with notes that need every kind of escaping.
    void fillProject() {
        // One generator feeds all draws, so adding or removing a draw shifts every value after it
        // and changes the hashes.
        Lcg random;
        // One transaction around all inserts spares SQLite a separate commit for each of the
        // 10,000 markers.
        Transaction tx(*ModuleDatabase::myDB());
        const char* styles[] = {"Goto", "Go", "Temp", "goto", "Plain", "Go", "Temp"};
        const char* names[] = {"Choreo", "Audio 'A'",   "Video \"V\"", "Notes\\", "Licht \u00e9t\u00e9",
                               "Pyro",   "Auto\nmation"};
        qint64 types[7];
        // Executors run 1 to 4 and then 1 to 3, so some types share a number. Only the sixth type
        // has the fix flag, and only the seventh is disabled for export.
        for (int t = 0; t < 7; ++t)
            types[t] = addType(t + 1, QString::fromUtf8(names[t]), t % 4 + 1, QString::fromLatin1(styles[t]),
                               t == 5 ? 1 : 0, QString::fromLatin1(kMarkerPalette[t].name), t == 6 ? 0 : 1);
        const QVariant rates[] = {25, 30, 24, 1000, 29.97};
        qint64 tracks[20];
        // Sorting numbers run from 20 down to 1, so sorting order is the reverse of ID order and a
        // mix-up of the two shows. For t = 5 the track has sorting 15, offset 2156.25, rate 25,
        // page 2 and executor 2. The track with t = 13 is not exported.
        for (int t = 0; t < 20; ++t)
            tracks[t] =
                addTrack(20 - t, QStringLiteral("Song %1 \u266a '%2'").arg(t + 1).arg(QChar(0x3b1 + t)),
                         t % 3 == 0 ? 0.0 : t * 431.25, rates[t % 5], t / 4 + 1, t % 4 + 1, t == 13 ? 0 : 1);
        // The list mixes quotes, a backslash, markup characters, control characters, a symbol that
        // takes two UTF-16 units, and an empty note. Its length must match the 13 used in the draw
        // below.
        const QString pieces[] = {QStringLiteral("Cue"),
                                  QStringLiteral("it's"),
                                  QStringLiteral("\"big\""),
                                  QStringLiteral("a\\b"),
                                  QStringLiteral("\u00fcber"),
                                  QStringLiteral("\U0001F3B5"),
                                  QStringLiteral("line\nbreak"),
                                  QStringLiteral("tab\there"),
                                  QStringLiteral("<&>"),
                                  QStringLiteral("\r"),
                                  QString(QChar(0x01)),
                                  QStringLiteral("\v\f"),
                                  QString()};
        for (int m = 0; m < 10000; ++m) {
            QString note = pieces[random.below(13)];
            // About a third of the notes get the marker's number; the others repeat the same few
            // texts.
            if (random.below(3) == 0)
                note += QLatin1Char(' ') + QString::number(m);
            // Positions are hundredths of a second below 3600. About one in seven gets an extra
            // third of a second, which has no finite decimal form and so tests the number
            // formatting.
            const double position = random.below(360000) / 100.0 + (random.below(7) == 0 ? 1.0 / 3.0 : 0.0);
            // About a quarter of the fades are exactly 0; the others are eighths of a second up to
            // 12.375.
            const double fade = random.below(4) == 0 ? 0.0 : random.below(100) / 8.0;
            addMarker(tracks[random.below(20)], types[random.below(7)], position, note, fade);
        }
        tx.commit();
    }
};

// One combination of settings with the three hashes it must produce: the Lua file, the XML
// descriptor and the export columns of MARKERS.
struct BytesCase {
    ExportTimecodes timecode;
    ExportTypesTracks grouping;
    ExportTypesVardelos vardelos;
    bool extras; // info column, appearances, latency, fade times
    const char* lua;
    const char* descriptor;
    const char* numbers;
};

TEST_F(ExportBytes, TenThousandMarkersExportToTheKnownBytes) {
    fillProject();
    ModuleGlobal::globalDbFile = QStringLiteral("/shows/Big Show.vdlop");
    // Each timecode mode appears twice, once with extras and one executor per type, once without
    // extras and with a single executor. The descriptor hash is the same in all cases, since that
    // file does not depend on the settings varied here.
    const BytesCase cases[] = {
        {ExportTimecodePerTrack, ExportTracksPagePerTrack, ExecPerVardelo, true,
         "20f022daad3c7bf7445854777361fce1663aefd19f65c2745dfcfeff156d741f",
         "ca2984710d8b362de9e47ca79fa5fe4799fc8ba2657183e75653962794705e53",
         "c99ec033714199e82d5139c775671e5c05d8b764b8671b54daa9bae990e91eb6"},
        {ExportTimecodePerTrack, ExportTracksExecPerTrack, SingleExecAllVardelos, false,
         "f517d1c32d77d04d4be31497117731ab9e86fc17f7907ef5ae49769b0e9951e2",
         "ca2984710d8b362de9e47ca79fa5fe4799fc8ba2657183e75653962794705e53",
         "3b11cbe87b696fc15e903f0080212ff50d603b81f310deebbf8a65d0b5d32b34"},
        {ExportTimecodeMergeTracks, ExportTracksSinglePage, ExecPerVardelo, true,
         "43cde0c1005f4ea0139d0427bfdf7ceaed4ba67f946982c538523ade394676b3",
         "ca2984710d8b362de9e47ca79fa5fe4799fc8ba2657183e75653962794705e53",
         "e389e44e657c324ec1d220e2842d638d0061bb57bff06093afc6ce257bc01b06"},
        {ExportTimecodeMergeTracks, ExportTracksSingleExec, SingleExecAllVardelos, false,
         "f505955239ccc3dde1086a9f486fcb066a729b7be1051c17f94dccfa450086e3",
         "ca2984710d8b362de9e47ca79fa5fe4799fc8ba2657183e75653962794705e53",
         "def6cc78ac8ac3e3ecf25a8cc252276fb476c0e1c7d9047777259016d32dc02a"},
        {ExportTimecodeTrigTimeOnly, ExportTracksExecPerTrack, ExecPerVardelo, true,
         "53cf0276172a8c20a328d6acb0071377960ad4dde4da38b74e3ff555a185b1e4",
         "ca2984710d8b362de9e47ca79fa5fe4799fc8ba2657183e75653962794705e53",
         "5bbc3efa1fdf5733e806e59007b51cfffce7a7f671e972e122013be59cd4dea9"},
        {ExportTimecodeTrigTimeOnly, ExportTracksPagePerTrack, SingleExecAllVardelos, false,
         "0a46166e87dc2230d223fc24decadf44338b1067c3e5486cbf9f2255ee9fba21",
         "ca2984710d8b362de9e47ca79fa5fe4799fc8ba2657183e75653962794705e53",
         "8632474310c5eadcc00ccde4339c1a4635041cbf3b580faf22e6c943d9c32687"},
    };
    int index = 0;
    for (const BytesCase& c : cases) {
        SCOPED_TRACE(index++);
        settings.pTimecodeExport = c.timecode;
        settings.pTrackExport = c.grouping;
        settings.pVardeloExport = c.vardelos;
        settings.VardeloNameAsInfoColumn = c.extras;
        settings.SetCueAppearance = c.extras;
        settings.SetPoolAppearance = c.extras;
        // The extras also move the first pool numbers away from 1, so a start number that is
        // ignored changes the hash.
        settings.pGlobalNegativeOffsetFrames = c.extras ? 2 : 0;
        settings.FirstSequencePoolID = c.extras ? 101 : 1;
        settings.FirstTimecodePoolID = c.extras ? 7 : 1;
        mPreferences->pUseFadeTimesForMarkers = c.extras;

        // A new writer for each case keeps lines collected by the previous export out of this one.
        XmlWriteTimecode run;
        run.Settings = &settings;
        run.DestinationChooser = &destination;
        // The clock is pinned so that the bytes cannot depend on when the test runs.
        run.Clock = [] { return fixedTime(); };
        // Each case has its own folder, so a file left by an earlier case cannot be hashed by
        // mistake.
        TempDir dir;
        destination.folder = dir.path();
        // Stops at a failed export and shows its reason, since the hashes would say nothing useful
        // after that.
        ASSERT_EQ(run.writeXMLData00SetExportLocation(), XmlWriteTimecode::Outcome::Exported)
            << run.FailureReason.toStdString();
        EXPECT_EQ(fileHash(dir.file("gma2/plugins/Vardelos_PLUGIN.lua")), c.lua);
        EXPECT_EQ(fileHash(dir.file("gma2/plugins/vardelos.xml")), c.descriptor);
        // The project is filled only once, so each run must overwrite the numbers the previous
        // case left in MARKERS.
        EXPECT_EQ(numbersHash(), c.numbers);
    }
}

} // namespace

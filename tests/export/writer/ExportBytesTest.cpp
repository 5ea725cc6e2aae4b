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
    quint32 next() {
        mState = mState * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<quint32>(mState >> 33);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<quint32>(n)); }

private:
    quint64 mState = 20211;
};

std::string sha256Of(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

std::string fileHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "unreadable";
    return sha256Of(file.readAll());
}

// The export columns of every marker, with their storage classes.
std::string numbersHash() {
    QByteArray dump;
    Statement st = ModuleDatabase::myDB()->prepare(
        QStringLiteral("SELECT ID, MARKER_EXPORT_PAGE, MARKER_EXPORT_EXEC_ID, MARKER_EXPORT_SEQ_ID,"
                       " MARKER_EXPORT_SEQ_NAME, MARKER_EXPORT_CUE_ID FROM MARKERS ORDER BY ID"));
    while (st.step()) {
        for (int i = 0; i < st.columnCount(); ++i) {
            const QVariant v = st.value(i);
            dump += v.typeName() ? v.typeName() : "null";
            dump += ':';
            dump += v.toString().toUtf8();
            dump += '|';
        }
        dump += '\n';
    }
    return sha256Of(dump);
}

class ExportBytes : public ExportProject {
protected:
    // 20 tracks and 7 marker types of every playback style, 10,000 markers
    // with notes that need every kind of escaping.
    void fillProject() {
        Lcg random;
        Transaction tx(*ModuleDatabase::myDB());
        const char* styles[] = {"Goto", "Go", "Temp", "goto", "Plain", "Go", "Temp"};
        const char* names[] = {"Choreo", "Audio 'A'",   "Video \"V\"", "Notes\\", "Licht \u00e9t\u00e9",
                               "Pyro",   "Auto\nmation"};
        qint64 types[7];
        for (int t = 0; t < 7; ++t)
            types[t] = addType(t + 1, QString::fromUtf8(names[t]), t % 4 + 1, QString::fromLatin1(styles[t]),
                               t == 5 ? 1 : 0, QString::fromLatin1(kMarkerPalette[t].name), t == 6 ? 0 : 1);
        const QVariant rates[] = {25, 30, 24, 1000, 29.97};
        qint64 tracks[20];
        for (int t = 0; t < 20; ++t)
            tracks[t] =
                addTrack(20 - t, QStringLiteral("Song %1 \u266a '%2'").arg(t + 1).arg(QChar(0x3b1 + t)),
                         t % 3 == 0 ? 0.0 : t * 431.25, rates[t % 5], t / 4 + 1, t % 4 + 1, t == 13 ? 0 : 1);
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
            if (random.below(3) == 0)
                note += QLatin1Char(' ') + QString::number(m);
            const double position = random.below(360000) / 100.0 + (random.below(7) == 0 ? 1.0 / 3.0 : 0.0);
            const double fade = random.below(4) == 0 ? 0.0 : random.below(100) / 8.0;
            addMarker(tracks[random.below(20)], types[random.below(7)], position, note, fade);
        }
        tx.commit();
    }
};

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
    const BytesCase cases[] = {
        {ExportTimecodePerTrack, ExportTracksPagePerTrack, ExecPerVardelo, true,
         "57a98e6a07f036dddc39b8b614b7476becc01ee911d7afa847684247d3a48e83",
         "ca2984710d8b362de9e47ca79fa5fe4799fc8ba2657183e75653962794705e53",
         "e5c3c639f2a8cf4c25f02069b5d78ef959c6e22d710f1c74067f56982826a9ec"},
        {ExportTimecodePerTrack, ExportTracksExecPerTrack, SingleExecAllVardelos, false,
         "0f52d3921381890ea0f5c5d439913560dce20daef45e52a9509fcb654c91a739",
         "ca2984710d8b362de9e47ca79fa5fe4799fc8ba2657183e75653962794705e53",
         "3b11cbe87b696fc15e903f0080212ff50d603b81f310deebbf8a65d0b5d32b34"},
        {ExportTimecodeMergeTracks, ExportTracksSinglePage, ExecPerVardelo, true,
         "53bed0a7bf0a2c2c104132359236da2a359755f7f5edc9ad87d7b5007c18f92b",
         "ca2984710d8b362de9e47ca79fa5fe4799fc8ba2657183e75653962794705e53",
         "89556640400a1d66387b28ea9b27e87450a862d687d09fa930fcd2811b6594e1"},
        {ExportTimecodeMergeTracks, ExportTracksSingleExec, SingleExecAllVardelos, false,
         "6daa58c7d7ded4ceed57ea5b67170ae359c1ef2a541204ced9aa336bacd00ba9",
         "ca2984710d8b362de9e47ca79fa5fe4799fc8ba2657183e75653962794705e53",
         "fd96e3da46ec3153096366131778152f6868add15e24bd0cb936e7c819a4577a"},
        {ExportTimecodeTrigTimeOnly, ExportTracksExecPerTrack, ExecPerVardelo, true,
         "6845885bab7021709b84002bf71f0b01cbc98ffccb78bf09c9167385ce745232",
         "ca2984710d8b362de9e47ca79fa5fe4799fc8ba2657183e75653962794705e53",
         "5bbc3efa1fdf5733e806e59007b51cfffce7a7f671e972e122013be59cd4dea9"},
        {ExportTimecodeTrigTimeOnly, ExportTracksPagePerTrack, SingleExecAllVardelos, false,
         "dccea450c9bc6b25f6e923f9c3c1cab87fad7e1d6e5af896ce161c72d9830693",
         "ca2984710d8b362de9e47ca79fa5fe4799fc8ba2657183e75653962794705e53",
         "a753b3e0efce489f1a6bc599b98eff371c1f2048bca1faec9b25e3095d04a465"},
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
        settings.pGlobalNegativeOffsetFrames = c.extras ? 2 : 0;
        settings.FirstSequencePoolID = c.extras ? 101 : 1;
        settings.FirstTimecodePoolID = c.extras ? 7 : 1;
        mPreferences->pUseFadeTimesForMarkers = c.extras;

        XmlWriteTimecode run;
        run.Settings = &settings;
        run.DestinationChooser = &destination;
        run.Clock = [] { return fixedTime(); };
        TempDir dir;
        destination.folder = dir.path();
        ASSERT_EQ(run.writeXMLData00SetExportLocation(), XmlWriteTimecode::Outcome::Exported)
            << run.FailureReason.toStdString();
        EXPECT_EQ(fileHash(dir.file("gma2/plugins/Vardelos_PLUGIN.lua")), c.lua);
        EXPECT_EQ(fileHash(dir.file("gma2/plugins/vardelos.xml")), c.descriptor);
        EXPECT_EQ(numbersHash(), c.numbers);
    }
}

} // namespace

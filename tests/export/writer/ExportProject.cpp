/*
 * Builds small projects in the test database, runs the exporter on them and turns its results into
 * a form that tests can compare. SetUp ties the writer to the fixture's own settings, destination
 * and a fixed clock, so a test changes those members and then exports. Tracks and types are added
 * first, because a marker refers to both by the IDs the helpers return. After an export, results
 * are read back from the marker rows, from the writer's command list or from the Lua text on disk.
 */
#include "ExportProject.h"

#include "core/database/ModuleDatabase.h"
#include "core/global/ModuleGlobal.h"

#include <QFile>
#include <QRegularExpression>

void ExportProject::SetUp() {
    CoreFixture::SetUp();
    // Starts from default settings, so a test states only what it changes.
    settings = ExportSettings();
    settings.ExportType = ModuleGlobal::ExportTypeGrandMA2;
    // The global and the writer point to the same object, so a change a test makes later is seen
    // through both.
    ModuleGlobal::currentExportSettings = &settings;
    writer.Settings = &settings;
    writer.DestinationChooser = &destination;
    writer.Clock = [] { return fixedTime(); };
}

void ExportProject::TearDown() {
    // The global points into this fixture and would dangle once the fixture is destroyed.
    ModuleGlobal::currentExportSettings = nullptr;
    CoreFixture::TearDown();
}

// An id of 0 leaves the choice of ID to the database; any other value is stored as given. Frame
// rate, page and executor are variants, so a test also picks the type of the stored value.
qint64 ExportProject::addTrack(qint64 sorting, const QString& name, double offset, QVariant frameRate,
                               QVariant page, QVariant exec, qint64 exported, qint64 id) {
    DatabaseRow row;
    if (id != 0)
        row.setIntegerColumn(QStringLiteral("ID"), id);
    row.setIntegerColumn(QStringLiteral("SORTING_NUMBER"), sorting);
    row.setTextColumn(QStringLiteral("TRACK_NAME"), name);
    row.setDoubleColumn(QStringLiteral("TRACK_OFFSET"), offset);
    row.setColumn(QStringLiteral("TRACK_FRAME_RATE"), frameRate);
    row.setColumn(QStringLiteral("TRACK_EXPORT_PAGE"), page);
    row.setColumn(QStringLiteral("TRACK_EXPORT_EXEC_ID"), exec);
    row.setIntegerColumn(QStringLiteral("TRACK_EXPORT"), exported);
    // EXPECT is used because a GoogleTest ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("TRACK_LIST"), row));
    return ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("TRACK_LIST"));
}

qint64 ExportProject::addType(qint64 sorting, const QString& name, QVariant exec, const QString& style,
                              QVariant fix, const QString& colour, qint64 enabled) {
    DatabaseRow row;
    row.setIntegerColumn(QStringLiteral("SORTING_NUMBER"), sorting);
    row.setTextColumn(QStringLiteral("MARKER_TYPE_NAME"), name);
    row.setTextColumn(QStringLiteral("MARKER_TYPE_COLOR"), colour);
    row.setColumn(QStringLiteral("MARKER_TYPE_EXPORT_EXEC_ID"), exec);
    row.setTextColumn(QStringLiteral("MARKER_TYPE_EXPORT_PLAYBACK_STYLE"), style);
    row.setColumn(QStringLiteral("MARKER_TYPE_EXPORT_FIX"), fix);
    row.setIntegerColumn(QStringLiteral("MARKER_TYPE_EXPORT_ENABLE"), enabled);
    EXPECT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("MARKER_TYPES"), row));
    return ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("MARKER_TYPES"));
}

// The position is counted within the track; the export adds the track's offset to it.
qint64 ExportProject::addMarker(qint64 track, qint64 type, double position, const QString& note,
                                double fade) {
    DatabaseRow row;
    row.setIntegerColumn(QStringLiteral("TRACK_LIST_INDEX_LOOKUP"), track);
    row.setIntegerColumn(QStringLiteral("MARKER_TYPE_INDEX_LOOKUP"), type);
    row.setDoubleColumn(QStringLiteral("POSITION"), position);
    row.setTextColumn(QStringLiteral("NOTE"), note);
    row.setDoubleColumn(QStringLiteral("FADE"), fade);
    EXPECT_TRUE(ModuleDatabase::dbaAddRow(QStringLiteral("MARKERS"), row));
    return ModuleDatabase::dbaReturnLastCreatedIndexID(QStringLiteral("MARKERS"));
}

// The values fill MarkerNumbers by position, so their order here must follow the order of its
// fields.
MarkerNumbers ExportProject::numbersOf(qint64 markerId) const {
    const auto row = ModuleDatabase::dbaReturnSingleRow(QStringLiteral("MARKERS"), QString(),
                                                        QStringLiteral("ID"), QVariant(markerId));
    EXPECT_TRUE(row.has_value());
    // EXPECT records the failure but does not leave the function, so an absent row must be caught
    // before it is dereferenced.
    if (!row)
        return {};
    return {row->column(QStringLiteral("MARKER_EXPORT_PAGE")),
            row->column(QStringLiteral("MARKER_EXPORT_EXEC_ID")),
            row->column(QStringLiteral("MARKER_EXPORT_SEQ_ID")),
            row->column(QStringLiteral("MARKER_EXPORT_CUE_ID")),
            row->column(QStringLiteral("MARKER_EXPORT_SEQ_NAME"))};
}

XmlWriteTimecode::Outcome ExportProject::exportTo(const QString& folder) {
    // The writer asks this chooser for the folder during the export, so it has to be set before
    // the call.
    destination.folder = folder;
    return writer.writeXMLData00SetExportLocation();
}

// Takes off five characters in front and three behind, eight in all: the 22 characters of
// CMD('Store Page 1.1'); become the 14 of Store Page 1.1. Other Lua lines are skipped, and escapes
// inside the command stay.
QStringList ExportProject::commandLines() const {
    QStringList lines;
    for (const QString& line : writer.LuaCmd)
        if (line.startsWith(QLatin1String("CMD('")) && line.endsWith(QLatin1String("');")))
            lines << line.mid(5, line.size() - 8);
    return lines;
}

// A file that cannot be opened gives an empty text, the same as an empty file.
QString readTextFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString luaUnescape(const QString& content) {
    QString out;
    for (qsizetype i = 0; i < content.size(); ++i) {
        const QChar c = content[i];
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 >= content.size()) {
            out += c;
            continue;
        }
        const QChar n = content[++i];
        if (n == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (n == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (n.isDigit()) {
            QString digits(n);
            // Lua reads at most three decimal digits, so in \0651 the escape is 065, the letter A,
            // and the 1 is ordinary text.
            while (digits.size() < 3 && i + 1 < content.size() && content[i + 1].isDigit())
                digits += content[++i];
            out += QChar(digits.toInt());
        } else
            out += n;
    }
    return out;
}

QStringList timecodeDocumentsOf(const QString& luaText) {
    // Multiline mode anchors the pattern to single lines, and the dot does not cross a line break.
    // The greedy group runs to the last closing sequence on the line, so the same characters
    // inside a document do not cut it short.
    static const QRegularExpression write(QStringLiteral("^tcxml\\[-?\\d+\\]:write\\('(.*)'\\);$"),
                                          QRegularExpression::MultilineOption);
    QStringList documents;
    auto it = write.globalMatch(luaText);
    while (it.hasNext())
        documents << luaUnescape(it.next().captured(1));
    return documents;
}

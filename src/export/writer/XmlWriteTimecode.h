#pragma once

#include "core/database/ModuleDatabase.h"
#include "export/writer/ExportQueryRow.h"
#include "export/writer/PluginFiles.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

class ExportSettings;
class IExportDestinationChooser;
class RowSet;

// One export of the project's markers to the grandMA2 console. The export
// window makes a fresh object, gives it the shared export settings and a
// folder chooser, and calls writeXMLData00SetExportLocation once. The run
// numbers the exported markers into console sequences and cues (writing the
// numbers back into MARKERS), collects the console command lines and the
// timecode objects as the body of a Lua plug-in, and writes the plug-in and
// its descriptor into the console folder tree.
class XmlWriteTimecode {
public:
    enum class Outcome { Cancelled, Exported, Failed };

    XmlWriteTimecode();

    // The options of this export: the shared object itself, not a copy; the
    // run sets its TimecodeName and tcExportFrameRate for each timecode object.
    ExportSettings* Settings = nullptr;
    IExportDestinationChooser* DestinationChooser = nullptr;
    // The local date and time, read for sequence names and XML datetimes.
    std::function<QDateTime()> Clock;
    // Body lines per Lua function of the plug-in (see PluginFiles).
    int LuaLinesPerFunction = PluginFiles::kDefaultLinesPerFunction;

    // The plug-in's body lines, in the order they were collected.
    QStringList LuaCmd;
    qint64 EventCounter = 0;
    qint64 StepCounter = 1;
    // The text of the timecode object built last, until it goes into the
    // plug-in's body.
    QString TimecodePoolsXML;
    // The console tree's plugins folder, where both files go.
    QString ExportFolder_MA2_plugins;
    // Why the run failed, when it did.
    QString FailureReason;

    // The run: asks for the folder, prepares the console tree, runs the
    // driver. A failure is reported as "Export failed: <reason>".
    Outcome writeXMLData00SetExportLocation();
    // The driver; ExportFolder_MA2_plugins must be set. Throws ExportFailure.
    void writeXMLData01();
    // Appends one console command line as a Lua call. The line must already
    // be safe inside a single-quoted Lua string.
    void cmd(const QString& line);

    // The export query. `where` replaces the default filter when not empty
    // and may hold ? placeholders; `groupBy` is a column or empty.
    QString sqlStatementBuilder(const QString& where, const QString& groupBy) const;
    // The default filter's condition: ticked tracks and ticked marker types.
    static QString defaultCondition();
    // The export query's ORDER BY terms in the grouping of the settings.
    QStringList orderTerms() const;
    // Every row of the export query with the default filter, in its order.
    // Throws ExportFailure when the markers cannot be read.
    std::vector<ExportQueryRow> exportRows();
    // For each list of columns, the rows the export query with the default
    // filter gives grouped by those columns. Throws ExportFailure when the
    // markers cannot be read.
    std::vector<std::shared_ptr<RowSet>> groupedRows(const QList<QStringList>& groupings);

    // Numbers the exported markers into sequences and cues and collects their
    // command lines. Throws ExportFailure when the markers cannot be read.
    bool writeXMLData01_CUES();
    static QString PageDotExec(qint64 page, qint64 executor);

    void GenerateSequenceProperties(qint64 sequence, const QString& sequenceName, qint64 page,
                                    qint64 executor, const ExportQueryRow& row);
    void GenerateCueLine(qint64 page, qint64 executor, qint64 sequence, const QString& sequenceName,
                         qint64 cue, const ExportQueryRow& row);
    // "/r=R /g=G /b=B" with each channel scaled to 0-100.
    QString GetAppearanceColor(qint64 markerTypeId);
    // Cleans a user text and escapes it for "LUA" (inside a single-quoted Lua
    // string) or "XML" (an attribute the XML writer escapes); any other mode
    // gives the empty text.
    static QString EscapeCharacterReplacer(const QString& text, const QString& mode);

    // Builds one timecode object from its sequence rows into TimecodePoolsXML.
    // Throws ExportFailure when a sequence's markers cannot be read.
    bool writeXMLData01_TC_XML(RowSet& sequenceRows, const QString& lenght, const QString& offset);
    // Seconds in the console's unit of 1/30 s, truncated toward zero.
    static qint64 MA2Frame30Calc(double seconds);

    // Writes the descriptor; writes the Lua file and shows the closing
    // message. Both throw ExportFailure when their file cannot be written.
    void writeXMLData03PluginXML();
    void writeXMLData04LUA();

    // Number texts of the command lines: the fade as "###.0" and any other
    // double in its shortest fixed-point form.
    static QString fadeText(double seconds);
    static QString decimalText(double value);

private:
    ExportSettings& settings() const;
    bool useFadeTimes() const;
    // The row's marker type is fixed on the console: its flag is set and
    // the grouping uses it.
    bool isFixed(const ExportQueryRow& row) const;
    // The latency to subtract at a frame rate, in seconds.
    double latencySeconds(double frameRate) const;
    QString dateTimeText() const;
    void appendMergedTimecodeObject();
    void appendTimecodeObjectsPerTrack();
    void appendTimecodeBlock(qint64 poolNumber, bool pauseBeforeRemoval);
    // writeXMLData01_TC_XML over the given rows of the sequence rows, in that order.
    bool writeTimecodeXml(RowSet& sequenceRows, const QList<int>& rowIndexes, const QString& lenght,
                          const QString& offset);

    // The numbered markers of the project by sequence number, in cue order:
    // one query for a whole timecode object instead of one per sequence.
    struct SequenceMarker {
        double position = 0.0;
        QString note;
        double fade = 0.0;
        qint64 cue = 0;
        double trackOffset = 0.0;
        qint64 trackId = 0;
    };
    QList<SequenceMarker> markersOfSequence(qint64 sequence);
    // Names repeat on every marker of a type or track; their cleaning is
    // cached for the run.
    QString cleanedName(const QString& name);
    QString luaEscapedName(const QString& name);
    // The escaping of a text that has been cleaned already.
    static QString escapeCleaned(const QString& clean, bool lua);
    // Appends the escaping of a text, cleaned first when `clean` is set:
    // the cleaner and the escaping in one pass, as one character at a time
    // is all either looks at.
    static void appendEscaped(QString& out, QStringView text, bool lua, bool clean);
    // Appends "CMD('" + line + "');" to the body: a line made of pieces
    // joined with % is built with one allocation.
    template <typename Line> void cmdOf(const Line& line);
    // The numbers of one numbered marker: kept for the write-back at the end
    // of the numbering while it runs, written at once otherwise.
    void writeNumbers(const ExportQueryRow& row, qint64 page, qint64 executor, qint64 sequence,
                      const QString& sequenceName, qint64 cue, bool logWritten);
    // Writes the kept numbers in one batch and, where nothing else changed
    // the numbers, gives the timecode objects their markers from them.
    void writePendingNumbers(bool previousNumbersCleared);

    // The export query's rows as the numbering read them; the timecode
    // objects measure their lengths on them (the numbering changes none of
    // the columns they read).
    std::vector<ExportQueryRow> mExportRows;
    QHash<qint64, QString> mAppearanceColors;
    QHash<qint64, QList<SequenceMarker>> mSequenceMarkers;
    quint64 mSequenceMarkersVersion = 0;
    bool mSequenceMarkersRead = false;
    // The numbering's write-back while it runs: the numbers, the export row
    // each belongs to, and whether its writing is logged.
    bool mCollectNumbers = false;
    std::vector<ModuleDatabase::MarkerExportNumbers> mPendingNumbers;
    std::vector<const ExportQueryRow*> mPendingRows;
    std::vector<bool> mPendingLogged;
    QHash<QString, QString> mCleanedNames;
    QHash<QString, QString> mLuaEscapedNames;
};

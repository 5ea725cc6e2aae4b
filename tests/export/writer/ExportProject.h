#pragma once

#include "core/preferences/ExportSettings.h"
#include "export/writer/IExportDestinationChooser.h"
#include "export/writer/XmlWriteTimecode.h"
#include "support/Fakes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// Answers the folder dialog with a set folder (empty: the user cancels).
class FixedDestination : public IExportDestinationChooser {
public:
    QString chooseExportFolder(const QString& title, const QString& acceptCaption) override {
        askedTitle = title;
        askedAccept = acceptCaption;
        ++asked;
        return folder;
    }
    QString folder;
    QString askedTitle, askedAccept;
    int asked = 0;
};

// The export columns a marker holds after a run.
struct MarkerNumbers {
    QVariant page, exec, sequence, cue;
    QVariant sequenceName;
};

// A fresh project with its export settings: tracks, marker types and
// markers are added row by row, the writer is ready to run.
class ExportProject : public CoreFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    qint64 addTrack(qint64 sorting, const QString& name, double offset = 0.0, QVariant frameRate = 30,
                    QVariant page = 1, QVariant exec = 1, qint64 exported = 1, qint64 id = 0);
    qint64 addType(qint64 sorting, const QString& name, QVariant exec = 1,
                   const QString& style = QStringLiteral("Goto"), QVariant fix = 0,
                   const QString& colour = QStringLiteral("Color6_Blue"), qint64 enabled = 1);
    qint64 addMarker(qint64 track, qint64 type, double position, const QString& note = QString(),
                     double fade = 0.0);
    MarkerNumbers numbersOf(qint64 markerId) const;

    // Runs the whole export into `folder`.
    XmlWriteTimecode::Outcome exportTo(const QString& folder);

    // The lines handed to the console, without the "CMD('...');" frame.
    QStringList commandLines() const;

    static QDateTime fixedTime() { return QDateTime(QDate(2021, 3, 4), QTime(18, 5, 9)); }
    static QString fixedTimeText() { return QStringLiteral("2021-03-04 18:05:09"); }

    ExportSettings settings;
    FixedDestination destination;
    XmlWriteTimecode writer;
};

// Reads a whole file as UTF-8 text (empty when it cannot be read).
QString readTextFile(const QString& path);
// The value of a single-quoted Lua string's content as Lua reads it.
QString luaUnescape(const QString& content);
// The timecode XML documents that a plug-in text writes, in order.
QStringList timecodeDocumentsOf(const QString& luaText);

#include "core/preferences/InitPrefs.h"

#include "core/global/ModuleGlobal.h"
#include "core/global/SystemLog.h"
#include "core/global/XmlInputScan.h"
#include "core/preferences/ExportSettings.h"
#include "core/preferences/XmlReadPrefs.h"
#include "core/preferences/XmlWritePrefs.h"

#include <QFile>
#include <QFileInfo>

namespace ModuleGlobal {

bool InitPrefs() {
    delete mPreferences;
    mPreferences = new XmlWritePrefs();
    if (!currentExportSettings)
        currentExportSettings = new ExportSettings();

    const QString path = mPreferences->pXMLPrefsLocation;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        log(QStringLiteral("Preferences missing"));
        return mPreferences->writeXMLPrefs();
    }
    log(QStringLiteral("Preferences Exist"));
    const QString copy = path + QStringLiteral(".damaged");

    // A file the program never writes is not read at all: a pipe would block the start, and
    // a huge file, a document type declaration or a crowd of attributes keeps the XML reader
    // busy for a long time before any window shows.
    const QFileInfo info(path);
    QString refusal;
    QByteArray text;
    if (!info.isFile()) {
        refusal = QStringLiteral("it is not a regular file");
    } else if (info.size() > kLargestPreferencesFile) {
        refusal = QStringLiteral("it is larger than 1 MB");
    } else {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            text = file.read(kLargestPreferencesFile + 1);
        if (text.size() > kLargestPreferencesFile)
            refusal = QStringLiteral("it is larger than 1 MB");
        else
            refusal = XmlInputScan::refusal(text, XmlInputScan::kPreferencesFile);
    }
    if (!refusal.isEmpty()) {
        // Moved aside, so that the next write can put a file with the settings in its place.
        QFile::remove(copy);
        const bool kept = QFile::rename(path, copy);
        const QString message =
            QStringLiteral("The preferences file ") + path + QStringLiteral(" was not read: ") + refusal +
            QStringLiteral(". Settings keep their defaults.") +
            (kept ? QStringLiteral(" The file was moved to ") + copy + QLatin1Char('.') : QString());
        SystemLog::warning(message);
        MessageBoxPro(message);
        return false;
    }

    XmlReadPrefs reader;
    if (text.isEmpty() ? reader.parseFile(path) : reader.parse(text))
        return true;

    // Keep the unreadable file: the next write replaces it.
    QFile::remove(copy);
    const bool kept = QFile::copy(path, copy);
    const QString message =
        QStringLiteral("The preferences file ") + path + QStringLiteral(" could not be read whole (") +
        reader.errorString() + QStringLiteral("). Settings it did not hold keep their defaults.") +
        (kept ? QStringLiteral(" A copy of the file was kept as ") + copy + QLatin1Char('.') : QString());
    SystemLog::warning(message);
    MessageBoxPro(message);
    return false;
}

} // namespace ModuleGlobal

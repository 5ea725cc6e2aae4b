#include "core/preferences/InitPrefs.h"

#include "core/global/ModuleGlobal.h"
#include "core/global/SystemLog.h"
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
    XmlReadPrefs reader;
    if (reader.parseFile(path))
        return true;

    // Keep the unreadable file: the next write replaces it.
    const QString copy = path + QStringLiteral(".damaged");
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

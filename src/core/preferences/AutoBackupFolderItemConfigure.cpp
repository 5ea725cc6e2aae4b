/*
 * Turns the backup location chosen in the preferences into a path in AutoBackupFolderItem. It
 * needs mPreferences and, for the two choices derived from globalDbFile, that path set beforehand;
 * otherwise the earlier value stays.
 */
#include "core/preferences/AutoBackupFolderItemConfigure.h"

#include "core/global/ModuleGlobal.h"
#include "core/global/SystemLog.h"
#include "core/preferences/ShellPath.h"
#include "core/preferences/XmlWritePrefs.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ModuleGlobal {

void AutoBackupFolderItemConfigure() {
    if (!mPreferences)
        return;
    const QString& location = mPreferences->pAutoBackupLocation;
    const auto is = [&](const char* text) {
        return location.compare(QLatin1String(text), Qt::CaseInsensitive) == 0;
    };
    if (is("Custom Location")) {
        SystemLog::info(QStringLiteral("mPreferences.pAutobackupLocationShellPath = ") +
                        mPreferences->pAutobackupLocationShellPath);
        // The preference holds the path shell-escaped, so it is unescaped here; an empty one falls
        // back to the desktop.
        AutoBackupFolderItem = mPreferences->pAutobackupLocationShellPath.isEmpty()
                                   ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                                   : ShellPath::unescape(mPreferences->pAutobackupLocationShellPath);
    } else if (is("Overwrite Original File")) {
        // This choice yields the path of a file, where the other two yield a folder.
        if (!globalDbFile.isEmpty())
            AutoBackupFolderItem = globalDbFile;
    } else if (is("'Backups' Subfolder")) {
        if (!globalDbFile.isEmpty()) {
            // With globalDbFile at /a/b.db this gives /a/Backups; mkpath also succeeds when the
            // folder already exists.
            const QString folder = QFileInfo(globalDbFile).absoluteDir().filePath(QStringLiteral("Backups"));
            QDir().mkpath(folder);
            AutoBackupFolderItem = folder;
        }
    }
    if (!AutoBackupFolderItem.isEmpty())
        SystemLog::info(QStringLiteral("AutoBackupFolderItem = ") + ShellPath::escape(AutoBackupFolderItem));
}

} // namespace ModuleGlobal

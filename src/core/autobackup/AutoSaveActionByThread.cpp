#include "core/autobackup/AutoSaveActionByThread.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/Schema.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/SystemLog.h"
#include "core/preferences/XmlWritePrefs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ModuleGlobal {

QRegularExpression AutoBackupNamePattern(const QString& projectName) {
    // Backup names compare case-sensitively, as paths do here: "GALA" is
    // another project than "Gala", and its backups are not ours to prune.
    return QRegularExpression(
        QStringLiteral("^") + QRegularExpression::escape(projectName) +
        QStringLiteral("_[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}t[0-9]{2}t[0-9]{2}_backup\\.vdlop$"));
}

qint64 AutoBackupNumberToKeep() {
    const qint64 n = mPreferences ? mPreferences->pAutoBackupNumber : XmlWritePrefs::kDefaultAutoBackupNumber;
    return n < 1 ? XmlWritePrefs::kDefaultAutoBackupNumber : n;
}

namespace {

// The canonical path of the open project file, so that it is never pruned
// even when it is itself a backup the user opened from the backup folder.
QString openProjectCanonicalPath() {
    return globalDbFile.isEmpty() ? QString() : QFileInfo(globalDbFile).canonicalFilePath();
}

} // namespace

AutoSaveOutcome AutoSavePass(const std::function<bool()>& writeBackup) {
    if (!AutoBackupChangesToSave) {
        SystemLog::info(QStringLiteral("NO AUTOSAVE NEEDED"));
        return AutoSaveOutcome::NothingToSave;
    }
    const QString projectName = globalSaveAsName();
    if (globalDbFile.isEmpty() || projectName.isEmpty()) {
        // Without a project name every backup of the folder would match.
        log(QStringLiteral("Global DB File is NIL"));
        return AutoSaveOutcome::NothingToSave;
    }

    if (!writeBackup()) {
        // The writer has reported the failure. Keep the flag so that the next
        // pass tries again, and prune nothing: the old backups are all there is.
        return AutoSaveOutcome::Failed;
    }
    QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    stamp.replace(stamp.indexOf(QLatin1Char(' ')), 1, QStringLiteral("T"));
    SystemLog::info(QStringLiteral("Auto Save successful ") + stamp);

    ModuleDatabase::RemoveAllRows(QString::fromLatin1(Schema::AUTO_SAVE), QString(), QString());

    // The files this pass may delete: this project's backups, each recorded
    // in AUTO_SAVE. A file whose row could not be added is not a candidate,
    // since the keep query could not protect it.
    QStringList candidates;
    const QFileInfo target(AutoBackupFolderItem);
    if (!AutoBackupFolderItem.isEmpty() && target.isDir() && !target.isSymLink()) {
        const QRegularExpression pattern = AutoBackupNamePattern(projectName);
        const QString openProject = openProjectCanonicalPath();
        const QFileInfoList children =
            QDir(AutoBackupFolderItem)
                .entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& child : children) {
            const QString name = child.fileName();
            const bool ours = !child.isSymLink() && pattern.match(name).hasMatch() &&
                              child.canonicalFilePath() != openProject;
            if (!ours) {
                SystemLog::info(QStringLiteral("Backup NOT found ") + name);
                continue;
            }
            SystemLog::info(QStringLiteral("Backup file found ") + name);
            DatabaseRow row;
            row.setTextColumn(QStringLiteral("NATIVE_PATH"), child.absoluteFilePath());
            if (ModuleDatabase::dbaAddRow(QString::fromLatin1(Schema::AUTO_SAVE), row)) {
                SystemLog::info(QStringLiteral("DB row added for quicksave"));
                candidates << child.absoluteFilePath();
            }
        }
    }

    const RowSetPtr keep = ModuleDatabase::dbaReturnRowSetSQL(
        QStringLiteral("SELECT * FROM AUTO_SAVE ORDER BY NATIVE_PATH DESC LIMIT ?"),
        {QVariant(AutoBackupNumberToKeep())});
    if (!keep) {
        // The query reported its error; delete nothing and leave the flag set
        // so that the next pass runs whole again.
        return AutoSaveOutcome::BackedUp;
    }
    for (keep->moveFirst(); !keep->afterLastRow(); keep->moveNext())
        candidates.removeAll(keep->stringColumn(QStringLiteral("NATIVE_PATH")));

    for (const QString& path : std::as_const(candidates)) {
        const QFileInfo file(path);
        // Looked at again right before the delete: never remove a link that
        // took the place of a backup meanwhile.
        if (file.exists() && file.isFile() && !file.isSymLink() && !QFile::remove(path))
            SystemLog::warning(QStringLiteral("Old backup file could not be deleted: ") + path);
    }

    AutoBackupChangesToSave = false;
    return AutoSaveOutcome::BackedUp;
}

bool AutoSaveActionByThread() {
    return AutoSavePass([] { return ModuleDatabase::dbaBackupToFile(true); }) != AutoSaveOutcome::Failed;
}

} // namespace ModuleGlobal

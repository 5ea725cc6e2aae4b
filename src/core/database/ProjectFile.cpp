// Loading a project file into the working database, and writing the working
// database into project and backup files.
#include "core/database/ModuleDatabase.h"
#include "core/database/Schema.h"
#include "core/database/Sqlite.h"
#include "core/database/Transaction.h"
#include "core/global/Services.h"
#include "core/global/SystemLog.h"
#include "core/preferences/XmlWritePrefs.h"
#include "core/undo/ModuleUndoStack.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <cstdio>
#include <sqlite3.h>

namespace ModuleDatabase {
namespace {

// The type code the load logs for a declared type.
int typeCode(const QString& declared) {
    const QString t = declared.toLower();
    if (t.contains(QLatin1String("int")))
        return 19;
    if (t.contains(QLatin1String("char")) || t.contains(QLatin1String("clob")) || t.contains(QLatin1String("text")))
        return 5;
    if (t.contains(QLatin1String("blob")) || t.isEmpty())
        return 14;
    return 7;
}

QString quoted(const QString& identifier) {
    QString q = identifier;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Copies one table of the file into its working namesake: only the columns
// both know, each value bound with its storage class.
void copyTable(Db& source, const Schema::Table& table, const QString& fileTableName) {
    Statement info = source.prepare(QStringLiteral("PRAGMA table_info(") + quoted(fileTableName) + QLatin1Char(')'));
    QStringList fileColumns;
    QStringList copied;
    while (info.step()) {
        const QString name = info.text(1);
        fileColumns << name;
        SystemLog::info(QStringLiteral("arrayListOfColumns = ") + name);
        SystemLog::info(QStringLiteral("arrayListOfColumnTypes = ") + QString::number(typeCode(info.text(2))));
        const QString known = Schema::canonicalColumn(table, name);
        if (known.isEmpty())
            SystemLog::warning(QStringLiteral("The project file's table ") + fileTableName +
                               QStringLiteral(" has a column this version does not know and leaves out: ") + name);
        else if (!copied.contains(known))
            copied << known;
    }
    if (fileColumns.isEmpty())
        ModuleGlobal::MessageBoxPro(QStringLiteral("This table has no columns."));

    myDB()->cached(QStringLiteral("DELETE FROM ") + table.name).exec();
    if (copied.isEmpty())
        return;

    QStringList sourceNames;
    QStringList marks;
    for (const QString& c : std::as_const(copied)) {
        sourceNames << quoted(c);
        marks << QStringLiteral("?");
    }
    Statement select = source.prepare(QStringLiteral("SELECT ") + sourceNames.join(QStringLiteral(", ")) +
                                      QStringLiteral(" FROM ") + quoted(fileTableName));
    Statement insert = myDB()->prepare(QStringLiteral("INSERT INTO ") + table.name + QStringLiteral(" (") +
                                       copied.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                       marks.join(QStringLiteral(", ")) + QLatin1Char(')'));
    const bool hot = SystemLog::hotEnabled();
    while (select.step()) {
        for (int i = 0; i < copied.size(); ++i) {
            if (sqlite3_bind_value(insert.handle(), i + 1, sqlite3_column_value(select.handle(), i)) != SQLITE_OK)
                throw DbError(myDB()->errorMessage());
            if (hot)
                SystemLog::hot(QStringLiteral("Row Construction : ") + copied.at(i));
        }
        insert.exec();
        insert.reset();
        if (hot)
            SystemLog::hot(QStringLiteral("DB Row Loaded"));
    }
}

// The file a write to `path` is meant for: a symbolic link (or a chain of
// them) leads to the file behind it, which need not exist yet. Empty when
// the links go round in a circle or too deep.
QString fileBehindLinks(const QString& path) {
    QString current = QFileInfo(path).absoluteFilePath();
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return current;
        current = info.symLinkTarget();
    }
    return {};
}

} // namespace

bool dbaLoadFromFile() {
    const QString path = ModuleGlobal::globalDbFile;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        SystemLog::info(QStringLiteral("DB Loading Failed"));
        ModuleGlobal::MessageBoxPro(QStringLiteral("Failed to load file"));
        return false;
    }
    if (!myDB()) {
        ModuleGlobal::MessageBoxPro(QStringLiteral("Failed to load file"));
        return false;
    }
    std::unique_ptr<Db> source;
    QList<QPair<QString, const Schema::Table*>> toCopy;
    try {
        source = Db::open(path, SQLITE_OPEN_READONLY);
        // A file from outside is not trusted: no schema tricks, no writes.
        sqlite3_db_config(source->handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(source->handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        ModuleGlobal::log(QStringLiteral("Connected to ") + QFileInfo(path).fileName());
        // The first read of the schema tells whether this is a database at all.
        Statement tables = source->prepare(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid"));
        while (tables.step()) {
            const QString name = tables.text(0);
            SystemLog::info(QStringLiteral("table name to load = ") + name);
            const Schema::Table* known = Schema::findTable(name);
            if (!known)
                SystemLog::warning(QStringLiteral("The project file has a table this version does not know and "
                                                  "leaves out: ") +
                                   name);
            else
                toCopy.append({name, known});
        }
    } catch (const DbError& e) {
        SystemLog::warning(QStringLiteral("Unable to open file. ") + e.message());
        ModuleGlobal::MessageBoxPro(QStringLiteral("Unable to open file."));
        return false;
    }
    if (toCopy.isEmpty()) {
        ModuleGlobal::MessageBoxPro(QStringLiteral("This database has no tables."));
        return false;
    }
    QString current;
    try {
        Transaction tx(*myDB());
        for (const auto& [fileName, table] : std::as_const(toCopy)) {
            current = fileName;
            SystemLog::info(QStringLiteral("currentTableName = ") + fileName);
            copyTable(*source, *table, fileName);
        }
        tx.commit();
    } catch (const DbError& e) {
        ModuleGlobal::MessageBoxPro(QStringLiteral("Error: ") + e.message());
        return false;
    }
    ModuleGlobal::AutoBackupChangesToSave = true;
    return true;
}

QString backupFileName(const QString& projectName, const QDateTime& when) {
    QString stamp = QStringLiteral("_") + when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    stamp.replace(stamp.indexOf(QLatin1Char(' ')), 1, QStringLiteral("T"));
    stamp.replace(QLatin1Char(':'), QLatin1Char('t'));
    return projectName + stamp + QStringLiteral("_backup.vdlop");
}

bool writeDatabaseFile(const QString& targetPath) {
    const auto fail = [](const QString& message) {
        Services::messages().standardMessageBox(QStringLiteral("Failed to create backup database. Error: ") + message);
        return false;
    };
    if (!myDB())
        return fail(QStringLiteral("no working database"));
    // The new file replaces the file behind a symbolic link, not the link:
    // renamed over the link, it would take the link's place and leave the
    // project the link points to unsaved.
    const QString behindLinks = fileBehindLinks(targetPath);
    if (behindLinks.isEmpty())
        return fail(QStringLiteral("too many levels of symbolic links at ") + targetPath);
    const QFileInfo target(behindLinks);
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    temp.setAutoRemove(true);
    if (!temp.open())
        return fail(temp.errorString());
    const QString tempPath = temp.fileName();
    temp.close();
    try {
        std::unique_ptr<Db> destination = Db::open(tempPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        sqlite3_backup* backup = sqlite3_backup_init(destination->handle(), "main", myDB()->handle(), "main");
        if (!backup)
            throw DbError(destination->errorMessage());
        const int rc = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE)
            throw DbError(QString::fromUtf8(sqlite3_errstr(rc)) + QStringLiteral(" (") + destination->errorMessage() +
                          QLatin1Char(')'));
    } catch (const DbError& e) {
        return fail(e.message());
    }
    if (target.exists())
        QFile::setPermissions(tempPath, QFile::permissions(target.absoluteFilePath()));
    else
        QFile::setPermissions(tempPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // rename(2) replaces the target in one step: the old file stays whole
    // until the new one is complete.
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) !=
        0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    temp.setAutoRemove(false);
    SystemLog::info(QStringLiteral("Backup finished!"));
    return true;
}

bool dbaBackupToFile(bool isBackup) {
    QString destination;
    if (!isBackup) {
        ModuleUndoStack::uClearOutUndoStack();
        SystemLog::info(QStringLiteral("Undo Stack emptied for Save"));
        destination = ModuleGlobal::globalDbFile;
    } else {
        const QString name = backupFileName(ModuleGlobal::globalSaveAsName(), QDateTime::currentDateTime());
        const QString location = ModuleGlobal::mPreferences ? ModuleGlobal::mPreferences->pAutoBackupLocation : QString();
        // Option names compare without regard to letter case, as everywhere else.
        const auto is = [&](const char* option) {
            return location.compare(QLatin1String(option), Qt::CaseInsensitive) == 0;
        };
        if (is("Custom Location")) {
            if (!ModuleGlobal::AutoBackupFolderItem.isEmpty())
                destination = QDir(ModuleGlobal::AutoBackupFolderItem).filePath(name);
        } else if (is("Overwrite Original File")) {
            destination = ModuleGlobal::globalDbFile;
        } else if (is("'Backups' Subfolder")) {
            if (!ModuleGlobal::globalDbFile.isEmpty()) {
                const QDir folder = QFileInfo(ModuleGlobal::globalDbFile).absoluteDir();
                if (!folder.exists(QStringLiteral("Backups")) && !folder.mkdir(QStringLiteral("Backups"))) {
                    Services::messages().standardMessageBox(
                        QStringLiteral("Failed to create backup database. Error: cannot create the folder ") +
                        folder.filePath(QStringLiteral("Backups")));
                    return false;
                }
                destination = folder.filePath(QStringLiteral("Backups/") + name);
            }
        }
    }
    if (destination.isEmpty())
        return false;
    return writeDatabaseFile(destination);
}

} // namespace ModuleDatabase

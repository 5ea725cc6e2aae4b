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
#include <QUrl>
#include <cstdio>
#include <optional>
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

// The schema name the project file is attached under while it loads.
constexpr auto kSource = "vardelos_file";

// An SQLite file name that opens `path` read-only whatever characters it holds.
QString readOnlyUri(const QString& path) {
    return QStringLiteral("file:") +
           QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/")) +
           QStringLiteral("?mode=ro");
}

// While a file from outside is attached, the connection trusts nothing in
// its schema and refuses the SQL features that could damage a database; the
// settings go back to what they were when the load ends.
class UntrustedFileScope {
public:
    explicit UntrustedFileScope(sqlite3* db) : mDb(db) {
        sqlite3_db_config(mDb, SQLITE_DBCONFIG_DEFENSIVE, -1, &mDefensive);
        sqlite3_db_config(mDb, SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &mTrustedSchema);
        sqlite3_db_config(mDb, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(mDb, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    }
    ~UntrustedFileScope() {
        sqlite3_db_config(mDb, SQLITE_DBCONFIG_DEFENSIVE, mDefensive, nullptr);
        sqlite3_db_config(mDb, SQLITE_DBCONFIG_TRUSTED_SCHEMA, mTrustedSchema, nullptr);
    }
    UntrustedFileScope(const UntrustedFileScope&) = delete;
    UntrustedFileScope& operator=(const UntrustedFileScope&) = delete;

private:
    sqlite3* mDb;
    int mDefensive = 0;
    int mTrustedSchema = 1;
};

// The project file attached read-only to the working connection, detached
// when the object goes (after the load's savepoint has ended).
class AttachedFile {
public:
    AttachedFile(Db& db, const QString& path) : mDb(db) {
        Statement attach = mDb.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + QLatin1String(kSource));
        attach.bind(1, readOnlyUri(path));
        attach.exec();
        mAttached = true;
        if (sqlite3_db_readonly(mDb.handle(), kSource) != 1)
            throw DbError(QStringLiteral("the file did not open read-only"));
    }
    ~AttachedFile() {
        if (!mAttached)
            return;
        try {
            mDb.execute(QStringLiteral("DETACH DATABASE ") + QLatin1String(kSource));
        } catch (const DbError& e) {
            SystemLog::warning(QStringLiteral("The project file stays attached: ") + e.message());
        }
    }
    AttachedFile(const AttachedFile&) = delete;
    AttachedFile& operator=(const AttachedFile&) = delete;

private:
    Db& mDb;
    bool mAttached = false;
};

// A known table of the file and the columns to copy from it.
struct TableCopy {
    QString fileName;
    const Schema::Table* table = nullptr;
    QStringList fileColumns;  // as the file spells them
    QStringList knownColumns; // the same columns as the schema spells them
};

// The known tables of the attached file and their known columns. An unknown
// table or column is left out with a warning. A known name that is not an
// ordinary table is not a project this program wrote: DbError.
QList<TableCopy> plannedCopies(Db& db) {
    QList<TableCopy> copies;
    Statement tables = db.prepare(QStringLiteral("SELECT name, sql FROM ") + QLatin1String(kSource) +
                                  QStringLiteral(".sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                                 "'sqlite_%' ORDER BY rowid"));
    while (tables.step()) {
        const QString name = tables.text(0);
        SystemLog::info(QStringLiteral("table name to load = ") + name);
        const Schema::Table* known = Schema::findTable(name);
        if (!known) {
            SystemLog::warning(QStringLiteral("The project file has a table this version does not know and "
                                              "leaves out: ") +
                               name);
            continue;
        }
        if (!tables.text(1).trimmed().startsWith(QLatin1String("CREATE TABLE"), Qt::CaseInsensitive))
            throw DbError(QStringLiteral("the table ") + name + QStringLiteral(" is not an ordinary table"));
        copies.append({name, known, {}, {}});
    }
    for (TableCopy& copy : copies) {
        Statement info = db.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?, ?)"));
        info.bindAll({copy.fileName, QString::fromLatin1(kSource)});
        bool anyColumn = false;
        while (info.step()) {
            anyColumn = true;
            const QString name = info.text(0);
            SystemLog::info(QStringLiteral("arrayListOfColumns = ") + name);
            SystemLog::info(QStringLiteral("arrayListOfColumnTypes = ") +
                            QString::number(typeCode(info.text(1))));
            const QString known = Schema::canonicalColumn(*copy.table, name);
            if (known.isEmpty())
                SystemLog::warning(
                    QStringLiteral("The project file's table ") + copy.fileName +
                    QStringLiteral(" has a column this version does not know and leaves out: ") + name);
            else if (!copy.knownColumns.contains(known)) {
                copy.knownColumns << known;
                copy.fileColumns << name;
            }
        }
        if (!anyColumn)
            ModuleGlobal::MessageBoxPro(QStringLiteral("This table has no columns."));
    }
    return copies;
}

// Replaces the rows of a working table by its namesake's in the file: only
// the columns both know, named on both sides. INSERT ... SELECT keeps each
// value's storage class as far as the working column's affinity allows,
// exactly as binding the value would.
void copyTable(Db& db, const TableCopy& copy) {
    SystemLog::info(QStringLiteral("currentTableName = ") + copy.fileName);
    db.execute(QStringLiteral("DELETE FROM main.") + copy.table->name);
    if (copy.knownColumns.isEmpty())
        return;
    QStringList sourceNames;
    for (const QString& c : copy.fileColumns)
        sourceNames << quoted(c);
    db.execute(QStringLiteral("INSERT INTO main.") + copy.table->name + QStringLiteral(" (") +
               copy.knownColumns.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ") +
               sourceNames.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + QLatin1String(kSource) +
               QLatin1Char('.') + quoted(copy.fileName));
    if (SystemLog::hotEnabled()) {
        const int rows = db.changes();
        for (int r = 0; r < rows; ++r) {
            for (const QString& c : copy.knownColumns)
                SystemLog::hot(QStringLiteral("Row Construction : ") + c);
            SystemLog::hot(QStringLiteral("DB Row Loaded"));
        }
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

QString projectFileProblem(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return QStringLiteral("there is no such file");
    if (info.isDir())
        return QStringLiteral("it is a folder, not a project file");
    // A pipe or a device could hold the open up for good.
    if (!info.isFile())
        return QStringLiteral("it is not a regular file");
    if (!info.isReadable())
        return QStringLiteral("you have no permission to read it");
    // The load's own steps up to the copy, on a connection of its own: what
    // the load refuses is refused here, and the working database is not
    // touched.
    try {
        const std::unique_ptr<Db> scratch = Db::openInMemory();
        const UntrustedFileScope untrusted(scratch->handle());
        const AttachedFile file(*scratch, path);
        if (plannedCopies(*scratch).isEmpty())
            return QStringLiteral("it is not a project: it holds none of a project's tables");
    } catch (const DbError& e) {
        return QStringLiteral("it cannot be read as a project (") + e.message() + QLatin1Char(')');
    }
    return {};
}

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
    Db& db = *myDB();
    const UntrustedFileScope untrusted(db.handle());
    std::unique_ptr<AttachedFile> file;
    // One savepoint over the reading of the schema and the copy: the file is
    // read as one snapshot, and a failure leaves the working tables as they were.
    std::optional<Transaction> tx;
    QList<TableCopy> copies;
    try {
        file = std::make_unique<AttachedFile>(db, path);
        ModuleGlobal::log(QStringLiteral("Connected to ") + QFileInfo(path).fileName());
        tx.emplace(db);
        // The first read of the schema tells whether this is a database at all.
        copies = plannedCopies(db);
    } catch (const DbError& e) {
        SystemLog::warning(QStringLiteral("Unable to open file. ") + e.message());
        ModuleGlobal::MessageBoxPro(QStringLiteral("Unable to open file."));
        return false;
    }
    if (copies.isEmpty()) {
        ModuleGlobal::MessageBoxPro(QStringLiteral("This database has no tables."));
        return false;
    }
    try {
        for (const TableCopy& copy : std::as_const(copies))
            copyTable(db, copy);
        tx->commit();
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

bool writeDatabaseFile(const QString& targetPath, DatabaseFileKind kind) {
    // The message names the file and says what failed: the user has to know
    // which copy is missing and where.
    const auto fail = [&](const QString& message) {
        if (kind == DatabaseFileKind::ProjectSave)
            Services::messages().standardMessageBox(
                QStringLiteral("Failed to save the project to \"") + targetPath +
                QStringLiteral("\". Error: ") + message +
                QStringLiteral(". The project stays open with its changes and its undo history."));
        else
            Services::messages().standardMessageBox(
                QStringLiteral("Failed to create backup database. Error: ") + message + QStringLiteral(" (") +
                targetPath + QLatin1Char(')'));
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
        // The temporary file replaces the target only once complete, and is
        // thrown away otherwise: a rollback journal beside it would guard nothing.
        destination->execute(QStringLiteral("PRAGMA journal_mode = OFF"));
        sqlite3_backup* backup = sqlite3_backup_init(destination->handle(), "main", myDB()->handle(), "main");
        if (!backup)
            throw DbError(destination->errorMessage());
        const int rc = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE)
            throw DbError(QString::fromUtf8(sqlite3_errstr(rc)) + QStringLiteral(" (") + destination->errorMessage() +
                          QLatin1Char(')'));
        // A saved project holds no undo snapshots. They stay in memory until
        // the save has succeeded, so a failed save leaves them usable.
        if (kind == DatabaseFileKind::ProjectSave)
            destination->execute(QStringLiteral("DELETE FROM ") + QLatin1String(Schema::UNDO_MARKERS));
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
        if (ModuleGlobal::globalDbFile.isEmpty() ||
            !writeDatabaseFile(ModuleGlobal::globalDbFile, DatabaseFileKind::ProjectSave))
            return false;
        // Only now is the project safe in its file: a save that failed leaves
        // every change undoable.
        ModuleUndoStack::uClearOutUndoStack();
        SystemLog::info(QStringLiteral("Undo Stack emptied for Save"));
        return true;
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
    return writeDatabaseFile(destination, DatabaseFileKind::Backup);
}

} // namespace ModuleDatabase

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
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sqlite3.h>
#include <unistd.h>

namespace ModuleDatabase {
namespace {

const QString kUnableToOpen = QStringLiteral("Unable to open file.");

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

// The longest path SQLite opens: its file layer refuses a path that leaves
// fewer than 8 bytes of its limit for the name of a journal beside it.
qsizetype longestSqlitePath() {
    const sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    return vfs ? vfs->mxPathname - 8 : 504;
}

// Whether SQLite can open a file at `path`: its full path, and its real
// path, fit its limit. SQLite follows every link on the way, the file's own
// included; a file not made yet lies in its folder's real location.
bool sqliteTakesPath(const QString& path) {
    const QFileInfo info(path);
    QString real = info.canonicalFilePath();
    if (real.isEmpty()) {
        const QString realFolder = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (!realFolder.isEmpty())
            real = realFolder + QLatin1Char('/') + info.fileName();
    }
    return QFile::encodeName(info.absoluteFilePath()).size() <= longestSqlitePath() &&
           QFile::encodeName(real).size() <= longestSqlitePath();
}

// Copies the whole of one open file into another. False on a read or write error.
bool copyAll(QFile& from, QFileDevice& to) {
    for (;;) {
        const QByteArray chunk = from.read(1 << 20);
        if (chunk.isEmpty())
            break;
        if (to.write(chunk) != chunk.size())
            return false;
    }
    return from.error() == QFileDevice::NoError && to.flush();
}

// A file to read with SQLite: the file itself, or, when its path is longer
// than SQLite takes, a copy of it in the temporary folder that lives as long
// as this object. A project deep in folders opens all the same.
class SqliteReadable {
public:
    explicit SqliteReadable(const QString& path) : mPath(path) {
        if (sqliteTakesPath(path))
            return;
        QFile original(path);
        mCopy = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("vardelos-open.XXXXXX")));
        if (!original.open(QIODevice::ReadOnly))
            throw DbError(original.errorString());
        if (!mCopy->open() || !copyAll(original, *mCopy))
            throw DbError(QStringLiteral("its path is too long for SQLite, and a copy to read could not be made in ") +
                          QDir::tempPath() + QStringLiteral(": ") + mCopy->errorString());
        mCopy->close();
        mPath = mCopy->fileName();
    }
    const QString& path() const { return mPath; }

private:
    QString mPath;
    std::unique_ptr<QTemporaryFile> mCopy;
};

// A connection that reads a file from outside trusts nothing in its schema
// and refuses the SQL features that could damage a database.
void distrustSchemas(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

// The working connection distrusts schemas while a file from outside is
// attached; the settings go back to what they were when the load ends.
class UntrustedFileScope {
public:
    explicit UntrustedFileScope(sqlite3* db) : mDb(db) {
        sqlite3_db_config(mDb, SQLITE_DBCONFIG_DEFENSIVE, -1, &mDefensive);
        sqlite3_db_config(mDb, SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &mTrustedSchema);
        distrustSchemas(mDb);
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

QString textEncoding(Db& db) {
    Statement st = db.prepare(QStringLiteral("PRAGMA main.encoding"));
    return st.step() ? st.text(0) : QString();
}

// The project file as the load reads it. Attached to the working connection,
// each table is copied with one INSERT ... SELECT. SQLite attaches only files
// in the working database's text encoding: a file in another (UTF-16) is read
// on a connection of its own, row by row, SQLite converting its text.
class ProjectSource {
public:
    ProjectSource(Db& working, const QString& file) : mWorking(working), mReadable(file) {
        const QString& path = mReadable.path();
        try {
            attach(path);
        } catch (const DbError&) {
            mOwn = ownConnectionForOtherEncoding(path);
            if (!mOwn)
                throw;
            // The whole load reads one snapshot of the file.
            mOwn->execute(QStringLiteral("BEGIN"));
        }
    }
    ~ProjectSource() {
        if (!mAttached)
            return;
        try {
            detach();
        } catch (const DbError& e) {
            SystemLog::warning(QStringLiteral("The project file stays attached: ") + e.message());
        }
    }
    ProjectSource(const ProjectSource&) = delete;
    ProjectSource& operator=(const ProjectSource&) = delete;

    bool attached() const { return mAttached; }
    // The connection that reads the file, and the file's schema name on it.
    Db& db() const { return mAttached ? mWorking : *mOwn; }
    QString schemaName() const { return mAttached ? QString::fromLatin1(kSource) : QStringLiteral("main"); }

private:
    void attach(const QString& path) {
        Statement attach = mWorking.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + QLatin1String(kSource));
        attach.bind(1, readOnlyUri(path));
        attach.exec();
        if (sqlite3_db_readonly(mWorking.handle(), kSource) != 1) {
            detach();
            throw DbError(QStringLiteral("the file did not open read-only"));
        }
        mAttached = true;
    }
    void detach() { mWorking.execute(QStringLiteral("DETACH DATABASE ") + QLatin1String(kSource)); }

    // The file on a connection of its own when its text encoding is not the
    // working database's; nullptr when it is, or when the file cannot be read
    // (the failed attach tells why).
    std::unique_ptr<Db> ownConnectionForOtherEncoding(const QString& path) const {
        try {
            std::unique_ptr<Db> own = openProjectFileReadOnly(path);
            if (textEncoding(*own) != textEncoding(mWorking))
                return own;
        } catch (const DbError&) {
        }
        return nullptr;
    }

    Db& mWorking;
    SqliteReadable mReadable;
    bool mAttached = false;
    std::unique_ptr<Db> mOwn;
};

// A known table of the file and the columns to copy from it.
struct TableCopy {
    QString fileName;
    const Schema::Table* table = nullptr;
    QStringList fileColumns;  // as the file spells them
    QStringList knownColumns; // the same columns as the schema spells them
};

// Whether working out the copies tells the user and the log what it finds
// (the load), or only works it out (the check before an open).
enum class Planning { Reported, Quiet };

// The known tables among the file's tables and their known columns. An
// unknown table or column is left out with a warning.
QList<TableCopy> plannedCopies(Db& db, const QString& schemaName, const QStringList& fileTables,
                               Planning planning = Planning::Reported) {
    const bool reported = planning == Planning::Reported;
    QList<TableCopy> copies;
    for (const QString& name : fileTables) {
        if (reported)
            SystemLog::info(QStringLiteral("table name to load = ") + name);
        if (const Schema::Table* known = Schema::findTable(name))
            copies.append({name, known, {}, {}});
        else if (reported)
            SystemLog::warning(QStringLiteral("The project file has a table this version does not know and "
                                              "leaves out: ") +
                               name);
    }
    for (TableCopy& copy : copies) {
        Statement info = db.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?, ?)"));
        info.bindAll({copy.fileName, schemaName});
        bool anyColumn = false;
        while (info.step()) {
            anyColumn = true;
            const QString name = info.text(0);
            if (reported) {
                SystemLog::info(QStringLiteral("arrayListOfColumns = ") + name);
                SystemLog::info(QStringLiteral("arrayListOfColumnTypes = ") +
                                QString::number(typeCode(info.text(1))));
            }
            const QString known = Schema::canonicalColumn(*copy.table, name);
            if (known.isEmpty()) {
                if (reported)
                    SystemLog::warning(
                        QStringLiteral("The project file's table ") + copy.fileName +
                        QStringLiteral(" has a column this version does not know and leaves out: ") + name);
            } else if (!copy.knownColumns.contains(known)) {
                copy.knownColumns << known;
                copy.fileColumns << name;
            }
        }
        if (!anyColumn && reported)
            ModuleGlobal::MessageBoxPro(QStringLiteral("This table has no columns."));
    }
    return copies;
}

// The SELECT that reads the columns a copy takes from the file's table.
QString selectOfCopy(const TableCopy& copy, const QString& schemaName) {
    QStringList sourceNames;
    for (const QString& c : copy.fileColumns)
        sourceNames << quoted(c);
    return QStringLiteral("SELECT ") + sourceNames.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
           quoted(schemaName) + QLatin1Char('.') + quoted(copy.fileName);
}

// Reads every row the load would copy, each value of every column it takes
// (a value that does not fit its page is read from its overflow pages):
// SQLite meets any damage to those pages here, as the copy would. Throws
// DbError.
void readEveryCopiedRow(Db& db, const QString& schemaName, const QList<TableCopy>& copies) {
    for (const TableCopy& copy : copies) {
        if (copy.knownColumns.isEmpty())
            continue;
        Statement select = db.prepare(selectOfCopy(copy, schemaName));
        while (select.step()) {
        }
    }
}

// Copies the rows of a file's table on its own connection into the working
// table, each value bound with its storage class: the working column's
// affinity then applies as on any insert, as it does for INSERT ... SELECT.
// The number of rows copied.
int copyRowByRow(Db& working, Db& file, const TableCopy& copy) {
    QStringList marks;
    for (qsizetype i = 0; i < copy.fileColumns.size(); ++i)
        marks << QStringLiteral("?");
    Statement select = file.prepare(selectOfCopy(copy, QStringLiteral("main")));
    Statement insert =
        working.prepare(QStringLiteral("INSERT INTO main.") + copy.table->name + QStringLiteral(" (") +
                        copy.knownColumns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                        marks.join(QStringLiteral(", ")) + QLatin1Char(')'));
    int rows = 0;
    while (select.step()) {
        for (int i = 0; i < copy.knownColumns.size(); ++i) {
            if (sqlite3_bind_value(insert.handle(), i + 1, sqlite3_column_value(select.handle(), i)) !=
                SQLITE_OK)
                throw DbError(working.errorMessage());
        }
        insert.exec();
        insert.reset();
        ++rows;
    }
    return rows;
}

// Replaces the rows of a working table by its namesake's in the file: only
// the columns both know, named on both sides. Either way each value keeps
// its storage class as far as the working column's affinity allows, exactly
// as binding the value would.
void copyTable(Db& working, const ProjectSource& source, const TableCopy& copy) {
    SystemLog::info(QStringLiteral("currentTableName = ") + copy.fileName);
    working.execute(QStringLiteral("DELETE FROM main.") + copy.table->name);
    if (copy.knownColumns.isEmpty())
        return;
    int rows = 0;
    if (source.attached()) {
        working.execute(QStringLiteral("INSERT INTO main.") + copy.table->name + QStringLiteral(" (") +
                        copy.knownColumns.join(QStringLiteral(", ")) + QStringLiteral(") ") +
                        selectOfCopy(copy, source.schemaName()));
        rows = working.changes();
    } else {
        rows = copyRowByRow(working, source.db(), copy);
    }
    if (SystemLog::hotEnabled()) {
        for (int r = 0; r < rows; ++r) {
            for (const QString& c : copy.knownColumns)
                SystemLog::hot(QStringLiteral("Row Construction : ") + c);
            SystemLog::hot(QStringLiteral("DB Row Loaded"));
        }
    }
}

// Why a file SQLite could not read is no project to open, in the user's words.
QString unreadableAsProject(const QString& sqliteMessage) {
    return QStringLiteral("it cannot be read as a project (") + sqliteMessage + QLatin1Char(')');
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

std::unique_ptr<Db> openProjectFileReadOnly(const QString& path) {
    std::unique_ptr<Db> file =
        Db::open(readOnlyUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
    distrustSchemas(file->handle());
    if (sqlite3_db_readonly(file->handle(), "main") != 1)
        throw DbError(QStringLiteral("the file did not open read-only"));
    return file;
}

QString ProjectFileCheck::loadMessage() const {
    switch (verdict) {
    case Verdict::Loadable:
        return {};
    case Verdict::NoProjectTable:
        return QStringLiteral("This database has no tables.");
    case Verdict::Unreadable:
    case Verdict::NotATable:
        break;
    }
    return kUnableToOpen;
}

ProjectFileCheck checkProjectFile(Db& db, const QString& schemaName) {
    using Verdict = ProjectFileCheck::Verdict;
    ProjectFileCheck check;
    try {
        // What SQLite made of each name: an ordinary table, a view, a virtual
        // table or the shadow table of one. The schema table's own listing
        // would not show a view in a known table's place.
        Statement kinds =
            db.prepare(QStringLiteral("SELECT name, type FROM pragma_table_list WHERE schema = ?"));
        kinds.bind(1, schemaName);
        while (kinds.step()) {
            const QString name = kinds.text(0);
            const QString kind = kinds.text(1);
            if (!Schema::findTable(name) || kind == QLatin1String("table"))
                continue;
            check.verdict = Verdict::NotATable;
            check.detail =
                QStringLiteral("its ") + name + QStringLiteral(" is ") +
                (kind == QLatin1String("view")      ? QStringLiteral("a view")
                 : kind == QLatin1String("virtual") ? QStringLiteral("a virtual table")
                                                    : QStringLiteral("a ") + kind + QStringLiteral(" table"));
            return check;
        }
        Statement tables = db.prepare(QStringLiteral("SELECT name FROM ") + quoted(schemaName) +
                                      QStringLiteral(".sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                                     "'sqlite_%' ORDER BY rowid"));
        while (tables.step())
            check.tables << tables.text(0);
    } catch (const DbError& e) {
        check.verdict = Verdict::Unreadable;
        check.tables.clear();
        check.detail = e.message();
        return check;
    }
    if (std::none_of(check.tables.cbegin(), check.tables.cend(),
                     [](const QString& name) { return Schema::findTable(name) != nullptr; }))
        check.verdict = Verdict::NoProjectTable;
    return check;
}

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
    // The load's own check, on a connection of its own: what the load
    // refuses is refused here, and the working database is not touched.
    ProjectFileCheck check;
    try {
        const SqliteReadable readable(path);
        const std::unique_ptr<Db> file = openProjectFileReadOnly(readable.path());
        // One snapshot of the file, as the load reads it.
        file->execute(QStringLiteral("BEGIN"));
        check = checkProjectFile(*file);
        // A damaged page holds a table's rows, not its schema: only reading
        // every row the load would copy finds it, and refuses the file
        // before anything is asked or closed.
        if (check.loadable())
            readEveryCopiedRow(*file, QStringLiteral("main"),
                               plannedCopies(*file, QStringLiteral("main"), check.tables, Planning::Quiet));
    } catch (const DbError& e) {
        check.verdict = ProjectFileCheck::Verdict::Unreadable;
        check.detail = e.message();
    }
    switch (check.verdict) {
    case ProjectFileCheck::Verdict::Loadable:
        return {};
    case ProjectFileCheck::Verdict::NoProjectTable:
        return QStringLiteral("it is not a project: it holds none of a project's tables");
    case ProjectFileCheck::Verdict::NotATable:
        return QStringLiteral("it is not a project: ") + check.detail +
               QStringLiteral(", not an ordinary table");
    case ProjectFileCheck::Verdict::Unreadable:
        break;
    }
    return unreadableAsProject(check.detail);
}

QString cannotOpenMessage(const QString& path, const QString& problem) {
    return QStringLiteral("Cannot open \"") + path + QStringLiteral("\": ") + problem + QLatin1Char('.');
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
    std::unique_ptr<ProjectSource> source;
    // One savepoint over the reading of the schema and the copy: an attached
    // file is read as one snapshot, and a failure leaves the working tables
    // as they were.
    std::optional<Transaction> tx;
    ProjectFileCheck check;
    QList<TableCopy> copies;
    try {
        source = std::make_unique<ProjectSource>(db, path);
        ModuleGlobal::log(QStringLiteral("Connected to ") + QFileInfo(path).fileName());
        tx.emplace(db);
        // The first read of the schema tells whether this is a database at all.
        check = checkProjectFile(source->db(), source->schemaName());
        if (check.loadable())
            copies = plannedCopies(source->db(), source->schemaName(), check.tables);
    } catch (const DbError& e) {
        check.verdict = ProjectFileCheck::Verdict::Unreadable;
        check.detail = e.message();
    }
    if (!check.loadable()) {
        SystemLog::warning(QStringLiteral("The project file is refused: ") +
                           (check.detail.isEmpty() ? check.loadMessage() : check.detail));
        ModuleGlobal::MessageBoxPro(check.loadMessage());
        return false;
    }
    try {
        for (const TableCopy& copy : std::as_const(copies))
            copyTable(db, *source, copy);
        tx->commit();
    } catch (const DbError& e) {
        // One message for the file, whichever table the failure met: the
        // working tables go back to what they were as one.
        SystemLog::warning(QStringLiteral("The project file could not be loaded: ") + e.message());
        ModuleGlobal::MessageBoxPro(cannotOpenMessage(path, unreadableAsProject(e.message())));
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
    // SQLite writes where it can open the file: beside the target, or, when
    // that path is too long for it, in the temporary folder, from where the
    // complete file is copied beside the target.
    std::unique_ptr<QTemporaryFile> scratch;
    if (!sqliteTakesPath(tempPath)) {
        scratch = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("vardelos-save.XXXXXX")));
        if (!scratch->open())
            return fail(QStringLiteral("the path is too long for SQLite, and no file to write first could be made in ") +
                        QDir::tempPath() + QStringLiteral(": ") + scratch->errorString());
        scratch->close();
    }
    try {
        std::unique_ptr<Db> destination =
            Db::open(scratch ? scratch->fileName() : tempPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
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
    if (scratch) {
        QFile written(scratch->fileName());
        QFile beside(tempPath);
        if (!written.open(QIODevice::ReadOnly) || !beside.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            !copyAll(written, beside))
            return fail(beside.error() != QFileDevice::NoError ? beside.errorString() : written.errorString());
        // On the disk before it replaces the target, as SQLite's own write is.
        if (::fsync(beside.handle()) != 0)
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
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

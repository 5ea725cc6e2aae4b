/*
 * Runs single-row updates on the working database and records that the project has unsaved
 * changes. byId() binds the values in order with the ID last, executes the statement and calls
 * markChanged() unless no row matched.
 */
#include "model/RowUpdate.h"

#include "core/database/ModuleDatabase.h"
#include "core/database/Sqlite.h"
#include "core/global/ModuleGlobal.h"
#include "core/global/Services.h"
#include "core/global/SystemLog.h"

namespace RowUpdate {

void markChanged() {
    App().SaveNeeded = true;
    ModuleGlobal::AutoBackupChangesToSave = true;
}

bool byId(const QString& statement, QVariantList values, qint64 id, const QString& what) {
    values << QVariant(id);
    try {
        Db* db = ModuleDatabase::myDB();
        // Thrown so that a closed database takes the same way as a failed statement: message,
        // flags set, false.
        if (!db)
            throw DbError(QStringLiteral("the working database is not open"));
        Statement st = db->cached(statement);
        st.bindAll(values);
        st.exec();
        if (db->changes() == 0) {
            SystemLog::warning(QStringLiteral("No ") + what + QStringLiteral(" with ID ") + QString::number(id) +
                               QStringLiteral(" to update"));
            return false;
        }
    } catch (const DbError& e) {
        Services::messages().standardMessageBox(QStringLiteral("DB Error: ") + e.message());
        markChanged();
        return false;
    }
    markChanged();
    return true;
}

} // namespace RowUpdate

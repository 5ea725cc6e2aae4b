#pragma once

#include <QString>
#include <QVariantList>
#include <QtGlobal>

// Writes of the model's objects to their rows of the working database.
namespace RowUpdate {

// Sets the unsaved-changes and backup flags after a write.
void markChanged();

// Runs `statement`, an UPDATE ending in "WHERE ID = ?", with `values`
// followed by `id`. No such row: a warning that names `what` ("marker",
// "track"), nothing written, no flag set, false. A database error is shown
// and counts as a write (flags set), but gives false.
bool byId(const QString& statement, QVariantList values, qint64 id, const QString& what);

} // namespace RowUpdate

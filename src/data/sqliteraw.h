#pragma once

#include "dberror.h"

#include <QString>

class Database;
class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

// SQLite's own interface under a connection, for the paths that read or write
// many rows (the driver formats every value on its way).
namespace SqliteRaw {

// The handle behind the connection; null when it is not an SQLite file.
sqlite3 *handleOf(const QSqlDatabase &connection);
sqlite3 *handleOf(const Database &db);

// SQLite's last error on `db` while running `sql`.
DbError failure(sqlite3 *db, const QString &sql);

// `sql` prepared on `db`; throws failure().
sqlite3_stmt *prepare(sqlite3 *db, const QString &sql);

} // namespace SqliteRaw

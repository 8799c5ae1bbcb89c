#include "sqliteraw.h"

#include "database.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace SqliteRaw {

sqlite3 *handleOf(const QSqlDatabase &connection)
{
    const QVariant handle = connection.driver() ? connection.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

sqlite3 *handleOf(const Database &db)
{
    return handleOf(db.connection());
}

DbError failure(sqlite3 *db, const QString &sql)
{
    return DbError(DbError::GeneralMessage, DbError::Kind::Other,
                   QString::fromUtf8(sqlite3_errmsg(db)) + QStringLiteral("\n\n") + sql.simplified());
}

sqlite3_stmt *prepare(sqlite3 *db, const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw failure(db, sql);
    }
    return statement;
}

} // namespace SqliteRaw

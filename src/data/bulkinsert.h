#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class Database;
class Query;
struct sqlite3;
struct sqlite3_stmt;

// Rows inserted into one table, the values bound by position: a bulk load (an
// import). On SQLite the statement is prepared once through SQLite's own
// interface on the database's connection (inside its transaction) and each
// value bound by its type, with nothing formatted per bind; on a server the
// rows go through the driver.
class BulkInsert
{
public:
    // Throws DbError.
    BulkInsert(const Database &db, const QString &table, const QStringList &columns);
    ~BulkInsert();
    BulkInsert(const BulkInsert &) = delete;
    BulkInsert &operator=(const BulkInsert &) = delete;

    // Null, a number (integer, bool or double), bytes (a blob) or text.
    void bind(int column, const QVariant &value);
    // Inserts the row bound. Throws DbError.
    void exec();

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    QString m_sql;
    std::unique_ptr<Query> m_query;
};

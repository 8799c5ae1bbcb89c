#pragma once

#include <QByteArrayView>
#include <QString>
#include <QByteArray>
#include <QVariant>
#include <QVector>

#include <memory>

class Query;

class Database;
struct sqlite3;
struct sqlite3_stmt;

// The rows of one statement read through SQLite's own interface, on the
// database's connection: texts as UTF-8 bytes and numbers as doubles, with no
// value object per cell. For output that streams many rows (CSV). On a
// server the rows come through the driver.
class RawRows
{
public:
    // Table names written as files ("tbRecibos.DB") are read as tables, as in
    // Query. Throws DbError.
    RawRows(const Database &db, const QString &sql);
    ~RawRows();
    RawRows(const RawRows &) = delete;
    RawRows &operator=(const RawRows &) = delete;

    // ":NAME" or "NAME"; dates are bound as their stored text (YYYY-MM-DD).
    RawRows &bind(const QString &name, const QVariant &value);
    bool next(); // throws DbError

    bool isNull(int column) const;
    // Stored as a number (integer or real), not as text.
    bool isNumber(int column) const;
    QByteArrayView text(int column) const; // valid until the next call of next()
    double number(int column) const;

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    QString m_sql;
    std::unique_ptr<Query> m_query;
    bool m_executed = false;
    mutable QVector<QByteArray> m_texts;
};

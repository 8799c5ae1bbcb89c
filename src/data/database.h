#pragma once

#include <QSqlDatabase>
#include <QString>

// One SQLite database file. Holds a connection name, never a QSqlDatabase.
// The program names its database only by the alias "BDRecibos"; resolveAlias()
// maps that to a file.
class Database
{
public:
    static constexpr const char *Alias = "BDRecibos";

    // Opens `path`; creates it with the tables and the initial contents when the
    // file does not exist yet. Throws DbError.
    static Database openOrCreate(const QString &path);
    // Opens an existing file; throws DbError when it is missing.
    static Database openExisting(const QString &path);
    // Creates a new file; throws DbError when it exists already.
    static Database create(const QString &path);

    // Default: <AppDataLocation>/BDRecibos.sqlite; overridden by the line
    // "BDRecibos=<path>" in <AppConfigLocation>/aliases.conf.
    static QString resolveAlias(const QString &alias = QString::fromLatin1(Alias));
    static QString aliasFilePath();

    // True when `path` is the file of a database open in this program, or one
    // of its journal files: an output written there would destroy it.
    static bool isDatabaseFile(const QString &path);

    Database(Database &&other) noexcept;
    Database &operator=(Database &&other) noexcept;
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;
    ~Database();

    QSqlDatabase connection() const;
    QString connectionName() const { return m_connection; }
    QString path() const { return m_path; }

    // Runs one statement without results; throws DbError with the statement.
    void exec(const QString &sql) const;

private:
    Database(QString path, bool create);
    void createSchema();
    void seed();

    QString m_connection;
    QString m_path;
};

// Rolls back unless commit() was called. BEGIN IMMEDIATE takes the write lock
// at once, so a read-modify-write inside is safe against a second program.
// Nested on one connection, the inner one is a savepoint.
class Transaction
{
public:
    explicit Transaction(const Database &db);
    ~Transaction();
    void commit();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    const Database &m_db;
    bool m_done = false;
    int m_level = 0;
};

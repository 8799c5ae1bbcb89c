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
    // Opens an existing file for reading only: nothing is written, not even
    // the journal mode, so a database in a read-only folder can be read.
    static Database openReadOnly(const QString &path);
    // Creates a new file; throws DbError when it exists already. The file is
    // built under a temporary name and takes its place only when complete, so
    // a creation killed halfway or racing another leaves no broken file, and
    // it never replaces a file that appeared meanwhile. Only its owner may
    // read or write it.
    static Database create(const QString &path);

    // Where an alias points: the line "BDRecibos=<path>" in
    // <AppConfigLocation>/aliases.conf, else <AppDataLocation>/BDRecibos.sqlite.
    struct Location
    {
        QString path;
        bool configured = false; // named in the alias file
    };
    static Location locateAlias(const QString &alias = QString::fromLatin1(Alias));
    static QString resolveAlias(const QString &alias = QString::fromLatin1(Alias)) { return locateAlias(alias).path; }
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

    // How long a writer waits for another program's transaction before it
    // gives up with DbError::Kind::Busy. 10 s unless changed.
    void setBusyTimeout(int milliseconds) const;

private:
    enum class Mode { Open, Build, ReadOnly };
    Database(QString path, Mode mode);
    void createSchema();
    void seed();
    void close();

    QString m_connection;
    QString m_path;
};

// Rolls back unless commit() was called. BEGIN IMMEDIATE takes the write lock
// at once, before any read, so a read-modify-write inside is safe against a
// second program and waiting for that program's lock works (a connection that
// read first could not wait). Nested on one connection, the inner one is a
// savepoint.
class Transaction
{
public:
    explicit Transaction(const Database &db);
    ~Transaction();
    void commit();
    // True while a transaction is open on the connection.
    static bool active(const Database &db);
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    const Database &m_db;
    bool m_done = false;
    int m_level = 0;
};

#pragma once

#include "access.h"
#include "dialect.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class QSqlError;
class QSqlQuery;

// One database: an SQLite file, or a PostgreSQL database named by an address
// "postgresql://[user@][host][:port]/dbname[?host=/socket/folder]". Holds a
// connection name, never a QSqlDatabase. The program names its database only
// by the alias "BDRecibos"; resolveAlias() maps that to a file or an address.
class Database
{
public:
    static constexpr const char *Alias = "BDRecibos";

    // True when `location` is a PostgreSQL address rather than a file.
    static bool isServerAddress(const QString &location);
    // A file's absolute path (from the current folder); an address as it is.
    static QString absoluteLocation(const QString &location);

    // Opens `path`; creates it with the tables and the initial contents when the
    // file does not exist yet (a server database: when it holds no tables).
    // Throws DbError.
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
    // read or write it. A server database must exist and hold none of the
    // program's tables; they are created in one transaction.
    static Database create(const QString &path);
    // A server database as it is, with no tables made and none required (the
    // target of a copy). Throws DbError.
    static Database connect(const QString &address);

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
    // The file, or the server address.
    QString path() const { return m_path; }
    Engine engine() const { return m_engine; }
    bool isServer() const { return m_engine == Engine::PostgreSQL; }
    const Dialect &dialect() const { return Dialect::of(m_engine); }

    // True when the database holds the program's tables.
    bool hasTables() const;
    // Creates the tables (and, with `seed`, the initial contents) in the
    // current transaction.
    void createTables(bool seed = true) const;
    // The statements that create the tables and indexes a database made by an
    // older version lacks; empty when it has them all. Only reads.
    QStringList missingSchema() const;
    // Drops, in the current transaction, the indexes the schema makes on
    // `table`, so that a bulk load writes no index entries row by row;
    // missingSchema() then gives the statements that make them again.
    void dropIndexes(const QString &table) const;

    // The tables added to the schema by later versions (tbAuditoria, tbLotes)
    // that the database lacks, and "tbAuditoria guard" when it lacks the
    // audit trail's guard.
    QStringList missingTables() const;
    // Creates, in the current transaction, what missingTables() names (the
    // tables with their indexes): a database made by an older version gets
    // the newer tables empty.
    void addMissingTables() const;
    // How the audit trail's guard differs from the one the program makes
    // ("gatilho X alterado", "... desativado", "... ausente", a trigger it
    // does not make); empty when it is the same.
    QStringList auditGuardProblems() const;

    // On a server: drops the program's tables, their guard and collation, in
    // one transaction (a target the program made and must not leave behind).
    void dropTables() const;

    // Inside a transaction: waits until no other program holds `key` in its
    // open transaction, and holds it until this one ends. Serializes work on
    // one supplier's month across workstations; on SQLite the transaction's
    // write lock already does.
    void lockKey(const QString &key) const;

    // Runs one statement without results; throws DbError with the statement.
    void exec(const QString &sql) const;

    // A server connection lost (the server restarted, the network dropped)
    // is opened again by the next statement that finds it lost, once: these
    // prepare and run a statement like QSqlQuery's own, doing so on the way.
    // They return false, with the query's lastError(), on any other failure.
    // Throws DbError (NoConnectionMessage, the cause in the details) when
    // the connection cannot be opened again, or was lost inside a
    // transaction (which is gone with it: nothing of it was stored).
    bool prepare(QSqlQuery &query, const QString &sql) const;
    bool run(QSqlQuery &query, const QString &text = {}) const;
    static const QString NoConnectionMessage;
    // Counts the times the connection was opened again: a statement
    // prepared before is prepared anew before it runs (Query does).
    int generation() const { return m_generation; }

    // Throws DbError saying so when the server's user may not read and
    // change the program's tables (a database file: nothing to check).
    void checkRights(bool change = true) const;

    // A server address as it may be shown: without any password.
    static QString shownAddress(const QString &address);

    // Who works on this connection: written into the audit trail and checked
    // against what the role may do. A new connection works for the system's
    // user as an administrator (the command line has no login and anyone who
    // may write the file may do anything with it); the program's login sets
    // the user who logged in.
    struct User
    {
        QString name;
        Role role = Role::Administrator;
        // Where the user works when it is not this computer: the address of
        // a browser's workstation (the web program). Empty: station().
        QString station;
        // The user's row in tbuser (Cod) when a login named it: every change
        // then reads that row again (Access::require), so a user deleted,
        // renamed or demoted since the login acts no more as before. Null:
        // the system's user, whose rights are those of the file.
        QVariant account;
    };
    const User &user() const { return m_user; }
    void setUser(const QString &name, Role role, const QString &station = {}, const QVariant &account = {})
    {
        m_user = {name, role, station, account};
    }
    // This computer's name, as the audit trail records it.
    static QString station();
    // The user's workstation, else this computer's name.
    QString workstation() const { return m_user.station.isEmpty() ? station() : m_user.station; }

    // How long a writer waits for another program's transaction before it
    // gives up with DbError::Kind::Busy. 10 s unless changed.
    void setBusyTimeout(int milliseconds) const;

private:
    enum class Mode { Open, Build, ReadOnly, Bare };
    Database(QString path, Mode mode);
    void openFile(Mode mode);
    void openServer(Mode mode);
    void createSchema() const;
    void seed() const;
    void close();
    void setUpSession() const;
    // After `error`: true when the connection was lost and is open again.
    bool reconnectAfter(const QSqlError &error) const;

    // Opened again (reconnectAfter) under a new name: statements prepared on
    // the old one end there, never inside a transaction of the new one.
    mutable QString m_connection;
    mutable QStringList m_lostConnections;
    QString m_path;
    Engine m_engine = Engine::SQLite;
    User m_user;
    bool m_readOnly = false;
    mutable int m_busyMs = 10000;
    mutable int m_generation = 0;
};

// Rolls back unless commit() was called. On SQLite BEGIN IMMEDIATE takes the
// write lock at once, before any read, so a read-modify-write inside is safe
// against a second program and waiting for that program's lock works (a
// connection that read first could not wait). On a server, rows read to be
// changed are locked as they are read (Dialect::forUpdate(), lockKey). Nested on
// one connection, the inner one is a savepoint.
class Transaction
{
public:
    explicit Transaction(const Database &db);
    ~Transaction();
    void commit();
    // What commit() runs, for a caller that sends it along with other
    // statements; committed() then records that it ran.
    QString commitStatement() const;
    void committed();
    // True while a transaction is open on the connection.
    static bool active(const Database &db);
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    const Database &m_db;
    bool m_done = false;
    int m_level = 0;
};

#pragma once

#include <QString>
#include <QStringList>

class QSqlQuery;

// The two engines behind a database: an SQLite file on one computer, or a
// PostgreSQL server shared by several.
enum class Engine { SQLite, PostgreSQL };

// What differs between the engines, one object per engine: their SQL, and
// what the rest of the program would otherwise ask the engine's name for.
// The rest of the program writes one text for both.
class Dialect
{
public:
    static const Dialect &of(Engine engine);
    Engine engine() const { return m_engine; }

    // One file on this computer (copied whole for a backup, deleted when a
    // failed import leaves it behind), not a database on a server.
    bool isFile() const { return m_engine == Engine::SQLite; }
    // Column names come back from the engine in lower case, not as the
    // schema spells them (declaredSpelling() gives them back).
    bool foldsNames() const { return isServer(); }
    // The driver gives an empty value the type of its column; SQLite's gives
    // every empty value as an empty text, whatever the column's type.
    bool typesEmptyValues() const { return isServer(); }
    // Every statement costs a round trip: work that runs many sends them in
    // batches (ServerPipeline) instead of one at a time.
    bool batchesStatements() const { return isServer(); }
    // The rowid of the row an INSERT ending in returningRowid() added.
    qint64 insertedRowid(QSqlQuery &query) const;

    // A statement as the engine reads it. Tables written as files ("tbForn.DB")
    // become table names on both. On PostgreSQL, whose names are case-sensitive
    // only when quoted, quoted names are written in lower case (the server keeps
    // unquoted names that way), LIKE ignores case as SQLite's does, and every
    // ORDER BY item puts empty values where SQLite puts them (first ascending,
    // last descending) unless it says otherwise.
    QString translate(const QString &sql) const;

    // A CREATE TABLE of the schema as the engine declares it. On PostgreSQL money
    // (REAL) becomes NUMERIC(15,2) — exact centavos —, rates and factors
    // NUMERIC(15,6), texts VARCHAR without a width (the program keeps widths, as
    // on SQLite), an autoincrement key an identity column, every index sorts
    // empty values first, and every table gets the `rowid` SQLite gives each row.
    QString createTable(const QString &statement) const;
    // The type a column added to an existing table is declared with.
    QString columnType(const QString &table, const QString &column, const QString &declared) const;
    // A text expression folded as Collation::folded() folds a text: base letters
    // in upper case, for a search that ignores accents and case.
    QString folded(const QString &expression) const;
    // A text expression's digits, as digitsOnly() takes them from a CPF or
    // CNPJ (NULL stays NULL).
    QString digits(const QString &expression) const;

    // Statements that must run before the schema (the PTBR collation).
    QStringList beforeSchema() const;

    // Statements that run after the schema: the triggers that refuse any change
    // or deletion of a line of the audit trail (tbAuditoria). Each may run again
    // on a database that has them.
    QStringList auditGuard() const;
    // The names of those triggers, as triggersStatement() lists them.
    QStringList auditGuardNames() const;
    // The triggers on tbAuditoria as they are: name, enabled state, their
    // definition and their function's body (the last two on a server).
    QString auditGuardStatement() const;
    // The body a server's guard function must have ("tbauditoria_recusa",
    // "tbauditoria_cadeia": the one that numbers and chains each line).
    static QString auditGuardBody(const QString &function);
    // The names of every trigger on the database's tables (no parameters).
    QString triggersStatement() const;

    // The statement that starts a transaction taking the write lock at once.
    QString begin() const;

    // Appended to a SELECT that reads a row it will change: locks the row until
    // the transaction ends (SQLite's write lock is already the database's).
    QString forUpdate() const;

    // Appended to an INSERT to read the new row's rowid back (empty on SQLite,
    // where the driver reports it).
    QString returningRowid() const;

    // A table's columns (its name bound to :t), in order: name and type, without
    // the server's `rowid`.
    QString columnsStatement() const;
    // The same for every table at once: table name, column name, declared
    // type, each table's columns in order.
    QString allColumnsStatement() const;

    // Counts the program's tables present (no parameters), those the user has
    // no rights on included.
    QString tableCountStatement() const;
    // On a server: the program's tables present that the connection's user may
    // not read (and, with `change`, change).
    static QString tablesWithoutRightsStatement(bool change);
    // Counts the tables, views, sequences and functions of any kind in a server
    // database, the system's own aside (no parameters).
    static QString objectCountStatement();
    // The names of the database's indexes, one a row.
    QString indexNamesStatement() const;
    // Takes a transaction-long lock on the text bound to :k (empty on SQLite).
    QString lockKeyStatement() const;
    // Sets how long a statement waits for another program's lock.
    QString waitStatement(int milliseconds) const;
    // A column's name as the schema spells it ("tbforn", "nome" -> "NOME"), or
    // the table's with no column; a server returns the names it keeps, in lower
    // case.
    static QString declaredSpelling(const QString &table, const QString &column = {});
    // A column's declared type in the schema ("VARCHAR(30)"), else `fallback`: a
    // server keeps text columns unbounded and the program keeps their widths.
    static QString declaredType(const QString &table, const QString &column, const QString &fallback);
    // The schema's tables, a table's columns in order, and the schema's index
    // names, as the schema spells them.
    static QStringList schemaTables();
    static QStringList schemaColumns(const QString &table);
    static QStringList schemaIndexes();

    // An ORDER BY that keeps SQLite from walking the order's index ("+NOME"):
    // one pass over the rows and a sort beat reading each row the index points
    // to. The server's planner chooses for itself.
    QString unindexed(const QString &order) const;
    // One row, one text: the values of `key` in `order` (then `key`), joined by
    // commas.
    QString orderedKeysStatement(const QString &key, const QString &from, const QString &order) const;

private:
    explicit Dialect(Engine engine) : m_engine(engine) {}
    bool isServer() const { return m_engine == Engine::PostgreSQL; }

    Engine m_engine;
};

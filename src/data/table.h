#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class Database;

// A table opened by name with a declared list of fields, one current row,
// browse/edit/insert states and post/cancel. Rows come in the order of the
// table's first field (its code), ties by insertion. Navigation is by key, so
// it costs the same on a table of ten rows or ten million.
class Table
{
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum class Match { Exact, CaseInsensitivePrefix };

    // `name` may be a file name ("tbForn.DB") or a table name, any case.
    Table(const Database &db, const QString &name);

    // Fails (DbError naming it) when the table or a declared field is missing.
    // With no list, every field of the table is declared.
    void open(const QStringList &declaredFields = {});
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    QString tableName() const { return m_table; }
    QStringList fieldNames() const { return m_fields; }
    bool hasField(const QString &field) const;
    // Text width of a declared field; 0 when not limited.
    int fieldWidth(const QString &field) const;

    bool first();
    bool last();
    bool next();
    bool prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const;
    int recordCount() const;
    int recNo() const; // 1-based; 0 with no current row
    bool hasCurrentRow() const { return m_hasRow; }

    QVariant value(const QString &field) const; // null for an empty field
    QString text(const QString &field) const;   // empty for an empty field
    double number(const QString &field) const;
    QDate date(const QString &field) const;
    bool boolean(const QString &field) const;
    void setValue(const QString &field, const QVariant &value);

    bool locate(const QString &field, const QVariant &value, Match match = Match::Exact);

    // Only the rows whose `column` holds `value` (null: the empty ones) are
    // seen by navigation, counts and locate, and a row appended gets that
    // value unless it is given another. An open table moves to the first of
    // them. An empty column, or clearFilter(), shows every row again.
    void setFilter(const QString &column, const QVariant &value);
    void clearFilter() { setFilter(QString(), QVariant()); }
    bool hasFilter() const { return !m_filterColumn.isEmpty(); }

    void append();
    void insert() { append(); }
    void edit();
    void post();
    void cancel();
    void remove();
    void refresh();

private:
    int indexOf(const QString &field) const; // throws for an unknown field
    QString selectList() const;
    bool fetchOne(const QString &where, const QVariantList &binds, const QString &order);
    // `where` (maybe empty) and the filter, with the filter's bound value
    // appended to `binds`.
    QString filtered(const QString &where, QVariantList &binds) const;
    void requireOpen() const;
    void requireRow(const char *operation) const;
    void loadRowByRowid(qint64 rowid);
    // For a user who may not choose a service's percentages.
    void keepPercentages(const QString &refusal);

    const Database &m_db;
    QString m_table;
    QString m_key;
    QStringList m_fields;
    QVector<int> m_widths;
    QHash<QString, int> m_index; // lower-case name -> position
    State m_state = State::Inactive;

    QVariantList m_row;
    QVariantList m_buffer;
    QVector<bool> m_modified;
    qint64 m_rowid = 0;
    QVariant m_keyValue;
    QString m_filterColumn;
    QVariant m_filterValue; // as stored
    bool m_hasRow = false;
    bool m_eof = true;
    bool m_bof = true;
};

// Table-name helpers shared by tables and SQL texts.
namespace TableNames {
// "tbServicos.DB" -> "tbServicos"; "TBRECIBOS" stays as it is (names ignore case).
QString fromFileName(const QString &name);
// Replaces quoted file names ("tbForn.DB") in a statement by table names.
QString translateSql(const QString &sql);
// The same, and a statement as the database's engine reads it.
QString translateSql(const Database &db, const QString &sql);
// Column name, declared type and text width of each column, in order.
struct Column
{
    QString name;
    QString type;
    int width = 0;
};
QVector<Column> columns(const Database &db, const QString &table);

// While one lives, columns() answers from the columns of every table read
// at once, with one statement instead of one a table (on a server, each is a
// round trip and a slow catalog view), until a statement run through
// Database::exec may have changed them: from then on each is read again.
class ColumnSnapshot
{
public:
    explicit ColumnSnapshot(const Database &db);
    ~ColumnSnapshot();
    ColumnSnapshot(const ColumnSnapshot &) = delete;
    ColumnSnapshot &operator=(const ColumnSnapshot &) = delete;

private:
    QString m_connection;
};
// Database::exec's notice that the tables may have changed.
void structureMayChange(const Database &db);
}

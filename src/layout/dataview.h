#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

class QAbstractItemModel;
class Database;
class QSqlQuery;

// The rows of a statement read in order, once for each pass of a run.
class RowStream
{
public:
    virtual ~RowStream() = default;
    virtual QStringList columns() const = 0;
    // The run reads only `wanted` (in that order) from now on; empty: none,
    // the rows only.
    virtual void narrow(const QVector<int> &wanted) = 0;
    // Before the first row; a second pass runs the statement again.
    virtual void start() = 0;
    // The next row: the values of `wanted` are set in `row` (as wide as the
    // columns), the others stay as they are. False after the last row.
    virtual bool next(QVariantList &row, const QVector<int> &wanted) = 0;
    // Done reading for now (the statement lets go of the database).
    virtual void finish() = 0;
};

// A named copy of a dataset that a layout reads: every column in order, the
// rows in the dataset's order. A column whose name (in any case) came before
// takes the suffix "_1" ("_2" for a third): the join of receipts with their
// department and supplier gives Ordenador and Ordenador_1, Cpf and CPF_1.
class DataView
{
public:
    DataView() = default;
    DataView(const QString &name, const QStringList &columns);

    // Every row of the query. A query not yet run is run and closed again; a
    // query already open is read and left on the row it was on.
    static DataView fromQuery(const QString &name, QSqlQuery &query);
    // The rows of a prepared, bound statement, read while a run needs them
    // instead of being copied: the detail view of a long report. The
    // statement is run here (for its columns) and again for a second pass.
    static DataView fromStatement(const QString &name, const QSqlQuery &query);
    // The same, read through the database's own interface (RawRows): no
    // value object per cell from the driver. `db` must outlive the view.
    static DataView fromStatement(const QString &name, const Database &db, const QSqlQuery &query);
    // The rows a caller's own stream gives as the run reads them (rows made
    // up from several of a statement's, say).
    static DataView fromStream(const QString &name, std::shared_ptr<RowStream> stream);
    // Every row the model shows, in its order (a filter proxy's rows only).
    // Column names come from the SQL record of a query model under it, or else
    // from the model's horizontal header.
    static DataView fromModel(const QString &name, const QAbstractItemModel &model);

    void addRow(const QVariantList &values);

    QString name() const { return m_name; }
    QStringList columns() const { return m_columns; }
    int columnIndex(const QString &column) const; // any case; -1 when absent
    // A view read from a statement as it goes has no rows of its own.
    bool isStreamed() const { return bool(m_stream); }
    RowStream *stream() const { return m_stream.get(); }
    // The rows of a streamed view read into a view of its own, with the
    // values of `wanted` (every column when empty).
    DataView collected(const QVector<int> &wanted = {}) const;

    int rowCount() const { return int(m_rows.size()); }
    const QVariantList &row(int row) const { return m_rows.at(row); }
    QVariant value(int row, int column) const { return m_rows.at(row).at(column); }
    QVariant value(int row, const QString &column) const;

private:
    QString m_name;
    QStringList m_columns;
    QHash<QString, int> m_index; // lower case -> position
    QVector<QVariantList> m_rows;
    std::shared_ptr<RowStream> m_stream;
};

// The views handed to one run, found by name in any case.
class DataViews
{
public:
    DataViews() = default;
    DataViews(std::initializer_list<DataView> views);
    void add(const DataView &view);
    const DataView *find(const QString &name) const;
    QStringList names() const;

private:
    QVector<DataView> m_views;
};

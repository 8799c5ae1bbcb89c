#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QAbstractItemModel;
class QSqlQuery;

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
    // Every row the model shows, in its order (a filter proxy's rows only).
    // Column names come from the SQL record of a query model under it, or else
    // from the model's horizontal header.
    static DataView fromModel(const QString &name, const QAbstractItemModel &model);

    void addRow(const QVariantList &values);

    QString name() const { return m_name; }
    QStringList columns() const { return m_columns; }
    int columnIndex(const QString &column) const; // any case; -1 when absent
    int rowCount() const { return int(m_rows.size()); }
    QVariant value(int row, int column) const { return m_rows.at(row).at(column); }
    QVariant value(int row, const QString &column) const;

private:
    QString m_name;
    QStringList m_columns;
    QHash<QString, int> m_index; // lower case -> position
    QVector<QVariantList> m_rows;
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

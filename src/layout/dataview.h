#pragma once

#include "data/rowstream.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

// A named copy of a dataset that a layout reads: every column in order, the
// rows in the dataset's order. A column whose name (in any case) came before
// takes the suffix "_1" ("_2" for a third): the join of receipts with their
// department and supplier gives Ordenador and Ordenador_1, Cpf and CPF_1.
class DataView
{
public:
    DataView() = default;
    DataView(const QString &name, const QStringList &columns);

    // Rows read already, in order.
    static DataView fromRows(const QString &name, const QStringList &columns, QVector<QVariantList> rows);
    // The rows a stream gives as the run reads them, instead of being copied:
    // the detail view of a long report, rows made up from several of a
    // statement's.
    static DataView fromStream(const QString &name, std::shared_ptr<RowStream> stream);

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

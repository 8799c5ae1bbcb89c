#pragma once

#include "searchlistsetup.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QVariant>
#include <QVector>

class Database;
class SearchListStore;

// The rows of a search list, read a page at a time as the grid shows them,
// so a list of any size opens at once. The typed search runs in SQL.
class SearchListModel : public QAbstractTableModel
{
public:
    SearchListModel(const Database &db, SearchListSetup setup, QObject *parent = nullptr);

    // Runs the query; false (and no rows) when it cannot be run.
    bool open();
    void close();
    bool isOpen() const { return m_open; }
    const SearchListSetup &setup() const { return m_setup; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Any field of the select list on a row, by name in any case.
    QVariant value(int row, const QString &field) const;
    // The first row, in the list's order, whose first search field begins
    // with `text` without regard to accents and case ("joao" finds JOÃO);
    // else the same by the second field, then the third; -1 when none does.
    // Digits typed with or without a CPF's or CNPJ's marks are compared with
    // the field's digits. Throws DbError.
    int find(const QString &text) const;

    // The row marked in the row indicator.
    void setIndicatorRow(int row);

    static constexpr int PageSize = 128;

private:
    const QVariantList *row(int r) const;
    QVector<QVariantList> readPage(int page) const;
    SearchListStore store() const;
    int position(const QVariant &key, const QVariant &tie) const;

    const Database &m_db;
    SearchListSetup m_setup;
    bool m_open = false;
    int m_rows = 0;
    int m_indicator = -1;
    QHash<QString, int> m_fieldIndex; // lower-case name -> position
    QVector<int> m_columnFields;       // column -> position
    QVector<qint64> m_order;           // tiebreak of each row, when read at opening
    mutable QHash<int, QVector<QVariantList>> m_pages;
    mutable QList<int> m_recent;       // pages, most recent last
};

#pragma once

#include "registries/searchlistsetup.h"

#include <QByteArray>
#include <QPair>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

class Database;

// The statements behind a search list: its rows a page at a time, in the
// setup's order, and the typed search. Throws DbError.
class SearchListStore
{
public:
    SearchListStore(const Database &db, const SearchListSetup &setup);

    // Every row's tiebreak in the list's order, joined by commas.
    QByteArray orderedKeys() const;
    int count() const;
    // The select list's names, the tiebreak left out.
    QStringList fieldNames() const;
    // Rows of the select list with the tiebreak last, in the list's order.
    QVector<QVariantList> page(int limit, int offset) const;
    // The same, of the rows with these tiebreaks, in any order.
    QVector<QVariantList> rowsWithKeys(const QVector<qint64> &keys) const;
    // The order's value and tiebreak of the first row, in the list's order,
    // whose `field` begins with `pattern` (a LIKE pattern, '\' escaping):
    // the field's digits when `digits`, else folded as Collation::folded().
    std::optional<QPair<QVariant, QVariant>> firstMatch(const QString &field, const QString &pattern, bool digits) const;
    // The rows before the one with this order's value and tiebreak (nulls
    // first).
    int rowsBefore(const QVariant &key, const QVariant &tie) const;

private:
    QString pageSql() const;

    const Database &m_db;
    const SearchListSetup &m_setup;
};

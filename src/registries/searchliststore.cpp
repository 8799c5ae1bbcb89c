#include "searchliststore.h"

#include "data/database.h"
#include "data/dialect.h"
#include "data/query.h"

#include <QSqlRecord>

namespace {

QVector<QVariantList> readRows(Query &q)
{
    QVector<QVariantList> rows;
    const int fields = q.sqlQuery().record().count();
    while (q.next()) {
        QVariantList values;
        values.reserve(fields);
        for (int i = 0; i < fields; ++i)
            values << q.value(i);
        rows << values;
    }
    return rows;
}

} // namespace

SearchListStore::SearchListStore(const Database &db, const SearchListSetup &setup) : m_db(db), m_setup(setup)
{
}

QString SearchListStore::pageSql() const
{
    return QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %4, %2 LIMIT :n OFFSET :o")
        .arg(m_setup.select, m_setup.tiebreak, m_setup.from, m_setup.orderBy);
}

QByteArray SearchListStore::orderedKeys() const
{
    // "+": a pass over the rows and one sort, not the join walked in the
    // order's index. The keys come back as one text: a hundred thousand rows
    // stepped one by one cost more than the query.
    Query order(m_db, m_db.dialect().orderedKeysStatement(m_setup.tiebreak, m_setup.from, m_setup.orderBy));
    return order.scalar().toByteArray();
}

int SearchListStore::count() const
{
    return Query(m_db, QStringLiteral("SELECT count(*) FROM %1").arg(m_setup.from)).scalar().toInt();
}

QStringList SearchListStore::fieldNames() const
{
    Query names(m_db, pageSql());
    names.bind(QStringLiteral("n"), 0).bind(QStringLiteral("o"), 0).exec();
    const QSqlRecord record = names.sqlQuery().record();
    QStringList out;
    for (int i = 0; i < record.count() - 1; ++i) // the last one is the tiebreak
        out << record.fieldName(i);
    return out;
}

QVector<QVariantList> SearchListStore::page(int limit, int offset) const
{
    Query q(m_db, pageSql());
    q.bind(QStringLiteral("n"), limit).bind(QStringLiteral("o"), offset).exec();
    return readRows(q);
}

QVector<QVariantList> SearchListStore::rowsWithKeys(const QVector<qint64> &keys) const
{
    QStringList marks;
    for (int i = 0; i < keys.size(); ++i)
        marks << QStringLiteral(":k%1").arg(i);
    Query q(m_db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 IN (%4)")
                      .arg(m_setup.select, m_setup.tiebreak, m_setup.from, marks.join(u',')));
    for (int i = 0; i < keys.size(); ++i)
        q.bind(QStringLiteral("k%1").arg(i), keys[i]);
    q.exec();
    return readRows(q);
}

std::optional<QPair<QVariant, QVariant>> SearchListStore::firstMatch(const QString &field, const QString &pattern,
                                                                     bool digits) const
{
    const QString order = m_setup.orderBy;
    const QString compared = digits ? m_db.dialect().digits(field) : m_db.dialect().folded(field);
    // "+" keeps the order's index out: one pass over the rows beats walking
    // the index and reading each row it points to.
    Query first(m_db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 LIKE :a ESCAPE '\\' "
                                     "ORDER BY %5, %2 LIMIT 1")
                          .arg(order, m_setup.tiebreak, m_setup.from, compared,
                               m_db.dialect().unindexed(order)));
    first.bind(QStringLiteral("a"), pattern).exec();
    if (!first.next())
        return std::nullopt;
    return QPair<QVariant, QVariant>(first.value(0), first.value(1));
}

int SearchListStore::rowsBefore(const QVariant &key, const QVariant &tie) const
{
    const QString order = m_setup.orderBy;
    const QString from = m_setup.from;
    const QString t = m_setup.tiebreak;
    Query count(m_db, key.isNull()
                          ? QStringLiteral("SELECT count(*) FROM %1 WHERE %2 IS NULL AND %3 < :t").arg(from, order, t)
                          : QStringLiteral("SELECT (SELECT count(*) FROM %1 WHERE %2 IS NULL) "
                                           "+ (SELECT count(*) FROM %1 WHERE %2 < :k) "
                                           "+ (SELECT count(*) FROM %1 WHERE %2 = :k AND %3 < :t)")
                                .arg(from, order, t));
    if (!key.isNull())
        count.bind(QStringLiteral("k"), key);
    count.bind(QStringLiteral("t"), tie);
    return count.scalar().toInt();
}

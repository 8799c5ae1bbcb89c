#include "searchlistmodel.h"

#include "data/database.h"
#include "data/dberror.h"
#include "data/query.h"
#include "data/collation.h"
#include "data/dialect.h"
#include "data/structurecheck.h"
#include "entrymask.h"

#include <QRegularExpression>
#include <QSqlRecord>

namespace {
constexpr int MaxCachedPages = 64;

// The order's expression kept away from its index ("+"): one pass over the
// rows beats walking the index and reading each row it points to. A collated
// order has no index to avoid.
QString unindexed(const Database &db, const QString &order)
{
    return Dialect::unindexed(db.engine(), order);
}

// Digits with or without the marks of a CPF, CNPJ or CEP ("529.982.247-25").
bool isNumberText(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[0-9][0-9./ -]*$"));
    return number.match(text.trimmed()).hasMatch();
}

QString likePattern(QString text)
{
    text.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    return text + u'%';
}
} // namespace

SearchListModel::SearchListModel(const Database &db, SearchListSetup setup, QObject *parent)
    : QAbstractTableModel(parent), m_db(db), m_setup(std::move(setup))
{
}

QString SearchListModel::pageSql() const
{
    return QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %4, %2 LIMIT :n OFFSET :o")
        .arg(m_setup.select, m_setup.tiebreak, m_setup.from, m_setup.orderBy);
}

bool SearchListModel::open()
{
    beginResetModel();
    m_open = false;
    m_rows = 0;
    m_indicator = -1;
    m_pages.clear();
    m_recent.clear();
    m_fieldIndex.clear();
    m_columnFields.clear();
    m_order.clear();
    try {
        int rows = 0;
        if (m_setup.orderAtOpen) {
            // "+": a pass over the rows and one sort, not the join walked in
            // the order's index. The keys come back as one text: a hundred
            // thousand rows stepped one by one cost more than the query.
            Query order(m_db, Dialect::orderedKeysStatement(m_db.engine(), m_setup.tiebreak, m_setup.from,
                                                            m_setup.orderBy));
            const QByteArray keys = order.scalar().toByteArray();
            m_order.reserve(keys.count(',') + 1);
            qsizetype from = 0;
            while (from < keys.size()) {
                qsizetype comma = keys.indexOf(',', from);
                if (comma < 0)
                    comma = keys.size();
                m_order << QByteArrayView(keys.constData() + from, comma - from).toLongLong();
                from = comma + 1;
            }
            rows = int(m_order.size());
        } else {
            Query count(m_db, QStringLiteral("SELECT count(*) FROM %1").arg(m_setup.from));
            rows = count.scalar().toInt();
        }
        Query names(m_db, pageSql());
        names.bind(QStringLiteral("n"), 0).bind(QStringLiteral("o"), 0).exec();
        const QSqlRecord record = names.sqlQuery().record();
        for (int i = 0; i < record.count() - 1; ++i) // the last one is the tiebreak
            m_fieldIndex.insert(record.fieldName(i).toLower(), i);
        for (const auto &column : m_setup.columns) {
            const int i = m_fieldIndex.value(column.field.toLower(), -1);
            if (i < 0)
                throw DbError(QStringLiteral("Campo não encontrado: %1").arg(column.field));
            m_columnFields << i;
        }
        m_rows = rows;
        m_open = true;
    } catch (const DbError &) {
        m_fieldIndex.clear();
        m_columnFields.clear();
    }
    endResetModel();
    return m_open;
}

void SearchListModel::close()
{
    beginResetModel();
    m_open = false;
    m_rows = 0;
    m_order.clear();
    m_pages.clear();
    m_recent.clear();
    endResetModel();
}

int SearchListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int SearchListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_setup.columns.size());
}

const QVariantList *SearchListModel::row(int r) const
{
    if (!m_open || r < 0 || r >= m_rows)
        return nullptr;
    const int page = r / PageSize;
    auto it = m_pages.find(page);
    if (it == m_pages.end()) {
        QVector<QVariantList> rows;
        try {
            rows = readPage(page);
        } catch (const DbError &) {
            return nullptr; // the row shows empty
        }
        if (m_pages.size() >= MaxCachedPages)
            m_pages.remove(m_recent.takeFirst());
        it = m_pages.insert(page, rows);
        m_recent << page;
    } else if (m_recent.last() != page) {
        m_recent.removeOne(page);
        m_recent << page;
    }
    const int i = r % PageSize;
    return i < it->size() ? &it->at(i) : nullptr;
}

QVector<QVariantList> SearchListModel::readPage(int page) const
{
    QVector<QVariantList> rows;
    auto readRows = [&rows](Query &q) {
        const int fields = q.sqlQuery().record().count() - 1;
        while (q.next()) {
            QVariantList values;
            values.reserve(fields + 1);
            for (int i = 0; i <= fields; ++i)
                values << q.value(i);
            rows << values;
        }
        return fields;
    };
    if (m_order.isEmpty()) {
        Query q(m_db, pageSql());
        q.bind(QStringLiteral("n"), PageSize).bind(QStringLiteral("o"), page * PageSize).exec();
        readRows(q);
        return rows;
    }
    // The page's rows by their tiebreak, put back in the order read at opening.
    const int first = page * PageSize;
    const int last = std::min<int>(first + PageSize, m_order.size());
    QStringList marks;
    for (int i = first; i < last; ++i)
        marks << QStringLiteral(":k%1").arg(i - first);
    Query q(m_db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 IN (%4)")
                      .arg(m_setup.select, m_setup.tiebreak, m_setup.from, marks.join(u',')));
    for (int i = first; i < last; ++i)
        q.bind(QStringLiteral("k%1").arg(i - first), m_order[i]);
    q.exec();
    const int fields = readRows(q);
    QHash<qint64, int> at;
    for (int i = first; i < last; ++i)
        at.insert(m_order[i], i - first);
    QVector<QVariantList> ordered(last - first);
    for (QVariantList &values : rows) {
        const int i = at.value(values.value(fields).toLongLong(), -1);
        if (i >= 0)
            ordered[i] = std::move(values);
    }
    return ordered;
}

QVariant SearchListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_columnFields.size())
        return {};
    if (role != Qt::DisplayRole)
        return {};
    const QVariantList *values = row(index.row());
    if (!values)
        return {};
    const QVariant v = values->value(m_columnFields[index.column()]);
    const QString &mask = m_setup.columns[index.column()].mask;
    if (!mask.isEmpty() && !v.isNull() && !v.toString().isEmpty())
        return EntryMask(mask).display(v.toString());
    return v;
}

QVariant SearchListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return section == m_indicator ? QStringLiteral("►") : QString();
        return {};
    }
    if (section < 0 || section >= m_setup.columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_setup.columns[section].title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_setup.columns[section].centredTitle ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant SearchListModel::value(int r, const QString &field) const
{
    const QVariantList *values = row(r);
    const int i = m_fieldIndex.value(field.toLower(), -1);
    if (!values || i < 0)
        return {};
    return values->value(i);
}

int SearchListModel::find(const QString &text) const
{
    if (!m_open || text.isEmpty())
        return -1;
    const QString order = m_setup.orderBy;
    const QString tie = m_setup.tiebreak;
    // "529.982" and "52998" find the same CPF: a text of digits and the
    // number's marks is compared by its digits.
    const bool number = isNumberText(text);
    const QString typed = number ? QString(text).remove(QRegularExpression(QStringLiteral("[^0-9]")))
                                 : Collation::folded(text);
    for (const QString &field : m_setup.searchFields) {
        const QString compared = number ? digitsOf(field) : Dialect::folded(m_db.engine(), field);
        // "+" keeps the order's index out: one pass over the rows beats
        // walking the index and reading each row it points to.
        Query first(m_db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 LIKE :a ESCAPE '\\' "
                                         "ORDER BY %5, %2 LIMIT 1")
                              .arg(order, tie, m_setup.from, compared, unindexed(m_db, order)));
        first.bind(QStringLiteral("a"), likePattern(typed)).exec();
        if (first.next())
            return position(first.value(0), first.value(1));
    }
    return -1;
}

int SearchListModel::position(const QVariant &key, const QVariant &tie) const
{
    if (!m_order.isEmpty())
        return int(m_order.indexOf(tie.toLongLong()));
    // The rows before it in the list's order (nulls first).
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

void SearchListModel::setIndicatorRow(int row)
{
    const int old = m_indicator;
    m_indicator = row;
    if (old >= 0 && old < m_rows)
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < m_rows)
        emit headerDataChanged(Qt::Vertical, row, row);
}

#include "searchlistmodel.h"

#include "data/database.h"
#include "data/dberror.h"
#include "data/query.h"
#include "data/strcon.h"
#include "entrymask.h"

#include <QSqlRecord>

namespace {
constexpr int MaxCachedPages = 64;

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
    try {
        Query count(m_db, QStringLiteral("SELECT count(*) FROM %1").arg(m_setup.from));
        const int rows = count.scalar().toInt();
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
            Query q(m_db, pageSql());
            q.bind(QStringLiteral("n"), PageSize).bind(QStringLiteral("o"), page * PageSize).exec();
            const int fields = q.sqlQuery().record().count() - 1;
            while (q.next()) {
                QVariantList values;
                values.reserve(fields);
                for (int i = 0; i < fields; ++i)
                    values << q.value(i);
                rows << values;
            }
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
    for (const QString &field : m_setup.searchFields) {
        Query first(m_db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 LIKE :a ESCAPE '\\' OR %4 LIKE :b ESCAPE '\\' "
                                         "ORDER BY %1, %2 LIMIT 1")
                              .arg(order, tie, m_setup.from, field));
        first.bind(QStringLiteral("a"), likePattern(text)).bind(QStringLiteral("b"), likePattern(StrCon::Upper(text))).exec();
        if (!first.next())
            continue;
        const QVariant key = first.value(0);
        const QVariant at = first.value(1);
        // Its position: the rows before it in the list's order (nulls first).
        const QString before = key.isNull()
            ? QStringLiteral("%1 IS NULL AND %2 < :t").arg(order, tie)
            : QStringLiteral("%1 IS NULL OR %1 < :k OR (%1 = :k AND %2 < :t)").arg(order, tie);
        Query count(m_db, QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(m_setup.from, before));
        if (!key.isNull())
            count.bind(QStringLiteral("k"), key);
        count.bind(QStringLiteral("t"), at);
        return count.scalar().toInt();
    }
    return -1;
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

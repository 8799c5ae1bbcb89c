#include "searchlistmodel.h"

#include "data/database.h"
#include "data/dberror.h"
#include "data/collation.h"
#include "entrymask.h"
#include "searchliststore.h"

#include <QRegularExpression>

namespace {
constexpr int MaxCachedPages = 64;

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

SearchListStore SearchListModel::store() const
{
    return SearchListStore(m_db, m_setup);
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
            const QByteArray keys = store().orderedKeys();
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
            rows = store().count();
        }
        const QStringList names = store().fieldNames();
        for (int i = 0; i < names.size(); ++i)
            m_fieldIndex.insert(names[i].toLower(), i);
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
    if (m_order.isEmpty())
        return store().page(PageSize, page * PageSize);
    // The page's rows by their tiebreak, put back in the order read at opening.
    const int first = page * PageSize;
    const int last = std::min<int>(first + PageSize, m_order.size());
    QVector<QVariantList> rows = store().rowsWithKeys(m_order.mid(first, last - first));
    QHash<qint64, int> at;
    for (int i = first; i < last; ++i)
        at.insert(m_order[i], i - first);
    QVector<QVariantList> ordered(last - first);
    for (QVariantList &values : rows) {
        const int i = at.value(values.constLast().toLongLong(), -1);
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
    // "529.982" and "52998" find the same CPF: a text of digits and the
    // number's marks is compared by its digits.
    const bool number = isNumberText(text);
    const QString typed = number ? QString(text).remove(QRegularExpression(QStringLiteral("[^0-9]")))
                                 : Collation::folded(text);
    for (const QString &field : m_setup.searchFields) {
        if (const auto found = store().firstMatch(field, likePattern(typed), number))
            return position(found->first, found->second);
    }
    return -1;
}

int SearchListModel::position(const QVariant &key, const QVariant &tie) const
{
    if (!m_order.isEmpty())
        return int(m_order.indexOf(tie.toLongLong()));
    return store().rowsBefore(key, tie);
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

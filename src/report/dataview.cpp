#include "dataview.h"

#include "data/dberror.h"

#include <QAbstractProxyModel>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>

namespace {

QStringList fieldNames(const QSqlRecord &record)
{
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

QVariantList rowValues(const QSqlQuery &query, int columns)
{
    QVariantList row;
    row.reserve(columns);
    for (int c = 0; c < columns; ++c)
        row << query.value(c);
    return row;
}

// Runs a forward-only query again and steps to `at` (a row, or before the first).
void rewind(QSqlQuery &query, int at)
{
    if (!query.exec())
        throw DbError::fromQuery(query, query.lastQuery());
    if (at == QSql::AfterLastRow) {
        while (query.next()) {
        }
        return;
    }
    for (int i = 0; i <= at; ++i)
        query.next();
}

const QSqlQueryModel *queryModelUnder(const QAbstractItemModel *model)
{
    while (model) {
        if (const auto *sql = qobject_cast<const QSqlQueryModel *>(model))
            return sql;
        const auto *proxy = qobject_cast<const QAbstractProxyModel *>(model);
        model = proxy ? proxy->sourceModel() : nullptr;
    }
    return nullptr;
}

// Runs the statement again for each pass. A run that reads only some
// columns narrows it (SELECT those FROM (statement)): the driver then
// converts only what is printed.
class QueryStream : public RowStream
{
public:
    explicit QueryStream(const QSqlQuery &query) : m_full(query), m_sql(query.lastQuery()), m_driver(query.driver())
    {
        m_full.setForwardOnly(true);
        static const QRegularExpression placeholder(QStringLiteral("(?<![:\\w]):([A-Za-z_]\\w*)"));
        for (auto it = placeholder.globalMatch(m_sql); it.hasNext();) {
            const QString name = u':' + it.next().captured(1);
            if (!m_binds.contains(name))
                m_binds.insert(name, query.boundValue(name));
        }
        // The columns, without running the statement itself.
        QSqlQuery probe = prepared(QStringLiteral("SELECT * FROM (%1) AS q LIMIT 0").arg(m_sql));
        if (probe.exec()) {
            m_columns = fieldNames(probe.record());
        } else {
            run(m_full);
            m_columns = fieldNames(m_full.record());
            m_full.finish();
        }
        m_query = m_full;
    }

    QStringList columns() const override { return m_columns; }

    void narrow(const QVector<int> &wanted) override
    {
        m_query = m_full;
        m_positions.clear();
        m_narrowed = false;
        QSet<QString> seen;
        for (const QString &c : m_columns) {
            if (seen.contains(c.toLower()))
                return; // a name twice: it cannot be picked by name
            seen.insert(c.toLower());
        }
        QStringList picked;
        for (int c : wanted)
            picked << u'"' + QString(m_columns.at(c)).replace(u'"', QStringLiteral("\"\"")) + u'"';
        if (picked.isEmpty())
            picked << QStringLiteral("1"); // the rows only
        QSqlQuery narrow = prepared(QStringLiteral("SELECT %1 FROM (%2) AS q").arg(picked.join(u", "), m_sql));
        if (narrow.lastError().isValid())
            return;
        m_query = narrow;
        m_positions = wanted;
        m_narrowed = true;
    }

    void start() override { run(m_query); }

    bool next(QVariantList &row, const QVector<int> &wanted) override
    {
        if (!m_query.next())
            return false;
        if (m_narrowed && wanted == m_positions) {
            for (int i = 0; i < m_positions.size(); ++i)
                row[m_positions.at(i)] = m_query.value(i);
        } else if (!m_narrowed) {
            for (int c : wanted)
                row[c] = m_query.value(c);
        } else {
            for (int c : wanted) {
                const int i = int(m_positions.indexOf(c));
                if (i >= 0)
                    row[c] = m_query.value(i);
            }
        }
        return true;
    }

    void finish() override { m_query.finish(); }

private:
    QSqlQuery prepared(const QString &sql) const
    {
        QSqlQuery q(m_driver->createResult());
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            return q;
        for (auto it = m_binds.cbegin(); it != m_binds.cend(); ++it)
            q.bindValue(it.key(), it.value());
        return q;
    }

    static void run(QSqlQuery &query)
    {
        if (!query.exec())
            throw DbError::fromQuery(query, query.lastQuery());
    }

    QSqlQuery m_full;
    QString m_sql;
    const QSqlDriver *m_driver;
    QHash<QString, QVariant> m_binds;
    QStringList m_columns;
    QSqlQuery m_query;
    QVector<int> m_positions; // the columns of the narrowed statement, in order
    bool m_narrowed = false;
};

} // namespace

DataView::DataView(const QString &name, const QStringList &columns) : m_name(name)
{
    for (const QString &column : columns) {
        QString unique = column;
        for (int n = 1; m_index.contains(unique.toLower()); ++n)
            unique = column + u'_' + QString::number(n);
        m_index.insert(unique.toLower(), int(m_columns.size()));
        m_columns << unique;
    }
}

DataView DataView::fromQuery(const QString &name, QSqlQuery &query)
{
    const bool wasActive = query.isActive();
    if (!wasActive && !query.exec())
        throw DbError::fromQuery(query, query.lastQuery());
    const int at = wasActive ? query.at() : int(QSql::BeforeFirstRow);
    const bool forwardOnly = query.isForwardOnly();

    DataView view(name, fieldNames(query.record()));
    const int columns = int(view.m_columns.size());
    if (forwardOnly) {
        if (at != QSql::BeforeFirstRow)
            rewind(query, QSql::BeforeFirstRow);
        while (query.next())
            view.m_rows.append(rowValues(query, columns));
    } else if (query.first()) {
        do
            view.m_rows.append(rowValues(query, columns));
        while (query.next());
    }

    if (!wasActive) {
        query.finish();
    } else if (forwardOnly) {
        rewind(query, at);
    } else if (at >= 0) {
        query.seek(at);
    } else if (at == QSql::AfterLastRow) {
        query.last();
        query.next();
    } else {
        query.seek(-1);
    }
    return view;
}

DataView DataView::fromStatement(const QString &name, const QSqlQuery &query)
{
    auto stream = std::make_shared<QueryStream>(query);
    DataView view(name, stream->columns());
    view.m_stream = std::move(stream);
    return view;
}

DataView DataView::collected(const QVector<int> &wanted) const
{
    if (!m_stream)
        return *this;
    QVector<int> columns = wanted;
    if (columns.isEmpty()) {
        for (int c = 0; c < m_columns.size(); ++c)
            columns << c;
    }
    DataView view = *this;
    view.m_stream.reset();
    m_stream->narrow(columns);
    m_stream->start();
    QVariantList row;
    for (;;) {
        row = QVariantList(m_columns.size());
        if (!m_stream->next(row, columns))
            break;
        view.m_rows.append(row);
    }
    m_stream->finish();
    return view;
}

DataView DataView::fromModel(const QString &name, const QAbstractItemModel &model)
{
    QStringList names;
    const int columns = model.columnCount();
    const QSqlQueryModel *sql = queryModelUnder(&model);
    if (sql && sql->columnCount() == columns) {
        names = fieldNames(sql->record());
    } else {
        for (int c = 0; c < columns; ++c)
            names << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    DataView view(name, names);
    if (sql) {
        // A query model hands its rows over in batches; the run wants them all.
        auto *fetching = const_cast<QSqlQueryModel *>(sql);
        while (fetching->canFetchMore())
            fetching->fetchMore();
    }
    const int rows = model.rowCount();
    view.m_rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << model.data(model.index(r, c), Qt::EditRole);
        view.m_rows.append(row);
    }
    return view;
}

void DataView::addRow(const QVariantList &values)
{
    QVariantList row = values;
    while (row.size() < m_columns.size())
        row << QVariant();
    row.resize(m_columns.size());
    m_rows.append(row);
}

int DataView::columnIndex(const QString &column) const
{
    return m_index.value(column.toLower(), -1);
}

QVariant DataView::value(int row, const QString &column) const
{
    const int c = columnIndex(column);
    return c < 0 || row < 0 || row >= m_rows.size() ? QVariant() : m_rows.at(row).at(c);
}

DataViews::DataViews(std::initializer_list<DataView> views)
{
    for (const DataView &v : views)
        add(v);
}

void DataViews::add(const DataView &view)
{
    for (DataView &v : m_views) {
        if (v.name().compare(view.name(), Qt::CaseInsensitive) == 0) {
            v = view;
            return;
        }
    }
    m_views.append(view);
}

const DataView *DataViews::find(const QString &name) const
{
    for (const DataView &v : m_views) {
        if (v.name().compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    }
    return nullptr;
}

QStringList DataViews::names() const
{
    QStringList out;
    for (const DataView &v : m_views)
        out << v.name();
    return out;
}

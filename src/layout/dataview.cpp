#include "dataview.h"

#include "data/dberror.h"
#include "data/database.h"
#include "data/rawrows.h"

#include <QAbstractProxyModel>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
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

// A statement run again for each pass. A run that reads only some columns
// narrows it (SELECT those FROM (statement)): then only what is printed is
// converted.
class StatementStream : public RowStream
{
public:
    explicit StatementStream(const QSqlQuery &query) : m_sql(query.lastQuery()), m_driver(query.driver())
    {
        static const QRegularExpression placeholder(QStringLiteral("(?<![:\\w]):([A-Za-z_]\\w*)"));
        for (auto it = placeholder.globalMatch(m_sql); it.hasNext();) {
            const QString name = u':' + it.next().captured(1);
            if (!m_binds.contains(name))
                m_binds.insert(name, query.boundValue(name));
        }
        // The columns, without running the statement itself.
        QSqlQuery probe = prepared(QStringLiteral("SELECT * FROM (%1) AS q LIMIT 0").arg(m_sql));
        QSqlRecord record;
        if (probe.exec()) {
            record = probe.record();
        } else {
            QSqlQuery full = prepared(m_sql);
            run(full);
            record = full.record();
        }
        m_columns = fieldNames(record);
        for (int i = 0; i < record.count(); ++i)
            m_nulls << QVariant(record.field(i).metaType());
    }

    QStringList columns() const override { return m_columns; }

    void narrow(const QVector<int> &wanted) override
    {
        m_positions.clear();
        m_narrowed = false;
        QSet<QString> seen;
        bool unique = true;
        for (const QString &c : m_columns) {
            unique = unique && !seen.contains(c.toLower());
            seen.insert(c.toLower());
        }
        // A name twice cannot be picked by name: the whole statement is read.
        if (unique) {
            QStringList picked;
            for (int c : wanted)
                picked << u'"' + QString(m_columns.at(c)).replace(u'"', QStringLiteral("\"\"")) + u'"';
            if (picked.isEmpty())
                picked << QStringLiteral("1"); // the rows only
            m_narrowed = use(QStringLiteral("SELECT %1 FROM (%2) AS q").arg(picked.join(u", "), m_sql));
        }
        if (m_narrowed)
            m_positions = wanted;
        else
            use(m_sql);
    }

protected:
    // The statement the passes run from now on; false when it cannot be
    // prepared.
    virtual bool use(const QString &sql) = 0;

    // Where column `c` is in the statement run, -1 when it is not read.
    int position(int c) const { return m_narrowed ? int(m_positions.indexOf(c)) : c; }
    bool readsInOrder(const QVector<int> &wanted) const { return m_narrowed && wanted == m_positions; }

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

    QString m_sql;
    const QSqlDriver *m_driver;
    QHash<QString, QVariant> m_binds;
    QStringList m_columns;
    QVariantList m_nulls; // by column: an empty value, of the column's declared type
    QVector<int> m_positions; // the columns of the narrowed statement, in order
    bool m_narrowed = false;
};

// Read through the driver, a value object per cell.
class QueryStream : public StatementStream
{
public:
    explicit QueryStream(const QSqlQuery &query) : StatementStream(query) { use(m_sql); }

    void start() override { run(m_query); }

    bool next(QVariantList &row, const QVector<int> &wanted) override
    {
        if (!m_query.next())
            return false;
        if (readsInOrder(wanted)) {
            for (int i = 0; i < m_positions.size(); ++i)
                row[m_positions.at(i)] = m_query.value(i);
        } else {
            for (int c : wanted) {
                const int i = position(c);
                if (i >= 0)
                    row[c] = m_query.value(i);
            }
        }
        return true;
    }

    void finish() override { m_query.finish(); }

protected:
    // A query of its own, prepared again with the same values: a QSqlQuery
    // is not copied.
    bool use(const QString &sql) override
    {
        QSqlQuery query = prepared(sql);
        if (query.lastError().isValid())
            return false;
        m_query = std::move(query);
        return true;
    }

private:
    QSqlQuery m_query;
};

// Read through RawRows: numbers as doubles (an integer compares equal to the
// driver's), texts decoded from UTF-8; a text
// equal to the one above it in its column (a date, a department running on)
// is shared instead of decoded again.
class RawStream : public StatementStream
{
public:
    RawStream(const Database &db, const QSqlQuery &query) : StatementStream(query), m_db(db) { use(m_sql); }

    void start() override
    {
        if (!m_rows)
            m_rows = std::make_unique<RawRows>(m_db, m_run);
        for (auto it = m_binds.cbegin(); it != m_binds.cend(); ++it)
            m_rows->bind(it.key(), it.value());
        m_last = QVector<Last>(m_columns.size());
        m_passNulls = m_nulls;
        m_firstRow = true;
    }

    bool next(QVariantList &row, const QVector<int> &wanted) override
    {
        if (!m_rows || !m_rows->next())
            return false;
        if (readsInOrder(wanted)) {
            for (int i = 0; i < m_positions.size(); ++i)
                read(i, m_positions.at(i), row);
        } else {
            for (int c : wanted) {
                const int i = position(c);
                if (i >= 0)
                    read(i, c, row);
            }
        }
        m_firstRow = false;
        return true;
    }

    void finish() override { m_rows.reset(); }

protected:
    bool use(const QString &sql) override
    {
        try {
            m_rows = std::make_unique<RawRows>(m_db, sql);
        } catch (const DbError &) {
            if (sql == m_sql)
                throw;
            return false;
        }
        m_run = sql;
        return true;
    }

private:
    struct Last
    {
        QByteArray bytes;
        QVariant value;
    };

    // Column i of the statement run into column c of the row.
    void read(int i, int c, QVariantList &row)
    {
        QVariant &out = row[c];
        // A column of no declared type (an expression) takes its first row's
        // type, as the driver does.
        if (m_firstRow && !m_nulls.at(c).metaType().isValid() && !m_rows->isNull(i))
            m_passNulls[c] = QVariant(m_rows->isNumber(i) ? QMetaType::fromType<double>() : QMetaType::fromType<QString>());
        if (m_rows->isNull(i)) {
            // SQLite's driver gives every empty value as an empty text,
            // whatever the column's declared type.
            out = m_db.isServer() ? m_passNulls.at(c) : QVariant(QMetaType::fromType<QString>());
        } else if (m_rows->isNumber(i)) {
            out = m_rows->number(i);
        } else {
            const QByteArrayView bytes = m_rows->text(i);
            Last &last = m_last[i];
            if (!last.value.isValid() || bytes != QByteArrayView(last.bytes)) {
                last.bytes.resize(0); // keeps its room
                last.bytes.append(bytes.data(), bytes.size());
                last.value = QString::fromUtf8(bytes);
            }
            out = last.value;
        }
    }

    const Database &m_db;
    QString m_run; // the statement of the passes
    std::unique_ptr<RawRows> m_rows; // prepared for the next pass, or being read
    QVector<Last> m_last; // by position in the statement run
    QVariantList m_passNulls; // the empty values of this pass
    bool m_firstRow = false;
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

DataView DataView::fromStatement(const QString &name, const Database &db, const QSqlQuery &query)
{
    auto stream = std::make_shared<RawStream>(db, query);
    DataView view(name, stream->columns());
    view.m_stream = std::move(stream);
    return view;
}

DataView DataView::fromStream(const QString &name, std::shared_ptr<RowStream> stream)
{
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

#include "dataview.h"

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

DataView DataView::fromRows(const QString &name, const QStringList &columns, QVector<QVariantList> rows)
{
    DataView view(name, columns);
    view.m_rows = std::move(rows);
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

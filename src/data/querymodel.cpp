#include "querymodel.h"

#include "query.h"

#include <QSqlQueryModel>
#include <QSqlRecord>

QueryModel::QueryModel(Query &query)
{
    auto rows = std::make_unique<QSqlQueryModel>();
    rows->setQuery(std::move(query.sqlQuery()));
    m_rows = std::move(rows);
    setSourceModel(m_rows.get());
}

QueryModel::~QueryModel()
{
    setSourceModel(nullptr);
}

int QueryModel::column(const QString &name) const
{
    return static_cast<const QSqlQueryModel *>(m_rows.get())->record().indexOf(name);
}

QString QueryModel::columnName(int column) const
{
    return static_cast<const QSqlQueryModel *>(m_rows.get())->record().fieldName(column);
}

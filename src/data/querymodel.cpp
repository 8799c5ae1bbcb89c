#include "querymodel.h"

#include "query.h"

#include <QSqlQueryModel>
#include <QSqlRecord>

QueryModel::QueryModel(Query &query) : m_rows(new QSqlQueryModel(this))
{
    m_rows->setQuery(std::move(query.sqlQuery()));
    setSourceModel(m_rows);
}

int QueryModel::column(const QString &name) const
{
    return m_rows->record().indexOf(name);
}

QString QueryModel::columnName(int column) const
{
    return m_rows->record().fieldName(column);
}

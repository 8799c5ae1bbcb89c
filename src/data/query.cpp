#include "query.h"

#include "database.h"
#include "dberror.h"
#include "table.h"

#include <QSqlRecord>

Query::Query(const Database &db, const QString &sql, bool forwardOnly)
    : m_query(db.connection()), m_sql(TableNames::translateSql(db, sql))
{
    m_query.setForwardOnly(forwardOnly);
    if (!m_query.prepare(m_sql))
        throw DbError::fromQuery(m_query, m_sql);
}

Query &Query::bind(const QString &name, const QVariant &value)
{
    const QString key = name.startsWith(u':') ? name : u':' + name;
    QVariant v = value;
    if (v.typeId() == QMetaType::QDate)
        v = v.toDate().toString(Qt::ISODate);
    else if (v.typeId() == QMetaType::Bool)
        v = v.toBool() ? 1 : 0;
    m_query.bindValue(key, v);
    return *this;
}

Query &Query::exec()
{
    if (!m_query.exec())
        throw DbError::fromQuery(m_query, m_sql);
    return *this;
}

QVariant Query::value(const QString &field) const
{
    const int i = m_query.record().indexOf(field);
    if (i < 0)
        throw DbError(QStringLiteral("Campo não encontrado: %1").arg(field));
    return m_query.value(i);
}

QVariant Query::scalar()
{
    exec();
    return next() ? m_query.value(0) : QVariant();
}

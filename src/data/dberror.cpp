#include "dberror.h"

#include <QSqlError>
#include <QSqlQuery>

DbError::DbError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

DbError DbError::fromSql(const QSqlError &error, const QString &statement)
{
    QString text = error.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Erro no banco de dados");
    if (!statement.isEmpty())
        text += QStringLiteral("\n\n") + statement.simplified();
    return DbError(text);
}

DbError DbError::fromQuery(const QSqlQuery &query, const QString &statement)
{
    return fromSql(query.lastError(), statement.isEmpty() ? query.lastQuery() : statement);
}

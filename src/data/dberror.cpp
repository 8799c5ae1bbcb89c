#include "dberror.h"

#include <QSqlError>
#include <QSqlQuery>

const QString DbError::BusyMessage = QStringLiteral("O banco de dados está ocupado por outro usuário. Tente novamente.");

DbError::DbError(const QString &message, Kind kind, const QString &details)
    : std::runtime_error(message.toStdString()), m_message(message), m_kind(kind), m_details(details)
{
}

namespace {

// SQLite's primary result codes, as the driver reports them.
DbError::Kind kindOf(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    if (!ok)
        return DbError::Kind::Other;
    switch (code) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return DbError::Kind::Busy;
    case 19: // SQLITE_CONSTRAINT
        return error.databaseText().contains(QStringLiteral("UNIQUE"), Qt::CaseInsensitive)
                || error.databaseText().contains(QStringLiteral("PRIMARY KEY"), Qt::CaseInsensitive)
            ? DbError::Kind::Duplicate
            : DbError::Kind::Other;
    case 8:  // SQLITE_READONLY
    case 13: // SQLITE_FULL
    case 14: // SQLITE_CANTOPEN
    case 23: // SQLITE_AUTH
        return DbError::Kind::Storage;
    default:
        return DbError::Kind::Other;
    }
}

} // namespace

DbError DbError::fromSql(const QSqlError &error, const QString &statement)
{
    QString text = error.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Erro no banco de dados");
    if (!statement.isEmpty())
        text += QStringLiteral("\n\n") + statement.simplified();
    const Kind kind = kindOf(error);
    if (kind == Kind::Busy)
        return DbError(BusyMessage, kind, text);
    return DbError(text, kind, text);
}

DbError DbError::fromQuery(const QSqlQuery &query, const QString &statement)
{
    return fromSql(query.lastError(), statement.isEmpty() ? query.lastQuery() : statement);
}

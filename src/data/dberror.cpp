#include "dberror.h"

#include <QSqlError>
#include <QSqlQuery>

const QString DbError::BusyMessage = QStringLiteral("O banco de dados está ocupado por outro usuário. Tente novamente.");
const QString DbError::DuplicateMessage = QStringLiteral("Já existe um registro com este código.");
const QString DbError::StorageMessage = QStringLiteral("Não foi possível gravar: disco cheio ou sem permissão.");
const QString DbError::GeneralMessage =
    QStringLiteral("Não foi possível concluir a operação no banco de dados. Se o problema continuar, mostre os detalhes "
                   "ao suporte.");

DbError::DbError(const QString &message, Kind kind, const QString &details)
    : std::runtime_error(message.toStdString()), m_message(message), m_kind(kind), m_details(details)
{
}

namespace {

// A server's SQLSTATE (five characters; SQLite's codes have at most four digits).
bool isSqlState(const QString &code)
{
    return code.size() == 5;
}

DbError::Kind kindOfState(const QString &state)
{
    if (state == QStringLiteral("55P03") || state == QStringLiteral("40P01") || state == QStringLiteral("40001")
        || state == QStringLiteral("57014"))
        return DbError::Kind::Busy; // waited for another workstation's lock too long
    if (state == QStringLiteral("23505"))
        return DbError::Kind::Duplicate;
    if (state.startsWith(QStringLiteral("53")) || state == QStringLiteral("25006") || state == QStringLiteral("42501"))
        return DbError::Kind::Storage;
    return DbError::Kind::Other;
}

// SQLite's primary result codes, as the driver reports them.
DbError::Kind kindOf(const QSqlError &error)
{
    if (isSqlState(error.nativeErrorCode()))
        return kindOfState(error.nativeErrorCode());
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
    // A sentence a clerk understands; the driver's text and the statement
    // stay behind it for support.
    switch (kindOf(error)) {
    case Kind::Busy:
        return DbError(BusyMessage, Kind::Busy, text);
    case Kind::Duplicate:
        return DbError(DuplicateMessage, Kind::Duplicate, text);
    case Kind::Storage:
        return DbError(StorageMessage, Kind::Storage, text);
    case Kind::Refused:
    case Kind::Other:
        break;
    }
    // A refusal the office wrote into the database itself (a trigger's
    // RAISE) is in its own words; the engine's English texts are not.
    bool ok = false;
    const QString reason = error.databaseText().trimmed();
    if (error.nativeErrorCode() == QStringLiteral("P0001") && !reason.isEmpty()) {
        // The server's text: "ERROR:  <message>" and the lines of its context.
        QString said = reason.section(u'\n', 0, 0).trimmed();
        if (said.startsWith(QStringLiteral("ERROR:")))
            said = said.mid(6).trimmed();
        return DbError(QStringLiteral("Registro recusado pelo banco de dados: %1").arg(said), Kind::Other, text);
    }
    if (!isSqlState(error.nativeErrorCode()) && (error.nativeErrorCode().toInt(&ok) & 0xff) == 19 && ok
        && !reason.isEmpty()
        && !reason.contains(QStringLiteral("constraint failed"), Qt::CaseInsensitive))
        return DbError(QStringLiteral("Registro recusado pelo banco de dados: %1").arg(reason), Kind::Other, text);
    return DbError(GeneralMessage, Kind::Other, text);
}

DbError DbError::fromQuery(const QSqlQuery &query, const QString &statement)
{
    return fromSql(query.lastError(), statement.isEmpty() ? query.lastQuery() : statement);
}

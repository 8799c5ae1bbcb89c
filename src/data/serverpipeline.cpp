#include "serverpipeline.h"

#include "database.h"
#include "dberror.h"
#include "dialect.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QVarLengthArray>

#include <libpq-fe.h>

#include <optional>

namespace {

// The statements prepared on each connection (by its name): a session keeps
// them until it ends, and a connection opened again starts without any.
QHash<QString, QSet<QByteArray>> &preparedOn()
{
    thread_local QHash<QString, QSet<QByteArray>> prepared;
    return prepared;
}

// ":name" parameters as $1, $2… in order of first use (a name used twice
// keeps its number); quoted texts and "::" casts left alone.
QByteArray positional(const QString &sql, QList<QByteArray> &names)
{
    QString out;
    out.reserve(sql.size());
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            out += c;
            continue;
        }
        const bool cast = (i > 0 && sql.at(i - 1) == u':') || (i + 1 < sql.size() && sql.at(i + 1) == u':');
        if (c != u':' || cast || i + 1 >= sql.size() || !(sql.at(i + 1).isLetter() || sql.at(i + 1) == u'_')) {
            out += c;
            continue;
        }
        qsizetype end = i + 1;
        while (end < sql.size() && (sql.at(end).isLetterOrNumber() || sql.at(end) == u'_'))
            ++end;
        const QByteArray name = sql.mid(i + 1, end - i - 1).toUpper().toLatin1();
        qsizetype n = names.indexOf(name);
        if (n < 0) {
            names << name;
            n = names.size() - 1;
        }
        out += u'$' + QString::number(n + 1);
        i = end - 1;
    }
    return out.toUtf8();
}

DbError failure(PGconn *conn, const PGresult *result, const QByteArray &sql)
{
    if (PQstatus(conn) == CONNECTION_BAD)
        return DbError(Database::NoConnectionMessage + QStringLiteral(". Nada desta operação foi gravado; tente de novo."),
                       DbError::Kind::Other, QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    const QString said = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn)).trimmed();
    const QString state = result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    return DbError::fromSql(QSqlError(QStringLiteral("Não foi possível executar o comando"), said,
                                      QSqlError::StatementError, state),
                            QString::fromUtf8(sql));
}

} // namespace

ServerPipeline::Statement::Statement(const Database &db, const QString &sql)
    : m_sql(positional(db.dialect().translate(sql), m_names))
{
    m_name = "z" + QCryptographicHash::hash(m_sql, QCryptographicHash::Sha1).toHex().left(20);
}

int ServerPipeline::Statement::position(QLatin1StringView name) const
{
    for (int i = 0; i < m_names.size(); ++i) {
        if (QLatin1StringView(m_names.at(i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool ServerPipeline::toParameter(const QVariant &value, QByteArray &out)
{
    if (value.isNull() || !value.isValid())
        return false;
    switch (value.typeId()) {
    case QMetaType::QString:
        out = value.toString().toUtf8();
        break;
    case QMetaType::QByteArray:
        out = value.toByteArray();
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        out = QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        break;
    case QMetaType::Bool:
        out = value.toBool() ? "1" : "0";
        break;
    case QMetaType::QDate:
        out = value.toDate().toString(Qt::ISODate).toLatin1();
        break;
    case QMetaType::QDateTime:
        out = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
        break;
    default:
        out = value.toString().toUtf8();
        break;
    }
    return true;
}

ServerPipeline::Run &ServerPipeline::Run::bind(QLatin1StringView name, const QVariant &value)
{
    const int i = m_statement ? m_statement->position(name) : -1;
    if (i < 0)
        throw DbError(QStringLiteral("Parâmetro não encontrado: %1").arg(name));
    m_set[i] = toParameter(value, m_values[i]);
    return *this;
}

ServerPipeline::ServerPipeline(const Database &db) : m_db(db)
{
}

ServerPipeline::~ServerPipeline()
{
    clearResults();
}

void ServerPipeline::clearResults()
{
    for (PGresult *r : m_results)
        PQclear(r);
    m_results.clear();
}

PGconn *ServerPipeline::connection()
{
    if (!m_conn || m_generation != m_db.generation() || m_connectionName != m_db.connectionName()) {
        const QSqlDatabase db = m_db.connection();
        const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
        if (!handle.isValid()
            || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
            throw DbError(Database::NoConnectionMessage + u'.', DbError::Kind::Other,
                          QString::fromLatin1(handle.typeName()));
        m_conn = *static_cast<PGconn *const *>(handle.constData());
        m_generation = m_db.generation();
        m_connectionName = m_db.connectionName();
    }
    return m_conn;
}

ServerPipeline::Run &ServerPipeline::queue(const Statement &statement, int *index)
{
    if (index)
        *index = int(m_runs.size());
    Run &run = m_runs.emplace_back();
    run.m_statement = &statement;
    run.m_values.resize(statement.m_names.size());
    run.m_set.assign(statement.m_names.size(), false);
    return run;
}

void ServerPipeline::queueText(const QString &sql, int *index)
{
    if (index)
        *index = int(m_runs.size());
    m_runs.emplace_back().m_plain = sql.toUtf8();
}

void ServerPipeline::sync()
{
    clearResults();
    PGconn *conn = connection();
    // A statement of the program's own left unread is done with.
    while (PGresult *r = PQgetResult(conn))
        PQclear(r);
    QSet<QByteArray> &prepared = preparedOn()[m_connectionName];
    std::deque<Run> runs;
    runs.swap(m_runs);
    // Per run: whether a prepare went before it.
    std::vector<const Statement *> preparing(runs.size(), nullptr);
    QSet<QByteArray> preparingNow;
    if (!PQenterPipelineMode(conn))
        throw failure(conn, nullptr, {});
    bool sent = true;
    for (size_t i = 0; i < runs.size() && sent; ++i) {
        const Run &run = runs[i];
        if (!run.m_statement) {
            sent = PQsendQueryParams(conn, run.m_plain.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
            continue;
        }
        const Statement &s = *run.m_statement;
        if (!prepared.contains(s.m_name) && !preparingNow.contains(s.m_name)) {
            sent = PQsendPrepare(conn, s.m_name.constData(), s.m_sql.constData(), int(s.m_names.size()), nullptr);
            preparing[i] = &s;
            preparingNow.insert(s.m_name);
        }
        QVarLengthArray<const char *, 32> values;
        for (size_t v = 0; v < run.m_values.size(); ++v)
            values.append(run.m_set[v] ? run.m_values[v].constData() : nullptr);
        sent = sent
            && PQsendQueryPrepared(conn, s.m_name.constData(), int(values.size()), values.data(), nullptr, nullptr, 0);
    }
    sent = sent && PQpipelineSync(conn);

    // Every answer read, up to the sync's, whatever failed.
    std::optional<DbError> error;
    size_t next = 0;
    bool awaitingPrepare = next < runs.size() && preparing[next];
    int nulls = 0;
    while (sent) {
        PGresult *r = PQgetResult(conn);
        if (!r) {
            if (PQstatus(conn) == CONNECTION_BAD || ++nulls > 2)
                break;
            continue;
        }
        nulls = 0;
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            break;
        }
        const Run *run = next < runs.size() ? &runs[next] : nullptr;
        const QByteArray sql = !run ? QByteArray() : run->m_statement ? run->m_statement->m_sql : run->m_plain;
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok && status != PGRES_PIPELINE_ABORTED && !error)
            error = failure(conn, r, sql);
        if (awaitingPrepare) {
            if (status == PGRES_COMMAND_OK)
                prepared.insert(preparing[next]->m_name);
            PQclear(r);
            awaitingPrepare = false;
            continue;
        }
        m_results.push_back(r);
        ++next;
        awaitingPrepare = next < runs.size() && preparing[next];
    }
    if (!sent || PQstatus(conn) == CONNECTION_BAD) {
        if (!error || PQstatus(conn) == CONNECTION_BAD)
            error = failure(conn, nullptr, {});
    }
    PQexitPipelineMode(conn);
    if (!error && m_results.size() != runs.size())
        error = failure(conn, nullptr, {});
    if (error) {
        clearResults();
        throw *error;
    }
}

int ServerPipeline::rows(int index) const
{
    return PQntuples(m_results.at(index));
}

QByteArray ServerPipeline::text(int index, int row, int column) const
{
    const PGresult *r = m_results.at(index);
    return QByteArray(PQgetvalue(r, row, column), PQgetlength(r, row, column));
}

QVariant ServerPipeline::value(int index, int row, int column) const
{
    const PGresult *r = m_results.at(index);
    if (PQgetisnull(r, row, column))
        return {};
    return QString::fromUtf8(PQgetvalue(r, row, column), PQgetlength(r, row, column));
}

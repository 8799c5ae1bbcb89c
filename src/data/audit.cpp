#include "audit.h"

#include "csvtext.h"
#include "database.h"
#include "dberror.h"
#include "query.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <QLocale>

namespace Audit {

namespace {
const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// A server's trigger numbers and chains each line; on SQLite the writer does
// (inside the write lock its transaction holds).
const QString InsertStatement =
    QStringLiteral("INSERT INTO tbAuditoria (Quando, Usuario, Estacao, Acao, Tabela, Registro, Detalhe) "
                   "VALUES (:quando, :usuario, :estacao, :acao, :tabela, :registro, :detalhe)");
const QString ChainedInsertStatement =
    QStringLiteral("INSERT INTO tbAuditoria (Quando, Usuario, Estacao, Acao, Tabela, Registro, Detalhe, Seq, Hash) "
                   "VALUES (:quando, :usuario, :estacao, :acao, :tabela, :registro, :detalhe, :seq, :hash)");
const QString LastLinkStatement =
    QStringLiteral("SELECT Seq, Hash FROM tbAuditoria WHERE Seq IS NOT NULL ORDER BY Seq DESC LIMIT 1");

QString shown(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'f', 2);
    return value.toString();
}

QDateTime readTime(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    return QDateTime::fromString(value.toString(), TimeFormat);
}
} // namespace

QStringList actions()
{
    return {ReceiptIssued, ReceiptReprinted, ReceiptDeleted, BatchIssuedAgain, RecordInserted, RecordChanged,
            RecordDeleted, TaxRulesChanged, SettingsChanged, UserInserted, UserChanged, UserDeleted, PasswordChanged,
            CopyRestored, Imported, LoginRefused, AuditGuardRestored};
}

Writer::Writer(const Database &db) : m_db(db)
{
}

Writer::~Writer() = default;

void Writer::add(const QString &action, const QString &table, const QString &key, const QString &detail)
{
    const bool chainHere = !m_db.isServer();
    if (!m_insert)
        m_insert = std::make_unique<Query>(m_db, chainHere ? ChainedInsertStatement : InsertStatement);
    const QString when = QDateTime::currentDateTime().toString(TimeFormat);
    const QString user = m_db.user().name;
    const QString station = m_db.workstation();
    m_insert->bind("quando", when)
        .bind("usuario", user)
        .bind("estacao", station)
        .bind("acao", action)
        .bind("tabela", table)
        .bind("registro", key)
        .bind("detalhe", detail);
    if (chainHere) {
        if (!m_last)
            m_last = std::make_unique<Query>(m_db, LastLinkStatement);
        m_last->exec();
        const bool any = m_last->next();
        const qint64 seq = any ? m_last->value(0).toLongLong() + 1 : 1;
        const QString previous = any ? m_last->value(1).toString() : QString();
        m_last->sqlQuery().finish();
        m_insert->bind("seq", seq).bind("hash", chainHash(previous, seq, when, user, station, action, table, key, detail));
    }
    m_insert->exec();
}

void Writer::queue(ServerPipeline &pipeline, const QString &action, const QString &table, const QString &key,
                   const QString &detail)
{
    if (!m_serverInsert)
        m_serverInsert = std::make_unique<ServerPipeline::Statement>(m_db, InsertStatement);
    pipeline.queue(*m_serverInsert)
        .bind(QLatin1StringView("quando"), QDateTime::currentDateTime().toString(TimeFormat))
        .bind(QLatin1StringView("usuario"), m_db.user().name)
        .bind(QLatin1StringView("estacao"), m_db.workstation())
        .bind(QLatin1StringView("acao"), action)
        .bind(QLatin1StringView("tabela"), table)
        .bind(QLatin1StringView("registro"), key)
        .bind(QLatin1StringView("detalhe"), detail);
}

void record(const Database &db, const QString &action, const QString &table, const QString &key,
            const QString &detail)
{
    Writer(db).add(action, table, key, detail);
}

QString describe(const QList<QPair<QString, QVariant>> &fields)
{
    QStringList parts;
    for (const auto &[name, value] : fields) {
        const QString text = shown(value);
        if (!text.isEmpty())
            parts << name + u'=' + text;
    }
    return parts.join(QStringLiteral("; "));
}

QString describeChanges(const QStringList &names, const QVariantList &before, const QVariantList &after)
{
    QStringList parts;
    for (int i = 0; i < names.size() && i < before.size() && i < after.size(); ++i) {
        const QString was = shown(before[i]);
        const QString is = shown(after[i]);
        if (was != is)
            parts << QStringLiteral("%1: %2 → %3").arg(names[i], was, is);
    }
    return parts.join(QStringLiteral("; "));
}

namespace {
Query selection(const Database &db, const Filter &filter, const QString &columns)
{
    QStringList where;
    if (filter.from.isValid())
        where << QStringLiteral("Quando >= :de");
    if (filter.to.isValid())
        where << QStringLiteral("Quando < :ate");
    if (!filter.user.isEmpty())
        where << QStringLiteral("Usuario = :usuario");
    if (!filter.action.isEmpty())
        where << QStringLiteral("Acao = :acao");
    Query q(db, QStringLiteral("SELECT %1 FROM tbAuditoria%2 ORDER BY Cod")
                    .arg(columns, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "))));
    if (filter.from.isValid())
        q.bind("de", filter.from.startOfDay().toString(TimeFormat));
    if (filter.to.isValid())
        q.bind("ate", filter.to.addDays(1).startOfDay().toString(TimeFormat));
    if (!filter.user.isEmpty())
        q.bind("usuario", filter.user);
    if (!filter.action.isEmpty())
        q.bind("acao", filter.action);
    return q;
}

const QString Columns = QStringLiteral("Quando, Usuario, Estacao, Acao, Tabela, Registro, Detalhe");
} // namespace

QList<Entry> list(const Database &db, const Filter &filter)
{
    Query q = selection(db, filter, Columns);
    q.exec();
    QList<Entry> out;
    while (q.next())
        out << Entry{readTime(q.value(0)), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toString(), q.value(5).toString(), q.value(6).toString()};
    return out;
}

QStringList users(const Database &db)
{
    Query q(db, QStringLiteral("SELECT DISTINCT Usuario FROM tbAuditoria WHERE Usuario IS NOT NULL ORDER BY Usuario"));
    q.exec();
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

int writeCsv(const Database &db, const Filter &filter, QIODevice &out)
{
    Query q = selection(db, filter, Columns + QStringLiteral(", Seq, Hash"));
    q.exec();
    auto line = [&](const QStringList &cells) {
        QStringList quoted;
        for (const QString &cell : cells)
            quoted << CsvText::cell(cell);
        const QByteArray bytes = quoted.join(u';').toUtf8() + '\n';
        if (out.write(bytes) != bytes.size())
            throw DbError(QStringLiteral("Não foi possível gravar o CSV: %1").arg(out.errorString()),
                          DbError::Kind::Storage);
    };
    line({QStringLiteral("quando"), QStringLiteral("usuario"), QStringLiteral("estacao"), QStringLiteral("acao"),
          QStringLiteral("tabela"), QStringLiteral("registro"), QStringLiteral("detalhe"), QStringLiteral("sequencia"),
          QStringLiteral("hash")});
    int count = 0;
    while (q.next()) {
        line({readTime(q.value(0)).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), q.value(1).toString(),
              q.value(2).toString(), q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
              q.value(6).toString(), q.value(7).isNull() ? QString() : QString::number(q.value(7).toLongLong()),
              q.value(8).toString()});
        ++count;
    }
    return count;
}

QString chainHash(const QString &previous, qint64 seq, const QString &when, const QString &user, const QString &station,
                  const QString &action, const QString &table, const QString &key, const QString &detail)
{
    const QChar separator(0x1f);
    const QString content = QStringList{previous, QString::number(seq), when, user, station, action, table, key, detail}
                                .join(separator);
    return QString::fromLatin1(QCryptographicHash::hash(content.toUtf8(), QCryptographicHash::Sha256).toHex());
}

Verification verify(const Database &db)
{
    Verification v;
    v.unchained = Query(db, QStringLiteral("SELECT count(*) FROM tbAuditoria WHERE Seq IS NULL")).scalar().toLongLong();
    Query q(db, QStringLiteral("SELECT Cod, Seq, Hash, Quando, Usuario, Estacao, Acao, Tabela, Registro, Detalhe "
                               "FROM tbAuditoria WHERE Seq IS NOT NULL ORDER BY Seq, Cod"));
    q.exec();
    QString previous;
    qint64 expected = 1;
    qint64 firstCod = -1;
    while (q.next()) {
        const qint64 cod = q.value(0).toLongLong();
        const qint64 seq = q.value(1).toLongLong();
        if (firstCod < 0)
            firstCod = cod;
        if (seq != expected) {
            v.problem = seq < expected
                ? QStringLiteral("a linha %1 da auditoria aparece duas vezes (Cod %2).").arg(seq).arg(cod)
                : expected == seq - 1
                ? QStringLiteral("falta a linha %1 da auditoria (a seguinte, %2, tem Cod %3).").arg(expected).arg(seq).arg(cod)
                : QStringLiteral("faltam as linhas %1 a %2 da auditoria (a seguinte, %3, tem Cod %4).")
                      .arg(expected)
                      .arg(seq - 1)
                      .arg(seq)
                      .arg(cod);
            return v;
        }
        const QVariant quando = q.value(3);
        const QString when = quando.typeId() == QMetaType::QDateTime ? quando.toDateTime().toString(TimeFormat)
                                                                      : quando.toString();
        const QString hash = chainHash(previous, seq, when, q.value(4).toString(), q.value(5).toString(),
                                       q.value(6).toString(), q.value(7).toString(), q.value(8).toString(),
                                       q.value(9).toString());
        if (hash != q.value(2).toString()) {
            v.problem = QStringLiteral("a linha %1 da auditoria (Cod %2, %3 de %4) foi alterada: o seu conteúdo não "
                                       "confere com a cadeia.")
                            .arg(seq)
                            .arg(cod)
                            .arg(q.value(6).toString(), when);
            return v;
        }
        previous = hash;
        ++expected;
        ++v.chained;
    }
    if (firstCod >= 0) {
        Query outside(db, QStringLiteral("SELECT min(Cod) FROM tbAuditoria WHERE Seq IS NULL AND Cod > :primeira"));
        const QVariant stray = outside.bind("primeira", firstCod).scalar();
        if (!stray.isNull())
            v.problem = QStringLiteral("a linha de Cod %1 da auditoria foi gravada fora da cadeia.").arg(stray.toLongLong());
    }
    return v;
}

} // namespace Audit

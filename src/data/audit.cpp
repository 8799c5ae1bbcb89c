#include "audit.h"

#include "csvtext.h"
#include "database.h"
#include "dberror.h"
#include "query.h"

#include <QIODevice>
#include <QLocale>

namespace Audit {

namespace {
const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString InsertStatement =
    QStringLiteral("INSERT INTO tbAuditoria (Quando, Usuario, Estacao, Acao, Tabela, Registro, Detalhe) "
                   "VALUES (:quando, :usuario, :estacao, :acao, :tabela, :registro, :detalhe)");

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
            CopyRestored, Imported, LoginRefused};
}

Writer::Writer(const Database &db) : m_db(db)
{
}

Writer::~Writer() = default;

void Writer::add(const QString &action, const QString &table, const QString &key, const QString &detail)
{
    if (!m_insert)
        m_insert = std::make_unique<Query>(m_db, InsertStatement);
    m_insert->bind("quando", QDateTime::currentDateTime().toString(TimeFormat))
        .bind("usuario", m_db.user().name)
        .bind("estacao", m_db.workstation())
        .bind("acao", action)
        .bind("tabela", table)
        .bind("registro", key)
        .bind("detalhe", detail)
        .exec();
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
    Query q = selection(db, filter, Columns);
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
          QStringLiteral("tabela"), QStringLiteral("registro"), QStringLiteral("detalhe")});
    int count = 0;
    while (q.next()) {
        line({readTime(q.value(0)).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), q.value(1).toString(),
              q.value(2).toString(), q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
              q.value(6).toString()});
        ++count;
    }
    return count;
}

} // namespace Audit

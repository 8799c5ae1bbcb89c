#include "eventsettingsstore.h"

#include "data/access.h"
#include "data/audit.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/query.h"
#include "data/table.h"

#include <QCryptographicHash>
#include <QMap>
#include <QSet>

namespace {
const QString General = QStringLiteral("GERAL");
const QString Source = QStringLiteral("FONTE");
const QString Lotacao = QStringLiteral("LOTACAO");
const QString Declarant = QStringLiteral("DECLARANTE");
const QString RoleGroup = QStringLiteral("PAPEL");
const QString EnvironmentKey = QStringLiteral("Ambiente");
const QString SchemaKey = QStringLiteral("PastaEsquemas");
const QString ClosesKey = QStringLiteral("Fecha");
const QString ResponsibleName = QStringLiteral("RespNome");
const QString ResponsibleCpf = QStringLiteral("RespCpf");
const QString ResponsiblePhone = QStringLiteral("RespFone");
const QString ResponsibleEmail = QStringLiteral("RespEmail");
// Not a setting: the last number given to an event id (reserveEventIds).
const QString Sequence = QStringLiteral("SEQUENCIA");
const QString EventIdKey = QStringLiteral("IdEvento");
// Not a setting either: the rubrics registered (recordRubrics).
const QString Rubrics = QStringLiteral("RUBRICA");

// Chave holds at most 30 characters: the employer and a digest of the
// table and code; Valor holds them whole.
QString rubricKey(const RegisteredRubric &r)
{
    const QByteArray digest = QCryptographicHash::hash((r.table + QLatin1Char('/') + r.code).toUtf8(),
                                                       QCryptographicHash::Sha1)
                                  .toHex();
    return r.inscription + QLatin1Char('/') + QString::fromLatin1(digest.left(29 - r.inscription.size()));
}

// The per-CNPJ names of the paying sources, kept by the income statement.
bool hasSourceNames(const Database &db)
{
    return !TableNames::columns(db, QStringLiteral("tbFontes")).isEmpty();
}

// Every stored setting as "GRUPO/Chave" (a paying source's name:
// "FONTE-NOME/cnpj") -> its values, for the audit trail.
QMap<QString, QString> storedRows(const Database &db)
{
    QMap<QString, QString> rows;
    Query q(db, QStringLiteral("SELECT Grupo, Chave, Valor, Rubrica, Tabela, Categoria, Cbo, Natureza FROM tbEventos"));
    q.exec();
    while (q.next()) {
        QStringList values;
        for (int i = 2; i < 8; ++i)
            values << q.value(i).toString().trimmed();
        while (!values.isEmpty() && values.last().isEmpty())
            values.removeLast();
        rows.insert(q.value(0).toString().trimmed() + u'/' + q.value(1).toString().trimmed(), values.join(u'|'));
    }
    q.finish();
    if (hasSourceNames(db)) {
        Query names(db, QStringLiteral("SELECT CNPJ, Nome FROM tbFontes"));
        names.exec();
        while (names.next())
            rows.insert(QStringLiteral("FONTE-NOME/") + names.value(0).toString().trimmed(), names.value(1).toString().trimmed());
    }
    return rows;
}

// The rows of tbEventos over the defaults in `s`.
void readStored(const Database &db, EventSettings &s)
{
    Query q(db, QStringLiteral("SELECT Grupo, Chave, Valor, Rubrica, Tabela, Categoria, Cbo, Natureza FROM tbEventos"));
    q.exec();
    while (q.next()) {
        const QString group = q.value(0).toString();
        const QString key = q.value(1).toString();
        const QString value = q.value(2).toString().trimmed();
        if (group == General && key == EnvironmentKey)
            s.environment = value == QStringLiteral("1") ? EventSettings::Environment::Production
                                                         : EventSettings::Environment::RestrictedProduction;
        else if (group == General && key == SchemaKey)
            s.schemaFolder = value;
        else if (group == General && key == ClosesKey)
            s.closesPeriod = value == QStringLiteral("1");
        else if (group == General && key == ResponsibleName)
            s.responsible.name = value;
        else if (group == General && key == ResponsibleCpf)
            s.responsible.cpf = value;
        else if (group == General && key == ResponsiblePhone)
            s.responsible.phone = value;
        else if (group == General && key == ResponsibleEmail)
            s.responsible.email = value;
        else if (group == Source)
            s.legalNatureByCnpj.insert(key, value);
        else if (group == Lotacao)
            s.lotacaoByDepartment.insert(key, value);
        else if (group == Declarant)
            s.declarantByCnpj.insert(key, value);
        else if (group == RoleGroup) {
            for (EventSettings::Role &r : s.roles) {
                if (r.name != key)
                    continue;
                r.rubric = q.value(3).toString().trimmed();
                r.table = q.value(4).toString().trimmed();
                r.category = q.value(5).toString().trimmed();
                r.cbo = q.value(6).toString().trimmed();
                r.nature = q.value(7).toString().trimmed();
            }
        }
    }
}

QString digits(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.isDigit())
            out += c;
    }
    return out;
}
}

namespace EventSettingsStore {

EventSettings load(const Database &db)
{
    EventSettings s = EventSettings::defaults();
    // A database the structure check has not seen yet has no settings table.
    if (!TableNames::columns(db, QStringLiteral("tbEventos")).isEmpty())
        readStored(db, s);
    if (hasSourceNames(db)) {
        Query names(db, QStringLiteral("SELECT CNPJ, Nome FROM tbFontes"));
        names.exec();
        while (names.next())
            s.sourceNameByCnpj.insert(names.value(0).toString().trimmed(), names.value(1).toString().trimmed());
    }
    return s;
}

void save(const Database &db, const EventSettings &s)
{
    Transaction tx(db);
    Access::require(db, Access::Action::ChangeSettings);
    const QMap<QString, QString> before = storedRows(db);
    Query(db, QStringLiteral("DELETE FROM tbEventos WHERE Grupo <> :seq AND Grupo <> :rub"))
        .bind("seq", Sequence)
        .bind("rub", Rubrics)
        .exec();
    Query insert(db, QStringLiteral("INSERT INTO tbEventos (Grupo, Chave, Valor, Rubrica, Tabela, Categoria, Cbo, Natureza) "
                                    "VALUES (:g, :k, :v, :r, :t, :c, :cbo, :n)"));
    auto put = [&](const QString &group, const QString &key, const QString &value, const EventSettings::Role *role) {
        insert.bind("g", group).bind("k", key).bind("v", value);
        insert.bind("r", role ? role->rubric : QString()).bind("t", role ? role->table : QString());
        insert.bind("c", role ? role->category : QString()).bind("cbo", role ? role->cbo : QString());
        insert.bind("n", role ? role->nature : QString());
        insert.exec();
    };
    put(General, EnvironmentKey, QString::number(int(s.environment)), nullptr);
    put(General, SchemaKey, s.schemaFolder, nullptr);
    put(General, ClosesKey, s.closesPeriod ? QStringLiteral("1") : QStringLiteral("0"), nullptr);
    put(General, ResponsibleName, s.responsible.name.trimmed(), nullptr);
    put(General, ResponsibleCpf, s.responsible.cpf.trimmed(), nullptr);
    put(General, ResponsiblePhone, s.responsible.phone.trimmed(), nullptr);
    put(General, ResponsibleEmail, s.responsible.email.trimmed(), nullptr);
    for (auto it = s.legalNatureByCnpj.cbegin(); it != s.legalNatureByCnpj.cend(); ++it) {
        if (!it.value().trimmed().isEmpty())
            put(Source, it.key(), it.value().trimmed(), nullptr);
    }
    for (auto it = s.declarantByCnpj.cbegin(); it != s.declarantByCnpj.cend(); ++it) {
        if (!it.value().trimmed().isEmpty() && it.value().trimmed() != it.key())
            put(Declarant, it.key(), it.value().trimmed(), nullptr);
    }
    for (auto it = s.lotacaoByDepartment.cbegin(); it != s.lotacaoByDepartment.cend(); ++it) {
        if (!it.value().trimmed().isEmpty())
            put(Lotacao, it.key(), it.value().trimmed(), nullptr);
    }
    for (const EventSettings::Role &r : s.roles)
        put(RoleGroup, r.name, QString(), &r);
    if (hasSourceNames(db)) {
        Query remove(db, QStringLiteral("DELETE FROM tbFontes WHERE CNPJ = :c"));
        Query add(db, QStringLiteral("INSERT INTO tbFontes (CNPJ, Nome) VALUES (:c, :n)"));
        for (auto it = s.sourceNameByCnpj.cbegin(); it != s.sourceNameByCnpj.cend(); ++it) {
            remove.bind("c", it.key()).exec();
            if (!it.value().trimmed().isEmpty())
                add.bind("c", it.key()).bind("n", it.value().trimmed()).exec();
        }
    }
    // One line in the trail for the whole save: each setting that changed.
    const QMap<QString, QString> after = storedRows(db);
    QStringList names;
    QVariantList was;
    QVariantList is;
    for (const QString &key : QSet<QString>(before.keyBegin(), before.keyEnd()) | QSet<QString>(after.keyBegin(), after.keyEnd())) {
        names << key;
        was << before.value(key);
        is << after.value(key);
    }
    const QString detail = Audit::describeChanges(names, was, is);
    if (!detail.isEmpty())
        Audit::record(db, Audit::SettingsChanged, QStringLiteral("tbEventos"), {}, detail);
    tx.commit();
}

qint64 reserveEventIds(const Database &db, int count)
{
    // One statement each, so that two programs on one database serialise on
    // the row: the second waits for the first's update and adds to its value.
    Query(db, QStringLiteral("INSERT INTO tbEventos (Grupo, Chave, Valor) VALUES (:g, :k, '0') ON CONFLICT DO NOTHING"))
        .bind("g", Sequence)
        .bind("k", EventIdKey)
        .exec();
    Query take(db, QStringLiteral("UPDATE tbEventos SET Valor = CAST(CAST(Valor AS BIGINT) + :n AS VARCHAR(20)) "
                                  "WHERE Grupo = :g AND Chave = :k RETURNING Valor"));
    take.bind("n", count).bind("g", Sequence).bind("k", EventIdKey).exec();
    if (!take.next())
        throw DbError(QStringLiteral("Não foi possível reservar os números dos eventos."));
    return take.value(0).toLongLong() - count + 1;
}

QList<RegisteredRubric> registeredRubrics(const Database &db)
{
    QList<RegisteredRubric> out;
    if (TableNames::columns(db, QStringLiteral("tbEventos")).isEmpty())
        return out;
    Query q(db, QStringLiteral("SELECT Chave, Valor FROM tbEventos WHERE Grupo = :g ORDER BY Chave"));
    q.bind("g", Rubrics).exec();
    while (q.next()) {
        const QStringList parts = q.value(1).toString().split(QLatin1Char('|'));
        if (parts.size() == 4)
            out.append({q.value(0).toString().section(QLatin1Char('/'), 0, 0), parts[0], parts[1], parts[2], parts[3]});
    }
    return out;
}

void recordRubrics(const Database &db, const QList<RegisteredRubric> &rubrics)
{
    Transaction tx(db);
    Query remove(db, QStringLiteral("DELETE FROM tbEventos WHERE Grupo = :g AND Chave = :k"));
    Query add(db, QStringLiteral("INSERT INTO tbEventos (Grupo, Chave, Valor) VALUES (:g, :k, :v)"));
    for (const RegisteredRubric &r : rubrics) {
        const QString key = rubricKey(r);
        remove.bind("g", Rubrics).bind("k", key).exec();
        add.bind("g", Rubrics).bind("k", key).bind("v", QStringList{r.table, r.code, r.iniValid, r.digest}.join(QLatin1Char('|'))).exec();
    }
    tx.commit();
}

QList<Department> departments(const Database &db)
{
    Query q(db, QStringLiteral("SELECT COD, DESCRICAO, CNPJ FROM tbSec ORDER BY COD"));
    q.exec();
    QList<Department> out;
    while (q.next())
        out.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), digits(q.value(2).toString())});
    return out;
}

QStringList cnpjs(const Database &db)
{
    QStringList out;
    QSet<QString> seen;
    for (const Department &d : departments(db)) {
        if (d.cnpj.size() == 14 && !seen.contains(d.cnpj)) {
            seen.insert(d.cnpj);
            out << d.cnpj;
        }
    }
    out.sort();
    return out;
}

} // namespace EventSettingsStore

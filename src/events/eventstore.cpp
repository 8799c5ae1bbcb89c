#include "eventstore.h"

#include "eventerror.h"
#include "eventsettingsstore.h"

#include "data/database.h"
#include "data/query.h"
#include "data/table.h"
#include "registries/receiptkind.h"
#include "taxes/taxrulestore.h"
#include "data/digits.h"

#include <QDate>
#include <QSet>

#include <algorithm>

namespace {

QString digitsOf(const QString &expression)
{
    return QStringLiteral("REPLACE(REPLACE(REPLACE(REPLACE(COALESCE(%1, ''), '.', ''), '/', ''), '-', ''), ' ', '')")
        .arg(expression);
}

bool hasColumn(const Database &db, const QString &table, const QString &column)
{
    for (const auto &c : TableNames::columns(db, table)) {
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The paying sources declared under another CNPJ's root, each with that
// root: the month is ordered by the root that declares each receipt.
QHash<QString, QString> centralised(const Database &db)
{
    QHash<QString, QString> roots;
    const EventSettings settings = EventSettingsStore::load(db);
    for (auto it = settings.declarantByCnpj.cbegin(); it != settings.declarantByCnpj.cend(); ++it) {
        if (!it.value().trimmed().isEmpty())
            roots.insert(it.key(), settings.inscription(it.key()));
    }
    return roots;
}

QString declaringRoot(int sources)
{
    if (sources == 0)
        return QStringLiteral("substr(X.cnpj, 1, 8)");
    QString cases = QStringLiteral("CASE X.cnpj");
    for (int i = 0; i < sources; ++i)
        cases += QStringLiteral(" WHEN :fonte%1 THEN :raiz%1").arg(i);
    return cases + QStringLiteral(" ELSE substr(X.cnpj, 1, 8) END");
}

QString monthStatement(const Database &db, int centralisedSources = 0)
{
    // Columns of the receipts that a database may not have yet.
    auto optional = [&](const QString &column, const QString &fallback) {
        return hasColumn(db, QStringLiteral("tbRecibos"), column) ? QStringLiteral("R.") + column : fallback;
    };
    const QString birth = hasColumn(db, QStringLiteral("tbForn"), QStringLiteral("Nascimento")) ? QStringLiteral("F.Nascimento")
                                                                                             : QStringLiteral("NULL");
    const QString cbo = hasColumn(db, QStringLiteral("tbForn"), QStringLiteral("Cbo")) ? QStringLiteral("F.Cbo")
                                                                                     : QStringLiteral("NULL");
    // The beneficiary as stored on the receipt, else the supplier's CPF now
    // (tbRecibos.Cpf is the CPF of the department's ordenador, not the payee's).
    const QString cpf = digitsOf(QStringLiteral("COALESCE(NULLIF(%1, ''), F.CPF)").arg(optional(QStringLiteral("CpfForn"), QStringLiteral("NULL"))));
    const QString cnpj = QStringLiteral("COALESCE(NULLIF(%1, ''), 'SEC' || R.Secretaria)")
                             .arg(digitsOf(QStringLiteral("COALESCE(NULLIF(%1, ''), S.CNPJ)")
                                               .arg(optional(QStringLiteral("CnpjFonte"), QStringLiteral("NULL")))));
    return QStringLiteral(
               "SELECT * FROM (SELECT R.Cod AS cod, R.Data AS dia, R.Tipo AS tipo, R.Secretaria AS sec, R.Total AS total, "
               "R.Inss AS inss, R.Iss AS iss, R.Irrf AS irrf, %1 AS sestsenat, %2 AS encargos, R.Liquido AS liquido, "
               "COALESCE(R.BaseIR, V.BaseIR, 100) AS baseir, V.BaseInss AS baseinss, R.Forn AS forn, F.NOME AS nome, "
               "%5 AS nascimento, %3 AS cpf, %4 AS cnpj, F.DEP AS dep, %6 AS cbo "
               "FROM tbRecibos R LEFT JOIN tbForn F ON F.CODIGO = R.Forn "
               "LEFT JOIN tbSec S ON S.COD = R.Secretaria LEFT JOIN tbServicos V ON V.Doc = R.Serv "
               "WHERE R.Data >= :de AND R.Data < :ate AND R.Total > 0) X "
               "ORDER BY %7, X.cpf, X.cnpj, X.dia, X.cod")
        .arg(optional(QStringLiteral("SestSenat"), QStringLiteral("0")), optional(QStringLiteral("Encargos"), QStringLiteral("0")),
             cpf, cnpj, birth, cbo)
        .arg(declaringRoot(centralisedSources));
}

Money money(const QVariant &v)
{
    return Money::fromReais(v.toDouble());
}

} // namespace

namespace EventStore {

int forEachBeneficiary(const Database &db, int year, int month, const std::function<void(BeneficiaryMonth &&)> &take,
                       bool requireCnpj)
{
    const QDate first(year, month, 1);
    // Read before the month's rows: on a server they arrive as they are read,
    // and no other statement may run on the connection meanwhile.
    const QHash<QString, QString> roots = centralised(db);
    const TaxRuleSets rules = TaxRuleStore::load(db);
    Query q(db, monthStatement(db, int(roots.size())));
    q.bind("de", first.toString(Qt::ISODate)).bind("ate", first.addMonths(1).toString(Qt::ISODate));
    int i = 0;
    for (auto it = roots.cbegin(); it != roots.cend(); ++it, ++i)
        q.bind(QStringLiteral("fonte%1").arg(i), it.key()).bind(QStringLiteral("raiz%1").arg(i), it.value());
    q.exec();
    BeneficiaryMonth current;
    QSet<QString> suppliers;
    int rows = 0;
    auto flush = [&] {
        if (current.receipts.isEmpty())
            return;
        take(std::move(current));
        current = BeneficiaryMonth();
        suppliers.clear();
    };
    while (q.next()) {
        ++rows;
        const QString cnpj = q.value(17).toString();
        const QString cpf = q.value(16).toString();
        const QString code = q.value(0).toString().trimmed();
        if (requireCnpj && (cnpj.size() != 14 || cnpj.startsWith(QLatin1String("SEC"))))
            throw EventError(QStringLiteral("A secretaria %1 do recibo %2 não tem CNPJ válido (\"%3\"): informe-o no "
                                            "cadastro de secretarias.")
                                 .arg(q.value(3).toString().trimmed(), code,
                                      cnpj.startsWith(QLatin1String("SEC")) ? QString() : cnpj));
        if (cpf.isEmpty() && requireCnpj)
            throw EventError(QStringLiteral("O recibo %1 (fornecedor %2) não tem CPF.").arg(code, q.value(13).toString().trimmed()));
        if (cnpj != current.cnpj || cpf != current.cpf) {
            flush();
            current.cnpj = cnpj;
            current.cpf = cpf;
        }
        const QString supplier = q.value(13).toString().trimmed();
        if (!suppliers.contains(supplier)) {
            suppliers.insert(supplier);
            current.suppliers += (current.suppliers.isEmpty() ? QString() : QStringLiteral(", ")) + supplier;
        }
        if (current.name.trimmed().isEmpty())
            current.name = q.value(14).toString().trimmed();
        if (!current.birth.isValid())
            current.birth = QDate::fromString(q.value(15).toString().trimmed().left(10), Qt::ISODate);
        if (current.cbo.isEmpty())
            current.cbo = digitsOnly(q.value(19).toString());

        PaidReceipt r;
        r.code = code;
        r.date = QDate::fromString(q.value(1).toString().left(10), Qt::ISODate);
        r.kind = q.value(2).toString().trimmed();
        r.department = q.value(3).toString().trimmed();
        r.total = money(q.value(4));
        r.inss = money(q.value(5));
        r.iss = money(q.value(6));
        r.irrf = money(q.value(7));
        r.sestSenat = money(q.value(8));
        r.charges = money(q.value(9));
        r.net = money(q.value(10));
        r.irBasePercent = q.value(11).toDouble();
        // The service's INSS base; when the service is gone, the law's: 20 %
        // of a freight, all of any other payment.
        r.inssBasePercent = q.value(12).isNull() ? (r.kind == ReceiptKind::Transportes ? 20.0 : 100.0)
                                                 : q.value(12).toDouble();
        if (const TaxRuleSet *set = rules.inForceOn(r.date)) {
            const int dependants = std::max(0, q.value(18).toString().trimmed().toInt());
            r.dependantsDeduction = Money::fromDecimal(Decimal::fromInteger(dependants) * set->parameters.dependantDeduction);
            r.simplifiedDiscount = Money::fromDecimal(set->parameters.simplifiedDiscount);
        }
        current.receipts << r;
    }
    flush();
    return rows;
}

QHash<QString, QString> sourceNames(const Database &db)
{
    QHash<QString, QString> names;
    Query departments(db, QStringLiteral("SELECT COD, DESCRICAO, %1 FROM tbSec ORDER BY COD")
                              .arg(digitsOf(QStringLiteral("CNPJ"))));
    departments.exec();
    while (departments.next()) {
        const QString cnpj = departments.value(2).toString();
        const QString key = cnpj.isEmpty() ? QStringLiteral("SEC") + departments.value(0).toString().trimmed() : cnpj;
        if (!names.contains(key))
            names.insert(key, departments.value(1).toString().trimmed());
    }
    if (!TableNames::columns(db, QStringLiteral("tbFontes")).isEmpty()) {
        Query sources(db, QStringLiteral("SELECT CNPJ, Nome FROM tbFontes"));
        sources.exec();
        while (sources.next()) {
            const QString name = sources.value(1).toString().trimmed();
            if (!name.isEmpty())
                names.insert(sources.value(0).toString().trimmed(), name);
        }
    }
    return names;
}

QHash<QString, QString> departmentNames(const Database &db)
{
    QHash<QString, QString> names;
    Query q(db, QStringLiteral("SELECT COD, DESCRICAO FROM tbSec"));
    q.exec();
    while (q.next())
        names.insert(q.value(0).toString().trimmed(), q.value(1).toString().trimmed());
    return names;
}

int countMonthRows(const Database &db, int year, int month)
{
    const QDate first(year, month, 1);
    Query q(db, monthStatement(db));
    q.bind("de", first.toString(Qt::ISODate)).bind("ate", first.addMonths(1).toString(Qt::ISODate));
    q.exec();
    int rows = 0;
    while (q.next())
        ++rows;
    return rows;
}

} // namespace EventStore

#include "supplierstore.h"

#include "data/audit.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/query.h"
#include "registries/cpf.h"
#include "registries/recordchecks.h"

#include <QSet>

namespace SupplierStore {

QList<Registered> withSameCpf(const Database &db, const QString &cpf, const QString &exceptCode)
{
    QList<Registered> found;
    const QString digits = digitsOnly(cpf);
    if (digits.isEmpty())
        return found;
    Query q(db, QStringLiteral("SELECT CODIGO, NOME, DEP FROM tbForn WHERE %1 = :cpf AND CODIGO <> :code ORDER BY CODIGO")
                    .arg(db.dialect().digits(QStringLiteral("CPF"))));
    q.bind("cpf", digits).bind("code", exceptCode).exec();
    while (q.next())
        found.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString().trimmed()});
    return found;
}

QString sameCpfWarning(const QList<Registered> &others, const QString &dependants)
{
    QStringList names, differing;
    const int mine = dependants.trimmed().toInt();
    for (const Registered &o : others) {
        names << QStringLiteral("%1 (%2)").arg(o.code, o.name.trimmed());
        if (o.dependants.toInt() != mine)
            differing << QStringLiteral("%1 tem %2").arg(o.code, o.dependants.isEmpty() ? QStringLiteral("0") : o.dependants);
    }
    QString text = QStringLiteral("Este CPF já está cadastrado no fornecedor %1. Os pagamentos a ambos são somados "
                                  "no mês (INSS e IRRF) e no comprovante de rendimentos.")
                       .arg(names.join(QStringLiteral(", ")));
    if (!differing.isEmpty())
        text += QStringLiteral(" O número de dependentes difere (%1; este tem %2): cada recibo usa o do cadastro "
                               "pelo qual é emitido. Deixe-os iguais.")
                    .arg(differing.join(QStringLiteral(", ")))
                    .arg(mine);
    return text;
}

namespace {

QDate firstDay(QDate month)
{
    return QDate(month.year(), month.month(), 1);
}

} // namespace

QList<OtherSource> otherSources(const Database &db, const QString &supplier, QDate month)
{
    QList<OtherSource> found;
    Query q(db, QStringLiteral("SELECT Inscricao, Remuneracao, Inss, Categoria FROM tbOutrasFontes "
                               "WHERE Forn = :f AND Mes = :m ORDER BY Inscricao"));
    q.bind("f", supplier).bind("m", firstDay(month)).exec();
    while (q.next())
        found.append({q.value(0).toString(), Money::fromReais(q.value(1).toDouble()), Money::fromReais(q.value(2).toDouble()),
                      q.value(3).toString()});
    return found;
}

QString otherSourceProblem(const Database &db, const OtherSource &s)
{
    const QString digits = digitsOnly(s.inscription);
    if (digits.size() == 14 ? !RecordChecks::isValidCnpj(digits) : !(digits.size() == 11 && Cpf::isValid(digits)))
        return QStringLiteral("Outras fontes: informe o CNPJ (ou CPF) válido de quem pagou");
    if (digits.size() == 14) {
        Query own(db, QStringLiteral("SELECT COD FROM tbSec WHERE SUBSTR(%1, 1, 8) = :root ORDER BY COD LIMIT 1")
                          .arg(db.dialect().digits(QStringLiteral("CNPJ"))));
        if (const QVariant department = own.bind("root", digits.left(8)).scalar(); !department.isNull())
            return QStringLiteral("Outras fontes: o CNPJ %1 é da mesma pessoa jurídica da secretaria %2; os "
                                  "pagamentos dela já são somados no mês")
                .arg(digits, department.toString());
    }
    if (s.remuneration <= Money())
        return QStringLiteral("Outras fontes: informe a remuneração paga pela outra fonte");
    if (s.inss < Money() || s.inss > s.remuneration)
        return QStringLiteral("Outras fontes: o INSS retido deve estar entre zero e a remuneração");
    if (s.category.size() != 3 || digitsOnly(s.category) != s.category)
        return QStringLiteral("Outras fontes: a categoria do trabalhador tem 3 dígitos (701 para contribuinte individual)");
    return {};
}

void setOtherSources(const Database &db, const QString &supplier, QDate month, const QList<OtherSource> &sources)
{
    QSet<QString> seen;
    for (const OtherSource &s : sources) {
        if (const QString problem = otherSourceProblem(db, s); !problem.isEmpty())
            throw DbError(problem);
        if (seen.contains(digitsOnly(s.inscription)))
            throw DbError(QStringLiteral("Outras fontes: a fonte %1 está repetida no mês").arg(s.inscription));
        seen.insert(digitsOnly(s.inscription));
    }
    const QDate first = firstDay(month);
    Transaction tx(db);
    Query(db, QStringLiteral("DELETE FROM tbOutrasFontes WHERE Forn = :f AND Mes = :m")).bind("f", supplier).bind("m", first).exec();
    Query insert(db, QStringLiteral("INSERT INTO tbOutrasFontes (Forn, Mes, Inscricao, Remuneracao, Inss, Categoria) "
                                    "VALUES (:f, :m, :i, :r, :inss, :c)"));
    QStringList detail;
    for (const OtherSource &s : sources) {
        insert.bind("f", supplier).bind("m", first).bind("i", digitsOnly(s.inscription))
            .bind("r", s.remuneration.toReais()).bind("inss", s.inss.toReais()).bind("c", s.category).exec();
        detail << QStringLiteral("%1: remuneração %2, INSS %3")
                      .arg(digitsOnly(s.inscription), MoneyFormat::plain(s.remuneration), MoneyFormat::plain(s.inss));
    }
    Audit::record(db, Audit::RecordChanged, QStringLiteral("tbOutrasFontes"),
                  QStringLiteral("%1 %2").arg(supplier, first.toString(QStringLiteral("MM/yyyy"))),
                  detail.isEmpty() ? QStringLiteral("sem outras fontes no mês") : detail.join(QStringLiteral("; ")));
    tx.commit();
}

void putOtherSource(const Database &db, const QString &supplier, QDate month, const OtherSource &source)
{
    QList<OtherSource> sources;
    for (const OtherSource &s : otherSources(db, supplier, month)) {
        if (s.inscription != digitsOnly(source.inscription))
            sources << s;
    }
    sources << source;
    setOtherSources(db, supplier, month, sources);
}

} // namespace SupplierStore

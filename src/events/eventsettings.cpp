#include "eventsettings.h"

#include "registries/cpf.h"

#include <QRegularExpression>

#include <stdexcept>

const QString EventSettings::Services = QStringLiteral("SERVIÇOS");
const QString EventSettings::Trips = QStringLiteral("VIAGENS");
const QString EventSettings::CargoTransport = QStringLiteral("TRANSPORTES - CARGA");
const QString EventSettings::PassengerTransport = QStringLiteral("TRANSPORTES - PASSAGEIROS");
const QString EventSettings::Rent = QStringLiteral("ALUGUEL DE IMÓVEIS");
const QString EventSettings::InssOnly = QStringLiteral("BASE SÓ DO INSS");
const QString EventSettings::IrOnly = QStringLiteral("BASE SÓ DO IRRF");
const QString EventSettings::Untaxed = QStringLiteral("PARCELA NÃO TRIBUTÁVEL");
const QString EventSettings::InssWithheld = QStringLiteral("DESCONTO INSS");
const QString EventSettings::IrrfWithheld = QStringLiteral("DESCONTO IRRF");
const QString EventSettings::SestWithheld = QStringLiteral("DESCONTO SEST");
const QString EventSettings::SenatWithheld = QStringLiteral("DESCONTO SENAT");
const QString EventSettings::IssWithheld = QStringLiteral("DESCONTO ISS");
const QString EventSettings::DefaultTable = QStringLiteral("ZELVARIN");
const QString EventSettings::DefaultLegalNature = QStringLiteral("1031");

QList<EventSettings::Role> EventSettings::defaultRoles()
{
    // Categories: eSocial Tabela 01 (701 self-employed in general, 711
    // passenger and 712 cargo autonomous drivers). CBO 7825-10 (truck
    // driver), 7823-05 (car driver); services default to 5143-20, an office
    // sets its own. Rent: EFD-Reinf Tabela 01, 13002.
    const QString t = DefaultTable;
    return {
        {Services, QStringLiteral("SERVICOS"), t, QStringLiteral("701"), QStringLiteral("514320"), {}},
        {Trips, QStringLiteral("VIAGENS"), t, QStringLiteral("701"), QStringLiteral("782305"), {}},
        {CargoTransport, QStringLiteral("FRETECARGA"), t, QStringLiteral("712"), QStringLiteral("782510"), {}},
        {PassengerTransport, QStringLiteral("FRETEPASS"), t, QStringLiteral("711"), QStringLiteral("782305"), {}},
        {Rent, {}, {}, {}, {}, QStringLiteral("13002")},
        {InssOnly, QStringLiteral("BASEINSS"), t, {}, {}, {}},
        {IrOnly, QStringLiteral("BASEIRRF"), t, {}, {}, {}},
        {Untaxed, QStringLiteral("NAOTRIB"), t, {}, {}, {}},
        {InssWithheld, QStringLiteral("DESCINSS"), t, {}, {}, {}},
        {IrrfWithheld, QStringLiteral("DESCIRRF"), t, {}, {}, {}},
        {SestWithheld, QStringLiteral("DESCSEST"), t, {}, {}, {}},
        {SenatWithheld, QStringLiteral("DESCSENAT"), t, {}, {}, {}},
        {IssWithheld, QStringLiteral("DESCISS"), t, {}, {}, {}},
    };
}

EventSettings::RubricData EventSettings::rubricData(const QString &roleName)
{
    // Earnings of a self-employed person: natRubr 3501 (remuneração por
    // prestação de serviços), base of the monthly contribution (codIncCP 11)
    // and of the monthly income (codIncIRRF 11). The part of a freight that
    // is not taxable (Lei 7.713/1988 art. 9) is codIncIRRF 701. Discounts:
    // the INSS of the insured (codIncCP 31) is a deduction of the IRRF base
    // (codIncIRRF 41); the IRRF is its retention (31); SEST and SENAT are
    // codIncCP 34 and 35; they and the ISS are not a matter of income tax
    // (codIncIRRF 9: passes through the payment, neither income, retention
    // nor deduction). No rubric is a base of FGTS (00).
    struct Row
    {
        const QString *role;
        const char *description;
        const char *nature;
        const char *kind;
        const char *cp;
        const char *irrf;
    };
    static const Row rows[] = {
        {&Services, "Remuneração de serviços prestados por contribuinte individual", "3501", "1", "11", "11"},
        {&Trips, "Remuneração de viagens de contribuinte individual", "3501", "1", "11", "11"},
        {&CargoTransport, "Frete de transportador autônomo de carga - base do IRRF", "3501", "1", "11", "11"},
        {&PassengerTransport, "Frete de transportador autônomo de passageiros - base do IRRF", "3501", "1", "11", "11"},
        {&InssOnly, "Parcela do frete base só do INSS (não tributável no IRRF)", "3501", "1", "11", "701"},
        {&IrOnly, "Parcela base só do IRRF", "3501", "1", "00", "11"},
        {&Untaxed, "Parcela do frete que não é base do INSS nem do IRRF", "3501", "1", "00", "701"},
        {&InssWithheld, "Desconto de INSS do contribuinte individual", "9201", "2", "31", "41"},
        {&IrrfWithheld, "Desconto de IRRF", "9203", "2", "00", "31"},
        {&SestWithheld, "Desconto de contribuição ao SEST", "9299", "2", "34", "9"},
        {&SenatWithheld, "Desconto de contribuição ao SENAT", "9299", "2", "35", "9"},
        {&IssWithheld, "Desconto de ISS retido", "9299", "2", "00", "9"},
    };
    for (const Row &r : rows) {
        if (*r.role == roleName)
            return {QString::fromUtf8(r.description), QString::fromLatin1(r.nature), QString::fromLatin1(r.kind),
                    QString::fromLatin1(r.cp), QString::fromLatin1(r.irrf), QStringLiteral("00")};
    }
    throw std::out_of_range(roleName.toStdString());
}

EventSettings EventSettings::defaults()
{
    EventSettings s;
    s.roles = defaultRoles();
    return s;
}

const EventSettings::Role &EventSettings::role(const QString &name) const
{
    for (const Role &r : roles) {
        if (r.name == name)
            return r;
    }
    throw std::out_of_range(name.toStdString());
}

QString EventSettings::declarant(const QString &cnpj) const
{
    const QString set = declarantByCnpj.value(cnpj).trimmed();
    return set.isEmpty() ? cnpj : set;
}

QString EventSettings::legalNature(const QString &cnpj) const
{
    const QString set = legalNatureByCnpj.value(declarant(cnpj)).trimmed();
    return set.isEmpty() ? DefaultLegalNature : set;
}

QString EventSettings::lotacao(const QString &department) const
{
    const QString set = lotacaoByDepartment.value(department).trimmed();
    return set.isEmpty() ? department.trimmed() : set;
}

QString EventSettings::inscription(const QString &cnpj) const
{
    static const QStringList federal{QStringLiteral("1015"), QStringLiteral("1040"), QStringLiteral("1074"),
                                     QStringLiteral("1163"), QStringLiteral("1341")};
    const QString who = declarant(cnpj);
    return federal.contains(legalNature(who)) ? who : who.left(8);
}

bool EventSettings::isPublicBody(const QString &cnpj) const
{
    return legalNature(cnpj).startsWith(QLatin1Char('1'));
}

QStringList EventSettings::problems() const
{
    static const QRegularExpression digits4(QStringLiteral("^\\d{4}$"));
    static const QRegularExpression digits3(QStringLiteral("^\\d{3}$"));
    static const QRegularExpression digits5(QStringLiteral("^\\d{5}$"));
    static const QRegularExpression digits6(QStringLiteral("^\\d{6}$"));
    QStringList out;
    // Set or not, what is typed must fit; with the closing on it is required
    // (R-4099: ideRespInf when tpInsc is 1, a CNPJ).
    const Responsible &who = responsible;
    if (closesPeriod && who.name.trimmed().isEmpty())
        out << QStringLiteral("Responsável pelas informações: informe o nome (exigido no R-4099).");
    if (who.name.trimmed().size() > 70)
        out << QStringLiteral("Responsável pelas informações: o nome tem no máximo 70 caracteres.");
    if ((closesPeriod || !who.cpf.trimmed().isEmpty()) && !Cpf::isValid(who.cpf.trimmed()))
        out << QStringLiteral("Responsável pelas informações: CPF inválido (11 dígitos).");
    if (!who.phone.isEmpty() && !QRegularExpression(QStringLiteral("^\\d{10,13}$")).match(who.phone).hasMatch())
        out << QStringLiteral("Responsável pelas informações: o telefone tem de 10 a 13 dígitos, com o DDD.");
    if (!who.email.isEmpty()
        && (who.email.size() > 60
            || !QRegularExpression(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$")).match(who.email).hasMatch()))
        out << QStringLiteral("Responsável pelas informações: e-mail inválido (até 60 caracteres).");
    for (auto it = legalNatureByCnpj.cbegin(); it != legalNatureByCnpj.cend(); ++it) {
        if (!it.value().trimmed().isEmpty() && !digits4.match(it.value().trimmed()).hasMatch())
            out << QStringLiteral("CNPJ %1: a natureza jurídica deve ter 4 dígitos.").arg(it.key());
    }
    static const QRegularExpression digits14(QStringLiteral("^\\d{14}$"));
    for (auto it = declarantByCnpj.cbegin(); it != declarantByCnpj.cend(); ++it) {
        if (!it.value().trimmed().isEmpty() && !digits14.match(it.value().trimmed()).hasMatch())
            out << QStringLiteral("CNPJ %1: o CNPJ sob o qual a fonte é declarada deve ter 14 dígitos.").arg(it.key());
    }
    for (auto it = lotacaoByDepartment.cbegin(); it != lotacaoByDepartment.cend(); ++it) {
        if (it.value().trimmed().size() > 30)
            out << QStringLiteral("Secretaria %1: o código de lotação tem no máximo 30 caracteres.").arg(it.key());
    }
    for (const Role &def : defaultRoles()) {
        const Role *r = nullptr;
        for (const Role &candidate : roles) {
            if (candidate.name == def.name)
                r = &candidate;
        }
        if (!r) {
            out << QStringLiteral("%1: falta a configuração.").arg(def.name);
            continue;
        }
        if (def.name == Rent) {
            if (!digits5.match(r->nature).hasMatch())
                out << QStringLiteral("%1: a natureza do rendimento deve ter 5 dígitos.").arg(def.name);
            continue;
        }
        if (r->rubric.trimmed().isEmpty() || r->rubric.size() > 30)
            out << QStringLiteral("%1: informe o código da rubrica (até 30 caracteres).").arg(def.name);
        if (r->table.trimmed().isEmpty() || r->table.size() > 8)
            out << QStringLiteral("%1: informe a tabela de rubricas (até 8 caracteres).").arg(def.name);
        if (!def.category.isEmpty()) {
            if (!digits3.match(r->category).hasMatch())
                out << QStringLiteral("%1: a categoria do trabalhador deve ter 3 dígitos.").arg(def.name);
            if (!digits6.match(r->cbo).hasMatch())
                out << QStringLiteral("%1: o CBO deve ter 6 dígitos.").arg(def.name);
        }
    }
    return out;
}

#include "eventxml.h"

#include "registries/receiptkind.h"

#include <QXmlStreamWriter>

#include <algorithm>

namespace EventXml {

QString Header::perApur() const
{
    return QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

QString eventId(const QString &inscription, const QDateTime &at, int sequence)
{
    return QStringLiteral("ID1") + inscription.leftJustified(14, QLatin1Char('0'), true)
           + at.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral("%1").arg(sequence, 5, 10, QLatin1Char('0'));
}

QString esocialAmount(Money amount)
{
    return MoneyFormat::plain(amount);
}

QString reinfAmount(Money amount)
{
    QString text = MoneyFormat::plain(amount);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

namespace {

class Writer
{
public:
    Writer() : xml(&bytes) { xml.writeStartDocument(QStringLiteral("1.0")); }
    void open(const char *name) { xml.writeStartElement(QString::fromLatin1(name)); }
    void close() { xml.writeEndElement(); }
    void text(const char *name, const QString &value) { xml.writeTextElement(QString::fromLatin1(name), value); }
    void root(const char *name, const char *ns)
    {
        xml.writeDefaultNamespace(QString::fromLatin1(ns));
        open(name);
    }
    void event(const char *name, const char *idAttribute, const QString &id)
    {
        open(name);
        xml.writeAttribute(QString::fromLatin1(idAttribute), id);
    }
    QByteArray finish()
    {
        xml.writeEndDocument();
        return bytes;
    }
    QByteArray bytes;
    QXmlStreamWriter xml;
};

QString amb(const Header &h)
{
    return QString::number(int(h.environment));
}

// Names are cut to what the leiautes take.
QString personName(const QString &name, int max)
{
    return name.simplified().left(max).trimmed();
}

// ideEvento: an original event (not a rectification) of the month, sent by
// the body's own program. The closing has no indRetif; only S-1200 has
// indApuracao (monthly).
enum class Retif { Yes, No };
enum class Apuracao { Monthly, None };
void eventHeader(Writer &w, const Header &h, Retif retif, Apuracao apuracao)
{
    w.open("ideEvento");
    if (retif == Retif::Yes)
        w.text("indRetif", QStringLiteral("1"));
    if (apuracao == Apuracao::Monthly)
        w.text("indApuracao", QStringLiteral("1"));
    w.text("perApur", h.perApur());
    w.text("tpAmb", amb(h));
    w.text("procEmi", QStringLiteral("1"));
    w.text("verProc", h.processVersion.left(20));
    w.close();
}

void employer(Writer &w, const EventSettings &s, const QString &cnpj)
{
    w.open("ideEmpregador");
    w.text("tpInsc", QStringLiteral("1"));
    w.text("nrInsc", s.inscription(cnpj));
    w.close();
}

void item(Writer &w, const EventSettings::Role &role, Money value)
{
    if (value.cents() <= 0)
        return;
    w.open("itensRemun");
    w.text("codRubr", role.rubric);
    w.text("ideTabRubr", role.table);
    w.text("vrRubr", esocialAmount(value));
    w.text("indApurIR", QStringLiteral("0"));
    w.close();
}

const EventSettings::Role &kindRole(const EventSettings &s, const PaidReceipt &r)
{
    if (r.kind == ReceiptKind::Transportes)
        return s.role(isPassengerTransport(r) ? EventSettings::PassengerTransport : EventSettings::CargoTransport);
    if (r.kind == ReceiptKind::Viagens)
        return s.role(EventSettings::Trips);
    return s.role(EventSettings::Services);
}

QString demonstrative(const PaidReceipt &r)
{
    return r.code.trimmed();
}

} // namespace

RentDeduction rentDeduction(const PaidReceipt &r)
{
    if (r.dependantsDeduction.cents() > 0 && r.dependantsDeduction >= r.simplifiedDiscount)
        return {QStringLiteral("7"), r.dependantsDeduction};
    if (r.simplifiedDiscount.cents() > 0)
        return {QStringLiteral("8"), r.simplifiedDiscount};
    return {};
}

QByteArray remuneration(const Header &header, const EventSettings &settings, const QString &id,
                        const QList<BeneficiaryMonth> &months)
{
    const BeneficiaryMonth &first = months.constFirst();
    Writer w;
    w.root("eSocial", RemunerationNamespace);
    w.event("evtRemun", "Id", id);
    eventHeader(w, header, Retif::Yes, Apuracao::Monthly);
    employer(w, settings, first.cnpj);
    w.open("ideTrabalhador");
    w.text("cpfTrab", first.cpf);
    // Paid by receipt, the person has no S-2300: name and date of birth.
    w.open("infoComplem");
    w.text("nmTrab", personName(first.name, 70));
    w.text("dtNascto", first.birth.toString(Qt::ISODate));
    w.close();
    w.close();
    for (const BeneficiaryMonth &m : months) {
        for (const PaidReceipt &r : m.receipts) {
            const EventSettings::Role &kind = kindRole(settings, r);
            const IncidenceSplit split = splitIncidence(r);
            const SestSenatParts sestSenat = splitSestSenat(r.sestSenat);
            w.open("dmDev");
            w.text("ideDmDev", demonstrative(r));
            w.text("codCateg", kind.category);
            w.open("infoPerApur");
            w.open("ideEstabLot");
            w.text("tpInsc", QStringLiteral("1"));
            w.text("nrInsc", m.cnpj);
            w.text("codLotacao", settings.lotacao(r.department));
            w.open("remunPerApur");
            item(w, kind, split.both);
            item(w, settings.role(EventSettings::InssOnly), split.inssOnly);
            item(w, settings.role(EventSettings::IrOnly), split.irOnly);
            item(w, settings.role(EventSettings::Untaxed), split.neither);
            item(w, settings.role(EventSettings::InssWithheld), r.inss);
            item(w, settings.role(EventSettings::IrrfWithheld), r.irrf);
            item(w, settings.role(EventSettings::SestWithheld), sestSenat.sest);
            item(w, settings.role(EventSettings::SenatWithheld), sestSenat.senat);
            item(w, settings.role(EventSettings::IssWithheld), r.iss);
            w.close(); // remunPerApur
            w.close(); // ideEstabLot
            w.close(); // infoPerApur
            w.open("infoComplCont");
            w.text("codCBO", m.cbo.size() == 6 ? m.cbo : kind.cbo);
            w.close();
            w.close(); // dmDev
        }
    }
    w.close(); // evtRemun
    w.close(); // eSocial
    return w.finish();
}

QByteArray rubric(const Header &header, const EventSettings &settings, const QString &id, const QString &cnpj,
                  const EventSettings::Role &role, const QString &iniValid, TableOperation operation)
{
    const EventSettings::RubricData data = EventSettings::rubricData(role.name);
    Writer w;
    w.root("eSocial", RubricNamespace);
    w.event("evtTabRubrica", "Id", id);
    w.open("ideEvento");
    w.text("tpAmb", amb(header));
    w.text("procEmi", QStringLiteral("1"));
    w.text("verProc", header.processVersion.left(20));
    w.close();
    employer(w, settings, cnpj);
    w.open("infoRubrica");
    w.open(operation == TableOperation::Include ? "inclusao" : "alteracao");
    w.open("ideRubrica");
    w.text("codRubr", role.rubric);
    w.text("ideTabRubr", role.table);
    w.text("iniValid", iniValid);
    w.close();
    w.open("dadosRubrica");
    w.text("dscRubr", data.description);
    w.text("natRubr", data.nature);
    w.text("tpRubr", data.kind);
    w.text("codIncCP", data.cp);
    w.text("codIncIRRF", data.irrf);
    w.text("codIncFGTS", data.fgts);
    // Required of a public administration (natureza jurídica 1xxx): none of
    // these is part of the remuneration ceiling of public servants.
    if (settings.isPublicBody(cnpj))
        w.text("tetoRemun", QStringLiteral("N"));
    w.close(); // dadosRubrica
    w.close(); // inclusao / alteracao
    w.close(); // infoRubrica
    w.close(); // evtTabRubrica
    w.close(); // eSocial
    return w.finish();
}

QByteArray payments(const Header &header, const EventSettings &settings, const QString &id,
                    const QList<BeneficiaryMonth> &months)
{
    const BeneficiaryMonth &first = months.constFirst();
    Writer w;
    w.root("eSocial", PaymentsNamespace);
    w.event("evtPgtos", "Id", id);
    eventHeader(w, header, Retif::Yes, Apuracao::None);
    employer(w, settings, first.cnpj);
    w.open("ideBenef");
    w.text("cpfBenef", first.cpf);
    for (const BeneficiaryMonth &m : months) {
        for (const PaidReceipt &r : m.receipts) {
            w.open("infoPgto");
            w.text("dtPgto", r.date.toString(Qt::ISODate));
            w.text("tpPgto", QStringLiteral("1"));
            w.text("perRef", header.perApur());
            w.text("ideDmDev", demonstrative(r));
            w.text("vrLiq", esocialAmount(r.net));
            w.close();
        }
    }
    w.close(); // ideBenef
    w.close();
    w.close();
    return w.finish();
}

QByteArray rentPayments(const Header &header, const EventSettings &settings, const QString &id,
                        const BeneficiaryMonth &month)
{
    Writer w;
    w.root("Reinf", RentNamespace);
    w.event("evtRetPF", "id", id);
    eventHeader(w, header, Retif::Yes, Apuracao::None);
    w.open("ideContri");
    w.text("tpInsc", QStringLiteral("1"));
    w.text("nrInsc", settings.inscription(month.cnpj));
    if (settings.isPublicBody(month.cnpj)) {
        w.open("infoComplContri");
        w.text("natJur", settings.legalNature(month.cnpj));
        w.close();
    }
    w.close();
    w.open("ideEstab");
    w.text("tpInscEstab", QStringLiteral("1"));
    w.text("nrInscEstab", month.cnpj);
    w.open("ideBenef");
    // nmBenef only for a beneficiary without CPF, and every one here has one
    // (R-4010: "obrigatória e exclusiva se cpfBenef não for informado").
    w.text("cpfBenef", month.cpf);
    w.open("idePgto");
    w.text("natRend", settings.role(EventSettings::Rent).nature);
    bool deducted = false;
    for (const PaidReceipt &r : month.receipts) {
        w.open("infoPgto");
        w.text("dtFG", r.date.toString(Qt::ISODate));
        w.text("vlrRendBruto", reinfAmount(r.total));
        const Money taxable = r.total - std::min(r.charges, r.total);
        w.text("vlrRendTrib", reinfAmount(taxable.cents() > 0 ? taxable : Money()));
        if (r.irrf.cents() > 0)
            w.text("vlrIR", reinfAmount(r.irrf));
        // The month's IRRF takes the deductions off the month's base once:
        // they are told with the first payment that has a taxable part.
        if (!deducted && taxable.cents() > 0) {
            const RentDeduction d = rentDeduction(r);
            if (d.amount.cents() > 0) {
                w.open("detDed");
                w.text("indTpDeducao", d.kind);
                w.text("vlrDeducao", reinfAmount(d.amount));
                w.close();
            }
            deducted = true;
        }
        w.close();
    }
    w.close(); // idePgto
    w.close(); // ideBenef
    w.close(); // ideEstab
    w.close(); // evtRetPF
    w.close(); // Reinf
    return w.finish();
}

QByteArray closing(const Header &header, const EventSettings &settings, const QString &id, const QString &cnpj)
{
    Writer w;
    w.root("Reinf", ClosingNamespace);
    w.event("evtFech", "id", id);
    eventHeader(w, header, Retif::No, Apuracao::None);
    w.open("ideContri");
    w.text("tpInsc", QStringLiteral("1"));
    w.text("nrInsc", settings.inscription(cnpj));
    w.close();
    const EventSettings::Responsible &who = settings.responsible;
    if (!who.name.trimmed().isEmpty()) {
        w.open("ideRespInf");
        w.text("nmResp", personName(who.name, 70));
        w.text("cpfResp", who.cpf.trimmed());
        if (!who.phone.trimmed().isEmpty())
            w.text("telefone", who.phone.trimmed());
        if (!who.email.trimmed().isEmpty())
            w.text("email", who.email.trimmed());
        w.close();
    }
    w.open("infoFech");
    w.text("fechRet", QStringLiteral("0"));
    w.close();
    w.close();
    w.close();
    return w.finish();
}

} // namespace EventXml

#include "monthsummary.h"

#include "bankcalendar.h"
#include "eventstore.h"

#include "registries/receiptkind.h"
#include "layout/layoutparts.h"
#include "reports/incomestatement.h"
#include "reports/reportcsv.h"

#include <QIODevice>
#include <QMap>

namespace MonthSummary {

namespace {

struct SourceSums
{
    Money inss;
    Money inssBase;
    Money sestSenat;
    Money irrfWork;
    Money irrfRent;
    QMap<QString, Money> iss; // by department
};

} // namespace

Money Summary::total() const
{
    Money sum;
    for (const Line &l : lines)
        sum += l.amount;
    return sum;
}

QDate dueDate(int year, int month, int day)
{
    const QDate next = QDate(year, month, 1).addMonths(1);
    return BankCalendar::businessDayOnOrBefore(QDate(next.year(), next.month(), day));
}

Summary load(const Database &db, int year, int month)
{
    Summary summary;
    summary.year = year;
    summary.month = month;
    QMap<QString, SourceSums> sums; // ordered by CNPJ
    summary.receipts = EventStore::forEachBeneficiary(
        db, year, month,
        [&](BeneficiaryMonth &&m) {
            SourceSums &s = sums[m.cnpj];
            for (const PaidReceipt &r : std::as_const(m.receipts)) {
                if (r.kind == ReceiptKind::AluguelDeImoveis) {
                    s.irrfRent += r.irrf;
                } else {
                    s.inss += r.inss;
                    s.inssBase += splitIncidence(r).inssBase();
                    s.sestSenat += r.sestSenat;
                    s.irrfWork += r.irrf;
                }
                if (r.iss.cents() != 0)
                    s.iss[r.department] += r.iss;
            }
        },
        false);
    const QHash<QString, QString> names = EventStore::sourceNames(db);
    const QHash<QString, QString> departments = EventStore::departmentNames(db);
    const QDate due20 = dueDate(year, month, 20);
    summary.deadlines = {{QStringLiteral("Envio dos eventos ao eSocial (S-1200, S-1210)"), dueDate(year, month, 15)},
                         {QStringLiteral("Envio dos eventos à EFD-Reinf (R-4010)"), dueDate(year, month, 15)}};
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        const QString cnpj = it.key();
        const QString name = names.value(cnpj);
        const SourceSums &s = it.value();
        auto add = [&](const QString &item, const QString &code, const QString &department, Money amount, QDate due) {
            if (amount.cents() != 0)
                summary.lines.append({cnpj, name, item, code, department, amount, due});
        };
        add(QStringLiteral("INSS retido dos contribuintes individuais (11%)"), {}, {}, s.inss, due20);
        // Rounded once on the month's base, as the body's contribution is computed.
        const Money employer = Money::fromDecimal(s.inssBase.toDecimal() * Decimal::fromInteger(20).percent());
        add(QStringLiteral("INSS patronal (20% sobre %1)").arg(MoneyFormat::plain(s.inssBase).replace(u'.', u',')), {},
            {}, employer, due20);
        add(QStringLiteral("SEST/SENAT retidos dos transportadores"), {}, {}, s.sestSenat, due20);
        add(QStringLiteral("IRRF - trabalho sem vínculo empregatício"), QStringLiteral("0588"), {}, s.irrfWork, due20);
        add(QStringLiteral("IRRF - aluguéis"), QStringLiteral("3208"), {}, s.irrfRent, due20);
        for (auto d = s.iss.cbegin(); d != s.iss.cend(); ++d)
            add(QStringLiteral("ISS retido - %1").arg(departments.value(d.key(), d.key())), {}, d.key(), d.value(), {});
    }
    return summary;
}

namespace {
QString shownCnpj(const QString &cnpj)
{
    return cnpj.startsWith(QLatin1String("SEC")) ? QStringLiteral("(sem CNPJ)") : IncomeStatement::formattedCnpj(cnpj);
}
QString shownDate(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}
}

bool writeCsv(const Summary &summary, QIODevice &out, QString *error)
{
    auto line = [&](const QStringList &fields) {
        QStringList quoted;
        for (const QString &f : fields)
            quoted << ReportCsv::field(f);
        const QByteArray bytes = (quoted.join(u';') + u'\n').toUtf8();
        if (out.write(bytes) != bytes.size()) {
            if (error)
                *error = out.errorString();
            return false;
        }
        return true;
    };
    if (!line({QStringLiteral("cnpj"), QStringLiteral("fonte"), QStringLiteral("item"), QStringLiteral("codigo"),
               QStringLiteral("secretaria"), QStringLiteral("valor"), QStringLiteral("vencimento")}))
        return false;
    for (const Line &l : summary.lines) {
        if (!line({l.cnpj.startsWith(QLatin1String("SEC")) ? QString() : l.cnpj, l.source, l.item, l.code,
                   l.department, MoneyFormat::plain(l.amount), shownDate(l.due)}))
            return false;
    }
    if (!line({QStringLiteral("TOTAL"), {}, {}, {}, {}, MoneyFormat::plain(summary.total()), {}}))
        return false;
    for (const Deadline &d : summary.deadlines) {
        if (!line({QStringLiteral("PRAZO"), {}, d.what, {}, {}, {}, shownDate(d.date)}))
            return false;
    }
    return true;
}

DataViews views(const Summary &summary)
{
    DataView lines(QString::fromLatin1(LineView),
                   {QStringLiteral("Cnpj"), QStringLiteral("Fonte"), QStringLiteral("Item"), QStringLiteral("Codigo"),
                    QStringLiteral("Valor"), QStringLiteral("Vencimento")});
    for (const Line &l : summary.lines)
        lines.addRow({shownCnpj(l.cnpj), l.source, l.item, l.code, l.amount.toReais(),
                      l.due.isValid() ? shownDate(l.due) : QStringLiteral("lei municipal")});
    return {lines};
}

namespace {
const FontStyle Heading{QStringLiteral("Arial"), 11, true, false};
const FontStyle Caption{QStringLiteral("Arial"), 8, true, false};
const FontStyle Row{QStringLiteral("Arial"), 8, false, false};

using LayoutParts::band;
using LayoutParts::rule;
using LayoutParts::text;
} // namespace

Layout layout(const Summary &summary)
{
    Layout l;
    l.fileName = QStringLiteral("ResumoMes");
    l.title = QStringLiteral("Resumo do mês");
    l.margins = QMarginsF(10, 10, 10, 10);
    l.font = Row;
    const qreal width = l.printableWidth();
    const QString period = QStringLiteral("%1/%2").arg(summary.month, 2, 10, QLatin1Char('0')).arg(summary.year);

    Band header = band(BandType::PageHeader, 16);
    header.elements << text(0, width, 0, 6, Heading, QStringLiteral("RESUMO DO MÊS - ") + period, HAlign::Center)
                    << text(0, width, 6, 4, Row,
                            QStringLiteral("Retenções e contribuições dos recibos do mês, por fonte pagadora (CNPJ)"),
                            HAlign::Center)
                    << text(0, 38, 11, 4, Caption, QStringLiteral("CNPJ")) << text(38, 80, 11, 4, Caption, QStringLiteral("FONTE"))
                    << text(80, 140, 11, 4, Caption, QStringLiteral("ITEM"))
                    << text(140, 150, 11, 4, Caption, QStringLiteral("CÓD."))
                    << text(150, 172, 11, 4, Caption, QStringLiteral("VALOR"), HAlign::Right)
                    << text(174, width, 11, 4, Caption, QStringLiteral("VENCIMENTO")) << rule(15.5, width);

    Band detail = band(BandType::Detail, 4.5);
    detail.view = QLatin1String(LineView);
    detail.elements << text(0, 38, 0, 4.5, Row, QStringLiteral("{Cnpj}")) << text(38, 80, 0, 4.5, Row, QStringLiteral("{Fonte}"))
                    << text(80, 140, 0, 4.5, Row, QStringLiteral("{Item}"))
                    << text(140, 150, 0, 4.5, Row, QStringLiteral("{Codigo}"))
                    << text(150, 172, 0, 4.5, Row, QStringLiteral("{Valor|money}"), HAlign::Right)
                    << text(174, width, 0, 4.5, Row, QStringLiteral("{Vencimento}"));

    Band total = band(BandType::Summary, 8 + 4.5 * qreal(summary.deadlines.size()));
    total.elements << rule(0.5, width) << text(80, 140, 1, 4.5, Caption, QStringLiteral("TOTAL"))
                   << text(150, 172, 1, 4.5, Caption, QStringLiteral("{#sum(Valor)|money}"), HAlign::Right);
    qreal y = 7;
    for (const Deadline &d : summary.deadlines) {
        total.elements << text(80, 172, y, 4.5, Row, QStringLiteral("Prazo: ") + d.what)
                       << text(174, width, y, 4.5, Row, shownDate(d.date));
        y += 4.5;
    }
    l.bands << header << detail << total;
    return l;
}

} // namespace MonthSummary

#include "reportcsv.h"
#include "data/dates.h"

#include "reports/transportir.h"

#include <QSqlQueryModel>
#include <QSqlRecord>

#include <memory>

namespace ReportCsv {

namespace {
QString cell(const QString &fieldName, const QVariant &value)
{
    if (ReceiptList::isMoneyField(fieldName))
        return value.isNull() ? QString() : MoneyFormat::plain(Money::fromReais(value.toDouble()));
    if (fieldName.compare(QStringLiteral("Data"), Qt::CaseInsensitive) == 0) {
        const QDate d = Dates::fromStored(value);
        return d.isValid() ? Dates::typed(d) : value.toString();
    }
    return value.toString();
}

QString line(const QStringList &fields)
{
    QStringList out;
    for (const QString &f : fields)
        out << field(f);
    return out.join(u';') + u'\n';
}
} // namespace

QString field(const QString &text)
{
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString receipts(const Database &db, ReceiptList::View view, const ReceiptList::Filter &filter)
{
    const auto columns = ReceiptList::gridColumns(view);
    const ReceiptList::Columns set = ReceiptList::columnsOf(view);
    QStringList header;
    for (const auto &c : columns)
        header << c.second;
    QString out = line(header);

    std::unique_ptr<QSqlQueryModel> model(ReceiptList::model(db, set, filter));
    QList<int> indexes;
    for (const auto &c : columns)
        indexes << model->record().indexOf(c.first);
    while (model->canFetchMore())
        model->fetchMore();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList fields;
        for (int i = 0; i < columns.size(); ++i)
            fields << cell(columns[i].first, model->index(r, indexes[i]).data());
        out += line(fields);
    }

    const ReceiptList::Totals t = ReceiptList::totals(db, set, filter);
    QStringList total(columns.size());
    total[0] = QStringLiteral("TOTAL");
    for (int i = 0; i < columns.size(); ++i) {
        const QString name = columns[i].first.toLower();
        // The reprint and maintenance windows show no total.
        if (view == ReceiptList::View::Reprint || view == ReceiptList::View::Maintenance)
            break;
        if (name == QStringLiteral("total"))
            total[i] = MoneyFormat::plain(t.total);
        else if (view != ReceiptList::View::Services && name == QStringLiteral("irrf"))
            total[i] = MoneyFormat::plain(t.irrf);
        else if (view != ReceiptList::View::Services && name == QStringLiteral("inss"))
            total[i] = MoneyFormat::plain(t.inss);
        else if (view != ReceiptList::View::Services && name == QStringLiteral("iss"))
            total[i] = MoneyFormat::plain(t.iss);
    }
    return out + line(total);
}

QString transportIr(const Database &db, const QDate &from, const QDate &to)
{
    QString out = line({"FORNECEDOR", "DATA", "TOTAL", "INSS", "IR", "DEPEND."});
    Money total, inss, irrf;
    for (const TransportIr::Supplier &s : TransportIr::load(db, from, to)) {
        for (const TransportIr::Receipt &r : s.receipts) {
            out += line({s.nome, Dates::typed(r.data), MoneyFormat::plain(r.total),
                         MoneyFormat::plain(r.inss), MoneyFormat::plain(r.irrf), s.dep});
        }
        total += s.total;
        inss += s.inss;
        irrf += s.irrf;
    }
    return out + line({"TOTAL", "", MoneyFormat::plain(total), MoneyFormat::plain(inss), MoneyFormat::plain(irrf), ""});
}

} // namespace ReportCsv

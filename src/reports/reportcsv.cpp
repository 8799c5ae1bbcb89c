#include "reportcsv.h"

#include "data/csvtext.h"

#include "data/dates.h"
#include "data/query.h"
#include "data/rawrows.h"
#include "reports/transportir.h"

#include <QIODevice>

namespace ReportCsv {

namespace {

QString cell(const QString &fieldName, const QVariant &value)
{
    if (ReceiptList::isMoneyField(fieldName))
        return value.isNull() ? QString() : MoneyFormat::plain(Money::fromReais(value.toDouble()));
    if (fieldName.compare(QStringLiteral("Data"), Qt::CaseInsensitive) == 0) {
        // Stored as YYYY-MM-DD: turned into dd/MM/yyyy by moving the digits.
        const QString stored = value.toString();
        if (stored.size() >= 10 && stored.at(4) == u'-' && stored.at(7) == u'-') {
            const int y = QStringView(stored).first(4).toInt();
            const int m = QStringView(stored).sliced(5, 2).toInt();
            const int d = QStringView(stored).sliced(8, 2).toInt();
            if (QDate::isValid(y, m, d) && y >= 1000) {
                QString out(10, Qt::Uninitialized);
                QChar *p = out.data();
                const QChar *s = stored.constData();
                p[0] = s[8], p[1] = s[9], p[2] = u'/', p[3] = s[5], p[4] = s[6], p[5] = u'/';
                p[6] = s[0], p[7] = s[1], p[8] = s[2], p[9] = s[3];
                return out;
            }
        }
        const QDate date = Dates::fromStored(value);
        return date.isValid() ? Dates::typed(date) : stored;
    }
    return value.toString();
}

// Lines gathered into blocks before they reach the device.
class Writer
{
public:
    explicit Writer(QIODevice &out) : m_out(out) { m_block.reserve(BlockSize + 4096); }

    void line(const QStringList &fields)
    {
        for (int i = 0; i < fields.size(); ++i) {
            if (i > 0)
                m_block += ';';
            CsvText::append(m_block, fields.at(i).toUtf8());
        }
        endLine();
    }
    // A line given cell by cell, as UTF-8 bytes.
    void cell(QByteArrayView bytes)
    {
        if (m_cells++ > 0)
            m_block += ';';
        CsvText::append(m_block, bytes);
    }
    void endLine()
    {
        m_block += '\n';
        m_cells = 0;
        if (m_block.size() >= BlockSize)
            flush();
    }

    bool finish(QString *error)
    {
        flush();
        if (m_failed && error)
            *error = m_out.errorString();
        return !m_failed;
    }

private:
    static constexpr qsizetype BlockSize = 64 * 1024;

    void flush()
    {
        if (!m_failed && !m_block.isEmpty() && m_out.write(m_block) != m_block.size())
            m_failed = true;
        m_block.clear();
    }

    QIODevice &m_out;
    QByteArray m_block;
    int m_cells = 0;
    bool m_failed = false;
};

} // namespace

QString field(const QString &text)
{
    return CsvText::cell(text);
}

bool receipts(const Database &db, ReceiptList::View view, const ReceiptList::Filter &filter, QIODevice &out,
              QString *error)
{
    const auto columns = ReceiptList::gridColumns(view);
    QStringList names, header;
    for (const auto &c : columns) {
        names << c.first;
        header << c.second;
    }
    Writer writer(out);
    writer.line(header);

    // What each column is, found once: the total it adds to (or none).
    ReceiptList::Totals t;
    QVector<Money *> addsTo;
    for (const QString &name : std::as_const(names)) {
        const QString n = name.toLower();
        addsTo << (n == u"total"       ? &t.total
                   : n == u"irrf"      ? &t.irrf
                   : n == u"inss"      ? &t.inss
                   : n == u"iss"       ? &t.iss
                   : n == u"sestsenat" ? &t.sestSenat
                                       : nullptr);
    }
    // Each cell goes from SQLite's bytes to the file's: no value object per cell.
    enum class Kind { Text, Money, Date };
    QVector<Kind> kinds;
    for (const QString &name : std::as_const(names))
        kinds << (ReceiptList::isMoneyField(name) ? Kind::Money
                  : name.compare(QStringLiteral("Data"), Qt::CaseInsensitive) == 0 ? Kind::Date
                                                                                  : Kind::Text);
    RawRows rows(db, ReceiptList::statement(ReceiptList::columnsOf(view), filter, names));
    ReceiptList::bind(rows, filter);
    char date[10];
    while (rows.next()) {
        for (int i = 0; i < columns.size(); ++i) {
            if (rows.isNull(i)) {
                writer.cell({});
                continue;
            }
            switch (kinds[i]) {
            case Kind::Money: {
                const Money amount = Money::fromReais(rows.number(i));
                writer.cell(MoneyFormat::plain(amount).toLatin1());
                if (addsTo[i])
                    *addsTo[i] += amount;
                break;
            }
            case Kind::Date: {
                // Stored as YYYY-MM-DD: the digits moved to dd/MM/yyyy.
                const QByteArrayView s = rows.text(i);
                if (s.size() >= 10 && s[4] == '-' && s[7] == '-') {
                    const char shown[10] = {s[8], s[9], '/', s[5], s[6], '/', s[0], s[1], s[2], s[3]};
                    std::copy(shown, shown + 10, date);
                    writer.cell(QByteArrayView(date, 10));
                } else {
                    writer.cell(cell(names[i], QString::fromUtf8(s)).toUtf8());
                }
                break;
            }
            case Kind::Text:
                writer.cell(rows.text(i));
                break;
            }
        }
        writer.endLine();
    }

    QStringList total(columns.size());
    total[0] = QStringLiteral("TOTAL");
    for (int i = 0; i < columns.size(); ++i) {
        const QString name = names[i].toLower();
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
        else if (view != ReceiptList::View::Services && name == QStringLiteral("sestsenat"))
            total[i] = MoneyFormat::plain(t.sestSenat);
    }
    writer.line(total);
    return writer.finish(error);
}

bool transportIr(const Database &db, const TransportIr::Filter &filter, QIODevice &out, QString *error)
{
    Writer writer(out);
    writer.line({"FORNECEDOR", "DATA", "TOTAL", "INSS", "IR", "DEPEND."});
    Money total, inss, irrf;
    // Each supplier's receipts are followed by its subtotals, as in the
    // printed report: "NOME;SUBTOTAL;total;inss;ir;".
    QString supplier, name;
    Money subTotal, subInss, subIrrf;
    const auto closeSupplier = [&] {
        if (!supplier.isNull())
            writer.line({name, "SUBTOTAL", MoneyFormat::plain(subTotal), MoneyFormat::plain(subInss),
                         MoneyFormat::plain(subIrrf), ""});
        subTotal = subInss = subIrrf = Money();
    };
    Query q(db, TransportIr::listingStatement(filter));
    TransportIr::bind(q, filter);
    q.exec();
    while (q.next()) {
        const QString code = q.value(6).toString();
        if (code != supplier) {
            closeSupplier();
            supplier = code;
            name = q.value(0).toString();
        }
        const Money t = Money::fromReais(q.value(3).toDouble());
        const Money i = Money::fromReais(q.value(4).toDouble());
        const Money r = Money::fromReais(q.value(5).toDouble());
        writer.line({q.value(0).toString(), Dates::typed(Dates::fromStored(q.value(2))), MoneyFormat::plain(t),
                     MoneyFormat::plain(i), MoneyFormat::plain(r), q.value(1).toString()});
        subTotal += t;
        subInss += i;
        subIrrf += r;
        total += t;
        inss += i;
        irrf += r;
    }
    q.finish();
    closeSupplier();
    writer.line({"TOTAL", "", MoneyFormat::plain(total), MoneyFormat::plain(inss), MoneyFormat::plain(irrf), ""});
    return writer.finish(error);
}

} // namespace ReportCsv

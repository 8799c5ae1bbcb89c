#include "incomestatement.h"

#include "data/dates.h"
#include "data/query.h"
#include "receipts/receiptkind.h"
#include "reports/reportcsv.h"

#include <QHash>

#include <algorithm>
#include <tuple>

namespace IncomeStatement {

namespace {

const QString Everything = QStringLiteral("000000");

Money amount(const QVariant &value)
{
    return value.isNull() ? Money() : Money::fromReais(value.toDouble());
}

QString digitsOnly(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.isDigit())
            out += c;
    }
    return out;
}

// "TORVALINDA/MG", or whichever of the two is known.
QString place(const Statement &s)
{
    const QString city = s.cidade.trimmed();
    const QString state = s.estado.trimmed();
    if (city.isEmpty() || state.isEmpty())
        return city + state;
    return city + u'/' + state;
}

QString key(const Statement &s)
{
    return s.secretaria + u'|' + s.forn + u'|' + s.natureza;
}

} // namespace

QString natureOf(const QString &kind)
{
    return kind == ReceiptKind::AluguelDeImoveis ? Rent : Work;
}

Amounts &Amounts::operator+=(const Amounts &o)
{
    gross += o.gross;
    taxable += o.taxable;
    inss += o.inss;
    irrf += o.irrf;
    return *this;
}

QList<Statement> load(const Database &db, const Filter &filter)
{
    QString sql = QStringLiteral(
        "SELECT R.Secretaria, R.Forn, R.Tipo, R.Data, R.Total, R.BaseIR, R.Inss, R.Irrf, S.DESCRICAO, S.CNPJ, "
        "S.Ordenador, S.TituloOrd, S.CpfOrdenador, S.CIDADE, S.Estado, F.NOME, F.CPF "
        "FROM \"tbRecibos.DB\" R "
        "LEFT JOIN \"tbSec.DB\" S ON (S.COD = R.Secretaria) "
        "LEFT JOIN \"tbForn.DB\" F ON (F.CODIGO = R.Forn) "
        "WHERE (R.Data >= :di) AND (R.Data < :dn)");
    if (filter.department != Everything)
        sql += QStringLiteral(" AND (R.Secretaria = :sec)");
    if (filter.supplier != Everything)
        sql += QStringLiteral(" AND (R.Forn = :forn)");
    sql += QStringLiteral(" ORDER BY R.Data, R.Cod");
    Query q(db, sql);
    q.bind("di", QDate(filter.year, 1, 1)).bind("dn", QDate(filter.year + 1, 1, 1));
    if (filter.department != Everything)
        q.bind("sec", filter.department);
    if (filter.supplier != Everything)
        q.bind("forn", filter.supplier);
    q.exec();

    QList<Statement> statements;
    QHash<QString, int> index;
    while (q.next()) {
        Statement s;
        s.secretaria = q.value(0).toString();
        s.forn = q.value(1).toString();
        s.natureza = natureOf(q.value(2).toString());
        const QString k = key(s);
        auto found = index.constFind(k);
        if (found == index.constEnd()) {
            s.descricao = q.value(8).toString();
            s.cnpj = q.value(9).toString();
            s.ordenador = q.value(10).toString();
            s.tituloOrd = q.value(11).toString();
            s.cpfOrdenador = q.value(12).toString();
            s.cidade = q.value(13).toString();
            s.estado = q.value(14).toString();
            s.nome = q.value(15).toString();
            s.cpf = digitsOnly(q.value(16).toString());
            found = index.insert(k, int(statements.size()));
            statements << s;
        }
        Statement &st = statements[*found];
        Amounts a;
        a.gross = amount(q.value(4));
        const double baseIr = q.value(5).isNull() ? 0 : q.value(5).toDouble();
        a.taxable = Money::fromDecimal(a.gross.toDecimal() * Decimal::fromDouble(baseIr).percent());
        a.inss = amount(q.value(6));
        a.irrf = amount(q.value(7));
        st.total += a;
        const int month = Dates::fromStored(q.value(3)).month();
        if (st.months.isEmpty() || st.months.last().month != month)
            st.months.append(Month{month, {}});
        st.months.last().amounts += a;
    }
    std::stable_sort(statements.begin(), statements.end(), [](const Statement &a, const Statement &b) {
        const auto ka = std::tie(a.descricao, a.secretaria, a.nome, a.forn, a.natureza);
        const auto kb = std::tie(b.descricao, b.secretaria, b.nome, b.forn, b.natureza);
        return ka < kb;
    });
    return statements;
}

Amounts grandTotal(const QList<Statement> &statements)
{
    Amounts total;
    for (const Statement &s : statements)
        total += s.total;
    return total;
}

QString formattedCnpj(const QString &text)
{
    const QString d = digitsOnly(text);
    if (d.size() != 14)
        return text;
    return d.left(2) + u'.' + d.mid(2, 3) + u'.' + d.mid(5, 3) + u'/' + d.mid(8, 4) + u'-' + d.mid(12, 2);
}

DataViews views(const QList<Statement> &statements, int year, const QDate &issued)
{
    DataView main(QString::fromLatin1(StatementView),
                  {"Chave", "Ano", "Exercicio", "Secretaria", "DESCRICAO", "CNPJ", "Ordenador", "TituloOrd",
                   "CpfOrdenador", "CIDADE", "Estado", "Forn", "NOME", "CPF", "Natureza", "Bruto", "Tributavel",
                   "Inss", "Irrf", "NaoTributavel", "Emissao", "Local"});
    DataView months(QString::fromLatin1(MonthView),
                    {"Chave", "Mes", "Bruto", "Tributavel", "Inss", "Irrf", "NaoTributavel"});
    for (const Statement &s : statements) {
        const QString k = key(s);
        const Amounts &t = s.total;
        main.addRow({k, year, year + 1, s.secretaria, s.descricao, formattedCnpj(s.cnpj), s.ordenador, s.tituloOrd,
                     s.cpfOrdenador, s.cidade, s.estado, s.forn, s.nome, s.cpf, s.natureza, t.gross.toReais(),
                     t.taxable.toReais(), t.inss.toReais(), t.irrf.toReais(), t.nonTaxable().toReais(), issued, place(s)});
        for (const Month &m : s.months) {
            const Amounts &a = m.amounts;
            months.addRow({k, QDate(year, m.month, 1), a.gross.toReais(), a.taxable.toReais(), a.inss.toReais(),
                           a.irrf.toReais(), a.nonTaxable().toReais()});
        }
    }
    DataViews out;
    out.add(main);
    out.add(months);
    return out;
}

QString csv(const QList<Statement> &statements)
{
    auto line = [](const QStringList &fields) {
        QStringList out;
        for (const QString &f : fields)
            out << ReportCsv::field(f);
        return out.join(u';') + u'\n';
    };
    auto money = [](const Amounts &a) {
        return QStringList{MoneyFormat::plain(a.gross), MoneyFormat::plain(a.taxable), MoneyFormat::plain(a.inss),
                           MoneyFormat::plain(a.irrf)};
    };
    QString out = line({"secretaria", "cnpj", "fornecedor", "cpf", "nome", "natureza", "bruto", "tributavel", "inss",
                        "irrf"});
    for (const Statement &s : statements)
        out += line(QStringList{s.secretaria, s.cnpj, s.forn, s.cpf, s.nome, s.natureza} + money(s.total));
    return out + line(QStringList{"TOTAL", "", "", "", "", ""} + money(grandTotal(statements)));
}

} // namespace IncomeStatement

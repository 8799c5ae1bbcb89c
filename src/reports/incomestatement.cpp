#include "incomestatement.h"

#include "data/query.h"
#include "data/structurecheck.h"
#include "registries/cpf.h"
#include "registries/receiptkind.h"
#include "reports/reportcsv.h"

#include <QIODevice>

#include <algorithm>

namespace IncomeStatement {

namespace {

const QString Everything = QStringLiteral("000000");

// Columns of the receipts statement.
enum Column {
    Fonte, Pessoa, Cnpj, Cpf, Tipo, Total, Base, Inss, Irrf, SestSenat, Encargos,
    Secretaria, Descricao, NomeEmpresarial, Ordenador, TituloOrd, CpfOrdenador, Cidade, Estado, Forn, Nome,
};

// The year's receipts, each with the key of its statement: the source (the
// CNPJ, or "S" and the department's code without one) and the person (the
// CPF, or "F" and the supplier's code). A receipt stored before these were
// kept takes its department's and supplier's as they are now, and an empty
// BaseIR its service's (100 when the service is gone), as the month look-back
// counts it. Each source is named after its lowest department code of the
// year, each person after their lowest supplier code, so that a statement
// reads the same whatever the filter.
QString statementSql(const QString &where)
{
    // Aliases differ in more than case: the server folds unquoted names.
    return QStringLiteral(
               "WITH rec AS (SELECT R.Secretaria, R.Forn, R.Tipo, R.Total, R.Inss, R.Irrf, R.SestSenat, R.Encargos, "
               "COALESCE(R.BaseIR, (SELECT sv.BaseIR FROM tbServicos sv WHERE sv.Doc = R.Serv), 100) AS Base, "
               "COALESCE(R.CnpjFonte, (SELECT %1 FROM tbSec d WHERE d.COD = R.Secretaria), '') AS Cnpj, "
               "COALESCE(R.CpfForn, (SELECT %2 FROM tbForn b WHERE b.CODIGO = R.Forn), '') AS Cpf "
               "FROM tbRecibos R WHERE R.Data >= :di AND R.Data < :dn), "
               "k AS (SELECT rec.*, CASE WHEN rec.Cnpj = '' THEN 'S' || rec.Secretaria ELSE rec.Cnpj END AS Fonte, "
               "CASE WHEN rec.Cpf = '' THEN 'F' || rec.Forn ELSE rec.Cpf END AS Pessoa FROM rec), "
               "fonte AS (SELECT Fonte, MIN(Secretaria) AS Menor FROM k GROUP BY Fonte), "
               "pessoa AS (SELECT Pessoa, MIN(Forn) AS Codigo FROM k GROUP BY Pessoa) "
               "SELECT k.Fonte, k.Pessoa, k.Cnpj, k.Cpf, k.Tipo, k.Total, k.Base, k.Inss, k.Irrf, k.SestSenat, "
               "k.Encargos, fonte.Menor, sec.DESCRICAO, nome.Nome, sec.Ordenador, sec.TituloOrd, sec.CpfOrdenador, "
               "sec.CIDADE, sec.Estado, pessoa.Codigo, forn.NOME "
               "FROM k JOIN fonte ON fonte.Fonte = k.Fonte JOIN pessoa ON pessoa.Pessoa = k.Pessoa "
               "LEFT JOIN tbSec sec ON sec.COD = fonte.Menor "
               "LEFT JOIN tbFontes nome ON nome.CNPJ = k.Cnpj AND k.Cnpj <> '' "
               "LEFT JOIN tbForn forn ON forn.CODIGO = pessoa.Codigo "
               "%3"
               "ORDER BY COALESCE(nome.Nome, sec.DESCRICAO, '') COLLATE PTBR, k.Fonte, "
               "COALESCE(forn.NOME, '') COLLATE PTBR, k.Pessoa")
        .arg(digitsOf(QStringLiteral("d.CNPJ")), digitsOf(QStringLiteral("b.CPF")), where);
}

Money amount(const QVariant &value)
{
    return value.isNull() ? Money() : Money::fromReais(value.toDouble());
}

// "1.234,56"
QString reais(Money amount)
{
    const qint64 cents = amount.cents();
    QString whole = QString::number((cents < 0 ? -cents : cents) / 100);
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, u'.');
    return (cents < 0 ? QStringLiteral("-") : QString()) + whole + u','
        + QStringLiteral("%1").arg((cents < 0 ? -cents : cents) % 100, 2, 10, QLatin1Char('0'));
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

const QStringList ViewColumns{
    "Ano", "Exercicio", "CNPJ", "Fonte", "Secretaria", "Ordenador", "TituloOrd", "CpfOrdenador", "CIDADE",
    "Estado", "CPF", "NOME", "Forn", "Natureza", "Bruto", "Tributavel", "Inss", "Irrf", "IrrfTrabalho",
    "IrrfAluguel", "NaoTributavel", "Encargos", "SestSenat", "Complementares", "Emissao", "Local"};

QVariantList viewRow(const Statement &s, int year, const QDate &issued)
{
    const Amounts t = s.total();
    return {year, year + 1, formattedCnpj(s.cnpj), s.fonte, s.secretaria, s.ordenador, s.tituloOrd,
            s.cpfOrdenador, s.cidade, s.estado, s.cpf, s.nome, s.forn, natureText(s), t.gross.toReais(),
            t.taxable.toReais(), t.inss.toReais(), t.irrf.toReais(), s.work.irrf.toReais(), s.rent.irrf.toReais(),
            t.exempt.toReais(), t.charges.toReais(), t.sestSenat.toReais(), complementaryInfo(s), issued, place(s)};
}

// The statements as the layout's detail view, read as it runs.
class StatementRows : public RowStream
{
public:
    StatementRows(const Database &db, const Filter &filter, const QDate &issued)
        : m_reader(db, filter), m_year(filter.year), m_issued(issued)
    {
    }
    QStringList columns() const override { return ViewColumns; }
    void narrow(const QVector<int> &) override {}
    void start() override { m_reader.start(); }
    bool next(QVariantList &row, const QVector<int> &wanted) override
    {
        Statement s;
        if (!m_reader.next(s))
            return false;
        const QVariantList values = viewRow(s, m_year, m_issued);
        for (const int c : wanted)
            row[c] = values.at(c);
        return true;
    }
    void finish() override { m_reader.finish(); }

private:
    Reader m_reader;
    int m_year;
    QDate m_issued;
};

} // namespace

QString natureName(Nature nature)
{
    return nature == Nature::Rent ? QStringLiteral("Aluguéis")
                                  : QStringLiteral("Rendimentos do trabalho sem vínculo empregatício");
}

QString natureCode(Nature nature)
{
    return nature == Nature::Rent ? QStringLiteral("3208") : QStringLiteral("0588");
}

Nature natureOf(const QString &kind)
{
    return kind == ReceiptKind::AluguelDeImoveis ? Nature::Rent : Nature::Work;
}

Amounts &Amounts::operator+=(const Amounts &o)
{
    gross += o.gross;
    taxable += o.taxable;
    exempt += o.exempt;
    charges += o.charges;
    inss += o.inss;
    irrf += o.irrf;
    sestSenat += o.sestSenat;
    receipts += o.receipts;
    return *this;
}

Amounts Statement::total() const
{
    Amounts t = work;
    t += rent;
    return t;
}

QList<Nature> Statement::natures() const
{
    QList<Nature> out;
    for (const Nature n : Natures) {
        if (of(n).receipts > 0)
            out << n;
    }
    return out;
}

Reader::Reader(const Database &db, const Filter &filter)
{
    // A chosen department or supplier stands for its source or person whole.
    QString where;
    QString source, person;
    bool sourceByCnpj = false, personByCpf = false;
    if (filter.department != Everything) {
        source = digitsOnly(Query(db, QStringLiteral("SELECT CNPJ FROM tbSec WHERE COD = :c"))
                                .bind(QStringLiteral("c"), filter.department)
                                .scalar()
                                .toString());
        sourceByCnpj = !source.isEmpty();
        if (!sourceByCnpj)
            source = u'S' + filter.department;
        where += sourceByCnpj ? QStringLiteral("k.Cnpj = :source ") : QStringLiteral("k.Fonte = :source ");
    }
    if (filter.supplier != Everything) {
        person = digitsOnly(Query(db, QStringLiteral("SELECT CPF FROM tbForn WHERE CODIGO = :c"))
                                .bind(QStringLiteral("c"), filter.supplier)
                                .scalar()
                                .toString());
        personByCpf = !person.isEmpty();
        if (!personByCpf)
            person = u'F' + filter.supplier;
        if (!where.isEmpty())
            where += QStringLiteral("AND ");
        where += personByCpf ? QStringLiteral("k.Cpf = :person ") : QStringLiteral("k.Pessoa = :person ");
    }
    if (!where.isEmpty())
        where.prepend(QStringLiteral("WHERE "));
    m_query = std::make_unique<Query>(db, statementSql(where));
    m_query->bind(QStringLiteral("di"), QDate(filter.year, 1, 1)).bind(QStringLiteral("dn"), QDate(filter.year + 1, 1, 1));
    if (!source.isEmpty())
        m_query->bind(QStringLiteral("source"), source);
    if (!person.isEmpty())
        m_query->bind(QStringLiteral("person"), person);
}

Reader::~Reader() = default;

void Reader::start()
{
    m_query->exec();
    m_started = true;
    m_pending = m_query->next();
}

bool Reader::next(Statement &s)
{
    if (!m_started)
        start();
    if (!m_pending)
        return false;
    const QString fonte = m_query->value(Fonte).toString();
    const QString pessoa = m_query->value(Pessoa).toString();
    s = Statement();
    s.cnpj = m_query->value(Cnpj).toString();
    s.secretaria = m_query->value(Secretaria).toString();
    const QString company = m_query->value(NomeEmpresarial).toString().trimmed();
    s.fonte = company.isEmpty() ? m_query->value(Descricao).toString() : company;
    s.ordenador = m_query->value(Ordenador).toString();
    s.tituloOrd = m_query->value(TituloOrd).toString();
    s.cpfOrdenador = m_query->value(CpfOrdenador).toString();
    s.cidade = m_query->value(Cidade).toString();
    s.estado = m_query->value(Estado).toString();
    s.cpf = m_query->value(Cpf).toString();
    s.forn = m_query->value(Forn).toString();
    s.nome = m_query->value(Nome).toString();
    do {
        Amounts a;
        a.receipts = 1;
        a.gross = amount(m_query->value(Total));
        const Money base = Money::fromDecimal(a.gross.toDecimal() * Decimal::fromDouble(m_query->value(Base).toDouble()).percent());
        a.charges = amount(m_query->value(Encargos));
        a.taxable = std::max(base - a.charges, Money());
        a.exempt = a.gross - base;
        a.inss = amount(m_query->value(Inss));
        a.irrf = amount(m_query->value(Irrf));
        a.sestSenat = amount(m_query->value(SestSenat));
        (natureOf(m_query->value(Tipo).toString()) == Nature::Rent ? s.rent : s.work) += a;
        m_pending = m_query->next();
    } while (m_pending && m_query->value(Fonte).toString() == fonte && m_query->value(Pessoa).toString() == pessoa);
    return true;
}

void Reader::finish()
{
    m_query->finish();
    m_started = false;
    m_pending = false;
}

QString everyStatementSql()
{
    return statementSql(QString());
}

QList<Statement> load(const Database &db, const Filter &filter)
{
    Reader reader(db, filter);
    QList<Statement> out;
    Statement s;
    while (reader.next(s))
        out << s;
    reader.finish();
    return out;
}

QString formattedCnpj(const QString &text)
{
    const QString d = digitsOnly(text);
    if (d.size() != 14)
        return text;
    return d.left(2) + u'.' + d.mid(2, 3) + u'.' + d.mid(5, 3) + u'/' + d.mid(8, 4) + u'-' + d.mid(12, 2);
}

QString natureText(const Statement &s)
{
    QStringList out;
    for (const Nature n : s.natures())
        out << QStringLiteral("%1 (código %2)").arg(natureName(n), natureCode(n));
    return out.join(QStringLiteral("; "));
}

QString complementaryInfo(const Statement &s)
{
    QStringList lines;
    for (const Nature n : s.natures()) {
        const Amounts &a = s.of(n);
        QString line = QStringLiteral("%1 (código %2): rendimento tributável %3; contribuição previdenciária oficial "
                                      "%4; imposto retido %5")
                           .arg(natureName(n), natureCode(n), reais(a.taxable), reais(a.inss), reais(a.irrf));
        if (a.charges > Money())
            line += QStringLiteral("; encargos excluídos do rendimento (Lei nº 7.739/1989, art. 14) %1")
                        .arg(reais(a.charges));
        lines << line + u'.';
    }
    const Amounts t = s.total();
    if (t.sestSenat > Money())
        lines << QStringLiteral("SEST/SENAT retidos sobre o transporte (Lei nº 8.706/1993, art. 7º): %1.")
                     .arg(reais(t.sestSenat));
    if (t.exempt > Money())
        lines << QStringLiteral("Quadro 4, linha 09: parcela dos rendimentos fora da base de cálculo do imposto "
                                "(transporte: Lei nº 7.713/1988, art. 9º): %1.")
                     .arg(reais(t.exempt));
    return lines.join(u'\n');
}

DataViews views(const Database &db, const Filter &filter, const QDate &issued)
{
    DataViews out;
    out.add(DataView::fromStream(QString::fromLatin1(StatementView),
                                 std::make_shared<StatementRows>(db, filter, issued)));
    return out;
}

bool csv(const Database &db, const Filter &filter, QIODevice &out, QString *error)
{
    auto line = [&out](const QStringList &fields) {
        QStringList quoted;
        for (const QString &f : fields)
            quoted << ReportCsv::field(f);
        const QByteArray bytes = (quoted.join(u';') + u'\n').toUtf8();
        return out.write(bytes) == bytes.size();
    };
    auto money = [](const Amounts &a) {
        return QStringList{MoneyFormat::plain(a.gross), MoneyFormat::plain(a.taxable), MoneyFormat::plain(a.inss),
                           MoneyFormat::plain(a.irrf), MoneyFormat::plain(a.sestSenat)};
    };
    bool written = line({"cnpj", "fonte", "cpf", "nome", "natureza", "bruto", "tributavel", "inss", "irrf",
                         "sest_senat"});
    Reader reader(db, filter);
    Amounts total;
    Statement s;
    while (written && reader.next(s)) {
        for (const Nature n : s.natures()) {
            written = written && line(QStringList{s.cnpj, s.fonte, s.cpf, s.nome, natureName(n)} + money(s.of(n)));
            total += s.of(n);
        }
    }
    reader.finish();
    written = written && line(QStringList{"TOTAL", "", "", "", ""} + money(total));
    if (!written && error)
        *error = out.errorString();
    return written;
}

} // namespace IncomeStatement

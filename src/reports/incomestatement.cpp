#include "incomestatement.h"

#include "registries/cpf.h"
#include "registries/receiptkind.h"
#include "reports/reportcsv.h"
#include "reports/reportstore.h"

#include <QIODevice>

#include <algorithm>

namespace IncomeStatement {

namespace {

// Columns of the receipts statement.
enum Column {
    Fonte, Pessoa, Cnpj, Cpf, Tipo, Total, Base, Inss, Irrf, SestSenat, Encargos,
    Secretaria, Descricao, NomeEmpresarial, Ordenador, TituloOrd, CpfOrdenador, Cidade, Estado, Forn, Nome, Raiz, Pensao, PensaoCpf,
};

bool isHeadOffice(const QString &cnpj)
{
    return cnpj.size() == 14 && QStringView(cnpj).mid(8, 4) == u"0001";
}

// The CNPJ of the head office of a root (8 digits): order 0001 and its check
// digits. Any other text stands as it is.
QString headOffice(const QString &root)
{
    if (root.size() != 8)
        return root;
    QString cnpj = root + QStringLiteral("0001");
    for (const int length : {12, 13}) {
        int sum = 0;
        int weight = length - 7; // 5..2 then 9..2 (12 digits); 6..2 then 9..2 (13)
        for (int i = 0; i < length; ++i) {
            sum += cnpj.at(i).digitValue() * weight;
            weight = weight == 2 ? 9 : weight - 1;
        }
        const int rest = sum % 11;
        cnpj += QString::number(rest < 2 ? 0 : 11 - rest);
    }
    return cnpj;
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
    "IrrfAluguel", "NaoTributavel", "Encargos", "SestSenat", "Complementares", "Emissao", "Local", "Pensao"};

QVariantList viewRow(const Statement &s, int year, const QDate &issued)
{
    const Amounts t = s.total();
    return {year, year + 1, formattedCnpj(s.cnpj), s.fonte, s.secretaria, s.ordenador, s.tituloOrd,
            s.cpfOrdenador, s.cidade, s.estado, s.cpf, s.nome, s.forn, natureText(s), t.gross.toReais(),
            t.taxable.toReais(), t.inss.toReais(), t.irrf.toReais(), s.work.irrf.toReais(), s.rent.irrf.toReais(),
            t.exempt.toReais(), t.charges.toReais(), t.sestSenat.toReais(), complementaryInfo(s), issued, place(s),
            t.alimony.toReais()};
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
    alimony += o.alimony;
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

Reader::Reader(const Database &db, const Filter &filter) : m_rows(std::make_unique<ReportStore::IncomeRows>(db, filter))
{
}

Reader::~Reader() = default;

void Reader::start()
{
    m_rows->start();
    m_started = true;
    m_pending = m_rows->next();
}

bool Reader::next(Statement &s)
{
    if (!m_started)
        start();
    if (!m_pending)
        return false;
    const QString fonte = m_rows->value(Fonte).toString();
    const QString pessoa = m_rows->value(Pessoa).toString();
    s = Statement();
    s.cnpj = m_rows->value(Cnpj).toString();
    const QString root = m_rows->value(Raiz).toString();
    s.secretaria = m_rows->value(Secretaria).toString();
    const QString company = m_rows->value(NomeEmpresarial).toString().trimmed();
    s.fonte = company.isEmpty() ? m_rows->value(Descricao).toString() : company;
    s.ordenador = m_rows->value(Ordenador).toString();
    s.tituloOrd = m_rows->value(TituloOrd).toString();
    s.cpfOrdenador = m_rows->value(CpfOrdenador).toString();
    s.cidade = m_rows->value(Cidade).toString();
    s.estado = m_rows->value(Estado).toString();
    s.cpf = m_rows->value(Cpf).toString();
    s.forn = m_rows->value(Forn).toString();
    s.nome = m_rows->value(Nome).toString();
    s.alimonyCpf = m_rows->value(PensaoCpf).toString();
    do {
        Amounts a;
        a.receipts = 1;
        a.gross = amount(m_rows->value(Total));
        const Money base = Money::fromDecimal(a.gross.toDecimal() * Decimal::fromDouble(m_rows->value(Base).toDouble()).percent());
        a.charges = amount(m_rows->value(Encargos));
        a.taxable = std::max(base - a.charges, Money());
        a.exempt = a.gross - base;
        a.inss = amount(m_rows->value(Inss));
        a.irrf = amount(m_rows->value(Irrf));
        a.sestSenat = amount(m_rows->value(SestSenat));
        a.alimony = amount(m_rows->value(Pensao));
        (natureOf(m_rows->value(Tipo).toString()) == Nature::Rent ? s.rent : s.work) += a;
        // Paid under several CNPJs of one root: the legal person's, the head
        // office's (0001), whether or not it paid itself.
        if (const QString cnpj = m_rows->value(Cnpj).toString(); cnpj != s.cnpj && !isHeadOffice(s.cnpj))
            s.cnpj = isHeadOffice(cnpj) ? cnpj : headOffice(root);
        m_pending = m_rows->next();
    } while (m_pending && m_rows->value(Fonte).toString() == fonte && m_rows->value(Pessoa).toString() == pessoa);
    return true;
}

void Reader::finish()
{
    m_rows->finish();
    m_started = false;
    m_pending = false;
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
    if (t.alimony > Money())
        lines << QStringLiteral("Quadro 3, linha 04: pensão alimentícia paga por decisão judicial%1: %2.")
                     .arg(s.alimonyCpf.isEmpty() ? QString() : QStringLiteral(" ao alimentando de CPF ") + s.alimonyCpf,
                          reais(t.alimony));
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

#pragma once

#include "data/money.h"
#include "layout/dataview.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>

class Database;
class QIODevice;
namespace ReportStore {
class IncomeRows;
}

// The annual income statement each person paid receives ("Comprovante de
// Rendimentos Pagos e de Imposto sobre a Renda Retido na Fonte", in the
// model of IN RFB 2.060/2021, Anexo I): one statement per paying source (the
// legal person: the root of the CNPJs the receipts were paid under, as the
// month look-back sums them; a department without CNPJ is a source of its
// own), beneficiary (the CPF; a supplier without CPF stands alone) and
// year, from the stored receipts, never recomputed. Statements come in
// alphabetical order (PTBR) of the source's name, then the beneficiary's, and
// are read one at a time: any number of them is written in flat memory.
namespace IncomeStatement {

inline const QString LayoutFile = QStringLiteral("ComprovanteRendimentos.rav");
inline constexpr const char *StatementView = "rvComprovante";

// The natures of income, with their receipt codes: rent receipts are rent,
// every other kind is work without employment.
enum class Nature { Work, Rent };
inline constexpr Nature Natures[] = {Nature::Work, Nature::Rent};
QString natureName(Nature nature); // "Rendimentos do trabalho sem vínculo empregatício", "Aluguéis"
QString natureCode(Nature nature); // "0588", "3208"
Nature natureOf(const QString &kind);

struct Filter
{
    int year = 0;
    // "000000": every source. Another code keeps the source that department
    // pays under (the root of its CNPJ now; itself when it has none), whole.
    QString department = QStringLiteral("000000");
    // "000000": every beneficiary. Another code keeps that supplier's person
    // (its CPF now; itself when it has none), under every code.
    QString supplier = QStringLiteral("000000");
};

struct Amounts
{
    Money gross;     // Total
    Money taxable;   // Total x BaseIR / 100 (in centavos, receipt by receipt), less a rent's charges
    Money exempt;    // the part of Total outside the IR base (transport)
    Money charges;   // a rent's charges the landlord excludes (Encargos)
    Money inss;
    Money irrf;
    Money sestSenat;
    Money alimony; // court-ordered, paid out of the receipts (quadro 3, line 04)
    int receipts = 0;
    Amounts &operator+=(const Amounts &o);
};

struct Statement
{
    // Paying source: the CNPJ's digits ("" for a department without one):
    // the one its receipts were paid under or, paid under several of one
    // root, the head office's (0001); its "Nome empresarial" (tbFontes: the
    // lowest CNPJ of the root given one), or until one is set the name of the
    // department that stands for it: of the departments that paid under it
    // in the year, the one with the lowest code. That department's authoriser
    // signs.
    QString cnpj;
    QString fonte;
    QString secretaria;
    QString ordenador;
    QString tituloOrd;
    QString cpfOrdenador;
    QString cidade;
    QString estado;
    // Beneficiary: the CPF's digits ("" when the supplier has none) and the
    // name under the lowest supplier code paid in the year.
    QString cpf;
    QString nome;
    QString forn;
    QString alimonyCpf; // who receives the alimony, as registered now
    Amounts work;
    Amounts rent;

    const Amounts &of(Nature nature) const { return nature == Nature::Rent ? rent : work; }
    Amounts total() const;
    // The natures paid, in the order of Natures.
    QList<Nature> natures() const;
};

// The statements of the filter's year, read one by one in print order.
class Reader
{
public:
    // Throws DbError.
    Reader(const Database &db, const Filter &filter);
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // Runs the statement (again, for a second pass).
    void start();
    // The next statement; false after the last one. Throws DbError.
    bool next(Statement &statement);
    void finish();

private:
    std::unique_ptr<ReportStore::IncomeRows> m_rows;
    bool m_started = false;
    bool m_pending = false; // a receipt read and not yet added
};

// Every statement of the filter, kept: for tests and small runs.
QList<Statement> load(const Database &db, const Filter &filter);

// "12.345.678/0001-90" for 14 digits; anything else as it stands.
QString formattedCnpj(const QString &text);

// Quadro 2's nature of income: each nature paid with its code.
QString natureText(const Statement &statement);
// Quadro 7's text: each nature's amounts (rent IRRF and charges apart), the
// SEST/SENAT withheld and what quadro 4, line 09, holds.
QString complementaryInfo(const Statement &statement);

// The layout's view rvComprovante: one row per statement, read from the
// database as the layout runs (the Database must outlive the printout).
// Columns: Ano, Exercicio, CNPJ (formatted), Fonte, Secretaria, Ordenador,
// TituloOrd, CpfOrdenador, CIDADE, Estado, CPF, NOME, Forn, Natureza, Bruto,
// Tributavel (quadro 3, line 01), Inss (02), Irrf (05), IrrfTrabalho,
// IrrfAluguel, NaoTributavel (quadro 4, line 09), Encargos, SestSenat,
// Complementares (quadro 7), Emissao (the date in quadro 8), Local and
// Pensao (quadro 3, line 04).
DataViews views(const Database &db, const Filter &filter, const QDate &issued);

// UTF-8 CSV, ';': cnpj;fonte;cpf;nome;natureza;bruto;tributavel;inss;irrf;sest_senat,
// one line per statement and nature paid (digits only in cnpj and cpf,
// amounts as 1234.56), then TOTAL with the sums. Written as read. False when
// the device refused a write (its error string in *error); throws DbError.
bool csv(const Database &db, const Filter &filter, QIODevice &out, QString *error = nullptr);

} // namespace IncomeStatement

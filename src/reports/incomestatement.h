#pragma once

#include "data/money.h"
#include "report/dataview.h"

#include <QDate>
#include <QList>
#include <QString>

class Database;

// The annual income statement each person paid receives ("Comprovante de
// Rendimentos Pagos e de Imposto sobre a Renda Retido na Fonte"): one
// statement per department (the paying source), supplier and nature of
// income, with the year's totals and its months, from the stored receipts.
namespace IncomeStatement {

inline const QString LayoutFile = QStringLiteral("ComprovanteRendimentos.rav");
inline constexpr const char *StatementView = "rvComprovante";
inline constexpr const char *MonthView = "rvComprovanteMes";

inline const QString Work = QStringLiteral("Rendimentos do trabalho sem vínculo empregatício");
inline const QString Rent = QStringLiteral("Aluguéis");
// Rent receipts are income from rent; every other kind is work without employment.
QString natureOf(const QString &kind);

struct Filter
{
    int year = 0;
    QString department = QStringLiteral("000000"); // "000000": every department
    QString supplier = QStringLiteral("000000");   // "000000": every supplier
};

struct Amounts
{
    Money gross;   // sum of Total
    Money taxable; // sum of each receipt's Total x BaseIR / 100, in centavos
    Money inss;
    Money irrf;
    Money nonTaxable() const { return gross - taxable; }
    Amounts &operator+=(const Amounts &o);
};

struct Month
{
    int month = 0; // 1..12
    Amounts amounts;
};

struct Statement
{
    // paying source, as the department is now
    QString secretaria; // code
    QString descricao;
    QString cnpj; // as typed; 14 digits are shown as 99.999.999/9999-99
    QString ordenador;
    QString tituloOrd;
    QString cpfOrdenador;
    QString cidade;
    QString estado;
    // beneficiary
    QString forn; // code
    QString nome;
    QString cpf; // digits
    QString natureza;
    Amounts total;
    QList<Month> months; // the months with receipts, in order
};

// Every receipt issued in the year (by its date), within the department and
// supplier when chosen. Statements ordered by department name, supplier name
// and nature; a receipt whose department or supplier no longer exists still
// counts, under an empty name.
QList<Statement> load(const Database &db, const Filter &filter);

// The totals of all statements.
Amounts grandTotal(const QList<Statement> &statements);

// "12.345.678/0001-90" for 14 digits; anything else as it stands.
QString formattedCnpj(const QString &text);

// The layout's views: rvComprovante, one row per statement (a key, the year,
// the paying source, the beneficiary, the totals, `issued` and the place),
// and rvComprovanteMes, its months linked by the key.
DataViews views(const QList<Statement> &statements, int year, const QDate &issued);

// UTF-8 CSV, ';': secretaria;cnpj;fornecedor;cpf;nome;natureza;bruto;tributavel;inss;irrf,
// one line per statement (codes, the CPF's digits, amounts as 1234.56), then TOTAL.
QString csv(const QList<Statement> &statements);

} // namespace IncomeStatement

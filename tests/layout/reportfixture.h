#pragma once

#include "layout/dataview.h"
#include "layout/pagemodel.h"

#include <QDate>
#include <QVariant>
#include <QSizeF>
#include <QString>

class Database;

// Small databases and views for the layout tests, and what poppler reads
// back from a PDF.
namespace ReportFixture {

struct Receipt
{
    QString cod;
    QString forn = QStringLiteral("000001");
    QString sec = QStringLiteral("000001");
    QString tipo = QStringLiteral("SERVIÇOS");
    QDate data = QDate(2024, 3, 15);
    double total = 1234.56;
    double inss = 135.80;
    double iss = 61.73;
    double irrf = 0;
    QVariant sestSenat; // null: a receipt stored before SEST/SENAT was withheld
    QString hist = QStringLiteral("SERVIÇOS DE LIMPEZA");
    QString extenso = QStringLiteral("UM MIL, DUZENTOS E TRINTA E QUATRO REAIS E CINQUENTA E SEIS CENTAVOS");
    QString periodo = QStringLiteral("MARÇO/2024");
    QString setor = QStringLiteral("NO SETOR DE ESCOLAS");
    bool imprimir = true;
};

// A service description of the full 240 characters a service may hold.
QString longHistorico();

void addDepartment(const Database &db, const QString &cod, const QString &descricao);
void addSupplier(const Database &db, const QString &codigo, const QString &nome, const QString &cpf);
void addReceipt(const Database &db, const Receipt &r);
// Two departments, two suppliers.
void addRegistries(const Database &db);

// Joins written as the old program wrote them, with no alias for the second
// Ordenador and CPF: for the tests of DataView's own column naming. The
// layout tests use the program's statements (ReportViews).
// The receipts whose Imprimir is true.
QString printQuerySql();
// Every department and supplier, parameters :DI and :DF; without CEP and PIS
// when `reportColumns`.
QString listSql(bool reportColumns);
DataView fromSql(const Database &db, const QString &viewName, const QString &sql, const QDate &di = {},
                 const QDate &df = {});


QString layoutFolder(); // Relatrios of the source tree

// Every placed item of every page, one line each (kind, name, box, font size,
// text and the lines it was broken into), to compare runs with each other.
QString describe(const PageModel &model);
// Compares `described` with the file golden/<name>.txt beside the tests; with
// ZELVARIN_WRITE_GOLDEN=1 in the environment it writes the file instead.
QString differsFromGolden(const QString &name, const QString &described);

// Empty when every text of every page fits its box (each line no wider than
// the box, the lines no taller than it); otherwise what does not.
QString overflow(const PageModel &model);

// pdftotext -layout, with no-break spaces made plain.
QString pdfText(const QString &pdf);
int pdfPages(const QString &pdf);
QSizeF pdfPageSize(const QString &pdf); // points

// Empty when the file holds as PDF/A-2b: every font embedded as a subset
// (pdffonts), the file sound (qpdf --check), the PDF/A identification and
// the title in its XMP metadata (pdfinfo -meta); otherwise what is wrong.
// With `validate`, also an independent validator's verdict (below).
QString pdfaProblems(const QString &pdf, bool validate = false);
// What Apache PDFBox's Preflight (Debian's libpdfbox2-java) finds wrong with
// the file, empty when nothing. Preflight knows PDF/A-1b only: the file is
// checked as such, with its identification turned to part 1. A file that
// uses nothing else PDF/A-2 adds (no transparency, no layers, no JPEG 2000,
// no newer compression) is held there to the older, stricter rules; the one
// finding let through is the ICC profile's version 4, which PDF/A-1 (on
// PDF 1.4) predates and PDF/A-2 admits.
QString preflightProblems(const QString &pdf);

} // namespace ReportFixture

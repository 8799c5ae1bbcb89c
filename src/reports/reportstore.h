#pragma once

#include "data/query.h"
#include "reports/incomestatement.h"
#include "reports/transportir.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class Database;
class Dialect;
class RowStream;

// What the reports read: the income statements' receipts and the transport
// receipts' listing.
namespace ReportStore {

// The year's receipts of an income statement filter, each with the key of
// its statement, in the statements' order. Columns as IncomeStatement's
// reader takes them (Fonte, Pessoa, Cnpj, Cpf, Tipo, Total, Base, Inss,
// Irrf, SestSenat, Encargos, Secretaria, Descricao, NomeEmpresarial,
// Ordenador, TituloOrd, CpfOrdenador, Cidade, Estado, Forn, Nome).
class IncomeRows
{
public:
    IncomeRows(const Database &db, const IncomeStatement::Filter &filter);
    ~IncomeRows();
    IncomeRows(const IncomeRows &) = delete;
    IncomeRows &operator=(const IncomeRows &) = delete;

    // Runs the statement (again, for a second pass). Throws DbError.
    void start();
    // Inline: the statements read every value of hundreds of thousands of
    // rows through these.
    bool next() { return m_query->next(); }
    QVariant value(int column) const { return m_query->value(column); }
    void finish();

    // What runs for every source and beneficiary, bound to :di (the year's
    // first day) and :dn (the next year's): a benchmark's floor runs it bare.
    static QString everyStatementSql(const Dialect &dialect);

private:
    std::unique_ptr<Query> m_query;
};

// The transport receipts of the filter, each with its supplier's name and
// dependants, in the report's order: supplier by name (then code), date,
// receipt code, the same on every engine. Columns: NOME, DEP, Data, Total,
// Inss, Irrf, Forn, Cod, Secretaria. Binds :di, :df and, when filtered,
// :sec and :forn (see bindTransport()).
QString transportStatement(const TransportIr::Filter &filter);
void bindTransport(Query &query, const TransportIr::Filter &filter);
// The listing read while a layout runs; `db` must outlive the stream.
std::shared_ptr<RowStream> transportRows(const Database &db, const TransportIr::Filter &filter);
// The listing grouped by supplier, read whole: for tests and short periods.
QList<TransportIr::Supplier> transportSuppliers(const Database &db, const TransportIr::Filter &filter);
// The listing read row by row: (name, dependants, date, total, inss, irrf,
// supplier code) of each receipt.
struct TransportRow
{
    QString nome;
    QString dep;
    QVariant data;
    double total = 0;
    double inss = 0;
    double irrf = 0;
    QString forn;
    QString cod;
};
void forEachTransport(const Database &db, const TransportIr::Filter &filter,
                      const std::function<void(const TransportRow &)> &row);

} // namespace ReportStore

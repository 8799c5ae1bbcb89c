#pragma once

#include <QHash>
#include <QSet>

#include "data/query.h"
#include "data/queryrows.h"
#include "receipts/monthlookback.h"
#include "receipts/taxcalculator.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class Database;
class QueryModel;

// The look-back statement prepared once, for a batch of receipts.
class MonthLookBack
{
public:
    explicit MonthLookBack(const Database &db);
    // Sums every stored receipt of the key's month that holds `data`, of any
    // kind, printed or not. A receipt whose BaseIR is empty counts with its
    // service's (100 when the service is gone). Throws DbError naming the
    // receipt when one cannot be added (an empty or unreadable amount), or
    // when the receipts cannot be read: no receipt may be computed on a month
    // it could not see.
    MonthSums sums(const MonthKey &key, QDate data);

    // The statement, parameters :CN, :CP, :DI, :DF (and :CN2, :SE for the
    // department alone, :FO for the supplier alone). A beneficiary with a CPF
    // is sought by paying source and CPF; one without by the supplier's code,
    // so that the month's other CPF-less receipts are never read.
    enum class Seek { ByCpf, BySupplier };
    static QString statement(Seek seek = Seek::ByCpf);

    // On a server, the same look-back and the month's lock with the key
    // worked out by the server from the department's and the supplier's
    // codes (:SE, :FO) as MonthKey::of works it out from their rows, so
    // that they need not be read first. The lock (no rows) must run before
    // the look-back, as a statement of its own: the look-back then reads
    // what the lock's holder stored. Parameters :SE, :FO (and :DI, :DF).
    static QString serverLockStatement();
    static QString serverStatement();

private:
    const Database &m_db;
    Query m_byCpf;
    std::unique_ptr<Query> m_bySupplier; // prepared when first needed
};

// The key of a supplier paid by a department, as they are registered now.
MonthKey monthKeyOf(const Database &db, const QString &secretaria, const QString &fornecedor);

// The receipts' statements: what issuing reads and writes, the receipts
// waiting to be printed, the services a batch is issued from.
namespace ReceiptStore {

// What a receipt copies from its department (Ordenador, TituloOrd,
// CpfOrdenador, CNPJ; :cod), its service (Historico, BaseIR; :doc) and its
// supplier (CPF; :cod), and the receipt's row (a parameter per column).
QString departmentStatement();
QString serviceStatement();
QString supplierStatement();
QString insertStatement();

// The rule sets in force. Throws DbError (an unreadable table).
TaxCalculator taxCalculator(const Database &db);
// Look-back, rules and amounts of one print-list entry, as receipt
// generation needs them before it stores the receipt. Throws DbError.
ReceiptTaxes computeTaxes(const Database &db, const PrintListEntry &entry);

// The receipts waiting to be printed (Imprimir true), joined with their
// department and supplier, as the receipt layout reads them.
QString printStatement();
QueryRows::Copied waitingToPrint(const Database &db);
// The texts a printed receipt adds to its row: Assinatura (who signs it:
// "LOCADOR" for rent) and EncargosTexto (the words before a rent's
// charges, empty without them).
QString receiptTextColumns();
// Marks these receipts printed; returns the codes no longer in the table.
QStringList markPrinted(const Database &db, const QStringList &codes);
// Marks these receipts waiting to be printed again, in one transaction.
void markWaiting(const Database &db, const QStringList &codes);

// Whether a department with exactly this code is registered.
bool departmentExists(const Database &db, const QString &code);

// The services of one department and kind with their supplier and
// department, ordered by supplier name: what the batch window offers.
QString servicesStatement();
QueryModel *services(const Database &db, const QString &department, const QString &kind);
// Every department: COD, DESCRICAO, by DESCRICAO.
QueryModel *departments(const Database &db);

// A service as a batch file names it, with its supplier.
struct BatchService
{
    QString tipo;
    QString secretaria;
    double inss = 0;
    double iss = 0;
    double baseIr = 0;
    double baseInss = 0;
    QString setor;
    QString programa;
    QString fornecedor;
    QString nome;
    QString dep;
    bool supplierFound = false;
};

// The services a batch names, with their suppliers, read by their codes many
// at a time; those found are kept for the rest of the batch (a file of any
// size names no more of them than the registry holds).
class BatchServices
{
public:
    static constexpr int PerRead = 100;

    explicit BatchServices(const Database &db);
    // Reads those of `docs` (at most PerRead) not read yet.
    void read(const QSet<QString> &docs);
    // The service with this code; null when it is not registered.
    const BatchService *find(const QString &doc) const;

private:
    Query m_query;
    QHash<QString, BatchService> m_found;
};

} // namespace ReceiptStore

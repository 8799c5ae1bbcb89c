#pragma once

#include <QHash>
#include <QSet>

#include "data/query.h"
#include "data/queryrows.h"
#include "data/serverpipeline.h"
#include "taxes/taxcalculator.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class Database;
class QueryModel;

// The receipts' statements: what issuing reads and writes, the receipts
// waiting to be printed, the services a batch is issued from.
namespace ReceiptStore {

// What a receipt copies from its department (Ordenador, TituloOrd,
// CpfOrdenador, CNPJ; :cod), its service (Historico, BaseIR; :doc) and its
// supplier (CPF, PensaoValor, PensaoPerc; :cod), and the receipt's row (a
// parameter per column).
QString departmentStatement();
QString serviceStatement();
QString supplierStatement();
QString insertStatement();

// The supplier's court-ordered alimony (PensaoValor, PensaoPerc) on a payment.
void setAlimony(Payment &payment, const QVariant &amount, const QVariant &percent);

// The rule sets in force. Throws DbError (an unreadable table).
TaxCalculator taxCalculator(const Database &db);
// Look-back, rules and amounts of one payment, as a receipt issued now would
// withhold them (nothing is stored). Throws DbError, for an amount that cannot
// be written in words too ("Valor muito grande!").
ReceiptTaxes computeTaxes(const Database &db, const Payment &payment);

// The receipts waiting to be printed (Imprimir true), joined with their
// department and supplier, as the receipt layout reads them.
QString printStatement();
QueryRows::Copied waitingToPrint(const Database &db);
// The same rows for these receipts (waiting or not), in code order.
QueryRows::Copied toPrint(const Database &db, const QStringList &codes);

// A receipt on the list of those waiting to be printed.
struct WaitingReceipt
{
    QString code;
    QString date; // YYYY-MM-DD
    QString supplier;
    double total = 0;
    QString clerk; // who issued it, as the audit trail has it
};
// The receipts of `kind` waiting to be printed that `clerk` issued (every
// clerk's when empty), by code: a clerk prints their own, and one kind's
// receipts never come out in another kind's batch.
QList<WaitingReceipt> waitingList(const Database &db, const QString &kind, const QString &clerk);
// Those of `codes` that are not receipts.
QStringList unknownCodes(const Database &db, const QStringList &codes);
// The texts a printed receipt adds to its row: Assinatura (who signs it:
// "LOCADOR" for rent), EncargosTexto (the words before a rent's charges,
// empty without them), PensaoTexto with Pensao (the alimony paid out of it),
// OutrasTexto with RemunOutras and OutrasInssTexto with InssOutras (what
// other payers paid and withheld in the month), each text empty without it.
QString receiptTextColumns();
// Marks these receipts printed; returns the codes no longer in the table.
QStringList markPrinted(const Database &db, const QStringList &codes);
// Those of these receipts still waiting to be printed, in code order.
QStringList waitingAmong(const Database &db, const QStringList &codes);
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
    QVariant historico;    // as stored
    QVariant storedIrBase; // as stored (baseIr reads a NULL as 0)
};

// The services a batch names, with their suppliers, read by their codes many
// at a time; those found are kept for the rest of the batch (a file of any
// size names no more of them than the registry holds).
class BatchServices
{
public:
    static constexpr int PerRead = 100;

    explicit BatchServices(const Database &db);
    ~BatchServices();
    // Reads those of `docs` (at most PerRead) not read yet.
    void read(const QSet<QString> &docs);
    // The service with this code; null when it is not registered.
    const BatchService *find(const QString &doc) const;
    // Forgets the services read, to read them again.
    void clear() { m_found.clear(); }

private:
    void keep(const QString &doc, const std::function<QVariant(int column)> &value);

    const Database &m_db;
    // Through the engine's driver, or on a server in a round trip of its own
    // (no driver's statement left open between a transaction's pipelines).
    static constexpr int FewPlaces = 4;
    std::unique_ptr<Query> m_query[2]; // FewPlaces, PerRead
    std::unique_ptr<ServerPipeline::Statement> m_server[2];
    QHash<QString, BatchService> m_found;
};

} // namespace ReceiptStore

#include "receipts/batchissue.h"

#include "data/database.h"
#include "data/money.h"
#include "receipts/batchcsv.h"
#include "receipts/receiptstore.h"
#include "registries/receiptkind.h"

#include <QHash>
#include <QSet>
#include <QIODevice>

namespace BatchIssue {

QString kindFor(const QString &typed)
{
    QString key = typed.trimmed().toUpper();
    key.replace(QStringLiteral("Ç"), QStringLiteral("C")).replace(QStringLiteral("Ó"), QStringLiteral("O"));
    static const QHash<QString, QString> kinds{
        {"SERVICOS", ReceiptKind::Servicos}, {"TRANSPORTES", ReceiptKind::Transportes},
        {"ALUGUEL DE IMOVEIS", ReceiptKind::AluguelDeImoveis}, {"ALUGUEL", ReceiptKind::AluguelDeImoveis},
        {"VIAGENS", ReceiptKind::Viagens}};
    return kinds.value(key);
}

Outcome issue(const Database &db, const QString &department, const QString &kind, QIODevice &batch, bool again,
              const std::function<QString(const QList<StoredReceipt> &)> &beforeCommit)
{
    Outcome outcome;
    batch.seek(0);
    const QString fingerprint = BatchStore::fingerprint(batch, department, kind);
    batch.seek(0);
    outcome.windows1252 = !BatchCsv::isUtf8(batch);
    auto readBatch = [&] {
        batch.seek(0);
        return BatchCsv::read(db, kind, department, batch, outcome.windows1252);
    };
    if (BatchCsv::Result read = readBatch(); !read.errors.isEmpty()) {
        outcome.errors = read.errors;
        return outcome;
    }

    // The whole batch is one transaction: stopped anywhere (a failure, a
    // kill), nothing of it is stored and the same file can be sent again.
    Transaction tx(db);
    // A batch stored already (its answer lost with a closed terminal or
    // browser, say) is not paid twice unless asked.
    outcome.previous = BatchStore::find(db, fingerprint);
    if (outcome.previous && !again)
        return outcome;
    // Checked again with the write lock held: a service moved or deleted
    // while the batch waited is not issued with its old rules.
    BatchCsv::Result read = readBatch();
    if (!read.errors.isEmpty()) {
        outcome.errors = read.errors;
        return outcome;
    }
    // The other payers the lines name, before the receipts' months are read.
    for (const BatchCsv::OtherSourceLine &other : std::as_const(read.otherSources))
        SupplierStore::putOtherSource(db, other.supplier, other.month, other.source);
    ReceiptGenerator generator(db);
    QList<StoredReceipt> stored = generator.generate(read.entries);
    QStringList codes;
    for (const StoredReceipt &r : std::as_const(stored))
        codes << r.code;
    BatchStore::record(db, fingerprint, department, kind, codes, outcome.previous);
    if (beforeCommit) {
        if (const QString stop = beforeCommit(stored); !stop.isEmpty()) {
            outcome.errors = QStringList{stop};
            return outcome;
        }
    }
    tx.commit();
    outcome.previous.reset();
    outcome.receipts = std::move(stored);
    return outcome;
}

Issuer::Issuer(const Database &db) : m_db(db), m_generator(db), m_services(db)
{
}

Issuer::~Issuer() = default;

Outcome Issuer::issue(const QString &kind, const QList<TypedReceipt> &typed,
                      const std::function<bool(int, int)> &progress)
{
    Outcome outcome;
    Transaction tx(m_db);
    ReceiptStore::BatchServices &services = m_services;
    services.clear(); // read again, with the write lock held
    for (qsizetype first = 0; first < typed.size(); first += ReceiptStore::BatchServices::PerRead) {
        QSet<QString> docs;
        for (const TypedReceipt &t : typed.mid(first, ReceiptStore::BatchServices::PerRead))
            docs.insert(t.service);
        services.read(docs);
    }
    QList<BatchEntry> entries;
    entries.reserve(typed.size());
    QSet<QString> seen;
    for (const TypedReceipt &t : typed) {
        BatchEntry entry;
        outcome.errors << TypedReceipts::takeService(services.find(t.service), t.service, kind, t.department, seen, entry);
        entry.payment.amount = t.amount;
        entry.payment.date = t.date;
        entry.payment.kind = kind;
        entry.payment.rentCharges = t.charges;
        entry.competencia = t.competence;
        entries << entry;
    }
    if (!outcome.errors.isEmpty())
        return outcome;
    QList<StoredReceipt> stored = m_generator.generateAndCommit(tx, entries, progress);
    if (stored.isEmpty())
        return outcome; // stopped
    outcome.receipts = std::move(stored);
    return outcome;
}

QStringList fields(const StoredReceipt &receipt)
{
    const ReceiptTaxes &t = receipt.amounts;
    QStringList result{receipt.code, receipt.supplier};
    for (const Money &m : {t.Total, t.Inss, t.Iss, t.Irrf, t.Liquido, t.SestSenat})
        result << MoneyFormat::plain(m);
    return result;
}

QStringList fieldNames()
{
    return {QStringLiteral("Cod"), QStringLiteral("Forn"), QStringLiteral("Total"), QStringLiteral("Inss"),
            QStringLiteral("Iss"), QStringLiteral("Irrf"), QStringLiteral("Liquido"), QStringLiteral("SestSenat")};
}

} // namespace BatchIssue

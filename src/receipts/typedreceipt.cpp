#include "typedreceipt.h"

#include "data/textcheck.h"
#include "receipts/receiptgenerator.h"
#include "receipts/receiptstore.h"
#include "registries/recordchecks.h"

namespace TypedReceipts {

QStringList takeService(const ReceiptStore::BatchService *service, const QString &doc, const QString &kind,
                        const QString &department, QSet<QString> &seen, BatchEntry &entry)
{
    QStringList refusals;
    entry.Doc = doc;
    if (!service) {
        refusals << QStringLiteral("serviço %1 não cadastrado").arg(doc);
    } else if (service->tipo != kind) {
        refusals << QStringLiteral("serviço %1 é do tipo %2, não %3").arg(doc, service->tipo, kind);
    } else if (service->secretaria != department) {
        refusals << QStringLiteral("serviço %1 é da secretaria %2, não %3").arg(doc, service->secretaria, department);
    } else if (!service->supplierFound) {
        refusals << QStringLiteral("o fornecedor %1 do serviço %2 não está cadastrado").arg(service->fornecedor, doc);
    } else {
        int dep = 0;
        // A negative number passes here as it always has; only the
        // supplier's window refuses it.
        if (RecordChecks::dependants(service->dep.trimmed(), &dep) == RecordChecks::Dependants::NotWhole) {
            refusals << QStringLiteral("o número de dependentes do fornecedor %1 ('%2') não é um número inteiro")
                            .arg(service->fornecedor, TextCheck::quoted(service->dep));
        }
        entry.Descricao = service->nome;
        entry.historico = service->historico.toString();
        entry.setor = service->setor;
        entry.programa = service->programa;
        entry.payment.beneficiary = service->fornecedor;
        entry.payment.payingSource = service->secretaria;
        entry.payment.rates.inss = service->inss;
        entry.payment.rates.iss = service->iss;
        entry.payment.rates.irBase = service->baseIr;
        entry.payment.rates.inssBase = service->baseInss;
        entry.payment.dependants = dep;
        // The receipt stores the description and IR share of this same read,
        // the one its taxes are computed from.
        entry.serviceRow = ServiceRow{service->historico, service->storedIrBase};
        const QString outside = RecordChecks::percentageOutsideRange(
            entry.payment.rates.inss, entry.payment.rates.iss, entry.payment.rates.irBase, entry.payment.rates.inssBase);
        if (!outside.isEmpty())
            refusals << QStringLiteral("o serviço %1 tem %2").arg(doc, outside);
    }
    // Only services that exist are remembered (a file of any size holds no
    // more of them than the registry): an unknown one is refused on every
    // line as unknown.
    if (service) {
        if (seen.contains(doc))
            refusals << QStringLiteral("serviço %1 repetido no lote").arg(doc);
        seen.insert(doc);
    }
    return refusals;
}

} // namespace TypedReceipts

#include "receiptaudit.h"

#include "data/audit.h"
#include "data/money.h"
#include "receipts/receiptgenerator.h"

QString receiptAuditDetail(const BatchEntry &entry, const ReceiptTaxes &t)
{
    return Audit::describe({{QStringLiteral("Forn"), entry.payment.beneficiary},
                            {QStringLiteral("Secretaria"), entry.payment.payingSource},
                            {QStringLiteral("Serv"), entry.Doc},
                            {QStringLiteral("Data"), entry.payment.date},
                            {QStringLiteral("Periodo"), entry.competencia},
                            {QStringLiteral("Tipo"), entry.payment.kind},
                            {QStringLiteral("Total"), MoneyFormat::plain(t.Total)},
                            {QStringLiteral("Inss"), MoneyFormat::plain(t.Inss)},
                            {QStringLiteral("Iss"), MoneyFormat::plain(t.Iss)},
                            {QStringLiteral("Irrf"), MoneyFormat::plain(t.Irrf)},
                            {QStringLiteral("Liquido"), MoneyFormat::plain(t.Liquido)}});
}

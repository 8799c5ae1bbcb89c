#pragma once

// The receipts the issuing benchmarks store: 500 services of 500 suppliers in
// one department, issued on one day.

#include "data/money.h"
#include "receipts/receiptgenerator.h"
#include "registries/receiptkind.h"

#include <QDate>
#include <QList>
#include <QString>

constexpr int BatchSize = 500;
inline const QDate IssueDate(2024, 3, 15);

inline QString code(int i)
{
    return QString::asprintf("%06d", i);
}

// Supplier i's CPF (its digits), and the department's CNPJ: the month of each
// receipt is that person's paid by that source.
inline QString cpfOf(int i)
{
    return QString::number(52998200000LL + i);
}
inline const char *const SourceCnpj = "11222333000181";

inline QList<BatchEntry> issuingBatch()
{
    QList<BatchEntry> out;
    for (int i = 1; i <= BatchSize; ++i) {
        BatchEntry e;
        e.Doc = code(i);
        e.Descricao = QStringLiteral("FORNECEDOR %1").arg(i);
        e.competencia = QStringLiteral("REFERENTE A MARCO");
        e.setor = QStringLiteral("NO SETOR DE OBRAS");
        e.programa = QStringLiteral("000001");
        e.taxes.CodForn = e.Doc;
        e.taxes.CodSec = QStringLiteral("000101");
        e.taxes.Valor = Money::fromCents(350000 + i);
        e.taxes.data = IssueDate;
        e.taxes.Dep = 1;
        e.taxes.BaseInss = 100;
        e.taxes.Inss = 11;
        e.taxes.ISS = 5;
        e.taxes.BaseIR = 100;
        e.taxes.Tipo = ReceiptKind::Servicos;
        out << e;
    }
    return out;
}

#pragma once

// The receipts the issuing benchmarks store: 500 services of 500 suppliers in
// one department, issued on one day.

#include "data/database.h"
#include "data/money.h"
#include "data/query.h"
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
inline const char *const SourceRoot = "11222333"; // the paying source the month is summed under

// One department; `suppliers` suppliers with one service each (INSS 11 % on
// the whole amount); `earlier` receipts spread over the year; the receipt
// counter at zero.
inline void seedIssuing(const Database &db, int suppliers, int earlier)
{
    Transaction tx(db);
    db.exec("INSERT INTO tbSec (COD, DESCRICAO, Ordenador, TituloOrd, CpfOrdenador, CNPJ) "
            "VALUES ('000101', 'SECRETARIA 1', 'ORDENADOR', 'SECRETARIO', '11122233344', '11.222.333/0001-81')");
    Query forn(db, "INSERT INTO tbForn (CODIGO, NOME, DEP, CPF) VALUES (:c, :n, '1', :cpf)");
    Query serv(db, "INSERT INTO tbServicos (Doc, Fornecedor, Secretaria, Historico, Tipo, Inss, Iss, BaseIR, "
                   "BaseInss, Setor, Programa) VALUES (:d, :f, '000101', 'SERVICO', 'SERVIÇOS', 11, 5, 100, 100, "
                   "'NO SETOR DE OBRAS', '000001')");
    for (int i = 1; i <= suppliers; ++i) {
        forn.bind("c", code(i)).bind("n", QStringLiteral("FORNECEDOR %1").arg(i)).bind("cpf", cpfOf(i)).exec();
        serv.bind("d", code(i)).bind("f", code(i)).exec();
    }
    Query r(db, "INSERT INTO tbRecibos (Cod, Forn, Secretaria, Data, Tipo, Total, Inss, Iss, Irrf, Liquido, Imprimir, "
                "BaseIR, CpfForn, CnpjFonte, RaizFonte) VALUES (:c, :f, '000101', :d, 'SERVIÇOS', 1000, 110, 50, 0, 840, 0, "
                "100, :cpf, :cnpj, :root)");
    for (int i = 1; i <= earlier; ++i)
        r.bind("c", QStringLiteral("A%1").arg(i, 5, 10, QLatin1Char('0')))
            .bind("f", code(1 + i % suppliers))
            .bind("cpf", cpfOf(1 + i % suppliers))
            .bind("cnpj", QString::fromLatin1(SourceCnpj))
            .bind("root", QString::fromLatin1(SourceRoot))
            .bind("d", QDate(2024, 1 + i % 12, 1 + i % 28).toString(Qt::ISODate))
            .exec();
    db.exec("UPDATE tbCod SET Rec = '000000'");
    tx.commit();
}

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
        e.payment.beneficiary = e.Doc;
        e.payment.payingSource = QStringLiteral("000101");
        e.payment.amount = Money::fromCents(350000 + i);
        e.payment.date = IssueDate;
        e.payment.dependants = 1;
        e.payment.rates.inssBase = 100;
        e.payment.rates.inss = 11;
        e.payment.rates.iss = 5;
        e.payment.rates.irBase = 100;
        e.payment.kind = ReceiptKind::Servicos;
        out << e;
    }
    return out;
}

#pragma once

#include "data/query.h"
#include "receipts/receiptgenerator.h"
#include "registries/receiptkind.h"
#include "support/testsupport.h"

// Brackets and parameters of the worked examples; one department with its
// authoriser, one supplier with one dependant, two services of it.
inline void seedGeneration(const Database &db)
{
    useOneRuleSet(db);
    db.exec("DELETE FROM tbIR");
    db.exec("INSERT INTO tbIR (Cod, Piso, Teto, Alicota, Pdeducao, Vigencia) VALUES "
            "('000001', 0, 1000.00, 0, 0, '1900-01-01'), ('000002', 1000.01, 2000.00, 15, 150, '1900-01-01'), "
            "('000003', 2000.01, 0, 27.5, 400, '1900-01-01')");
    setTaxParameters(db, QStringLiteral("Dep=100 Inss=300"));
    switchOffTaxRules(db);
    db.exec("INSERT INTO tbSec (COD, DESCRICAO, Ordenador, TituloOrd, CpfOrdenador) VALUES "
            "('000002', 'SAUDE', 'DR. PAULO', 'SECRETARIO DE SAUDE', '11122233344')");
    db.exec("INSERT INTO tbForn (CODIGO, NOME, CPF, DEP) VALUES ('000001', 'ANA LIMA', '12345678909', '1')");
    db.exec("INSERT INTO tbServicos (Doc, Fornecedor, Secretaria, Historico, Tipo, Inss, Iss, BaseIR, BaseInss, "
            "Setor, Programa) VALUES "
            "('000001', '000001', '000002', 'LIMPEZA DO POSTO', 'SERVIÇOS', 20, 5, 100, 20, 'NO SETOR DE OBRAS', '000007'),"
            "('000002', '000001', '000002', 'PINTURA', 'SERVIÇOS', 20, 5, 100, 20, 'NO SETOR DE OBRAS', '000007')");
}

inline BatchEntry entryFor(const QString &doc, qint64 cents, const QDate &date, const QString &kind = ReceiptKind::Servicos)
{
    BatchEntry e;
    e.Doc = doc;
    e.Descricao = QStringLiteral("ANA LIMA");
    e.competencia = QStringLiteral("REFERENTE A MARCO/2026");
    e.setor = QStringLiteral("NO SETOR DE OBRAS");
    e.programa = QStringLiteral("000007");
    e.payment.beneficiary = QStringLiteral("000001");
    e.payment.payingSource = QStringLiteral("000002");
    e.payment.amount = Money::fromCents(cents);
    e.payment.date = date;
    e.payment.dependants = 1;
    e.payment.rates.inssBase = 20;
    e.payment.rates.inss = 20;
    e.payment.rates.iss = 5;
    e.payment.rates.irBase = 100;
    e.payment.kind = kind;
    return e;
}

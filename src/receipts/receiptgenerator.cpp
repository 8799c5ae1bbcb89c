#include "receiptgenerator.h"

#include "data/counters.h"
#include "data/database.h"
#include "data/query.h"
#include "data/strcon.h"
#include "data/table.h"
#include "receipts/extenso.h"
#include "receipts/taxcalculator.h"

QString ReceiptGenerator::store(const BatchEntry &entry)
{
    checkFitsInWords(entry.taxes.Valor);

    Query department(m_db, QStringLiteral("SELECT Ordenador, TituloOrd, CpfOrdenador FROM \"tbSec.DB\" "
                                          "WHERE COD = :cod ORDER BY rowid LIMIT 1"));
    department.bind("cod", entry.taxes.CodSec).exec();
    const bool hasDepartment = department.next();

    // The description and IR share as the service holds them now.
    Query service(m_db, QStringLiteral("SELECT Historico, BaseIR FROM \"tbServicos.DB\" WHERE Doc = :doc "
                                       "ORDER BY rowid LIMIT 1"));
    service.bind("doc", entry.Doc).exec();
    const bool hasService = service.next();

    const QString code = PegarCodigo(m_db, QStringLiteral("rec"));
    const ReceiptTaxes t = TaxCalculator::computeFor(m_db, entry.taxes);

    Table receipts(m_db, QStringLiteral("tbRecibos.DB"));
    receipts.open({"Cod", "Forn", "Serv", "Hist", "BaseIR", "Setor", "Programa", "Secretaria", "Ordenador", "Titulo",
                   "Cpf", "Total", "Extenso", "Inss", "Irrf", "Iss", "Liquido", "Data", "Periodo", "Tipo"});
    receipts.append();
    receipts.setValue("Cod", code);
    receipts.setValue("Forn", entry.taxes.CodForn);
    receipts.setValue("Serv", entry.Doc);
    if (hasService) {
        receipts.setValue("Hist", service.value(0));
        receipts.setValue("BaseIR", service.value(1));
    }
    receipts.setValue("Setor", entry.setor);
    if (!entry.programa.isEmpty())
        receipts.setValue("Programa", entry.programa);
    receipts.setValue("Secretaria", entry.taxes.CodSec);
    if (hasDepartment) {
        receipts.setValue("Ordenador", department.value(0));
        receipts.setValue("Titulo", department.value(1));
        receipts.setValue("Cpf", department.value(2));
    }
    receipts.setValue("Total", t.Total.toReais());
    receipts.setValue("Extenso", StrCon::Upper(Extenso(t.Total)));
    receipts.setValue("Inss", t.Inss.toReais());
    receipts.setValue("Irrf", t.Irrf.toReais());
    receipts.setValue("Iss", t.Iss.toReais());
    receipts.setValue("Liquido", t.Liquido.toReais());
    receipts.setValue("Data", entry.taxes.data);
    receipts.setValue("Periodo", entry.competencia);
    receipts.setValue("Tipo", entry.taxes.Tipo);
    receipts.post();
    return code;
}

QStringList ReceiptGenerator::generate(QList<BatchEntry> &entries,
                                       const std::function<bool(int, int)> &progress)
{
    QStringList codes;
    const int total = entries.size();
    while (!entries.isEmpty()) {
        if (progress && !progress(codes.size(), total))
            break;
        codes << store(entries.first());
        entries.removeFirst();
    }
    if (progress)
        progress(codes.size(), total);
    return codes;
}

QString ReceiptGenerator::printStatement()
{
    return QStringLiteral(
        "SELECT Tbrecibos.Cod, Tbrecibos.Forn, Tbrecibos.Extenso, Tbrecibos.Cpf, Tbrecibos.Total, "
        "Tbrecibos.Inss, Tbrecibos.Iss, Tbrecibos.Irrf, Tbrecibos.Liquido, Tbrecibos.Tipo, Tbrecibos.Data, "
        "Tbrecibos.Periodo, Tbrecibos.Secretaria, Tbrecibos.Ordenador, Tbrecibos.Titulo, "
        "Tbsec.DESCRICAO, Tbsec.Ordenador AS Ordenador_1, Tbsec.CpfOrdenador, Tbsec.Estado, "
        "Tbforn.NOME, Tbforn.ENDERECO, Tbforn.CPF AS CPF_1, Tbforn.CEP, Tbforn.PIS, Tbforn.RG, Tbforn.BAIRRO, "
        "Tbforn.CIDADE, Tbrecibos.Serv, Tbrecibos.Hist, Tbrecibos.Objeto, Tbrecibos.Imprimir, Tbrecibos.Setor "
        "FROM \"tbRecibos.DB\" Tbrecibos "
        "INNER JOIN \"tbSec.DB\" Tbsec ON (Tbrecibos.Secretaria = Tbsec.COD) "
        "INNER JOIN \"tbForn.DB\" Tbforn ON (Tbrecibos.Forn = Tbforn.CODIGO) "
        "where imprimir = true "
        "ORDER BY Tbrecibos.Cod");
}

QStringList ReceiptGenerator::markPrinted(const Database &db, const QStringList &codes)
{
    QStringList missing;
    Transaction tx(db);
    Query q(db, QStringLiteral("UPDATE tbRecibos SET Imprimir = 0 WHERE Cod = :cod"));
    for (const QString &code : codes) {
        q.bind("cod", code).exec();
        if (q.numRowsAffected() == 0)
            missing << code;
    }
    tx.commit();
    return missing;
}

#include "receiptlist.h"

namespace ReceiptList {

Columns columnsOf(View view)
{
    switch (view) {
    case View::Reprint:
        return Columns::Reprint;
    case View::CollectedTaxes:
        return Columns::TaxesCollected;
    default:
        return Columns::Report;
    }
}

QList<QPair<QString, QString>> gridColumns(View view)
{
    const QList<QPair<QString, QString>> taxes{
        {"Irrf", "IRRF"}, {"Inss", "INSS"}, {"Iss", "ISS"}, {"SestSenat", "SEST/SENAT"}, {"Total", "Valor"}};
    switch (view) {
    case View::Reprint:
        return {{"Cod", "Recibo nº"}, {"Data", "Data"}, {"Tipo", "Tipo"}, {"DESCRICAO", "Secretaria"}, {"NOME", "Fornecedor"},
                {"Total", "Valor"}};
    case View::Maintenance:
        return {{"Cod", "Recibo nº"}, {"Data", "Data"}, {"Tipo", "Tipo de Serviço"}, {"DESCRICAO", "Secretaria"},
                {"NOME", "Fornecedor"}, {"Total", "Valor"}};
    case View::Services:
        return {{"Data", "Data"}, {"Tipo", "Tipo de Serviço"}, {"DESCRICAO", "Secretaria"}, {"NOME", "Fornecedor"},
                {"Total", "Valor"}};
    case View::SupplierTaxes:
        return QList<QPair<QString, QString>>{{"Data", "Data"}, {"Tipo", "Tipo de Serviço"}} + taxes;
    case View::CollectedTaxes:
        return QList<QPair<QString, QString>>{{"Data", "Data"}, {"NOME", "Nome do Fornecedor"}} + taxes;
    }
    return {};
}

bool isMoneyField(const QString &field)
{
    static const QStringList money{"Total", "Inss", "Iss", "Irrf", "Liquido", "SestSenat"};
    return money.contains(field, Qt::CaseInsensitive);
}

QDate emptyDate()
{
    return QDate(1899, 12, 30);
}

} // namespace ReceiptList

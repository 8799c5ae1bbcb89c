#pragma once

#include "receipts/receiptgenerator.h"

#include <QString>
#include <QStringList>

class Database;

// A month's payments prepared in a spreadsheet: UTF-8 CSV with the header
// "servico;valor;emissao;competencia". Every line is checked before anything
// is stored; the entries come out as the batch window would add them.
namespace BatchCsv {

struct Result
{
    QList<BatchEntry> entries;
    QStringList errors; // "linha N: ..."
};

Result read(const Database &db, const QString &kind, const QString &department, const QString &csv);

} // namespace BatchCsv

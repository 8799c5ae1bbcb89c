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

// The file's text: UTF-8, or else Windows-1252 (what spreadsheets in Brazil
// save by default), saying which through `windows1252`.
QString decode(const QByteArray &bytes, bool *windows1252 = nullptr);

} // namespace BatchCsv

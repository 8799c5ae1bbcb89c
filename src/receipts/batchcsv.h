#pragma once

#include "receipts/receiptgenerator.h"
#include "registries/supplierstore.h"

#include <QString>
#include <QStringList>

class Database;
class QIODevice;

// A month's payments prepared in a spreadsheet: UTF-8 CSV with the header
// "servico;valor;emissao;competencia" and optional columns (encargos;
// outra_fonte;outra_fonte_remuneracao;outra_fonte_inss). Every line is
// checked before anything is stored; the entries come out as the batch window
// would add them.
namespace BatchCsv {

// Another payer of a line's supplier in the month of its issue date.
struct OtherSourceLine
{
    QString supplier;
    QDate month;
    SupplierStore::OtherSource source;
};

struct Result
{
    QList<BatchEntry> entries;
    // To store before the receipts: each replaces that payer of the month.
    QList<OtherSourceLine> otherSources;
    // "linha N: ...": the first hundred problems, then one line that counts
    // the rest, so that a file of any size is answered in flat memory.
    QStringList errors;
};

Result read(const Database &db, const QString &kind, const QString &department, const QString &csv);
// The same read from a device (from where it stands) in pieces, decoded as
// UTF-8 or else as Windows-1252: a file of any size in flat memory.
Result read(const Database &db, const QString &kind, const QString &department, QIODevice &csv, bool windows1252);

// Whether the device's bytes, from where it stands to the end, are UTF-8
// (read in pieces; the device is left at its end).
bool isUtf8(QIODevice &device);

// The file's text: UTF-8, or else Windows-1252 (what spreadsheets in Brazil
// save by default), saying which through `windows1252`.
QString decode(const QByteArray &bytes, bool *windows1252 = nullptr);

} // namespace BatchCsv

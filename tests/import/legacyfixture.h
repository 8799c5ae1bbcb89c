#pragma once

#include "paradoxwriter.h"

#include <QDate>
#include <QHash>
#include <QVariant>
#include <QString>

// A small old installation, written with the Paradox writer: what the import
// tests and the benchmark read.
//
//   suppliers 000001 "JOSÉ DA CONCEIÇÃO" and 000002 "MARIA ANTÔNIA", and a row
//             without a code; department 000003 "SAÚDE"; classifications
//             000001 and 000002; services 000001 (memo in the .MB file) and
//             000002 (memo inside the record)
//   receipts  000001 (printed, memo in a block of its own), 000002 (still to
//             print, memo in a shared block), 000003 (flag empty), and a
//             fourth with no Total; all of department 000003
//   tbCod     Forn 000002, Sec 000003, Rec 000004, Serv 000002, tbir 000002,
//             INSS ceiling 120.00, dependant 189.59; no 2026 rule columns
//   brackets  000001 up to 2000.00 free, 000002 above at 15 % less 300.00
//   users     ADMIN "segre1", JOAO "abc123"
namespace LegacyFixture {

struct Options
{
    bool supplierPis = true; // an installation older than PIS has none
    int extraReceipts = 0;   // generated receipts 000005 onwards (the counter follows)
    bool withClassifications = true;
    // A receipt 000005 like 000003 with these fields (by name) in their place;
    // none when empty. Not with extraReceipts.
    QHash<QString, QVariant> oddReceipt = {};
};

// The file names vary in case, as copies from other systems do.
namespace Files {
inline const QString Suppliers = QStringLiteral("TBFORN.DB");
inline const QString Departments = QStringLiteral("tbSec.db");
inline const QString Services = QStringLiteral("tbServicos.DB");
inline const QString Classifications = QStringLiteral("tbControles.DB");
inline const QString Receipts = QStringLiteral("TBRECIBOS.DB");
inline const QString Counters = QStringLiteral("tbcod.db");
inline const QString Brackets = QStringLiteral("tbIR.db");
inline const QString Users = QStringLiteral("TBUSER.DB");
}

ParadoxWriter::Table suppliers(bool withPis);
ParadoxWriter::Table departments();
ParadoxWriter::Table services();
ParadoxWriter::Table classifications();
// `odd`: values for one more receipt, as an old table may hold them (NaN, inf).
ParadoxWriter::Table receipts(int extra = 0, const QHash<QString, QVariant> &odd = {});
ParadoxWriter::Table counters(int extraReceipts = 0);
ParadoxWriter::Table brackets();
ParadoxWriter::Table users();

// Writes every table into `folder`; false with the reason in `error`.
bool write(const QString &folder, const Options &options = {}, QString *error = nullptr);

// The texts of the memos, to compare with what comes over.
QString longServiceText();   // over 50 bytes and under 2 KB: a shared block
QString longReceiptText();   // over 2 KB: a block of its own

} // namespace LegacyFixture

#pragma once

#include "receipts/printlistentry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class Database;

// One entry of the batch window's print list.
struct BatchEntry
{
    QString Doc;       // service
    QString Descricao; // supplier's name, as listed
    QString competencia;
    QString setor;
    QString programa; // payment classification of the service
    PrintListEntry taxes;
};

// Turns print-list entries into stored receipts: a code from the counter
// "rec", the authoriser copied from the department, the service's description,
// the taxes and the amount in words. Each receipt is stored before the next
// entry is computed, so later entries see it in their month look-back.
class ReceiptGenerator
{
public:
    explicit ReceiptGenerator(const Database &db) : m_db(db) {}

    // Stores the receipt of one entry and returns its code. Throws DbError;
    // nothing of the entry is stored then (its code may be used up).
    QString store(const BatchEntry &entry);

    // Stores every entry in order, removing each from `entries` as soon as its
    // receipt is stored: after a failure the list holds exactly the entries
    // still to generate. `progress(done, total)` may return false to stop.
    QStringList generate(QList<BatchEntry> &entries,
                         const std::function<bool(int done, int total)> &progress = {});

    // The receipts waiting to be printed (Imprimir true), joined with their
    // department and supplier, as the receipt layout reads them.
    static QString printStatement();
    // Marks these receipts printed; returns the codes no longer in the table.
    static QStringList markPrinted(const Database &db, const QStringList &codes);

private:
    const Database &m_db;
};

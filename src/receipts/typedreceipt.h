#pragma once

#include "data/money.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

struct BatchEntry;
namespace ReceiptStore {
struct BatchService;
}

// What the clerk gives for one receipt, in the batch window or as a line of a
// batch file: the service and the department it was chosen under, the amount,
// the dates and the landlord's charges. Everything else a receipt takes (the
// supplier, the rates, the description) is read from the registers when it is
// issued.
struct TypedReceipt
{
    QString service;
    QString department;
    Money amount;
    QDate date;
    QString competence;
    Money charges; // rent only
};

namespace TypedReceipts {

// Checks the service `doc` as the registers hold it now (`service` null: not
// registered) for a receipt of `kind` under `department`, and fills `entry`
// with what the receipt takes from it. Returns what refuses it, in the order
// a clerk reads it; `seen` holds the services met before in the same list,
// where one named twice is refused.
QStringList takeService(const ReceiptStore::BatchService *service, const QString &doc, const QString &kind,
                        const QString &department, QSet<QString> &seen, BatchEntry &entry);

} // namespace TypedReceipts

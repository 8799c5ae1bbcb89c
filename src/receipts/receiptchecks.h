#pragma once

#include <QString>

class Money;

// Checks of what the clerk types for a receipt, shared by the receipt details
// window and the batch CSV. Each returns the message to show, or an empty
// text when the value passes.
namespace ReceiptChecks {

// The competence is offered as this, the clerk adding the month.
inline const QString CompetencePrefix = QStringLiteral("REFERENTE A");

// The amount as typed: what is wrong with the text ("abc" is no number, more
// than two decimals, zero or less, too large to write in words); `amount`
// receives the value when it passes.
QString amountProblem(const QString &typed, Money *amount);

// A competence that says nothing beyond the offered prefix.
QString competenceProblem(const QString &text);

} // namespace ReceiptChecks

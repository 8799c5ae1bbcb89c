#pragma once

#include <QString>

class Database;

// Checks of a register's record that do not depend on the window it is typed
// in, so the windows, the CSV and the CLI give the same answer. Each returns
// the message for the clerk, naming the field by the label shown beside it,
// or an empty text when the value passes.
namespace RecordChecks {

// The CNPJ check digits: exactly fourteen decimal digits whose last two are
// the ones computed from the first twelve.
bool isValidCnpj(const QString &digits);

// A CPF or CNPJ as typed, with or without its marks. An empty one passes
// unless `required`.
QString cpfProblem(const QString &label, const QString &text, bool required);
QString cnpjProblem(const QString &label, const QString &text, bool required);

// A classification's code shares the departments' counter: a code that a
// department has is refused, naming the department. Throws DbError.
QString classificationCodeProblem(const Database &db, const QString &code);

} // namespace RecordChecks

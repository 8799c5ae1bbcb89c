#pragma once

#include <QString>

class Database;

// Checks of a register's record that do not depend on the window it is typed
// in, so the windows, the CSV and the CLI give the same answer. Each returns
// the message for the clerk, naming the field by the label shown beside it,
// or an empty text when the value passes.
namespace RecordChecks {

// A field left blank: nothing but spaces, or with `digitsOnly` no digit (a
// masked field shows its marks and blanks).
bool isBlank(const QString &typed, bool digitsOnly);

// The CNPJ check digits: exactly fourteen decimal digits whose last two are
// the ones computed from the first twelve.
bool isValidCnpj(const QString &digits);

// A CPF or CNPJ as typed, with or without its marks. An empty one passes
// unless `required`.
QString cpfProblem(const QString &label, const QString &text, bool required);
QString cnpjProblem(const QString &label, const QString &text, bool required);

// Each percentage of a service is 0 to 100: one outside would withhold more
// than the amount, or a negative tax.
bool isPercentage(double value);
// "ISS 150 fora de 0 a 100" for the first of INSS rate, ISS rate, IR base and
// INSS base outside 0 to 100; empty when all are within.
QString percentageOutsideRange(double inss, double iss, double baseIr, double baseInss);

// The ISS rate of a service: at most 5 % (LC 116/2003, art. 8º, II); 0 is
// allowed. "ISS acima de 5 % ..." or empty.
QString issRateProblem(double iss);
inline constexpr double HighestIssRate = 5;

// A supplier's court-ordered alimony: an amount or a percentage of the gross
// (not both, neither negative, the percentage up to 100) and, with either,
// the valid CPF of who receives it.
QString alimonyProblem(double amount, double percent, const QString &cpf);

// A supplier's number of dependants as typed: a whole number, not below zero.
enum class Dependants { Whole, NotWhole, Negative };
Dependants dependants(const QString &text, int *count = nullptr);

// A classification's code shares the departments' counter: a code that a
// department has is refused, naming the department. Throws DbError.
QString classificationCodeProblem(const Database &db, const QString &code);

} // namespace RecordChecks

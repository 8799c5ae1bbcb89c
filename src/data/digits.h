#pragma once

#include <QString>

struct sqlite3;

// The digits of a CPF or CNPJ as registered: masks, blanks and any other
// mark taken out. Never a null text: that would be stored and bound as NULL,
// and the month's look-back matches '' for "none". SQL reaches the same
// through Dialect::digits(), which on SQLite calls this very function.
QString digitsOnly(const QString &text);

namespace Digits {

// digitsOnly() as an SQLite function of one text (NULL stays NULL).
inline constexpr const char *Function = "digits_only";
// Registers it on an open SQLite connection.
void install(sqlite3 *connection);

} // namespace Digits

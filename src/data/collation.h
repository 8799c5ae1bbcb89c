#pragma once

#include <QString>

class QSqlDatabase;
struct sqlite3;

// Names and descriptions sorted as a Brazilian reader expects: accents and
// case do not move a word (ÁLVARO, ANA, ÉRICA, ZECA); words equal but for them
// keep a fixed order.
namespace Collation {

// The collation's name in ORDER BY and comparisons: `NOME COLLATE PTBR`.
inline constexpr const char *Name = "PTBR";

// The text as the collation weighs it first: each Latin-1 letter as its base
// letter in upper case ("João" -> "JOAO"), so a search matches without
// accents and case. SQL reaches it through Dialect::folded().
QString folded(const QString &text);
// Its SQLite function, registered with the collation.
inline constexpr const char *FoldFunction = "ptbr_fold";

// Registers the collation on an open SQLite connection.
void install(const QSqlDatabase &db);
// The same on a connection opened with SQLite's own interface.
void install(sqlite3 *connection);

} // namespace Collation

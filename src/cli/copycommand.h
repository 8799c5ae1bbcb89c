#pragma once

#include <QStringList>

class QTextStream;

// zelvarin-cli copy --from FILE.sqlite --to postgresql://…: 0 copied and
// checked, 1 a failure (nothing stays on the server), 2 bad arguments or a
// server database that already holds the program's tables.
int runCopy(const QStringList &args, QTextStream &out, QTextStream &err);

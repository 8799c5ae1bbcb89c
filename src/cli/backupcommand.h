#pragma once

#include <QStringList>

class QTextStream;

// zelvarin-cli backup --database FILE --to FOLDER: prints the copy's path.
int runBackup(const QStringList &args, QTextStream &out, QTextStream &err);
// zelvarin-cli restore --database FILE --from COPY: no question asked; the
// current database is kept beside it first.
int runRestore(const QStringList &args, QTextStream &out, QTextStream &err);

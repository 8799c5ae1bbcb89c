#pragma once

#include <QStringList>

class QTextStream;

// zelvarin-cli import --from FOLDER --database TARGET: 0 imported, 1 a file of
// the old installation could not be read, 2 bad arguments or a target that
// already holds data. Nothing is stored unless it returns 0.
int runImport(const QStringList &args, QTextStream &out, QTextStream &err);

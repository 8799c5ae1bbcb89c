#pragma once

#include <QStringList>

class QTextStream;

// zelvarin-cli issue --database FILE --kind KIND --department COD --csv BATCH [--pdf OUT]
int runIssue(const QStringList &args, QTextStream &out, QTextStream &err);

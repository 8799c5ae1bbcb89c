#pragma once

#include <QStringList>

class QTextStream;

// zelvarin-cli issue --database FILE --kind KIND --department COD --csv BATCH [--pdf OUT]
int runIssue(const QStringList &args, QTextStream &out, QTextStream &err);

// zelvarin-cli a-imprimir --database FILE --kind KIND [--usuario NAME | --todos] [--pdf OUT [--recibos COD,...]]
int runWaiting(const QStringList &args, QTextStream &out, QTextStream &err);

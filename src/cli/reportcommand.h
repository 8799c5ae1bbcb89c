#pragma once

#include <QStringList>

class QTextStream;

// zelvarin-cli report KIND --database FILE --de DD/MM/YYYY --ate DD/MM/YYYY
//   [--secretaria COD] [--fornecedor COD] [--classificacao COD] [--tipo TEXT]
//   (--pdf OUT | --csv OUT)
int runReport(const QStringList &args, QTextStream &out, QTextStream &err);

#pragma once

#include <QString>

class Database;

// Start-up upgrade of the supplier table. Opens tbForn with all its fields;
// when only PIS is missing it is added. Returns the text to show in the
// general error display for any other failure, or an empty text.
QString GerarTabelas(const Database &db);

// Files every receipt without a payment classification under "000001".
// Failures are ignored; returns the number of receipts changed (-1 on failure).
int PreencherProgramas(const Database &db);

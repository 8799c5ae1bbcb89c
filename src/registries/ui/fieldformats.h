#pragma once

#include "data/ui/databinder.h"

class QLineEdit;

// How the registry windows show and read their fields.
namespace FieldFormats {
// Text as typed; an empty text stores null.
ControlFormat text();
// Through an entry mask ("999.999.999-99;0;_"): stored with or without the
// literals as the mask says. Sets the edit's Qt input mask.
ControlFormat masked(QLineEdit *edit, const QString &editMask);
// A date through the mask "99/99/9999;1;_". Sets the edit's input mask.
ControlFormat date(QLineEdit *edit);
// A percentage: "11,00%" while browsing, the plain number while editing.
ControlFormat percent();
// Money: "R$ 932,31" while browsing, "932,31" while editing.
ControlFormat money();
// Landline or mobile: 10 or 11 digits typed with or without punctuation.
ControlFormat phone(QLineEdit *edit);
// A code kept in the six-digit form codes are looked up by ("12" is stored
// "000012"); an empty text stores null.
ControlFormat paddedCode();
// A plain number as stored, browsing and editing: "0,133145", "1".
ControlFormat number();
}

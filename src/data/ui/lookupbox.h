#pragma once

#include <QString>

class QAbstractItemModel;
class QComboBox;
class QWidget;

// A lookup box over a model of codes (column 0) and descriptions (column 1)
// whose first row is the empty choice: the description shown, the first entry
// chosen, typing searches as FoldedKeySearch does.
QComboBox *lookupBox(QWidget *parent, const char *name, QAbstractItemModel *model);

// Chooses an entry of a lookup box by its code ("000000" = the empty entry).
bool chooseCode(QComboBox *box, const QString &code);
// The code of the chosen entry; "000000", the empty entry's, when none is.
QString chosenCode(const QComboBox *box);

#pragma once

#include "data/money.h"

#include <QLineEdit>

// A money field in the pt-BR currency format. Read-only total boxes and typed
// amounts alike; value() parses what was typed.
class CurrencyEdit : public QLineEdit
{
public:
    explicit CurrencyEdit(QWidget *parent = nullptr);
    void setValue(Money value);
    // False when the text is not an amount.
    bool value(Money *out) const;
    // Display only: read-only, skipped by TAB.
    void makeTotalBox();

protected:
    // Entering the field selects the amount, so typing replaces it.
    void focusInEvent(QFocusEvent *event) override;
};

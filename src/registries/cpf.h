#pragma once

#include "data/digits.h" // digitsOnly(), the digits of a registered CPF or CNPJ

#include <QString>

namespace Cpf {
// The CPF check digits: valid only for exactly eleven decimal digits whose
// last two are the digits computed from the first nine. A number made of one
// repeated digit passes.
bool isValid(const QString &text);
}

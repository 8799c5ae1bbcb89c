#include "cpf.h"

namespace Cpf {

namespace {
// 11 - (sum mod 11), or 0 when that is 10 or more.
int checkDigit(int sum)
{
    const int d = 11 - sum % 11;
    return d >= 10 ? 0 : d;
}
} // namespace

bool isValid(const QString &text)
{
    if (text.size() != 11)
        return false;
    int c[11];
    for (int i = 0; i < 11; ++i) {
        const QChar ch = text.at(i);
        if (ch < u'0' || ch > u'9')
            return false;
        c[i] = ch.unicode() - u'0';
    }
    int s1 = 0;
    for (int i = 0; i < 9; ++i)
        s1 += (10 - i) * c[i];
    const int d1 = checkDigit(s1);
    int s2 = 2 * d1;
    for (int i = 0; i < 9; ++i)
        s2 += (11 - i) * c[i];
    const int d2 = checkDigit(s2);
    return c[9] == d1 && c[10] == d2;
}

} // namespace Cpf

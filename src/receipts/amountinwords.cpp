#include "amountinwords.h"

#include "data/inputerror.h"

namespace {

// Entries 10, 30 and 40 are never picked; the table is kept whole so the
// lookups below read as the numbers they are (unit d, tens 10+d, ...).
const char16_t *const Words[40] = {
    u"Um ", u"Dois ", u"Três ", u"Quatro ", u"Cinco ", u"Seis ", u"Sete ", u"Oito ", u"Nove ", u"Dez ",
    u"Dez ", u"Vinte ", u"Trinta ", u"Quarenta ", u"Cinquenta ", u"Sessenta ", u"Setenta ", u"Oitenta ", u"Noventa ", u"Cem ",
    u"Cento ", u"Duzentos ", u"Trezentos ", u"Quatrocentos ", u"Quinhentos ", u"Seiscentos ", u"Setecentos ", u"Oitocentos ", u"Novecentos ", u"Mil ",
    u"Onze ", u"Doze ", u"Treze ", u"Quatorze ", u"Quinze ", u"Dezesseis ", u"Dezessete ", u"Dezoito ", u"Dezenove ", u"Vinte ",
};

QString word(int number) // 1 to 40
{
    return QString::fromUtf16(Words[number - 1]);
}

QString joined(bool withE, const QString &w)
{
    return withE ? QStringLiteral("e ") + w : w;
}

} // namespace

void writeTens(QStringView g, QString &tens, QString &units, qint64 p)
{
    const int g1 = g[0].digitValue();
    const int g2 = g[1].digitValue();
    const int n = g1 * 10 + g2;
    if (n == 0)
        return;
    if (n >= 11 && n <= 19) {
        units = joined(p > 0, word(30 + g2));
        return;
    }
    if (g2 != 0)
        units = joined(p > 0 || g1 != 0, word(g2));
    if (g1 != 0)
        tens = joined(p > 0, word(10 + g1));
}

QString amountInWords(const QString &amount)
{
    if (amount.size() > 12)
        throw InputError(QString::fromLatin1(TooLargeText));
    const QString s = amount.rightJustified(12, u'0');
    for (int i = 0; i < 12; ++i) {
        const bool ok = i == 9 ? (s[i] == u'.' || s[i] == u',') : (s[i] >= u'0' && s[i] <= u'9');
        if (!ok)
            throw InputError(QStringLiteral("'%1' não é um valor válido").arg(amount));
    }
    // Value of positions a to b, counted from 1.
    const auto value = [&s](int a, int b) { return QStringView(s).mid(a - 1, b - a + 1).toLongLong(); };
    const auto pair = [&s](int a) { return QStringView(s).mid(a - 1, 2); };
    // The hundreds digit of the group at `pos`, joined by "e " when `before` > 0.
    const auto hundreds = [&](int pos, qint64 before) {
        const int h = s[pos - 1].digitValue();
        if (h == 0)
            return QString();
        return joined(before > 0, value(pos, pos + 2) == 100 ? word(20) : word(20 + h));
    };

    QString slot[16]; // 1 to 15
    const qint64 centavos = value(11, 12);
    if (centavos >= 2)
        slot[15] = QStringLiteral("Centavos");
    else if (centavos == 1)
        slot[15] = QStringLiteral("Centavo");
    const qint64 reais = value(1, 9);
    if (reais > 1 && value(1, 3) > 0 && value(4, 9) == 0)
        slot[12] = QStringLiteral("de Reais "); // whole millions: "Um Milhão de Reais"
    else if (reais > 1)
        slot[12] = QStringLiteral("Reais ");
    else if (reais == 1)
        slot[12] = QStringLiteral("Real ");
    if (value(4, 6) > 0)
        slot[8] = QStringLiteral("Mil ");
    const qint64 millions = value(1, 3);
    if (millions >= 2)
        slot[4] = QStringLiteral("Milhões ");
    else if (millions == 1)
        slot[4] = QStringLiteral("Milhão ");

    writeTens(pair(11), slot[13], slot[14], reais);
    writeTens(pair(8), slot[10], slot[11], value(1, 7));
    slot[9] = hundreds(7, value(1, 6));
    writeTens(pair(5), slot[6], slot[7], value(1, 4));
    slot[5] = hundreds(4, value(1, 3));
    writeTens(pair(2), slot[2], slot[3], value(1, 1));
    slot[1] = hundreds(1, 0);

    QString result;
    for (int i = 1; i <= 15; ++i)
        result += slot[i];
    return result;
}

QString amountInWords(Money amount)
{
    return amountInWords(MoneyFormat::plain(amount));
}

bool fitsInWords(Money amount)
{
    return amount < Money::fromCents(100'000'000'000);
}

void checkFitsInWords(Money amount)
{
    if (!fitsInWords(amount))
        throw InputError(QString::fromLatin1(TooLargeText));
}

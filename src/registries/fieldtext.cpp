#include "fieldtext.h"
#include "data/dates.h"

#include "data/inputerror.h"
#include "data/money.h"

#include <QDate>
#include <QLocale>

namespace FieldText {

namespace {
QLocale plainLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}
} // namespace

bool parseNumber(const QString &input, double *out)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return false;
    bool ok = false;
    double value = QLocale().toDouble(text, &ok);
    if (!ok)
        value = QLocale::c().toDouble(text, &ok);
    if (ok)
        *out = value;
    return ok;
}

QString number(double value)
{
    return plainLocale().toString(value, 'g', 15);
}

QString percent(double value)
{
    return plainLocale().toString(value, 'f', 2) + u'%';
}

QString amount(double value)
{
    return plainLocale().toString(value, 'f', 2);
}

QString currency(double value)
{
    return MoneyFormat::currency(Money::fromReais(value), QLocale());
}

QString date(const QVariant &value)
{
    if (value.isNull())
        return {};
    return Dates::typed(Dates::fromStored(value));
}

QVariant readNumber(const QString &text)
{
    if (text.trimmed().isEmpty())
        return {};
    double value = 0;
    if (!parseNumber(text, &value))
        throw InputError(QStringLiteral("'%1' não é um valor numérico válido").arg(text.trimmed()));
    return value;
}

QVariant readMoney(const QString &input)
{
    QString text = input.trimmed();
    if (text.startsWith(QStringLiteral("R$")))
        text = text.mid(2).trimmed();
    if (text.isEmpty())
        return {};
    Money money;
    if (Money::parse(text, &money))
        return money.toReais();
    double value = 0; // more than two decimals: rounded to centavos
    if (!parseNumber(text, &value))
        throw InputError(QStringLiteral("'%1' não é um valor válido").arg(input.trimmed()));
    return roundCents(value);
}

QString phone(const QString &digits)
{
    if (digits.size() == 10)
        return QStringLiteral("(%1) %2-%3").arg(digits.left(2), digits.mid(2, 4), digits.mid(6));
    if (digits.size() == 11)
        return QStringLiteral("(%1) %2-%3").arg(digits.left(2), digits.mid(2, 5), digits.mid(7));
    return digits;
}

QVariant readPhone(const QString &text)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits += c;
    if (digits.isEmpty())
        return {};
    if (digits.size() != 10 && digits.size() != 11)
        throw InputError(QStringLiteral("'%1' não é um telefone válido: informe o DDD e o número, 10 ou 11 dígitos")
                          .arg(text.trimmed()));
    return digits;
}

QVariant readDate(const QString &text)
{
    bool typed = false;
    for (const QChar c : text)
        typed = typed || c.isDigit();
    if (!typed)
        return {};
    const QDate d = Dates::fromTyped(text);
    if (!d.isValid())
        throw InputError(QStringLiteral("'%1' não é uma data válida").arg(text.trimmed()));
    return d;
}

QVariant readText(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace FieldText

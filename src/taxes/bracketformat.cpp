#include "bracketformat.h"

#include "data/inputerror.h"
#include "registries/fieldtext.h"

#include <QLocale>

namespace BracketFormat {

QString rate(const QVariant &value)
{
    return value.isNull() ? QString() : FieldText::percent(value.toDouble());
}

QString amount(const QVariant &value)
{
    // With the thousands point, as every amount on screen ("R$ 2.428,80").
    return value.isNull() ? QString() : QStringLiteral("R$ ") + QLocale().toString(value.toDouble(), 'f', 2);
}

QVariant read(const QString &input)
{
    QString text = input.trimmed();
    if (text.startsWith(QStringLiteral("R$")))
        text = text.mid(2).trimmed();
    if (text.endsWith(u'%'))
        text = text.chopped(1).trimmed();
    if (text.isEmpty())
        return {};
    double value = 0;
    if (!FieldText::parseNumber(text, &value))
        throw InputError(QStringLiteral("'%1' não é um valor numérico válido").arg(input.trimmed()));
    return value;
}

} // namespace BracketFormat

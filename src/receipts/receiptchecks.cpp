#include "receiptchecks.h"

#include "amountinwords.h"
#include "data/money.h"

#include <QRegularExpression>

namespace ReceiptChecks {

QString amountProblem(const QString &typed, Money *amount)
{
    const QString text = QString(typed).replace(QChar(0xA0), u' ').trimmed();
    if (text.isEmpty() || text == QStringLiteral("R$"))
        return QStringLiteral("Informe o valor do recibo");
    Money value;
    if (!Money::parse(text, &value)) {
        static const QRegularExpression manyDecimals(QStringLiteral(R"(^(R\$)?\s*-?[\d.]*,\d{3,}$)"));
        if (manyDecimals.match(text).hasMatch())
            return QStringLiteral("O valor \"%1\" tem mais de dois algarismos de centavos").arg(text);
        return QStringLiteral("\"%1\" não é um valor: digite o valor em reais, como 1.234,56").arg(text);
    }
    if (value <= Money())
        return QStringLiteral("o valor do recibo deve ser maior que zero");
    if (!fitsInWords(value))
        return QStringLiteral("Valor muito grande!");
    if (amount)
        *amount = value;
    return {};
}

QString competenceProblem(const QString &text)
{
    QString rest = text.simplified();
    if (rest.startsWith(CompetencePrefix, Qt::CaseInsensitive))
        rest = rest.mid(CompetencePrefix.size()).trimmed();
    if (rest.isEmpty())
        return QStringLiteral("Informe a competência depois de \"%1\": o mês ou o período do serviço").arg(CompetencePrefix);
    return {};
}

} // namespace ReceiptChecks

#include "recordchecks.h"

#include "codelookup.h"
#include "cpf.h"

namespace RecordChecks {

namespace {
QString digits(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.isDigit())
            out += c;
    }
    return out;
}

// Whether only digits and a number's marks were typed.
bool onlyDigitsAndMarks(const QString &text)
{
    for (const QChar c : text) {
        if (!c.isDigit() && c != u'.' && c != u'-' && c != u'/' && c != u'_' && !c.isSpace())
            return false;
    }
    return true;
}

QString numberProblem(const QString &label, const QString &text, bool required, int length, bool valid)
{
    const QString typed = text.trimmed();
    const QString number = digits(typed);
    if (number.isEmpty() && onlyDigitsAndMarks(typed))
        return required ? QStringLiteral("Informe o %1").arg(label) : QString();
    if (!onlyDigitsAndMarks(typed))
        return QStringLiteral("O %1 só aceita números: \"%2\"").arg(label, typed);
    if (number.size() != length)
        return QStringLiteral("O %1 tem %2 dígitos; foram informados %3.").arg(label).arg(length).arg(number.size());
    if (!valid)
        return QStringLiteral("O %1 informado não é válido: os dígitos verificadores de \"%2\" não conferem").arg(label, typed);
    return {};
}
} // namespace

bool isBlank(const QString &typed, bool digitsOnly)
{
    return (digitsOnly ? digits(typed) : typed).trimmed().isEmpty();
}

bool isValidCnpj(const QString &text)
{
    if (text.size() != 14)
        return false;
    int c[14];
    for (int i = 0; i < 14; ++i) {
        const QChar ch = text.at(i);
        if (ch < u'0' || ch > u'9')
            return false;
        c[i] = ch.unicode() - u'0';
    }
    // Weights 5 4 3 2 9 8 7 6 5 4 3 2, then 6 5 4 3 2 9 8 7 6 5 4 3 2.
    auto digitFor = [&c](int count) {
        int sum = 0;
        int weight = count - 7;
        for (int i = 0; i < count; ++i) {
            sum += c[i] * weight;
            weight = weight == 2 ? 9 : weight - 1;
        }
        const int r = sum % 11;
        return r < 2 ? 0 : 11 - r;
    };
    return c[12] == digitFor(12) && c[13] == digitFor(13);
}

QString cpfProblem(const QString &label, const QString &text, bool required)
{
    const QString number = digits(text);
    return numberProblem(label, text, required, 11, Cpf::isValid(number));
}

QString cnpjProblem(const QString &label, const QString &text, bool required)
{
    const QString number = digits(text);
    return numberProblem(label, text, required, 14, isValidCnpj(number));
}

bool isPercentage(double value)
{
    return value >= 0 && value <= 100;
}

QString percentageOutsideRange(double inss, double iss, double baseIr, double baseInss)
{
    const struct
    {
        const char *name;
        double value;
    } fields[] = {{"INSS", inss}, {"ISS", iss}, {"base do IR", baseIr}, {"base do INSS", baseInss}};
    for (const auto &f : fields) {
        if (!isPercentage(f.value))
            return QStringLiteral("%1 %2 fora de 0 a 100").arg(QLatin1String(f.name)).arg(f.value);
    }
    return {};
}

QString issRateProblem(double iss)
{
    if (iss > HighestIssRate)
        return QStringLiteral("ISS acima de 5 %: a alíquota máxima do ISS é 5 % (Lei Complementar 116/2003, art. 8º, II)");
    return {};
}

QString alimonyProblem(double amount, double percent, const QString &cpf)
{
    if (amount < 0 || percent < 0)
        return QStringLiteral("Pensão alimentícia: o valor e o percentual não podem ser negativos");
    if (percent > 100)
        return QStringLiteral("Pensão alimentícia: o percentual vai de 0 a 100");
    if (amount > 0 && percent > 0)
        return QStringLiteral("Pensão alimentícia: informe o valor fixo ou o percentual da decisão judicial, não os dois");
    if (amount > 0 || percent > 0)
        return cpfProblem(QStringLiteral("CPF do alimentando"), cpf, true);
    return {};
}

Dependants dependants(const QString &text, int *count)
{
    bool whole = false;
    const int n = text.toInt(&whole);
    if (count)
        *count = n;
    if (!whole)
        return Dependants::NotWhole;
    return n < 0 ? Dependants::Negative : Dependants::Whole;
}

QString classificationCodeProblem(const Database &db, const QString &code)
{
    if (code.trimmed().isEmpty())
        return {};
    const CodeLookup departments = CodeLookup::departments();
    if (!departments.exists(db, code))
        return {};
    return QStringLiteral("O código %1 já é da secretaria %2: secretarias e classificações não repetem códigos")
        .arg(code, departments.name(db, code).trimmed());
}

} // namespace RecordChecks

#include "fieldformats.h"

#include "registries/entrymask.h"
#include "registries/fieldtext.h"
#include "data/strcon.h"

#include <QLineEdit>
#include <QStyle>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace FieldFormats {

ControlFormat text()
{
    return {[](const QVariant &v, bool) { return v.isNull() ? QString() : v.toString(); }, &FieldText::readText};
}

ControlFormat paddedCode()
{
    ControlFormat code = text();
    code.read = [](const QString &typed) {
        return typed.trimmed().isEmpty() ? QVariant() : QVariant(StrCon::PadCode(typed));
    };
    return code;
}

ControlFormat masked(QLineEdit *edit, const QString &editMask)
{
    const EntryMask mask(editMask);
    edit->setInputMask(mask.qtInputMask());
    // Wide enough for the whole masked text, never scrolled to its end (a
    // CNPJ losing its first digit): the widest digit in every position, the
    // frame and the line edit's own margins.
    QString widest = edit->displayText();
    for (QChar &c : widest) {
        if (c == u'_' || c == u' ' || c.isDigit())
            c = u'0';
    }
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(widest + QStringLiteral("00")) + 2 * frame + 8);
    return {[mask](const QVariant &v, bool) { return mask.display(v.isNull() ? QString() : v.toString()); },
            [mask](const QString &shown) {
                const QString stored = mask.stored(shown);
                return stored.isEmpty() ? QVariant() : QVariant(stored);
            }};
}

ControlFormat date(QLineEdit *edit)
{
    edit->setInputMask(EntryMask(QStringLiteral("99/99/9999;1;_")).qtInputMask());
    return {[](const QVariant &v, bool) { return FieldText::date(v); }, &FieldText::readDate};
}

ControlFormat percent()
{
    return {[](const QVariant &v, bool editing) {
                if (v.isNull())
                    return QString();
                return editing ? FieldText::number(v.toDouble()) : FieldText::percent(v.toDouble());
            },
            &FieldText::readNumber};
}

ControlFormat phone(QLineEdit *edit)
{
    edit->setInputMask(QString());
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral(R"([0-9() \-]{0,16})")), edit));
    return {[](const QVariant &v, bool) { return v.isNull() ? QString() : FieldText::phone(v.toString()); },
            &FieldText::readPhone};
}

ControlFormat money()
{
    return {[](const QVariant &v, bool editing) {
                if (v.isNull())
                    return QString();
                return editing ? FieldText::amount(v.toDouble()) : FieldText::currency(v.toDouble());
            },
            &FieldText::readMoney};
}

ControlFormat number()
{
    return {[](const QVariant &v, bool) { return v.isNull() ? QString() : FieldText::number(v.toDouble()); },
            &FieldText::readNumber};
}

} // namespace FieldFormats

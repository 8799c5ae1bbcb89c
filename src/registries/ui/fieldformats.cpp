#include "fieldformats.h"

#include "registries/entrymask.h"
#include "registries/fieldtext.h"

#include <QLineEdit>

namespace FieldFormats {

ControlFormat text()
{
    return {[](const QVariant &v, bool) { return v.isNull() ? QString() : v.toString(); }, &FieldText::readText};
}

ControlFormat masked(QLineEdit *edit, const QString &editMask)
{
    const EntryMask mask(editMask);
    edit->setInputMask(mask.qtInputMask());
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

/*
 * A right-aligned line edit for amounts. setValue() writes Money in the pt-BR currency format and
 * value() parses the text back. When an edit is finished, a text that parses is rewritten in that
 * format.
 */
#include "currencyedit.h"

#include <QTimer>

#include <QLocale>

CurrencyEdit::CurrencyEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setMaxLength(20);
    connect(this, &QLineEdit::editingFinished, this, [this] {
        Money m;
        // A text that does not parse is left as typed, for the caller to refuse.
        if (!isReadOnly() && value(&m))
            setValue(m);
    });
}

void CurrencyEdit::setValue(Money value)
{
    setText(MoneyFormat::currency(value, QLocale(QLocale::Portuguese, QLocale::Brazil)));
}

bool CurrencyEdit::value(Money *out) const
{
    QString t = text();
    // The currency format can hold non-breaking spaces, and they become plain spaces before
    // Money::parse sees the text.
    t.replace(QChar(0xA0), u' ');
    return Money::parse(t, out);
}

void CurrencyEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (!isReadOnly())
        QTimer::singleShot(0, this, [this] {
            if (hasFocus())
                selectAll();
        });
}

void CurrencyEdit::makeTotalBox()
{
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
    QPalette p = palette();
    p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
    setPalette(p);
}

#include "entrymask.h"

#include <QStringList>

EntryMask::EntryMask(const QString &editMask)
{
    const QStringList parts = editMask.split(u';');
    for (const QChar c : parts.value(0))
        m_positions += c == u'0' ? QChar(u'9') : c;
    m_saveLiterals = parts.value(1).trimmed() == QStringLiteral("1");
    if (parts.size() > 2 && !parts.at(2).isEmpty())
        m_blank = parts.at(2).at(0);
}

QString EntryMask::qtInputMask() const
{
    static const QString special = QStringLiteral("AaNnXx90DdHhBb#><!;\\[]{}");
    QString out;
    for (int i = 0; i < m_positions.size(); ++i) {
        const QChar c = m_positions.at(i);
        if (isDigitPosition(i)) {
            out += u'0'; // an optional digit: a partly typed value is still accepted
        } else {
            if (special.contains(c))
                out += u'\\';
            out += c;
        }
    }
    return out + u';' + m_blank;
}

QString EntryMask::display(const QString &stored) const
{
    QString digits;
    for (const QChar c : stored) {
        if (c.isDigit())
            digits += c;
    }
    QString out;
    int next = 0;
    for (int i = 0; i < m_positions.size(); ++i) {
        if (isDigitPosition(i))
            out += next < digits.size() ? digits.at(next++) : m_blank;
        else
            out += m_positions.at(i);
    }
    return out;
}

QString EntryMask::stored(const QString &shown) const
{
    QString typed;
    QString whole;
    for (int i = 0; i < m_positions.size(); ++i) {
        if (!isDigitPosition(i)) {
            whole += m_positions.at(i);
            continue;
        }
        const QChar c = i < shown.size() ? shown.at(i) : m_blank;
        if (c == m_blank || c == u' ') {
            whole += u' ';
        } else {
            typed += c;
            whole += c;
        }
    }
    if (typed.isEmpty())
        return {};
    return m_saveLiterals ? whole : typed;
}

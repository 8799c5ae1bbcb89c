#pragma once

#include <QString>

// An entry mask written as "mask;save;blank": in the mask 9 (or 0) is a digit
// position and every other character a literal; save 0 stores only the typed
// characters, 1 stores the text with the literals; blank fills an empty
// position. Maps to a Qt input mask with the same meaning (every digit
// position optional) and converts between stored values and shown texts.
class EntryMask
{
public:
    EntryMask() = default;
    explicit EntryMask(const QString &editMask);

    bool isEmpty() const { return m_positions.isEmpty(); }
    bool savesLiterals() const { return m_saveLiterals; }
    QChar blank() const { return m_blank; }
    // "000.000.000-00;_" for "999.999.999-99;0;_".
    QString qtInputMask() const;

    // The shown text of a stored value: the value's digits fill the digit
    // positions in order (a value stored with or without the literals shows
    // the same); positions left over show the blank.
    QString display(const QString &stored) const;
    // The stored value of a shown text (blanks in unfilled positions): the
    // typed characters only, or the whole text with the literals and a space
    // for each unfilled position. Empty when nothing was typed.
    QString stored(const QString &shown) const;

private:
    bool isDigitPosition(int i) const { return m_positions.at(i) == u'9'; }
    QString m_positions; // '9' for a digit position, else the literal
    bool m_saveLiterals = false;
    QChar m_blank = u'_';
};

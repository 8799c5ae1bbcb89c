#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// How a value is turned into printed text. Written in a layout file as
// "money", "number:2", "percent", "date", "date:d 'de' MMMM 'de' yyyy",
// "mask:999.999.999-99;0;_", "upper", "lower" or "text".
class FieldFormat
{
public:
    enum class Kind { Text, Money, Number, Percent, Date, Mask, Upper, Lower };

    FieldFormat() = default;
    // Empty text gives Text. Returns nothing and sets `error` for an unknown format.
    static std::optional<FieldFormat> parse(const QString &text, QString *error);

    Kind kind() const { return m_kind; }
    // Null values print as an empty text, whatever the format.
    QString apply(const QVariant &value) const;

    // An edit mask "mask;keep literals;blank" over a stored value: placeholders
    // take the value's characters in order, literals are inserted (or taken over
    // when the value already holds them), missing characters show the blank.
    static QString applyMask(const QString &maskText, const QString &value);

private:
    Kind m_kind = Kind::Text;
    int m_decimals = 2;
    QString m_pattern;
};

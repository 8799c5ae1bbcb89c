#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

// Dates as stored (ISO YYYY-MM-DD, maybe with a time after it) and as typed
// (dd/MM/yyyy). Both give a null date for anything that is not a date.
namespace Dates {

inline QDate fromStored(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    return QDate::fromString(value.toString().trimmed().left(10), Qt::ISODate);
}

// Years the program takes from a person: a typing slip such as 0001 or 9999
// would otherwise be stored and fall outside every report.
constexpr int FirstYear = 1900;
constexpr int LastYear = 2099;

inline QDate fromTyped(const QString &text)
{
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
    return date.isValid() && date.year() >= FirstYear && date.year() <= LastYear ? date : QDate();
}

inline QString typed(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

} // namespace Dates

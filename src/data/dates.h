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

inline QDate fromTyped(const QString &text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
}

inline QString typed(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

} // namespace Dates

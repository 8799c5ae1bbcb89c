#pragma once

#include <QString>
#include <stdexcept>

class QSqlQuery;
class QSqlError;

// A failure the user must see: its text goes to the general error display.
class DbError : public std::runtime_error
{
public:
    enum class Kind {
        Other,
        Busy,      // another program held the write lock for longer than the wait
        Duplicate, // a code that exists already
        Storage,   // the disk is full, or the file may not be written
        Refused,   // the user may not (any more) make this change
    };

    explicit DbError(const QString &message, Kind kind = Kind::Other, const QString &details = {});
    QString message() const { return m_message; }
    Kind kind() const { return m_kind; }
    // The driver's own text and the statement, for whoever supports the office.
    QString details() const { return m_details; }

    // "<driver text>" plus the statement, so a person can report it.
    static DbError fromQuery(const QSqlQuery &query, const QString &statement = {});
    static DbError fromSql(const QSqlError &error, const QString &statement = {});

    static const QString BusyMessage;
    static const QString DuplicateMessage;
    static const QString StorageMessage;
    static const QString GeneralMessage;

private:
    QString m_message;
    Kind m_kind;
    QString m_details;
};

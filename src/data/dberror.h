#pragma once

#include <QString>
#include <stdexcept>

class QSqlQuery;
class QSqlError;

// A failure the user must see: its text goes to the general error display.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message);
    QString message() const { return m_message; }

    // "<driver text>" plus the statement, so a person can report it.
    static DbError fromQuery(const QSqlQuery &query, const QString &statement = {});
    static DbError fromSql(const QSqlError &error, const QString &statement = {});

private:
    QString m_message;
};

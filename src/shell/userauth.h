#pragma once

#include "data/access.h"

#include <QString>
#include <QVariant>

class Database;

enum class LoginResult { Ok, Refused };

struct Login
{
    LoginResult result = LoginResult::Refused;
    QString name; // as stored
    Role role = Role::Operator;
    QVariant cod; // the user's row (Database::User::account)
    // The password was given by someone else (the first ADMIN's, or one an
    // administrator set): it must be changed before anything else.
    bool mustChangePassword = false;
};

// Checks a name and password against tbuser. Names match whatever their case
// (a name stored in lower case by an older version included); a blank name or
// password never logs in. The answer costs the same whether the name exists,
// the password is wrong or the stored hash is an older, cheaper one. Throws
// DbError when the users table cannot be read.
Login logIn(const Database &db, const QString &name, const QString &password);
inline LoginResult checkLogin(const Database &db, const QString &name, const QString &password)
{
    return logIn(db, name, password).result;
}

// Failed logins in a row: the first FreeFailures cost nothing more; from then
// on each one makes the next attempt wait, twice as long as the one before
// (2 s, 4 s, 8 s...), at most MaxWaitMs. A login that succeeds starts over.
class LoginThrottle
{
public:
    static constexpr int FreeFailures = 4;
    static constexpr int FirstWaitMs = 2000;
    static constexpr int MaxWaitMs = 60000;

    // Records a failure; returns how long to wait before the next attempt.
    int failed();
    void succeeded() { m_failures = 0; }

private:
    int m_failures = 0;
};

#include "userauth.h"

#include "data/passwordhash.h"
#include "data/strcon.h"
#include "shell/userstore.h"

#include <QList>

Login logIn(const Database &db, const QString &name, const QString &password)
{
    const QString wanted = StrCon::Upper(name.trimmed());
    struct Candidate
    {
        QVariant cod;
        QString name;
        QString stored;
        Role role;
        bool mustChange;
    };
    QList<Candidate> candidates;
    if (!wanted.isEmpty()) {
        for (const UserStore::Login &user : UserStore::logins(db)) {
            if (StrCon::Upper(user.name.trimmed()) == wanted)
                candidates << Candidate{user.cod, user.name, user.stored, Access::roleFromName(user.role),
                                        user.mustChangePassword};
        }
    }
    // As costly for an unknown name as for a wrong password. Names stored
    // twice by an older version are each tried.
    if (candidates.isEmpty())
        PasswordHash::matches(QString(), password);
    const Candidate *chosen = nullptr;
    for (const Candidate &c : std::as_const(candidates)) {
        if (PasswordHash::matches(c.stored, password) && !chosen)
            chosen = &c;
    }
    if (!chosen || password.isEmpty() || password.size() > UserStore::MaxPassword)
        return {};
    if (PasswordHash::needsRehash(chosen->stored)) {
        UserStore::setPasswordHash(db, chosen->cod, PasswordHash::make(password));
    }
    return {LoginResult::Ok, chosen->name, chosen->role, chosen->cod, chosen->mustChange};
}

int LoginThrottle::failed()
{
    ++m_failures;
    if (m_failures <= FreeFailures)
        return 0;
    qint64 wait = FirstWaitMs;
    for (int i = FreeFailures + 1; i < m_failures && wait < MaxWaitMs; ++i)
        wait *= 2;
    return int(std::min<qint64>(wait, MaxWaitMs));
}

#include "userauth.h"

#include "data/passwordhash.h"
#include "data/query.h"
#include "data/strcon.h"

LoginResult checkLogin(const Database &db, const QString &name, const QString &password)
{
    // Names are typed in upper case; one stored in lower case by an older
    // version still matches.
    const QString wanted = StrCon::Upper(name);
    Query users(db, QStringLiteral("SELECT Cod, Nome, Senha FROM tbuser ORDER BY Cod"));
    users.exec();
    bool found = false;
    QVariant cod;
    QString stored;
    while (!found && users.next()) {
        if (StrCon::Upper(users.value(1).toString()) == wanted) {
            found = true;
            cod = users.value(0);
            stored = users.value(2).toString();
        }
    }
    users.finish();
    // One derivation whatever happens, so an unknown name costs what a wrong password costs.
    const bool matches = PasswordHash::matches(stored, password);
    if (!found)
        return LoginResult::UnknownUser;
    if (password.size() > 6 || !matches)
        return LoginResult::WrongPassword;
    if (PasswordHash::needsRehash(stored)) {
        Query upgrade(db, QStringLiteral("UPDATE tbuser SET Senha = :senha WHERE Cod = :cod"));
        upgrade.bind(QStringLiteral("senha"), PasswordHash::make(password))
            .bind(QStringLiteral("cod"), cod)
            .exec();
    }
    return LoginResult::Ok;
}

#include "userauth.h"

#include "data/passwordhash.h"
#include "data/query.h"
#include "data/table.h"

LoginResult checkLogin(const Database &db, const QString &name, const QString &password)
{
    Table users(db, QStringLiteral("tbuser.db"));
    users.open({QStringLiteral("Cod"), QStringLiteral("Nome"), QStringLiteral("Senha")});
    const bool found = users.locate(QStringLiteral("Nome"), name);
    const QString stored = found ? users.text(QStringLiteral("Senha")) : QString();
    // One derivation whatever happens, so an unknown name costs what a wrong password costs.
    const bool matches = PasswordHash::matches(stored, password);
    if (!found)
        return LoginResult::UnknownUser;
    if (password.size() > 6 || !matches)
        return LoginResult::WrongPassword;
    if (PasswordHash::needsRehash(stored)) {
        Query upgrade(db, QStringLiteral("UPDATE tbuser SET Senha = :senha WHERE Cod = :cod"));
        upgrade.bind(QStringLiteral("senha"), PasswordHash::make(password))
            .bind(QStringLiteral("cod"), users.value(QStringLiteral("Cod")))
            .exec();
    }
    return LoginResult::Ok;
}

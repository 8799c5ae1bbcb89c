#include "userauth.h"

#include "data/passwordhash.h"
#include "data/table.h"

LoginResult checkLogin(const Database &db, const QString &name, const QString &password)
{
    Table users(db, QStringLiteral("tbuser.db"));
    users.open({QStringLiteral("Cod"), QStringLiteral("Nome"), QStringLiteral("Senha")});
    if (!users.locate(QStringLiteral("Nome"), name))
        return LoginResult::UnknownUser;
    if (password.size() > 6 || !PasswordHash::matches(users.text(QStringLiteral("Senha")), password))
        return LoginResult::WrongPassword;
    return LoginResult::Ok;
}

#pragma once

#include "data/access.h"

#include <QList>
#include <QString>
#include <QVariant>

class Database;

// A user of tbuser, without the password's hash.
struct UserRecord
{
    int cod = 0;
    QString name;
    Role role = Role::Operator;
};

// The users: names unique whatever their case and never blank, passwords of
// 6 to 128 characters stored whole (as a hash), and at least one
// administrator always. Only an administrator changes them; each change
// writes its line in the audit trail in the same transaction.
namespace UserStore {

constexpr int NameWidth = 10;
constexpr int MinPassword = Access::MinPassword;
constexpr int MaxPassword = Access::MaxPassword;

// Why a name or a new password cannot be stored; empty when it can.
QString checkName(const QString &name);
QString checkPassword(const QString &password);

// In code order.
QList<UserRecord> list(const Database &db);

// A user as the login checks it: the stored password's hash and the role's
// stored name.
struct Login
{
    QVariant cod;
    QString name;
    QString stored;
    QString role;
    bool mustChangePassword = false;
};
// Every user, in code order, with the password's hash.
QList<Login> logins(const Database &db);
// Replaces user `cod`'s stored hash (a login that upgrades an older hash).
void setPasswordHash(const Database &db, const QVariant &cod, const QString &hash);

// Stores a new user (`cod` 0) or changes user `cod`: the name (in upper
// case), the role and, when `password` is not empty, the password (which
// that user must change at the next login, unless it is the user's own). Returns
// the user's code. Throws DbError saying why it was refused: a blank or
// taken name, a password too short or too long, the last administrator
// made an operator, or a user who is not an administrator.
int save(const Database &db, int cod, const QString &name, const QString &password, Role role);

// The user working on `db` (one who logged in) changes its own password:
// `current` must be the stored one, `password` pass checkPassword() and
// differ from it. Clears the forced change; one line in the audit trail.
// Throws DbError saying why it was refused.
void changeOwnPassword(const Database &db, const QString &current, const QString &password);

// Deletes user `cod`. Throws DbError when it is the last administrator, the
// user working on `db`, or the one deleting is not an administrator.
void remove(const Database &db, int cod);

} // namespace UserStore

#pragma once

#include <QString>

class Database;

enum class LoginResult { Ok, UnknownUser, WrongPassword };

// The first user (in code order) whose name equals `name` exactly, case
// included; a typed password longer than six characters never matches.
// Throws DbError when the users table cannot be read.
LoginResult checkLogin(const Database &db, const QString &name, const QString &password);

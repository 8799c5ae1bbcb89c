#pragma once

#include <QString>

// The password of the user ADMIN in a new database (documented in the README).
#define InitialAdminPassword "admin"

// Passwords are stored as "pbkdf2-sha256$<iterations>$<salt b64>$<hash b64>".
namespace PasswordHash {
QString make(const QString &password);
bool matches(const QString &stored, const QString &typed);
}

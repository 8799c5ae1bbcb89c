#pragma once

#include <QString>

// The password of the user ADMIN in a new database (documented in the README).
#define InitialAdminPassword "admin"

// Passwords are stored as "pbkdf2-sha256$<iterations>$<salt b64>$<hash b64>".
namespace PasswordHash {

constexpr int Iterations = 600000;

QString make(const QString &password, int iterations = Iterations);
// Costs one derivation whatever `stored` holds (nothing, or a malformed
// text), so that the time taken does not tell whether a user exists.
bool matches(const QString &stored, const QString &typed);
// Made with fewer iterations than a new hash gets.
bool needsRehash(const QString &stored);
// The hash of the initial password, made once per run (new databases).
QString initialAdmin();

} // namespace PasswordHash

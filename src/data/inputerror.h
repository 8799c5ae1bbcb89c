#pragma once

#include "data/dberror.h"

// What a person typed or chose that cannot be taken ("'1,2,3' não é um valor
// numérico válido", a date that is none): its text says what to mend, and
// nothing failed in the database. It is a DbError too, so every place that
// shows a DbError's text shows it as before; where the kind of failure
// matters (the web program: 422 for this, 500 for the database's own) it is
// told apart by its type.
class InputError : public DbError
{
public:
    explicit InputError(const QString &message) : DbError(message) {}
};

// An action the user's role does not allow (Access::require): the web
// program answers it 403.
class AccessRefused : public DbError
{
public:
    explicit AccessRefused(const QString &message) : DbError(message, Kind::Refused) {}
};

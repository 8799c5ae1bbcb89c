#pragma once

#include "data/database.h"

#include <memory>

class Prompter;

// The database the program starts on: the alias "BDRecibos". The default
// place is created on the first start; a place named in the alias file that
// has no file (a shared folder that is not mounted, a typing slip) is created
// only when the user says so, since a new empty database would restart every
// code at 000001. Null when the user declines. Throws DbError. A `location`
// (from --database) takes the alias's place.
std::unique_ptr<Database> openProgramDatabase(Prompter &prompter, const QString &location = {});

#pragma once

#include "web/webserver.h"

// New and changed suppliers and services through the JSON interface, with
// the windows' checks and messages and stored through the same table layer,
// so the access rules and the audit trail are the windows' too.
namespace RegistryApi {

using Call = WebServer::Call;

// GET /api/cadastros/(fornecedores|servicos)/formulario: the form's fields.
void form(Call &call);
// GET /api/cadastros/(fornecedores|servicos)/CODIGO: a record as typed.
void record(Call &call);
// POST /api/cadastros/(fornecedores|servicos)[/CODIGO]: stores a new record
// (a code from the register's counter) or changes one.
void save(Call &call);

} // namespace RegistryApi

#pragma once

#include "web/webserver.h"

// The JSON interface's handlers (docs/web.md). Each is called by the server
// once the session, the CSRF token and the role allow it, with the thread's
// database connection working for the session's user.
namespace WebApi {

using Call = WebServer::Call;

void departments(Call &call);
void services(Call &call);
void issueBatch(Call &call);
void receipts(Call &call);
void receiptsPdf(Call &call, const QString &layouts);
// GET /api/recibos/a-imprimir?tipo=KIND[&todos=1]: the kind's receipts waiting
// to be printed that the session's user issued (every user's with todos=1).
void waitingReceipts(Call &call);
void markPrinted(Call &call);
void markReprinted(Call &call);
void report(Call &call, const QString &layouts);
void auditCsv(Call &call);
void registry(Call &call);
// The session's user changes its own password: {"atual", "nova"}.
void changeOwnPassword(Call &call);
// The month's events signed and validated as the command line's "eventos"
// writes them, in one ZIP.
void monthEvents(Call &call, const WebOptions &options);

} // namespace WebApi

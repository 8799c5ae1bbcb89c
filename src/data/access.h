#pragma once

#include <QString>
#include <QVariant>

class Database;

// What a user may do. Operators issue, reprint and print reports;
// administrators may do everything.
enum class Role { Administrator, Operator };

namespace Access {

enum class Action {
    Issue,               // receipts issued and printed
    Reprint,             // receipts printed again
    PrintReports,        // reports and the income statement
    EditRegistries,      // suppliers, departments, services, classifications
    ManageUsers,
    ChangeTaxRules,      // the tax settings, the IRRF table and rule sets
    ChangeTaxPercentages, // a service's INSS, ISS and IR percentages
    DeleteReceipts,
    RestoreCopies,
    Import,              // the old installation's tables
    ReadAudit,           // "Ferramentas → Auditoria"
    ChangeSettings,      // eSocial/EFD-Reinf, paying sources and every other setting
};

bool allows(Role role, Action action);

// "ADMINISTRADOR" or "OPERADOR", as stored in tbuser.Perfil.
QString roleName(Role role);
// A stored role; anything else than "OPERADOR" is an administrator (users of
// a database made before roles existed keep every right).
Role roleFromName(const QString &name);

// "Somente um administrador pode ..." for an action an operator may not take.
QString refusal(Action action);

constexpr int MinPassword = 6;
constexpr int MaxPassword = 128;
// Why a new password cannot be stored; empty when it can.
QString checkPassword(const QString &password);

// Sets user `name`'s password, with no change forced at its next login (the
// first administrator's, given by whoever installs: zelvarin-cli init
// --senha-admin-arquivo). Needs the rights to manage users; one line in the
// audit trail. Throws DbError.
void setInitialPassword(const Database &db, const QString &name, const QString &password);

// A user's row as it is now.
struct Account
{
    bool exists = false;
    QString name;
    Role role = Role::Operator;
    bool mustChangePassword = false; // TrocarSenha: set by an administrator, or the first ADMIN
};
// Reads user `cod`'s row; on a server, inside a transaction, the row is
// held until it ends (a demotion or a deletion waits for the change).
Account account(const Database &db, const QVariant &cod);

// Why the user working on `db` may no longer act as the login said (deleted,
// renamed, or made to change the password first); empty when it may. A
// user with no account (the system's) always may. `now` receives the row.
QString standing(const Database &db, Account *now = nullptr);

// Throws DbError with refusal() when the user working on `db` may not take
// `action`. A user who logged in is read again from tbuser: the role held
// now counts, and a user deleted or renamed since is refused. Call it
// inside the change's transaction, so that the row read is the one the
// change is stored under.
// Returns the role held now.
Role require(const Database &db, Action action);
// require()'s refusal for a user whose row holds `now`: it says so when the
// role changed since the login.
QString refusal(const Database &db, Role now, Action action);

// The percentages (INSS rate, INSS base, ISS rate, IR base) a new service of
// `kind` takes when the user who makes it may not choose them.
struct ServicePercentages
{
    double inss = 0;
    double baseInss = 0;
    double iss = 0;
    double baseIr = 0;
};
ServicePercentages newServicePercentages(const QString &kind);

// Brings a database made before roles and the audit trail up to date, in one
// transaction: tbuser gets Perfil with every user an administrator, and the
// tables it lacks (tbAuditoria, tbLotes) are made with the trail's guard.
// Throws DbError.
void addStructure(const Database &db);

} // namespace Access

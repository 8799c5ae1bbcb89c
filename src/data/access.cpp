#include "access.h"
#include "inputerror.h"

#include "database.h"
#include "dberror.h"
#include "query.h"
#include "audit.h"
#include "passwordhash.h"
#include "textcheck.h"
#include "table.h"

namespace Access {

bool allows(Role role, Action action)
{
    if (role == Role::Administrator)
        return true;
    switch (action) {
    case Action::Issue:
    case Action::Reprint:
    case Action::PrintReports:
    case Action::EditRegistries:
        return true;
    case Action::ManageUsers:
    case Action::ChangeTaxRules:
    case Action::ChangeTaxPercentages:
    case Action::DeleteReceipts:
    case Action::RestoreCopies:
    case Action::Import:
    case Action::ReadAudit:
    case Action::ChangeSettings:
        return false;
    }
    return false;
}

QString roleName(Role role)
{
    return role == Role::Operator ? QStringLiteral("OPERADOR") : QStringLiteral("ADMINISTRADOR");
}

Role roleFromName(const QString &name)
{
    return name.trimmed().compare(u"OPERADOR", Qt::CaseInsensitive) == 0 ? Role::Operator : Role::Administrator;
}

QString refusal(Action action)
{
    QString what;
    switch (action) {
    case Action::Issue: what = QStringLiteral("emitir recibos"); break;
    case Action::Reprint: what = QStringLiteral("reimprimir recibos"); break;
    case Action::PrintReports: what = QStringLiteral("imprimir relatórios"); break;
    case Action::EditRegistries: what = QStringLiteral("alterar os cadastros"); break;
    case Action::ManageUsers: what = QStringLiteral("cadastrar, alterar ou apagar usuários"); break;
    case Action::ChangeTaxRules: what = QStringLiteral("alterar as regras e tabelas de impostos"); break;
    case Action::ChangeTaxPercentages: what = QStringLiteral("alterar os percentuais de impostos dos cadastros"); break;
    case Action::DeleteReceipts: what = QStringLiteral("excluir recibos"); break;
    case Action::RestoreCopies: what = QStringLiteral("restaurar cópias de segurança"); break;
    case Action::Import: what = QStringLiteral("importar dados do sistema anterior"); break;
    case Action::ReadAudit: what = QStringLiteral("consultar a auditoria"); break;
    case Action::ChangeSettings:
        what = QStringLiteral("alterar as configurações (eSocial/EFD-Reinf, fontes pagadoras)");
        break;
    }
    return QStringLiteral("Somente um administrador pode %1.").arg(what);
}

Account account(const Database &db, const QVariant &cod)
{
    // FOR SHARE: a demotion or deletion committed by another administrator
    // meanwhile waits for this transaction (SQLite's write lock does the same).
    Query q(db, QStringLiteral("SELECT Nome, Perfil, TrocarSenha FROM tbuser WHERE Cod = :cod")
                    + (db.isServer() && Transaction::active(db) ? QStringLiteral(" FOR SHARE") : QString()));
    q.bind("cod", cod).exec();
    Account a;
    if (q.next())
        a = {true, q.value(0).toString().trimmed(), roleFromName(q.value(1).toString()), q.value(2).toInt() != 0};
    q.finish();
    return a;
}

QString standing(const Database &db, Account *now)
{
    const Database::User &user = db.user();
    if (user.account.isNull()) {
        if (now)
            *now = {true, user.name, user.role, false};
        return {};
    }
    const Account a = account(db, user.account);
    if (now)
        *now = a;
    if (!a.exists)
        return QStringLiteral("O usuário %1 foi excluído depois de entrar; nada foi gravado. Entre de novo com um "
                              "usuário cadastrado.")
            .arg(user.name);
    if (a.name.compare(user.name.trimmed(), Qt::CaseInsensitive) != 0)
        return QStringLiteral("O usuário %1 passou a se chamar %2 depois de entrar; nada foi gravado. Entre de novo.")
            .arg(user.name, a.name);
    if (a.mustChangePassword)
        return QStringLiteral("O usuário %1 precisa trocar a senha antes de continuar (entre de novo para trocá-la); nada foi "
                              "gravado.")
            .arg(user.name);
    return {};
}

Role require(const Database &db, Action action)
{
    Account now;
    if (const QString why = standing(db, &now); !why.isEmpty())
        throw AccessRefused(why);
    if (allows(now.role, action))
        return now.role;
    throw AccessRefused(refusal(db, now.role, action));
}

QString refusal(const Database &db, Role now, Action action)
{
    if (now != db.user().role)
        return QStringLiteral("O perfil de %1 passou a ser %2 depois de entrar. %3")
            .arg(db.user().name, roleName(now), refusal(action));
    return refusal(action);
}

QString checkPassword(const QString &password)
{
    if (password.size() < MinPassword)
        return QStringLiteral("A senha deve ter pelo menos %1 caracteres.").arg(MinPassword);
    if (password.size() > MaxPassword)
        return QStringLiteral("A senha deve ter no máximo %1 caracteres.").arg(MaxPassword);
    if (TextCheck::controlCharacter(password) >= 0)
        return QStringLiteral("A senha tem um caractere de controle.");
    return {};
}

void setInitialPassword(const Database &db, const QString &typedName, const QString &password)
{
    if (const QString why = checkPassword(password); !why.isEmpty())
        throw DbError(why);
    const QString name = typedName.trimmed().toUpper();
    const QString hash = PasswordHash::make(password);
    Transaction tx(db);
    require(db, Action::ManageUsers);
    Query update(db, QStringLiteral("UPDATE tbuser SET Senha = :senha, TrocarSenha = 0 WHERE upper(Nome) = :nome"));
    update.bind("senha", hash).bind("nome", name).exec();
    if (update.numRowsAffected() != 1)
        throw DbError(QStringLiteral("O usuário %1 não existe.").arg(name));
    Audit::record(db, Audit::PasswordChanged, QStringLiteral("tbuser"), name, QStringLiteral("senha inicial"));
    tx.commit();
}

ServicePercentages newServicePercentages(const QString &kind)
{
    // INSS: 11 % withheld (Lei 8.212/1991 art. 30 §4; Lei 10.666/2003 art. 4);
    // a carrier's base is 20 % of the freight or fare (IN RFB 2.110/2022 art.
    // 31); the IR base of transport is 10 % for cargo and 60 % for
    // passengers (Lei 7.713/1988 art. 9). Rent withholds nothing; the ISS
    // rate is the municipality's, set by an administrator.
    const QString k = kind.trimmed().toUpper();
    if (k == u"TRANSPORTES")
        return {11, 20, 0, 10};
    if (k == u"VIAGENS")
        return {11, 20, 0, 60};
    if (k == u"ALUGUEL DE IMÓVEIS")
        return {};
    return {11, 100, 0, 100};
}

void addStructure(const Database &db)
{
    bool hasRole = false;
    for (const auto &column : TableNames::columns(db, QStringLiteral("tbuser")))
        hasRole = hasRole || column.name.compare(u"Perfil", Qt::CaseInsensitive) == 0;
    if (hasRole && db.missingTables().isEmpty())
        return;
    Transaction tx(db);
    if (!hasRole)
        db.exec(QStringLiteral("ALTER TABLE tbuser ADD Perfil %1 NOT NULL DEFAULT 'ADMINISTRADOR'")
                    .arg(db.dialect().columnType(QStringLiteral("tbuser"), QStringLiteral("Perfil"),
                                             QStringLiteral("VARCHAR(13)"))));
    db.addMissingTables();
    tx.commit();
}

} // namespace Access

#include "access.h"
#include "inputerror.h"

#include "database.h"
#include "dberror.h"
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
    }
    return QStringLiteral("Somente um administrador pode %1.").arg(what);
}

void require(const Database &db, Action action)
{
    if (!allows(db.user().role, action))
        throw AccessRefused(refusal(action));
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

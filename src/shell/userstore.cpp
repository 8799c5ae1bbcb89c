#include "userstore.h"

#include "data/audit.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/passwordhash.h"
#include "data/query.h"
#include "data/strcon.h"
#include "data/textcheck.h"

namespace UserStore {

QString checkName(const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return QStringLiteral("Informe o nome do usuário.");
    if (n.size() > NameWidth)
        return QStringLiteral("O nome do usuário tem no máximo %1 caracteres.").arg(NameWidth);
    if (TextCheck::controlCharacter(n) >= 0)
        return QStringLiteral("O nome do usuário tem um caractere de controle.");
    return {};
}

QString checkPassword(const QString &password)
{
    return Access::checkPassword(password);
}

QList<Login> logins(const Database &db)
{
    QList<Login> out;
    Query users(db, QStringLiteral("SELECT Cod, Nome, Senha, Perfil, TrocarSenha FROM tbuser ORDER BY Cod"));
    users.exec();
    while (users.next())
        out << Login{users.value(0), users.value(1).toString(), users.value(2).toString(), users.value(3).toString(),
                     users.value(4).toInt() != 0};
    users.finish();
    return out;
}

void setPasswordHash(const Database &db, const QVariant &cod, const QString &hash)
{
    Query upgrade(db, QStringLiteral("UPDATE tbuser SET Senha = :senha WHERE Cod = :cod"));
    upgrade.bind(QStringLiteral("senha"), hash).bind(QStringLiteral("cod"), cod).exec();
}

QList<UserRecord> list(const Database &db)
{
    Query q(db, QStringLiteral("SELECT Cod, Nome, Perfil FROM tbuser ORDER BY Cod"));
    q.exec();
    QList<UserRecord> out;
    while (q.next())
        out << UserRecord{q.value(0).toInt(), q.value(1).toString(), Access::roleFromName(q.value(2).toString())};
    return out;
}

namespace {
struct Stored
{
    bool found = false;
    QString name;
    Role role = Role::Operator;
};

// Read with the row locked: two administrators changing users at once
// never both remove the last administrator.
Stored read(const Database &db, int cod)
{
    Query q(db, QStringLiteral("SELECT Nome, Perfil FROM tbuser WHERE Cod = :cod") + db.dialect().forUpdate());
    q.bind("cod", cod).exec();
    Stored s;
    if (q.next())
        s = {true, q.value(0).toString(), Access::roleFromName(q.value(1).toString())};
    q.finish();
    return s;
}

int administrators(const Database &db)
{
    Query q(db, QStringLiteral("SELECT Cod, Perfil FROM tbuser") + db.dialect().forUpdate());
    q.exec();
    int n = 0;
    while (q.next())
        n += Access::roleFromName(q.value(1).toString()) == Role::Administrator ? 1 : 0;
    return n;
}

bool nameTaken(const Database &db, int cod, const QString &name)
{
    Query q(db, QStringLiteral("SELECT Cod, Nome FROM tbuser"));
    q.exec();
    while (q.next()) {
        if (q.value(0).toInt() != cod && StrCon::Upper(q.value(1).toString().trimmed()) == name)
            return true;
    }
    return false;
}

[[noreturn]] void refuse(const QString &why)
{
    throw DbError(why);
}
} // namespace

int save(const Database &db, int cod, const QString &typedName, const QString &password, Role role)
{
    Access::require(db, Access::Action::ManageUsers);
    if (const QString why = checkName(typedName); !why.isEmpty())
        refuse(why);
    if (cod == 0 || !password.isEmpty()) {
        if (const QString why = checkPassword(password); !why.isEmpty())
            refuse(why);
    }
    const QString name = StrCon::Upper(typedName.trimmed());
    // The hash takes a moment; it is made before the write lock is taken.
    const QString hash = password.isEmpty() ? QString() : PasswordHash::make(password);

    Transaction tx(db);
    Access::require(db, Access::Action::ManageUsers);
    db.lockKey(QStringLiteral("zelvarin-users"));
    if (nameTaken(db, cod, name))
        refuse(QStringLiteral("Já existe um usuário chamado %1.").arg(name));
    if (cod == 0) {
        Query insert(db, QStringLiteral("INSERT INTO tbuser (Nome, Senha, Perfil, TrocarSenha) "
                                        "VALUES (:nome, :senha, :perfil, 1)")
                             + db.dialect().returningRowid());
        insert.bind("nome", name).bind("senha", hash).bind("perfil", Access::roleName(role)).exec();
        const qint64 rowid = db.dialect().insertedRowid(insert.sqlQuery());
        insert.finish();
        cod = Query(db, QStringLiteral("SELECT Cod FROM tbuser WHERE rowid = :r")).bind("r", rowid).scalar().toInt();
        Audit::record(db, Audit::UserInserted, QStringLiteral("tbuser"), QString::number(cod),
                      Audit::describe({{QStringLiteral("Nome"), name}, {QStringLiteral("Perfil"), Access::roleName(role)}}));
    } else {
        const Stored before = read(db, cod);
        if (!before.found)
            refuse(QStringLiteral("O usuário não existe mais; feche a janela e abra-a de novo."));
        if (before.role == Role::Administrator && role != Role::Administrator && administrators(db) <= 1)
            refuse(QStringLiteral("%1 é o último administrador e não pode deixar de sê-lo; faça antes outro "
                                  "administrador.")
                       .arg(before.name));
        // A password set for someone else is known to two people: its owner
        // changes it at the next login.
        const bool own = !db.user().account.isNull() && db.user().account.toInt() == cod;
        Query update(db, QStringLiteral("UPDATE tbuser SET Nome = :nome, Perfil = :perfil%1 WHERE Cod = :cod")
                             .arg(hash.isEmpty() ? QString() : QStringLiteral(", Senha = :senha, TrocarSenha = :trocar")));
        update.bind("nome", name).bind("perfil", Access::roleName(role)).bind("cod", cod);
        if (!hash.isEmpty())
            update.bind("senha", hash).bind("trocar", own ? 0 : 1);
        update.exec();
        QString detail = Audit::describeChanges({QStringLiteral("Nome"), QStringLiteral("Perfil")},
                                                {before.name, Access::roleName(before.role)},
                                                {name, Access::roleName(role)});
        if (!hash.isEmpty())
            detail += (detail.isEmpty() ? QString() : QStringLiteral("; ")) + QStringLiteral("Senha alterada");
        Audit::record(db, Audit::UserChanged, QStringLiteral("tbuser"), QString::number(cod), detail);
    }
    tx.commit();
    return cod;
}

void changeOwnPassword(const Database &db, const QString &current, const QString &password)
{
    const Database::User &user = db.user();
    if (user.account.isNull())
        refuse(QStringLiteral("Só quem entrou com usuário e senha troca a própria senha."));
    if (password == current)
        refuse(QStringLiteral("A nova senha deve ser diferente da atual."));
    if (const QString why = checkPassword(password); !why.isEmpty())
        refuse(why);
    const QString hash = PasswordHash::make(password);
    Transaction tx(db);
    Query q(db, QStringLiteral("SELECT Nome, Senha FROM tbuser WHERE Cod = :cod") + db.dialect().forUpdate());
    q.bind("cod", user.account).exec();
    const bool found = q.next();
    const QString name = found ? q.value(0).toString().trimmed() : QString();
    const QString stored = found ? q.value(1).toString() : QString();
    q.finish();
    if (!found || name.compare(user.name.trimmed(), Qt::CaseInsensitive) != 0)
        throw DbError(QStringLiteral("O usuário %1 foi excluído ou renomeado; entre de novo.").arg(user.name),
                      DbError::Kind::Refused);
    // As costly whether it matches or not.
    if (!PasswordHash::matches(stored, current))
        throw DbError(QStringLiteral("A senha atual não confere."), DbError::Kind::Refused);
    Query(db, QStringLiteral("UPDATE tbuser SET Senha = :senha, TrocarSenha = 0 WHERE Cod = :cod"))
        .bind("senha", hash)
        .bind("cod", user.account)
        .exec();
    Audit::record(db, Audit::PasswordChanged, QStringLiteral("tbuser"), user.account.toString(), {});
    tx.commit();
}

void remove(const Database &db, int cod)
{
    Transaction tx(db);
    Access::require(db, Access::Action::ManageUsers);
    db.lockKey(QStringLiteral("zelvarin-users"));
    const Stored user = read(db, cod);
    if (!user.found)
        refuse(QStringLiteral("O usuário não existe mais; feche a janela e abra-a de novo."));
    if (user.role == Role::Administrator && administrators(db) <= 1)
        refuse(QStringLiteral("%1 é o último administrador e não pode ser apagado; faça antes outro administrador.")
                   .arg(user.name));
    if (StrCon::Upper(user.name.trimmed()) == StrCon::Upper(db.user().name))
        refuse(QStringLiteral("%1 é o usuário conectado e não pode ser apagado agora; entre com outro "
                              "administrador para apagá-lo.")
                   .arg(user.name));
    Query(db, QStringLiteral("DELETE FROM tbuser WHERE Cod = :cod")).bind("cod", cod).exec();
    Audit::record(db, Audit::UserDeleted, QStringLiteral("tbuser"), QString::number(cod),
                  Audit::describe({{QStringLiteral("Nome"), user.name}, {QStringLiteral("Perfil"), Access::roleName(user.role)}}));
    tx.commit();
}

} // namespace UserStore

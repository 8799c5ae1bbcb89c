// Who may do what, and the audit line written with each change or refused
// with it.
#include "data/access.h"
#include "data/audit.h"
#include "data/dberror.h"
#include "data/inputerror.h"
#include "data/passwordhash.h"
#include "data/query.h"
#include "data/table.h"
#include "history/receiptlist.h"
#include "receipts/generationfixture.h"
#include "shell/userauth.h"
#include "shell/userstore.h"
#include "taxes/taxrulestore.h"
#include "support/testsupport.h"
#include "history/receiptliststore.h"
#include "events/eventsettingsstore.h"
#include "reports/payingsourcestore.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

class TstAccess : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rolesAndActions_data();
    void rolesAndActions();
    void storesCheckTheRole_data();
    void storesCheckTheRole();
    void rightsAreReadFromTheUsersRowAtEachChange_data();
    void rightsAreReadFromTheUsersRowAtEachChange();
    void operatorsNewServiceTakesItsKindsPercentages_data();
    void operatorsNewServiceTakesItsKindsPercentages();
    void passwordsGivenBySomeoneElseMustBeChanged();
    void userRules_data();
    void userRules();
    void olderHashCostsTheSameIterations();
    void throttleWaitsLongerAfterFreeFailures();
    void auditLineWrittenWithEachChange_data();
    void auditLineWrittenWithEachChange();
    void auditLineRefusedRefusesTheChange_data();
    void auditLineRefusedRefusesTheChange();
    void auditTrailCannotBeChangedOrDeleted_data();
    void auditTrailCannotBeChangedOrDeleted();
    void auditListFiltersAndCsv();
    void olderDatabaseGetsRolesAndTrail();
    void controlCharactersAreRefused_data();
    void controlCharactersAreRefused();
};

void TstAccess::rolesAndActions_data()
{
    using A = Access::Action;
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("operatorMay");
    QTest::newRow("issue") << int(A::Issue) << true;
    QTest::newRow("reprint") << int(A::Reprint) << true;
    QTest::newRow("reports") << int(A::PrintReports) << true;
    QTest::newRow("registries") << int(A::EditRegistries) << true;
    QTest::newRow("users") << int(A::ManageUsers) << false;
    QTest::newRow("tax rules") << int(A::ChangeTaxRules) << false;
    QTest::newRow("tax percentages") << int(A::ChangeTaxPercentages) << false;
    QTest::newRow("delete receipts") << int(A::DeleteReceipts) << false;
    QTest::newRow("restore") << int(A::RestoreCopies) << false;
    QTest::newRow("import") << int(A::Import) << false;
    QTest::newRow("audit") << int(A::ReadAudit) << false;
}

void TstAccess::rolesAndActions()
{
    QFETCH(int, action);
    QFETCH(bool, operatorMay);
    QCOMPARE(Access::allows(Role::Operator, Access::Action(action)), operatorMay);
    QVERIFY(Access::allows(Role::Administrator, Access::Action(action)));
}

namespace {
void addUser(const Database &db, const QString &name, const QString &password, Role role)
{
    Query(db, "INSERT INTO tbuser (Nome, Senha, Perfil) VALUES (:n, :s, :p)")
        .bind("n", name)
        .bind("s", PasswordHash::make(password, 1000))
        .bind("p", Access::roleName(role))
        .exec();
}

int auditLines(const Database &db, const QString &action = {})
{
    return action.isEmpty() ? Query(db, "SELECT count(*) FROM tbAuditoria").scalar().toInt()
                            : Query(db, "SELECT count(*) FROM tbAuditoria WHERE Acao = :a").bind("a", action).scalar().toInt();
}

// Each change as a store or a table makes it, on a database seeded for issuing.
using Change = std::function<void(const Database &)>;

void editTable(const Database &db, const QString &table, const QStringList &fields, const QVariantList &values,
               bool insert)
{
    Table t(db, table);
    t.open(fields);
    insert ? t.append() : t.edit();
    for (int i = 0; i < fields.size(); ++i)
        t.setValue(fields[i], values[i]);
    t.post();
}

Change changeFor(const QString &name)
{
    if (name == "supplier inserted")
        return [](const Database &db) { editTable(db, "tbForn.DB", {"CODIGO", "NOME"}, {"000009", "JOAO"}, true); };
    if (name == "service renamed")
        return [](const Database &db) { editTable(db, "tbServicos.DB", {"Objeto"}, {"NOVO OBJETO"}, false); };
    if (name == "service ISS changed")
        return [](const Database &db) { editTable(db, "tbServicos.DB", {"Iss"}, {3.0}, false); };
    if (name == "INSS ceiling changed")
        return [](const Database &db) { editTable(db, "tbCod.DB", {"Inss"}, {950.0}, false); };
    if (name == "rule set added")
        return [](const Database &db) { TaxRuleStore::addCopyOfLatest(db, QDate(2027, 1, 1)); };
    if (name == "IRRF bracket deleted")
        return [](const Database &db) {
            Table t(db, "tbIR.DB");
            t.open();
            t.remove();
        };
    if (name == "receipt deleted")
        return [](const Database &db) { QVERIFY(ReceiptListStore::deleteReceipt(db, "000001")); };
    if (name == "user stored")
        return [](const Database &db) { UserStore::save(db, 0, "NOVO", "segredo1", Role::Operator); };
    if (name == "user table edited")
        return [](const Database &db) { editTable(db, "tbuser.db", {"Perfil"}, {"OPERADOR"}, false); };
    if (name == "receipt issued")
        return [](const Database &db) { ReceiptGenerator(db).store(entryFor("000001", 5000, QDate(2026, 3, 6))); };
    if (name == "reprint recorded")
        return [](const Database &db) { ReceiptListStore::recordReprint(db, {"000001"}); };
    if (name == "environment set to production")
        return [](const Database &db) {
            EventSettings s = EventSettingsStore::load(db);
            s.environment = EventSettings::Environment::Production;
            EventSettingsStore::save(db, s);
        };
    if (name == "paying source renamed")
        return [](const Database &db) { PayingSourceStore::setName(db, "11222333000181", "PREFEITURA DE TESTE"); };
    return {};
}

void seedOneReceipt(const Database &db)
{
    seedGeneration(db);
    ReceiptGenerator(db).store(entryFor("000001", 100000, QDate(2026, 3, 5)));
}
} // namespace

void TstAccess::storesCheckTheRole_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("operatorMay");
    QTest::newRow("supplier inserted") << "supplier inserted" << true;
    QTest::newRow("service renamed") << "service renamed" << true;
    QTest::newRow("service ISS changed") << "service ISS changed" << false;
    QTest::newRow("INSS ceiling changed") << "INSS ceiling changed" << false;
    QTest::newRow("IRRF bracket deleted") << "IRRF bracket deleted" << false;
    QTest::newRow("rule set added") << "rule set added" << false;
    QTest::newRow("receipt deleted") << "receipt deleted" << false;
    QTest::newRow("user stored") << "user stored" << false;
    QTest::newRow("user table edited") << "user table edited" << false;
    QTest::newRow("environment set to production") << "environment set to production" << false;
    QTest::newRow("paying source renamed") << "paying source renamed" << false;
}

void TstAccess::storesCheckTheRole()
{
    QFETCH(QString, change);
    QFETCH(bool, operatorMay);
    for (const Role role : {Role::Operator, Role::Administrator}) {
        TempDatabase t;
        seedOneReceipt(*t.db);
        addUser(*t.db, "SEGUNDO", "segundo", Role::Administrator); // so ADMIN may become an operator
        t.db->setUser("QUEM", role);
        const int before = auditLines(*t.db);
        const bool may = role == Role::Administrator || operatorMay;
        try {
            changeFor(change)(*t.db);
            QVERIFY2(may, "an operator's change went through");
        } catch (const DbError &error) {
            QVERIFY2(!may, qPrintable(error.message()));
            QVERIFY(error.message().startsWith("Somente um administrador pode "));
            QVERIFY(dynamic_cast<const AccessRefused *>(&error)); // the web answers it 403 by its type
        }
        QCOMPARE(auditLines(*t.db) - before, may ? 1 : 0);
    }
}

namespace {
// A login as the windows and the web make it: the user's row named.
void logInAs(Database &db, const QString &name, const QString &password)
{
    const Login login = logIn(db, name, password);
    QCOMPARE(int(login.result), int(LoginResult::Ok));
    db.setUser(login.name, login.role, {}, login.cod);
}
} // namespace

void TstAccess::rightsAreReadFromTheUsersRowAtEachChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("user");    // who logged in: CHEFE (administrator) or CAIXA (operator)
    QTest::addColumn<QString>("meanwhile"); // what another administrator did since
    QTest::addColumn<QString>("refusal"); // empty: stored
    const QString admin = QStringLiteral("Somente um administrador pode");
    const struct
    {
        const char *change;
        bool operatorMay;
    } changes[] = {{"receipt issued", true},        {"supplier inserted", true},
                   {"reprint recorded", true},      {"service ISS changed", false},
                   {"receipt deleted", false},      {"user stored", false},
                   {"rule set added", false},       {"environment set to production", false},
                   {"paying source renamed", false}};
    for (const auto &c : changes) {
        const QString change = QLatin1String(c.change);
        QTest::addRow("%s, administrator, unchanged", c.change) << change << "CHEFE" << "" << "";
        QTest::addRow("%s, administrator made an operator", c.change)
            << change << "CHEFE" << "demoted"
            << (c.operatorMay ? QString() : QStringLiteral("O perfil de CHEFE passou a ser OPERADOR"));
        QTest::addRow("%s, administrator deleted", c.change) << change << "CHEFE" << "deleted"
                                                             << "O usuário CHEFE foi excluído";
        QTest::addRow("%s, operator, unchanged", c.change) << change << "CAIXA" << ""
                                                           << (c.operatorMay ? QString() : admin);
        QTest::addRow("%s, operator deleted", c.change) << change << "CAIXA" << "deleted"
                                                        << "O usuário CAIXA foi excluído";
        QTest::addRow("%s, operator renamed", c.change) << change << "CAIXA" << "renamed"
                                                        << "O usuário CAIXA passou a se chamar CAIXA2";
    }
}

// The role a login read is not trusted afterwards: each change reads the
// user's row in its own transaction, so a user demoted, deleted or renamed
// by another administrator meanwhile changes nothing more than the row allows,
// and nothing at all is written for a refusal (not even its audit line).
void TstAccess::rightsAreReadFromTheUsersRowAtEachChange()
{
    QFETCH(QString, change);
    QFETCH(QString, user);
    QFETCH(QString, meanwhile);
    QFETCH(QString, refusal);
    TempDatabase t;
    seedOneReceipt(*t.db);
    t.db->exec("UPDATE tbSec SET CNPJ = '11.222.333/0001-81'");
    addUser(*t.db, "CHEFE", "chefe1", Role::Administrator);
    addUser(*t.db, "CAIXA", "caixa1", Role::Operator);
    logInAs(*t.db, user, user == u"CHEFE" ? "chefe1" : "caixa1");

    // Another administrator, on a connection of its own.
    Database other = t.reopen();
    const int cod = Query(other, "SELECT Cod FROM tbuser WHERE Nome = :n").bind("n", user).scalar().toInt();
    if (meanwhile == u"demoted")
        UserStore::save(other, cod, user, {}, Role::Operator);
    else if (meanwhile == u"renamed")
        UserStore::save(other, cod, user + "2", {}, Role::Operator);
    else if (meanwhile == u"deleted")
        UserStore::remove(other, cod);

    const int before = auditLines(*t.db);
    const int receipts = Query(*t.db, "SELECT count(*) FROM tbRecibos").scalar().toInt();
    try {
        changeFor(change)(*t.db);
        QVERIFY2(refusal.isEmpty(), "the change went through");
        QCOMPARE(auditLines(*t.db) - before, 1);
        const Audit::Entry last = Audit::list(*t.db, {}).last();
        QCOMPARE(last.user, user); // under the name the row holds
    } catch (const DbError &error) {
        QVERIFY2(!refusal.isEmpty(), qPrintable(error.message()));
        QVERIFY2(error.message().startsWith(refusal), qPrintable(error.message()));
        QCOMPARE(int(error.kind()), int(DbError::Kind::Refused));
        QCOMPARE(auditLines(*t.db), before);
        QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), receipts);
    }
}

void TstAccess::operatorsNewServiceTakesItsKindsPercentages_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariantList>("sent"); // Inss, BaseInss, Iss, BaseIR; null: not sent
    QTest::addColumn<QVariantList>("stored"); // empty: refused
    const QVariant none;
    QTest::newRow("transport, nothing sent") << "TRANSPORTES" << QVariantList{none, none, none, none}
                                             << QVariantList{11.0, 20.0, 0.0, 10.0};
    QTest::newRow("passengers, nothing sent") << "VIAGENS" << QVariantList{none, none, none, none}
                                              << QVariantList{11.0, 20.0, 0.0, 60.0};
    QTest::newRow("rent, nothing sent") << "ALUGUEL DE IMÓVEIS" << QVariantList{none, none, none, none}
                                        << QVariantList{0.0, 0.0, 0.0, 0.0};
    QTest::newRow("services, nothing sent") << "SERVIÇOS" << QVariantList{none, none, none, none}
                                            << QVariantList{11.0, 100.0, 0.0, 100.0};
    QTest::newRow("transport, its own percentages sent") << "TRANSPORTES" << QVariantList{11.0, 20.0, 0.0, 10.0}
                                                         << QVariantList{11.0, 20.0, 0.0, 10.0};
    // What an operator could once store: a service withholding nothing.
    QTest::newRow("services, all zero") << "SERVIÇOS" << QVariantList{0.0, 0.0, 0.0, 0.0} << QVariantList{};
    QTest::newRow("transport, bases at zero") << "TRANSPORTES" << QVariantList{11.0, 0.0, none, 0.0} << QVariantList{};
    QTest::newRow("services with an ISS") << "SERVIÇOS" << QVariantList{11.0, 100.0, 2.0, 100.0} << QVariantList{};
}

// An operator's new service takes its kind's percentages (any other is
// refused); a stored one is compared with what the row held.
void TstAccess::operatorsNewServiceTakesItsKindsPercentages()
{
    QFETCH(QString, kind);
    QFETCH(QVariantList, sent);
    QFETCH(QVariantList, stored);
    TempDatabase t;
    seedGeneration(*t.db);
    t.db->setUser("CAIXA", Role::Operator);
    const QStringList columns{"Inss", "BaseInss", "Iss", "BaseIR"};
    Table services(*t.db, "tbServicos");
    services.open();
    services.append();
    services.setValue("Doc", "000077");
    services.setValue("Tipo", kind);
    for (int i = 0; i < columns.size(); ++i) {
        if (!sent[i].isNull())
            services.setValue(columns[i], sent[i]);
    }
    try {
        services.post();
        QVERIFY2(!stored.isEmpty(), "stored");
    } catch (const DbError &error) {
        QVERIFY2(stored.isEmpty(), qPrintable(error.message()));
        QVERIFY2(error.message().contains("Um serviço novo de " + kind + " recebe"), qPrintable(error.message()));
        QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbServicos WHERE Doc = '000077'").scalar().toInt(), 0);
        return;
    }
    Query row(*t.db, "SELECT Inss, BaseInss, Iss, BaseIR FROM tbServicos WHERE Doc = '000077'");
    row.exec();
    QVERIFY(row.next());
    for (int i = 0; i < columns.size(); ++i)
        QCOMPARE(row.value(i).toDouble(), stored[i].toDouble());

    // Stored: unchanged percentages pass (a service of 20 % of 11 % is no
    // change of either), a different one does not, whatever it was before.
    services.edit();
    services.setValue("BaseInss", stored[1]);
    services.setValue("Objeto", "OUTRO OBJETO");
    services.post();
    services.edit();
    services.setValue("BaseInss", stored[1].toDouble() + 1);
    QVERIFY_THROWS_EXCEPTION(DbError, services.post());
    // An administrator may.
    t.db->setUser("CHEFE", Role::Administrator);
    services.post();
    QCOMPARE(Query(*t.db, "SELECT BaseInss FROM tbServicos WHERE Doc = '000077'").scalar().toDouble(),
             stored[1].toDouble() + 1);
}

// The first ADMIN's password and any an administrator sets for someone else
// are changed at the next login; the change needs the current one; a
// password set from a file (an install) forces nothing.
void TstAccess::passwordsGivenBySomeoneElseMustBeChanged()
{
    QTemporaryDir dir;
    const QString path = onServer() ? newServerDatabase() : dir.filePath("novo.sqlite");
    {
        Database db = Database::create(path);
        Login first = logIn(db, "ADMIN", "admin");
        QCOMPARE(int(first.result), int(LoginResult::Ok));
        QVERIFY(first.mustChangePassword);

        db.setUser(first.name, first.role, {}, first.cod);
        // Nothing else until the change.
        QVERIFY_THROWS_EXCEPTION(DbError, UserStore::save(db, 0, "MARIA", "maria-1", Role::Operator));
        for (const auto &[current, next, why] :
             {std::tuple{"errada", "nova-senha", "A senha atual não confere."},
              std::tuple{"admin", "admin", "A nova senha deve ser diferente da atual."},
              std::tuple{"admin", "curta", "A senha deve ter pelo menos 6 caracteres."}}) {
            try {
                UserStore::changeOwnPassword(db, QString::fromUtf8(current), QString::fromUtf8(next));
                QFAIL("changed");
            } catch (const DbError &e) {
                QCOMPARE(e.message(), QString::fromUtf8(why));
            }
        }
        UserStore::changeOwnPassword(db, "admin", "nova-senha");
        QCOMPARE(int(logIn(db, "ADMIN", "admin").result), int(LoginResult::Refused));
        first = logIn(db, "ADMIN", "nova-senha");
        QVERIFY(!first.mustChangePassword);
        QCOMPARE(auditLines(db, Audit::PasswordChanged), 1);

        // Set by an administrator for someone else: changed at that user's
        // next login; the administrator's own: not.
        const int maria = UserStore::save(db, 0, "MARIA", "dada-pelo-chefe", Role::Operator);
        QVERIFY(logIn(db, "MARIA", "dada-pelo-chefe").mustChangePassword);
        UserStore::save(db, first.cod.toInt(), "ADMIN", "outra-senha", Role::Administrator);
        QVERIFY(!logIn(db, "ADMIN", "outra-senha").mustChangePassword);
        // MARIA changes hers and works; once an administrator gives her
        // another, she changes nothing more until she has changed it.
        Database mariaDb = Database::openExisting(path);
        const Login login = logIn(mariaDb, "MARIA", "dada-pelo-chefe");
        mariaDb.setUser(login.name, login.role, {}, login.cod);
        UserStore::changeOwnPassword(mariaDb, "dada-pelo-chefe", "so-minha-1");
        editTable(mariaDb, "tbControles", {"COD", "DESCRICAO"}, {"000008", "PRIMEIRO"}, true);
        UserStore::save(db, maria, "MARIA", "outra-dada", Role::Operator);
        try {
            editTable(mariaDb, "tbControles", {"COD", "DESCRICAO"}, {"000009", "SEGUNDO"}, true);
            QFAIL("stored");
        } catch (const DbError &e) {
            QVERIFY2(e.message().startsWith("O usuário MARIA precisa trocar a senha"), qPrintable(e.message()));
        }
        QCOMPARE(Query(db, "SELECT count(*) FROM tbControles WHERE COD = '000009'").scalar().toInt(), 0);
    }
    if (onServer())
        dropServerDatabase(path);
}

void TstAccess::userRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("refusal"); // empty: stored
    QTest::newRow("blank name") << "  " << "segredo" << "Informe o nome do usuário.";
    QTest::newRow("taken name, other case") << "maria" << "segredo" << "Já existe um usuário chamado MARIA.";
    QTest::newRow("five characters") << "ANA" << "12345" << "A senha deve ter pelo menos 6 caracteres.";
    QTest::newRow("six characters") << "ANA" << "123456" << "";
    QTest::newRow("128 characters") << "ANA" << QString(128, u'x') << "";
    QTest::newRow("129 characters") << "ANA" << QString(129, u'x') << "A senha deve ter no máximo 128 caracteres.";
    QTest::newRow("TAB in the name") << "AN\tA" << "segredo" << "O nome do usuário tem um caractere de controle.";
    QTest::newRow("eleven characters") << "ANABELLASSS" << "segredo" << "O nome do usuário tem no máximo 10 caracteres.";
}

void TstAccess::userRules()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, refusal);
    TempDatabase t;
    addUser(*t.db, "MARIA", "maria1", Role::Operator);
    const int users = Query(*t.db, "SELECT count(*) FROM tbuser").scalar().toInt();
    try {
        UserStore::save(*t.db, 0, name, password, Role::Operator);
        QVERIFY2(refusal.isEmpty(), "stored");
        QCOMPARE(int(checkLogin(*t.db, name, password)), int(LoginResult::Ok)); // the whole password
    } catch (const DbError &error) {
        QCOMPARE(error.message(), refusal);
        QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbuser").scalar().toInt(), users);
    }

    // The last administrator stays one, whatever is tried.
    const int admin = Query(*t.db, "SELECT Cod FROM tbuser WHERE Nome = 'ADMIN'").scalar().toInt();
    QVERIFY_THROWS_EXCEPTION(DbError, UserStore::remove(*t.db, admin));
    QVERIFY_THROWS_EXCEPTION(DbError, UserStore::save(*t.db, admin, "ADMIN", {}, Role::Operator));
    const int maria = Query(*t.db, "SELECT Cod FROM tbuser WHERE Nome = 'MARIA'").scalar().toInt();
    UserStore::save(*t.db, maria, "MARIA", {}, Role::Administrator);
    UserStore::save(*t.db, admin, "ADMIN", {}, Role::Operator); // another administrator now
    QCOMPARE(int(logIn(*t.db, "MARIA", "maria1").role), int(Role::Administrator));
    // Nobody deletes himself while working.
    t.db->setUser("MARIA", Role::Administrator);
    QVERIFY_THROWS_EXCEPTION(DbError, UserStore::remove(*t.db, maria));
}

void TstAccess::olderHashCostsTheSameIterations()
{
    // A stored hash with fewer iterations is checked with the rest spent all
    // the same: its answer gives away neither the user nor the hash's age.
    // (bench_login measures the times beside each other.)
    const QString old = PasswordHash::make("abc123", 1000);
    QVERIFY(PasswordHash::matches(old, "abc123"));
    QVERIFY(!PasswordHash::matches(old, "abc124"));
    TempDatabase t;
    Query(*t.db, "INSERT INTO tbuser (Nome, Senha) VALUES ('VELHO', :s)").bind("s", old).exec();
    QCOMPARE(int(checkLogin(*t.db, "VELHO", "abc124")), int(LoginResult::Refused));
    QCOMPARE(Query(*t.db, "SELECT Senha FROM tbuser WHERE Nome = 'VELHO'").scalar().toString(), old);
    QCOMPARE(int(checkLogin(*t.db, "VELHO", "abc123")), int(LoginResult::Ok));
    QVERIFY(!PasswordHash::needsRehash(Query(*t.db, "SELECT Senha FROM tbuser WHERE Nome = 'VELHO'").scalar().toString()));
}

void TstAccess::throttleWaitsLongerAfterFreeFailures()
{
    LoginThrottle throttle;
    QList<int> waits;
    for (int i = 0; i < 12; ++i)
        waits << throttle.failed();
    QCOMPARE(waits, (QList<int>{0, 0, 0, 0, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
    throttle.succeeded();
    QCOMPARE(throttle.failed(), 0);
}

void TstAccess::auditLineWrittenWithEachChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("detail");
    QTest::newRow("supplier inserted") << "supplier inserted" << Audit::RecordInserted << "tbForn" << "000009"
                                       << "CODIGO=000009; NOME=JOAO";
    QTest::newRow("service renamed") << "service renamed" << Audit::RecordChanged << "tbServicos" << "000001"
                                     << "Objeto:  → NOVO OBJETO";
    QTest::newRow("INSS ceiling changed") << "INSS ceiling changed" << Audit::TaxRulesChanged << "tbCod" << "000000"
                                          << "Inss: 932.31 → 950.00";
    QTest::newRow("rule set added") << "rule set added" << Audit::TaxRulesChanged << "tbVigencias" << "01/01/2027"
                                    << "nova vigência, cópia da de ";
    QTest::newRow("IRRF bracket deleted") << "IRRF bracket deleted" << Audit::TaxRulesChanged << "tbIR" << "000001"
                                          << "Cod=000001; Alicota=0.00; Piso=0.00; Teto=1000.00; Pdeducao=0.00";
    QTest::newRow("receipt deleted, whole row") << "receipt deleted" << Audit::ReceiptDeleted << "tbRecibos"
                                                << "000001" << "Cod=000001; Forn=000001; Cpf=11122233344; Total=1000.00";
    QTest::newRow("user stored, no password") << "user stored" << Audit::UserInserted << "tbuser" << "2"
                                              << "Nome=NOVO; Perfil=OPERADOR";
}

void TstAccess::auditLineWrittenWithEachChange()
{
    QFETCH(QString, change);
    QFETCH(QString, action);
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(QString, detail);
    TempDatabase t;
    seedOneReceipt(*t.db);
    t.db->setUser("ANA", Role::Administrator);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    changeFor(change)(*t.db);
    const QList<Audit::Entry> lines = Audit::list(*t.db, {});
    QVERIFY(!lines.isEmpty());
    const Audit::Entry &e = lines.last();
    QCOMPARE(e.action, action);
    QCOMPARE(e.table, table);
    QCOMPARE(e.key, key);
    QVERIFY2(e.detail.startsWith(detail), qPrintable(e.detail));
    QVERIFY(!e.detail.contains("pbkdf2"));
    QCOMPARE(e.user, QStringLiteral("ANA"));
    QCOMPARE(e.station, Database::station());
    QVERIFY(e.when >= before && e.when <= QDateTime::currentDateTime().addSecs(1));
    // The receipt issued by the fixture has its line too.
    QCOMPARE(lines.first().action, Audit::ReceiptIssued);
    QVERIFY(lines.first().detail.contains("Total=1000.00; Inss=40.00; Iss=50.00"));
}

void TstAccess::auditLineRefusedRefusesTheChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("count"); // rows of the changed table
    QTest::newRow("supplier inserted") << "supplier inserted" << "tbForn" << "SELECT count(*) FROM tbForn";
    QTest::newRow("receipt deleted") << "receipt deleted" << "tbRecibos" << "SELECT count(*) FROM tbRecibos";
    QTest::newRow("receipt issued") << "receipt issued" << "tbRecibos" << "SELECT count(*) FROM tbRecibos";
    QTest::newRow("user stored") << "user stored" << "tbuser" << "SELECT count(*) FROM tbuser";
}

void TstAccess::auditLineRefusedRefusesTheChange()
{
    QFETCH(QString, change);
    QFETCH(QString, count);
    TempDatabase t;
    seedOneReceipt(*t.db);
    const int rows = Query(*t.db, count).scalar().toInt();
    const int lines = auditLines(*t.db);
    // The trail cannot take a line (a full disk, a rule of the office's):
    // then the change it would record is not stored either.
    refuseInDatabase(*t.db, "tbAuditoria", "INSERT", "auditoria fora do ar");
    Change run = change == "receipt issued"
        ? Change([](const Database &db) { ReceiptGenerator(db).store(entryFor("000002", 50000, QDate(2026, 3, 6))); })
        : changeFor(change);
    try {
        run(*t.db);
        QFAIL("stored without its audit line");
    } catch (const DbError &error) {
        QVERIFY2(error.message().contains("auditoria fora do ar"), qPrintable(error.message()));
    }
    QCOMPARE(Query(*t.db, count).scalar().toInt(), rows);
    QCOMPARE(auditLines(*t.db), lines);
}

void TstAccess::auditTrailCannotBeChangedOrDeleted_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("update") << "UPDATE tbAuditoria SET Usuario = 'OUTRO'";
    QTest::newRow("delete") << "DELETE FROM tbAuditoria";
    QTest::newRow("delete one") << "DELETE FROM tbAuditoria WHERE Cod = 1";
    if (onServer())
        QTest::newRow("truncate") << "TRUNCATE tbAuditoria";
}

void TstAccess::auditTrailCannotBeChangedOrDeleted()
{
    QFETCH(QString, statement);
    TempDatabase t;
    seedOneReceipt(*t.db);
    const QList<Audit::Entry> before = Audit::list(*t.db, {});
    QCOMPARE(before.size(), 1);
    try {
        t.db->exec(statement);
        QFAIL("the trail was changed");
    } catch (const DbError &error) {
        QVERIFY2(error.message().contains("a auditoria não pode ser alterada nem apagada"), qPrintable(error.message()));
    }
    const QList<Audit::Entry> after = Audit::list(*t.db, {});
    QCOMPARE(after.size(), 1);
    QCOMPARE(after[0].user, before[0].user);
}

void TstAccess::auditListFiltersAndCsv()
{
    TempDatabase t;
    seedOneReceipt(*t.db);
    t.db->setUser("=HYPERLINK(\"x\")", Role::Administrator); // a name a spreadsheet would run
    changeFor("supplier inserted")(*t.db);
    t.db->setUser("BIA", Role::Administrator);
    changeFor("receipt deleted")(*t.db);

    QCOMPARE(Audit::list(*t.db, {}).size(), 3);
    Audit::Filter byUser;
    byUser.user = "BIA";
    QCOMPARE(Audit::list(*t.db, byUser).size(), 1);
    Audit::Filter byAction;
    byAction.action = Audit::RecordInserted;
    QCOMPARE(Audit::list(*t.db, byAction).size(), 1);
    Audit::Filter today;
    today.from = today.to = QDate::currentDate();
    QCOMPARE(Audit::list(*t.db, today).size(), 3);
    Audit::Filter yesterday;
    yesterday.from = yesterday.to = QDate::currentDate().addDays(-1);
    QCOMPARE(Audit::list(*t.db, yesterday).size(), 0);
    QVERIFY(Audit::users(*t.db).contains("BIA"));

    QBuffer csv;
    csv.open(QIODevice::WriteOnly);
    QCOMPARE(Audit::writeCsv(*t.db, {}, csv), 3);
    const QStringList lines = QString::fromUtf8(csv.data()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("quando;usuario;estacao;acao;tabela;registro;detalhe;sequencia;hash"));
    QVERIFY2(lines[2].contains(";\"'=HYPERLINK(\"\"x\"\")\";"), qPrintable(lines[2]));
    QVERIFY(lines[3].contains(";BIA;"));
}

void TstAccess::olderDatabaseGetsRolesAndTrail()
{
    TempDatabase t;
    t.db->exec("DROP TABLE tbAuditoria");
    t.db->exec("DROP TABLE tbLotes");
    t.db->exec("ALTER TABLE tbuser DROP COLUMN Perfil");
    t.db->exec("INSERT INTO tbuser (Nome, Senha) VALUES ('ANTIGO', 'x')");
    Access::addStructure(*t.db);
    for (const UserRecord &u : UserStore::list(*t.db))
        QCOMPARE(int(u.role), int(Role::Administrator));
    QVERIFY(t.db->missingTables().isEmpty());
    Audit::record(*t.db, Audit::Imported, {}, {}, "x");
    QVERIFY_THROWS_EXCEPTION(DbError, t.db->exec("DELETE FROM tbAuditoria"));
    Access::addStructure(*t.db); // again: nothing to do
}

void TstAccess::controlCharactersAreRefused_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("stored");
    QTest::newRow("a TAB in a supplier's name") << "supplier" << "JOAO\tSILVA" << false;
    QTest::newRow("a bell in a supplier's name") << "supplier" << "JOAO\aSILVA" << false;
    QTest::newRow("a line break in a supplier's name") << "supplier" << "JOAO\nSILVA" << false;
    QTest::newRow("a line break in a service's memo") << "memo" << "LINHA 1\nLINHA 2" << true;
    QTest::newRow("a TAB in a service's memo") << "memo" << "LINHA\t1" << false;
    QTest::newRow("a TAB in a receipt's competence") << "competence" << "MARCO\t2026" << false;
    QTest::newRow("a plain competence") << "competence" << "MARCO/2026" << true;
}

void TstAccess::controlCharactersAreRefused()
{
    QFETCH(QString, where);
    QFETCH(QString, text);
    QFETCH(bool, stored);
    TempDatabase t;
    seedGeneration(*t.db);
    try {
        if (where == "supplier") {
            editTable(*t.db, "tbForn.DB", {"CODIGO", "NOME"}, {"000009", text}, true);
        } else if (where == "memo") {
            editTable(*t.db, "tbServicos.DB", {"Historico"}, {text}, false);
        } else {
            BatchEntry e = entryFor("000001", 10000, QDate(2026, 3, 2));
            e.competencia = text;
            ReceiptGenerator(*t.db).store(e);
        }
        QVERIFY2(stored, "stored with a control character");
    } catch (const DbError &error) {
        QVERIFY2(!stored, qPrintable(error.message()));
        QVERIFY2(error.message().contains("caractere de controle"), qPrintable(error.message()));
        QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 0);
        QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbForn").scalar().toInt(), 1);
    }
}

QTEST_GUILESS_MAIN(TstAccess)
#include "tst_access.moc"

#include "data/audit.h"
#include "data/backup.h"
#include "data/dberror.h"
#include "data/passwordhash.h"
#include "data/query.h"
#include "data/table.h"
#include "data/ui/dateedit.h"
#include "receipts/ui/batchwindow.h"
#include "reports/ui/perioddialog.h"
#include "data/ui/application.h"
#include "shell/ui/userwindow.h"
#include "shell/ui/logindialog.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/aboutdialog.h"
#include "shell/ui/auditwindow.h"
#include "shell/ui/windowclosemessage.h"
#include "version.h"
#include "support/testsupport.h"

#include <QAction>
#include <QTableWidget>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>

#include <xcb/xcb.h>
#include "data/ui/dbnavigator.h"
#include "shell/userauth.h"

#include <QTest>
#include <QToolBar>
#include <QToolButton>

class TstShell : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void menuAndToolbar();
    void closingAsksSairDoSistema_data();
    void closingAsksSairDoSistema();
    void closingWithWindowsOpenAsksFirst_data();
    void closingWithWindowsOpenAsksFirst();
    void windowManagersCloseIsRecognised_data();
    void windowManagersCloseIsRecognised();
    void sairEndsWithoutAsking();
    void f5OpensTheLogin();
    void startUpChecksBackfillsAndLogsIn();
    void abandoningTheFirstLoginEndsTheProgram();
    void login_data();
    void login();
    void failedLoginsInARowWaitLonger();
    void firstLoginChangesThePassword();
    void loginClosingAfterASuccessfulLogin();
    void enterMovesFromPasswordToOkAndPressesIt();
    void userWindowStates();
    void userWindowStoresHashedPassword();
    void apagarNeverLeavesTheOfficeWithoutAnAdministrator();
    void userWindowDeleteOnEmptyTableShowsError();
    void rolesEnableTheirItems_data();
    void rolesEnableTheirItems();
    void everyItemOpensItsWindow_data();
    void everyItemOpensItsWindow();
    void transportReportGoesToThePreview();
    void windowWhoseTableIsMissingShowsNothing();
    void aboutBoxShowsTheVersion();
    void backupAndRestoreFromTheMenu();
    void dailyCopyOnTheDaysFirstClose();
    void dailyCopyAtTheDaysFirstStart();
    void auditWindowListsFiltersAndExports();
    void failedDailyCopyNeverBlocksClosing_data();
    void failedDailyCopyNeverBlocksClosing();

private:
    QTemporaryDir m_config;
};

void TstShell::initTestCase()
{
    setupApplication(*qApp);
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8()); // the folder for copies is a setting
}

void TstShell::cleanup()
{
    QFile::remove(m_config.filePath("Zelvarin/copias.conf"));
}

namespace {
// Records each modal window the main window runs; answers by rejecting it.
struct DialogRecorder
{
    QStringList titles;
    std::function<void(QDialog &)> act;
    void attach(MainWindow &w)
    {
        w.runDialog = [this](QDialog &d) {
            titles << d.windowTitle();
            if (act)
                act(d);
            return 0;
        };
    }
};

void logIn(MainWindow &w, const QString &name = QStringLiteral("ADMIN"),
           const QString &password = QStringLiteral(InitialAdminPassword))
{
    DialogRecorder dialogs;
    dialogs.act = [&](QDialog &d) {
        auto &login = static_cast<LoginDialog &>(d);
        login.nameEdit->setText(name);
        login.passwordEdit->setText(password);
        login.logIn();
    };
    dialogs.attach(w);
    w.changeUser();
    w.runDialog = [](QDialog &) { return 0; };
}

int receiptCount(const Database &db)
{
    return Query(db, "SELECT COUNT(*) FROM tbRecibos").scalar().toInt();
}

void addUser(const Database &db, const QString &name, const QString &password,
             const QString &role = QStringLiteral("ADMINISTRADOR"))
{
    Query(db, "INSERT INTO tbuser (Nome, Senha, Perfil) VALUES (:n, :s, :p)")
        .bind("n", name)
        .bind("s", PasswordHash::make(password))
        .bind("p", role)
        .exec();
}
} // namespace

void TstShell::menuAndToolbar()
{
    TempDatabase t;
    ScriptedPrompter prompter;
    MainWindow w(*t.db, prompter);
    QCOMPARE(w.windowTitle(), QStringLiteral("Zelvarin - Controle e Emissão de Recibos"));

    const QList<QPair<QString, QStringList>> expected{
        {"&Principal", {"Cad. Fornecedores", "-", "Cad. Secretarias", "-", "Cad. Serviços e Aluguéis", "-",
                       "Cad. Classificações dos Pagamentos", "-", "Sair"}},
        {"&Recibos", {"Recibo de serviços", "-", "Recibo de Transportes", "-", "Recibo de Aluguel de Imóveis", "-",
                     "Recibo de Viagens", "-", "Reimpressão de Recibos", "-", "Manutenção de Recibos"}},
        {"R&elatórios", {"Geral de Serviços", "-", "Impostos por Fornecedor", "-", "Geral de impostos recolhidos", "-",
                        "Total de Recolhimento de IR", "-", "Comprovante de Rendimentos", "-", "Eventos do mês",
                        "Resumo do mês"}},
        {"&Ferramentas", {"Tabela IRRF", "Config. INSS e IRRF", "eSocial e EFD-Reinf", "-", "Cad. Usuários", "-", "Mudar Usuário", "-",
                         "Cópia de segurança", "Restaurar cópia…", "-",
                         "Importar dados do sistema anterior…", "-", "Auditoria"}},
        {"&Sobre", {"Zelvarin"}},
    };
    const QList<QAction *> menus = w.menuBar()->actions();
    QCOMPARE(menus.size(), expected.size());
    for (int i = 0; i < menus.size(); ++i) {
        QCOMPARE(menus[i]->text(), expected[i].first);
        QStringList items;
        for (QAction *a : menus[i]->menu()->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(items, expected[i].second);
    }
    QCOMPARE(w.findChild<QAction *>("changeUserAction")->shortcut(), QKeySequence(Qt::Key_F5));
    // Every menu opens by Alt and a letter of its own.
    QSet<QKeySequence> letters;
    for (QAction *menu : menus)
        letters.insert(QKeySequence::mnemonic(menu->text()));
    QVERIFY(!letters.contains(QKeySequence()));
    QCOMPARE(letters.size(), menus.size());
    QCOMPARE(QKeySequence::mnemonic(menus[1]->text()), QKeySequence(Qt::ALT | Qt::Key_R));
    QCOMPARE(w.findChild<QAction *>("departmentsAction")->text(), QStringLiteral("Cad. Secretarias"));

    QStringList buttons;
    for (QToolButton *b : w.toolbar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
        if (!b->objectName().startsWith("qt_")) { // not the toolbar's own extension button
            buttons << b->objectName();
            QVERIFY(!b->icon().isNull());
            QVERIFY(b->text().isEmpty());
        }
    }
    QCOMPARE(buttons, (QStringList{"suppliersButton", "departmentsButton", "servicesButton", "taxSettingsButton", "changeUserButton",
                                   "exitButton"}));
}

void TstShell::closingAsksSairDoSistema_data()
{
    QTest::addColumn<Prompter::Answer>("answer");
    QTest::addColumn<bool>("ends");
    QTest::newRow("yes ends") << Prompter::Answer::Yes << true;
    QTest::newRow("no keeps it open") << Prompter::Answer::No << false;
}

void TstShell::closingAsksSairDoSistema()
{
    QFETCH(Prompter::Answer, answer);
    QFETCH(bool, ends);
    TempDatabase t;
    ScriptedPrompter prompter;
    prompter.answers = {answer};
    MainWindow w(*t.db, prompter);
    DialogRecorder dialogs;
    dialogs.attach(w);
    w.show();
    QCOMPARE(w.close(), ends);
    QCOMPARE(prompter.texts(), QStringList{"Sair do sistema?"});
    QCOMPARE(prompter.boxes[0].caption, QStringLiteral("Atenção"));
    QCOMPARE(prompter.boxes[0].buttons, Prompter::Buttons::YesNo);
    QCOMPARE(w.programEnded(), ends);
    QCOMPARE(w.isVisible(), !ends);
}

void TstShell::closingWithWindowsOpenAsksFirst_data()
{
    QTest::addColumn<QList<Prompter::Answer>>("answers");
    QTest::addColumn<bool>("ends");
    QTest::newRow("Não: everything stays") << QList<Prompter::Answer>{Prompter::Answer::No} << false;
    QTest::newRow("Sim, and the edited user dropped: all close")
        << QList<Prompter::Answer>{Prompter::Answer::Yes, Prompter::Answer::No} << true;
    QTest::newRow("Sim, then Cancelar on the edited user: all stay")
        << QList<Prompter::Answer>{Prompter::Answer::Yes, Prompter::Answer::Cancel} << false;
}

void TstShell::closingWithWindowsOpenAsksFirst()
{
    QFETCH(QList<Prompter::Answer>, answers);
    QFETCH(bool, ends);
    TempDatabase t;
    ScriptedPrompter prompter;
    MainWindow w(*t.db, prompter);
    DialogRecorder dialogs;
    dialogs.attach(w);
    w.show();
    auto *users = new UserWindow(*t.db, prompter, &w);
    users->show();
    users->newButton->click(); // a user being typed
    prompter.answers = answers;
    QCOMPARE(w.close(), ends);
    QStringList asked{"Há janelas abertas:\nZelvarin - Cadastro de Usuários\n\nFechar todas e sair do sistema?"};
    if (answers.size() > 1)
        asked << "Salvar as alterações?";
    QCOMPARE(prompter.texts(), asked);
    QCOMPARE(prompter.boxes[0].buttons, Prompter::Buttons::YesNoDefaultNo);
    QCOMPARE(users->isVisible(), !ends);
    QCOMPARE(w.programEnded(), ends);
    QCOMPARE(w.isVisible(), !ends);
}

void TstShell::windowManagersCloseIsRecognised_data()
{
    QTest::addColumn<int>("responseType");
    QTest::addColumn<quint32>("window");
    QTest::addColumn<quint32>("type");
    QTest::addColumn<quint32>("protocol");
    QTest::addColumn<bool>("isClose");
    const quint32 protocols = 301, deleteWindow = 302, takeFocus = 303, otherWindow = 77;
    QTest::newRow("the X of this window") << int(XCB_CLIENT_MESSAGE) << 42u << protocols << deleteWindow << true;
    QTest::newRow("sent by another client") << int(XCB_CLIENT_MESSAGE | 0x80) << 42u << protocols << deleteWindow << true;
    QTest::newRow("another window's X") << int(XCB_CLIENT_MESSAGE) << otherWindow << protocols << deleteWindow << false;
    QTest::newRow("focus taken, not a close") << int(XCB_CLIENT_MESSAGE) << 42u << protocols << takeFocus << false;
    QTest::newRow("another message type") << int(XCB_CLIENT_MESSAGE) << 42u << takeFocus << deleteWindow << false;
    QTest::newRow("not a client message") << int(XCB_KEY_PRESS) << 42u << protocols << deleteWindow << false;
}

void TstShell::windowManagersCloseIsRecognised()
{
    QFETCH(int, responseType);
    QFETCH(quint32, window);
    QFETCH(quint32, type);
    QFETCH(quint32, protocol);
    QFETCH(bool, isClose);
    xcb_client_message_event_t event{};
    event.response_type = quint8(responseType);
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = protocol;
    QCOMPARE(WindowCloseMessage::isCloseRequest(&event, 42u, {301, 302}), isClose);
}

void TstShell::sairEndsWithoutAsking()
{
    TempDatabase t;
    ScriptedPrompter prompter;
    MainWindow w(*t.db, prompter);
    DialogRecorder dialogs;
    dialogs.attach(w);
    w.show();
    w.findChild<QToolButton *>("exitButton")->click();
    QVERIFY(w.programEnded());
    QVERIFY(!w.isVisible());
    QVERIFY(prompter.boxes.isEmpty());
}

void TstShell::f5OpensTheLogin()
{
    TempDatabase t;
    ScriptedPrompter prompter;
    MainWindow w(*t.db, prompter);
    DialogRecorder dialogs;
    dialogs.act = [](QDialog &d) {
        auto &login = static_cast<LoginDialog &>(d);
        login.nameEdit->setText("ADMIN");
        login.passwordEdit->setText(InitialAdminPassword);
        login.logIn();
    };
    dialogs.attach(w);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_COMPARE(dialogs.titles, QStringList{"Zelvarin - Identifique-se"}); // the start-up login
    QVERIFY(w.loggedIn());
    dialogs.titles.clear();
    dialogs.act = [](QDialog &d) { static_cast<LoginDialog &>(d).cancelLogin(); };
    QTest::keyClick(&w, Qt::Key_F5);
    QCOMPARE(dialogs.titles, QStringList{"Zelvarin - Identifique-se"});
    QVERIFY(w.programEnded()); // "Cancelar" ends the program even after a login
}

void TstShell::startUpChecksBackfillsAndLogsIn()
{
    TempDatabase t;
    t.db->exec("ALTER TABLE tbForn DROP COLUMN PIS");
    Query(*t.db, "INSERT INTO tbRecibos (Cod) VALUES ('000001')").exec();
    t.db->exec("UPDATE tbCod SET Rec = '000001'"); // the receipt's code was taken
    ScriptedPrompter prompter;
    MainWindow w(*t.db, prompter);
    DialogRecorder dialogs;
    dialogs.act = [](QDialog &d) {
        auto &login = static_cast<LoginDialog &>(d);
        login.nameEdit->setText("ADMIN");
        login.passwordEdit->setText(InitialAdminPassword);
        login.logIn();
    };
    dialogs.attach(w);
    w.startUp();
    QCOMPARE(dialogs.titles, QStringList{"Zelvarin - Identifique-se"});
    QVERIFY(w.loggedIn());
    QVERIFY(!w.programEnded());
    // The receipt without an IR base was given one, and the user told.
    QCOMPARE(prompter.texts(), QStringList{"1 recibo(s) sem base de IR receberam a do seu serviço (100 % sem serviço)."});
    Table forn(*t.db, "tbForn.DB");
    forn.open({"CODIGO", "PIS"});
    QCOMPARE(Query(*t.db, "SELECT Programa FROM tbRecibos").scalar().toString(), QStringLiteral("000001"));
}

void TstShell::abandoningTheFirstLoginEndsTheProgram()
{
    TempDatabase t;
    t.db->exec("DROP TABLE tbForn"); // the check fails: shown, start-up goes on
    ScriptedPrompter prompter;
    MainWindow w(*t.db, prompter);
    DialogRecorder dialogs;
    dialogs.act = [](QDialog &d) { d.reject(); }; // title-bar close
    dialogs.attach(w);
    w.startUp();
    QCOMPARE(prompter.boxes.size(), 1);
    QCOMPARE(prompter.boxes[0].caption, QStringLiteral("Zelvarin"));
    QCOMPARE(prompter.boxes[0].icon, Prompter::Icon::Stop);
    QCOMPARE(dialogs.titles, QStringList{"Zelvarin - Identifique-se"});
    QVERIFY(!w.loggedIn());
    QVERIFY(w.programEnded());
}

void TstShell::login_data()
{
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("typedPassword");
    QTest::addColumn<QString>("loggedInAs"); // empty: refused
    QTest::addColumn<int>("role");
    QTest::newRow("name typed in lower case is upper-cased") << "admin" << "admin" << "ADMIN" << int(Role::Administrator);
    QTest::newRow("unknown user") << "PEDRO" << "x" << "" << 0;
    QTest::newRow("wrong password, same answer") << "ADMIN" << "admin2" << "" << 0;
    QTest::newRow("longer than six is kept whole") << "LONGO" << "1234567" << "LONGO" << int(Role::Operator);
    QTest::newRow("a password cut to six does not match") << "LONGO" << "123456" << "" << 0;
    QTest::newRow("name stored in lower case still logs in") << "Maria" << "maria1" << "MARIA" << int(Role::Administrator);
    QTest::newRow("first of two namesakes opens") << "JOSE" << "first1" << "JOSE" << int(Role::Administrator);
    QTest::newRow("second of two namesakes opens too") << "JOSE" << "second" << "JOSE" << int(Role::Administrator);
    QTest::newRow("blank name and password never log in") << "" << "" << "" << 0;
    QTest::newRow("blank password never logs in") << "VAZIO" << "" << "" << 0;
}

void TstShell::login()
{
    QFETCH(QString, typedName);
    QFETCH(QString, typedPassword);
    QFETCH(QString, loggedInAs);
    QFETCH(int, role);
    TempDatabase t;
    addUser(*t.db, "Maria", "maria1");
    addUser(*t.db, "JOSE", "first1");
    addUser(*t.db, "JOSE", "second"); // stored twice by an older version
    addUser(*t.db, "LONGO", "1234567", "OPERADOR");
    addUser(*t.db, "", ""); // a blank user an older version let through
    addUser(*t.db, "VAZIO", "");
    ScriptedPrompter prompter;
    bool loggedIn = false;
    LoginDialog dialog(*t.db, prompter, loggedIn);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClicks(dialog.nameEdit, typedName);
    QTest::keyClicks(dialog.passwordEdit, typedPassword);
    QCOMPARE(dialog.passwordEdit->displayText(), QString(typedPassword.size(), u'#'));
    dialog.logIn();
    if (!loggedInAs.isEmpty()) {
        QVERIFY(prompter.boxes.isEmpty());
        QVERIFY(loggedIn);
        QVERIFY(!dialog.isVisible());
        QVERIFY(!dialog.endProgram());
        QCOMPARE(t.db->user().name, loggedInAs);
        QCOMPARE(int(t.db->user().role), role);
    } else {
        // One answer for every refusal: a stranger learns no names.
        QCOMPARE(prompter.texts(), QStringList{"Usuário ou senha incorretos"});
        QCOMPARE(prompter.boxes[0].caption, QStringLiteral("Atenção"));
        QCOMPARE(prompter.boxes[0].icon, Prompter::Icon::Information);
        QVERIFY(!loggedIn);
        QVERIFY(dialog.isVisible());
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("passwordEdit"));
        QVERIFY(dialog.passwordEdit->text().isEmpty());
    }
}

void TstShell::failedLoginsInARowWaitLonger()
{
    TempDatabase t;
    ScriptedPrompter prompter;
    bool loggedIn = false;
    LoginThrottle throttle;
    QList<int> waits;
    auto attempt = [&](const QString &password) {
        LoginDialog dialog(*t.db, prompter, loggedIn, nullptr, &throttle); // a new window, the same run
        dialog.waitAfterFailure = [&](int ms) { waits << ms; };
        dialog.nameEdit->setText("ADMIN");
        dialog.passwordEdit->setText(password);
        dialog.logIn();
    };
    for (int i = 0; i < 7; ++i)
        attempt("errada");
    QCOMPARE(waits, (QList<int>{0, 0, 0, 0, 2000, 4000, 8000}));
    attempt(InitialAdminPassword);
    QVERIFY(loggedIn);
    waits.clear();
    attempt("errada"); // a login in between starts the count again
    QCOMPARE(waits, QList<int>{0});

    LoginDialog dialog(*t.db, prompter, loggedIn);
    dialog.waitAfterFailure(1000); // the window's own wait: nothing can be typed meanwhile
    QVERIFY(!dialog.okButton->isEnabled());
    QVERIFY(!dialog.passwordEdit->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(dialog.okButton->isEnabled(), 3000);
}

// ADMIN's initial password is changed before the login ends: given up, no
// login; the new one typed, the login goes on and the old one opens nothing.
void TstShell::firstLoginChangesThePassword()
{
    TempDatabase t;
    t.db->exec("UPDATE tbuser SET TrocarSenha = 1"); // as a new database has it
    ScriptedPrompter prompter;
    bool loggedIn = false;
    QStringList answers{"", "admin", "nova-senha"}; // gives up; the same again; a new one
    int asked = 0;
    auto attempt = [&] {
        LoginDialog dialog(*t.db, prompter, loggedIn);
        dialog.askNewPassword = [&] {
            ++asked;
            return answers.takeFirst();
        };
        dialog.nameEdit->setText("ADMIN");
        dialog.passwordEdit->setText(InitialAdminPassword);
        dialog.logIn();
    };
    attempt();
    QVERIFY(!loggedIn);
    QCOMPARE(asked, 1);
    QCOMPARE(prompter.texts().last(), QStringLiteral("A senha precisa ser trocada para entrar: ela foi dada por outra pessoa."));
    QVERIFY(t.db->user().account.isNull()); // nobody logged in
    attempt();
    QVERIFY(loggedIn);
    QCOMPARE(asked, 3);
    QVERIFY(prompter.texts().contains(QStringLiteral("A nova senha deve ser diferente da atual.")));
    QCOMPARE(t.db->user().name, QStringLiteral("ADMIN"));
    QCOMPARE(int(logIn(*t.db, "ADMIN", InitialAdminPassword).result), int(LoginResult::Refused));
    const Login now = logIn(*t.db, "ADMIN", "nova-senha");
    QCOMPARE(int(now.result), int(LoginResult::Ok));
    QVERIFY(!now.mustChangePassword);
}

void TstShell::loginClosingAfterASuccessfulLogin()
{
    TempDatabase t;
    ScriptedPrompter prompter;
    bool loggedIn = true; // an earlier login of this run
    {
        LoginDialog dialog(*t.db, prompter, loggedIn);
        dialog.show();
        dialog.close();
        QVERIFY(!dialog.endProgram());
    }
    {
        LoginDialog dialog(*t.db, prompter, loggedIn);
        dialog.show();
        dialog.cancelButton->click();
        QVERIFY(dialog.endProgram());
    }
}

void TstShell::enterMovesFromPasswordToOkAndPressesIt()
{
    TempDatabase t;
    ScriptedPrompter prompter;
    bool loggedIn = false;
    LoginDialog dialog(*t.db, prompter, loggedIn);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.nameEdit->setFocus();
    QTest::keyClicks(dialog.nameEdit, "admin");
    QTest::keyClick(dialog.nameEdit, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), dialog.passwordEdit);
    QTest::keyClicks(dialog.passwordEdit, InitialAdminPassword);
    QTest::keyClick(dialog.passwordEdit, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), dialog.okButton);
    QVERIFY(!loggedIn);
    QTest::keyClick(dialog.okButton, Qt::Key_Return);
    QVERIFY(loggedIn);
}

void TstShell::userWindowStates()
{
    TempDatabase t;
    addUser(*t.db, "BETO", "x");
    ScriptedPrompter prompter;
    UserWindow w(*t.db, prompter);
    w.show();
    auto navigable = [&] {
        bool any = false;
        for (QToolButton *b : w.navigator->findChildren<QToolButton *>())
            any = any || b->isEnabled();
        return any;
    };
    auto enabled = [&] {
        return QList<bool>{w.newButton->isEnabled(), w.editButton->isEnabled(), w.deleteButton->isEnabled(),
                           w.saveButton->isEnabled(), w.cancelButton->isEnabled(), w.closeButton->isEnabled()};
    };
    const QList<bool> browsing{true, true, true, false, false, true};
    const QList<bool> editing{false, false, false, true, true, false};
    QCOMPARE(enabled(), browsing);
    QVERIFY(w.nameEdit->isReadOnly());
    QCOMPARE(w.nameEdit->text(), QStringLiteral("ADMIN"));
    QCOMPARE(w.nameEdit->maxLength(), 10);
    QVERIFY(!w.roleBox->isEnabled());
    QCOMPARE(w.roleBox->currentText(), QStringLiteral("ADMINISTRADOR"));

    QVERIFY(navigable());
    w.newButton->click(); // Novo
    QCOMPARE(enabled(), editing);
    QVERIFY(!navigable()); // moving would drop the new user
    QVERIFY(!w.nameEdit->isReadOnly());
    QVERIFY(!w.passwordEdit->isReadOnly());
    QCOMPARE(w.nameEdit->text(), QString());

    // The X and ESC ask to save; Cancelar keeps the user being edited.
    prompter.answers = {Prompter::Answer::Cancel};
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QCOMPARE(prompter.lastText(), QStringLiteral("Salvar as alterações?"));
    QCOMPARE(prompter.boxes.last().buttons, Prompter::Buttons::YesNoCancel);
    prompter.answers = {Prompter::Answer::Cancel};
    w.reject(); // ESC
    QVERIFY(w.isVisible());
    QCOMPARE(enabled(), editing);

    prompter.answers = {Prompter::Answer::No};
    w.cancelButton->click(); // Cancelar, answered No
    QCOMPARE(prompter.lastText(), QStringLiteral("Abandonar alterações?"));
    QCOMPARE(prompter.boxes.last().icon, Prompter::Icon::Question);
    QCOMPARE(prompter.boxes.last().buttons, Prompter::Buttons::YesNoDefaultNo); // loses what was typed
    QCOMPARE(enabled(), editing);

    w.cancelButton->click(); // Yes
    QCOMPARE(enabled(), browsing);
    QVERIFY(navigable());
    QVERIFY(w.nameEdit->isReadOnly());
    QCOMPARE(w.nameEdit->text(), QStringLiteral("ADMIN"));
    QVERIFY(w.close());
}

void TstShell::userWindowStoresHashedPassword()
{
    TempDatabase t;
    ScriptedPrompter prompter;
    UserWindow w(*t.db, prompter);
    w.show();
    w.newButton->click();
    QCOMPARE(w.roleBox->currentText(), QStringLiteral("OPERADOR")); // a new user is an operator unless chosen
    QTest::keyClicks(w.nameEdit, "Carla"); // typed as the login types it
    QTest::keyClicks(w.passwordEdit, "Segr3do-longo"); // never cut
    QCOMPARE(w.passwordEdit->displayText(), QString(13, u'#'));
    w.saveButton->click(); // Gravar, Yes
    QVERIFY(!w.editing());
    QCOMPARE(w.nameEdit->text(), QStringLiteral("CARLA"));
    QCOMPARE(int(checkLogin(*t.db, QStringLiteral("carla"), QStringLiteral("Segr3do-longo"))), int(LoginResult::Ok));
    QCOMPARE(int(checkLogin(*t.db, QStringLiteral("carla"), QStringLiteral("Segr3d"))), int(LoginResult::Refused));
    Query q(*t.db, "SELECT Nome, Senha, Perfil FROM tbuser WHERE Nome = 'CARLA'");
    q.exec();
    QVERIFY(q.next());
    QVERIFY(!q.value(1).toString().contains(QStringLiteral("Segr3do")));
    QCOMPARE(q.value(2).toString(), QStringLiteral("OPERADOR"));

    // Alterar: the role changes, an empty password keeps the old one.
    w.editButton->click();
    QVERIFY(w.passwordEdit->text().isEmpty());
    w.roleBox->setCurrentIndex(w.roleBox->findText("ADMINISTRADOR"));
    w.saveButton->click();
    QCOMPARE(Query(*t.db, "SELECT Perfil FROM tbuser WHERE Nome = 'CARLA'").scalar().toString(),
             QStringLiteral("ADMINISTRADOR"));
    QCOMPARE(int(checkLogin(*t.db, QStringLiteral("CARLA"), QStringLiteral("Segr3do-longo"))), int(LoginResult::Ok));

    prompter.answers = {Prompter::Answer::No};
    w.deleteButton->click(); // Apagar, No
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbuser").scalar().toInt(), 2);
    w.deleteButton->click(); // Yes
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbuser").scalar().toInt(), 1);
}

void TstShell::apagarNeverLeavesTheOfficeWithoutAnAdministrator()
{
    TempDatabase t;
    addUser(*t.db, "BETO", "beto123", "OPERADOR");
    ScriptedPrompter prompter;
    UserWindow w(*t.db, prompter);
    w.show();
    for (int i = 0; i < 3; ++i) // Apagar three times, Yes each time
        w.deleteButton->click();
    QCOMPARE(Query(*t.db, "SELECT Nome FROM tbuser").scalar().toString(), QStringLiteral("ADMIN"));
    QVERIFY(prompter.texts().contains("ADMIN é o último administrador e não pode ser apagado; faça antes outro "
                                      "administrador."));
    QCOMPARE(int(checkLogin(*t.db, "ADMIN", InitialAdminPassword)), int(LoginResult::Ok));

    // A blank name, a taken one (any case) and a short password are refused; nothing is stored.
    const int users = Query(*t.db, "SELECT count(*) FROM tbuser").scalar().toInt();
    for (const auto &[name, password] : QList<QPair<QString, QString>>{{"", "segredo"}, {"admin", "segredo"}, {"ANA", "12345"}}) {
        prompter.boxes.clear();
        w.newButton->click();
        w.nameEdit->setText(name);
        w.passwordEdit->setText(password);
        w.saveButton->click();
        QCOMPARE(prompter.boxes.size(), 2); // "Gravar o usuário?", then why
        QCOMPARE(prompter.boxes[0].text, QStringLiteral("Gravar o usuário?"));
        QCOMPARE(prompter.boxes[0].buttons, Prompter::Buttons::YesNo);
        QCOMPARE(prompter.boxes[1].icon, Prompter::Icon::Stop);
        QVERIFY(w.editing()); // still as typed
        prompter.answers = {Prompter::Answer::Yes};
        w.cancelButton->click();
    }
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbuser").scalar().toInt(), users);
}

void TstShell::userWindowDeleteOnEmptyTableShowsError()
{
    TempDatabase t;
    Query(*t.db, "DELETE FROM tbuser").exec();
    ScriptedPrompter prompter;
    UserWindow w(*t.db, prompter);
    w.show();
    w.deleteButton->click();
    QCOMPARE(prompter.boxes.size(), 2); // "Excluir o usuário?", then the error
    QCOMPARE(prompter.boxes[0].text, QStringLiteral("Excluir o usuário?"));
    QCOMPARE(prompter.boxes[0].buttons, Prompter::Buttons::YesNoDefaultNo);
    QCOMPARE(prompter.boxes[1].caption, QStringLiteral("Zelvarin"));
    QCOMPARE(prompter.boxes[1].icon, Prompter::Icon::Stop);
    QVERIFY(w.isVisible());
}

void TstShell::rolesEnableTheirItems_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("operatorMay");
    QTest::newRow("users") << "usersAction" << false;
    QTest::newRow("IRRF table") << "incomeTaxBracketsAction" << false;
    QTest::newRow("tax settings") << "taxSettingsAction" << false;
    QTest::newRow("receipt deletion") << "receiptDeletionAction" << false;
    QTest::newRow("restore") << "restoreAction" << false;
    QTest::newRow("import") << "legacyImportItem" << false;
    QTest::newRow("audit") << "auditAction" << false;
    QTest::newRow("issue") << "serviceReceiptAction" << true;
    QTest::newRow("reprint") << "reprintAction" << true;
    QTest::newRow("report") << "servicesReportAction" << true;
    QTest::newRow("income statement") << "incomeStatementItem" << true;
    QTest::newRow("suppliers") << "suppliersAction" << true;
    QTest::newRow("copy") << "backupAction" << true;
}

void TstShell::rolesEnableTheirItems()
{
    QFETCH(QString, item);
    QFETCH(bool, operatorMay);
    const QHash<QString, void (MainWindow::*)()> handlers{
        {"usersAction", &MainWindow::openUsers},           {"incomeTaxBracketsAction", &MainWindow::openIncomeTaxBrackets},
        {"taxSettingsAction", &MainWindow::openTaxSettings}, {"receiptDeletionAction", &MainWindow::openReceiptDeletion},
        {"restoreAction", &MainWindow::restoreCopy},        {"legacyImportItem", &MainWindow::openLegacyImport},
        {"auditAction", &MainWindow::openAudit},
    };
    TempDatabase t;
    addUser(*t.db, "OPERA", "opera123", "OPERADOR");
    for (const QString &who : {QStringLiteral("OPERA"), QStringLiteral("ADMIN")}) {
        const bool admin = who == QStringLiteral("ADMIN");
        ScriptedPrompter prompter;
        MainWindow w(*t.db, prompter);
        logIn(w, who, admin ? QStringLiteral(InitialAdminPassword) : QStringLiteral("opera123"));
        QVERIFY(w.loggedIn());
        QCOMPARE(w.userLabel->text(), admin ? QStringLiteral("Usuário: ADMIN (ADMINISTRADOR)")
                                            : QStringLiteral("Usuário: OPERA (OPERADOR)"));
        QCOMPARE(w.findChild<QAction *>(item)->isEnabled(), admin || operatorMay);
        if (!admin && !operatorMay) {
            // Reached anyway (a shortcut, a stale menu): refused, no window.
            DialogRecorder dialogs;
            dialogs.attach(w);
            (w.*handlers.value(item))();
            QVERIFY(dialogs.titles.isEmpty());
            QCOMPARE(prompter.boxes.size(), 1);
            QVERIFY(prompter.lastText().startsWith("Somente um administrador pode "));
        }
    }
}

void TstShell::everyItemOpensItsWindow_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("kind");
    QTest::newRow("suppliers") << "suppliersAction" << "Zelvarin - Cadastro de Fornecedores" << "";
    QTest::newRow("departments") << "departmentsAction" << "Zelvarin - Cadastro de Secretarias" << "";
    QTest::newRow("services") << "servicesAction" << "Zelvarin - Cadastro de Serviços e Locações" << "";
    QTest::newRow("classifications") << "classificationsAction" << "Zelvarin - Cad. de Classificação" << "";
    QTest::newRow("services receipts") << "serviceReceiptAction" << "Zelvarin - Gerar e imprimir recibos de serviços"
                                       << "SERVIÇOS";
    QTest::newRow("transport receipts") << "transportReceiptAction" << "Zelvarin - Gerar e imprimir recibos de transportes"
                                        << "TRANSPORTES";
    QTest::newRow("rent receipts") << "rentReceiptAction"
                                   << "Zelvarin - Gerar e imprimir recibos de Aluguel de Imóveis" << "ALUGUEL DE IMÓVEIS";
    QTest::newRow("travel receipts") << "travelReceiptAction" << "Zelvarin - Gerar e imprimir recibos de viagens"
                                     << "VIAGENS";
    QTest::newRow("reprint") << "reprintAction" << "Zelvarin - Reimpressão de Recibos" << "";
    QTest::newRow("maintenance") << "receiptDeletionAction" << "Zelvarin - Exclusão de Recibos" << "";
    QTest::newRow("services report") << "servicesReportAction" << "Zelvarin - Relatório Geral de Serviços e Aluguéis" << "";
    QTest::newRow("supplier taxes") << "supplierTaxReportAction" << "Zelvarin - Relatório Geral de Impostos por fornecedor" << "";
    QTest::newRow("collected taxes") << "taxesCollectedAction" << "Zelvarin - Relatório Geral de Impostos Recolhidos" << "";
    QTest::newRow("income statement") << "incomeStatementItem" << "Zelvarin - Comprovante de Rendimentos" << "";
    QTest::newRow("brackets") << "incomeTaxBracketsAction" << "Zelvarin - Tabelas de IR" << "";
    QTest::newRow("tax settings") << "taxSettingsAction" << "Zelvarin - Config. de Tributos" << "";
    QTest::newRow("users") << "usersAction" << "Zelvarin - Cadastro de Usuários" << "";
    QTest::newRow("audit") << "auditAction" << "Zelvarin - Auditoria" << "";
    QTest::newRow("about") << "aboutAction" << "Zelvarin" << "";
}

void TstShell::everyItemOpensItsWindow()
{
    QFETCH(QString, item);
    QFETCH(QString, title);
    QFETCH(QString, kind);
    TempDatabase t;
    ScriptedPrompter prompter;
    MainWindow w(*t.db, prompter);
    DialogRecorder dialogs;
    QString shownKind;
    dialogs.act = [&](QDialog &d) {
        if (auto *batch = dynamic_cast<BatchWindow *>(&d))
            shownKind = batch->kind();
    };
    dialogs.attach(w);
    w.findChild<QAction *>(item)->trigger();
    QCOMPARE(dialogs.titles, QStringList{title});
    QCOMPARE(shownKind, kind);
    QVERIFY(prompter.boxes.isEmpty());
}

void TstShell::transportReportGoesToThePreview()
{
    TempDatabase t;
    t.db->exec("INSERT INTO tbForn (CODIGO, NOME, DEP) VALUES ('000001', 'ANA', '1')");
    t.db->exec("INSERT INTO tbRecibos (Cod, Forn, Data, Tipo, Total, Inss, Irrf) VALUES "
               "('000001', '000001', '2026-03-02', 'TRANSPORTES', 100, 11, 1)");
    ScriptedPrompter prompter;
    MainWindow w(*t.db, prompter);
    w.layoutFolder = sourceDir() + "/Relatrios";
    DialogRecorder dialogs;
    dialogs.act = [](QDialog &d) {
        if (auto *period = dynamic_cast<PeriodDialog *>(&d)) {
            period->fromEdit->setText("01/03/2026");
            period->toEdit->setText("31/03/2026");
            period->setResult(QDialog::Accepted);
        }
    };
    w.runDialog = [&](QDialog &d) {
        dialogs.titles << d.windowTitle();
        dialogs.act(d);
        return d.result();
    };
    w.findChild<QAction *>("transportIrAction")->trigger();
    QCOMPARE(dialogs.titles, (QStringList{"Zelvarin - Período", "Zelvarin - Relatório de Recolhimento do IRF - Serviço de Transporte"}));
    QVERIFY(prompter.boxes.isEmpty());
}

void TstShell::windowWhoseTableIsMissingShowsNothing()
{
    TempDatabase t;
    t.db->exec("DROP TABLE tbForn");
    ScriptedPrompter prompter;
    MainWindow w(*t.db, prompter);
    DialogRecorder dialogs;
    dialogs.attach(w);
    w.findChild<QToolButton *>("suppliersButton")->click();
    QVERIFY(dialogs.titles.isEmpty());
    QVERIFY(prompter.boxes.isEmpty());
    w.findChild<QAction *>("aboutAction")->trigger(); // still usable
    QCOMPARE(dialogs.titles, QStringList{"Zelvarin"});
}

void TstShell::aboutBoxShowsTheVersion()
{
    AboutDialog about;
    QVERIFY(QString::fromLatin1(ZelvarinVersion).contains(QRegularExpression("^\\d+\\.\\d+")));
    QCOMPARE(about.findChild<QLabel *>("versionLabel")->text(), "Versão " + QString::fromLatin1(ZelvarinVersion));
}

void TstShell::backupAndRestoreFromTheMenu()
{
    if (onServer())
        QSKIP("copies of a database file; a server is copied with pg_dump");
    TempDatabase t;
    Query(*t.db, "INSERT INTO tbRecibos (Cod) VALUES ('000001')").exec();
    ScriptedPrompter prompter;
    MainWindow w(*t.db, prompter);
    w.clock = [] { return QDateTime(QDate(2026, 3, 16), QTime(12, 0)); };
    const QString chosen = t.dir.filePath("pendrive");
    QDir().mkpath(chosen);
    QStringList offered;
    w.chooseBackupFolder = [&](const QString &start) {
        offered << start;
        return chosen;
    };
    w.findChild<QAction *>("backupAction")->trigger();
    w.findChild<QAction *>("backupAction")->trigger();
    // "Backups" beside the database first, then the folder the office chose.
    QCOMPARE(offered, (QStringList{t.dir.filePath("Backups"), chosen}));
    const QString copy = QDir(chosen).filePath("BDRecibos-2026-03-16-120000.sqlite");
    QCOMPARE(prompter.lastText(), "Cópia de segurança gravada em\n" + QDir(chosen).filePath("BDRecibos-2026-03-16-120000-2.sqlite"));
    QVERIFY(QFile::exists(copy));

    Query(*t.db, "INSERT INTO tbRecibos (Cod) VALUES ('000002')").exec();
    QString copyOffered;
    QString picked = t.dir.filePath("estragada.sqlite");
    w.chooseCopy = [&](const QString &start) {
        copyOffered = start;
        return picked;
    };
    QFile damaged(picked);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(8192, 'z'));
    damaged.close();
    prompter.boxes.clear();
    w.findChild<QAction *>("restoreAction")->trigger();
    QCOMPARE(copyOffered, chosen);
    QCOMPARE(prompter.boxes.size(), 1); // refused before any question
    QCOMPARE(prompter.boxes[0].icon, Prompter::Icon::Stop);
    QVERIFY(prompter.boxes[0].text.endsWith("Nada foi alterado."));
    QCOMPARE(receiptCount(*t.db), 2);

    picked = copy;
    prompter.boxes.clear();
    prompter.answers = {Prompter::Answer::No};
    w.findChild<QAction *>("restoreAction")->trigger();
    QCOMPARE(prompter.boxes.size(), 1);
    QCOMPARE(prompter.boxes[0].buttons, Prompter::Buttons::YesNoDefaultNo);
    QVERIFY(prompter.boxes[0].text.startsWith("Restaurar a cópia\n" + copy));
    QCOMPARE(receiptCount(*t.db), 2);

    prompter.boxes.clear();
    prompter.answers = {Prompter::Answer::Yes};
    w.findChild<QAction *>("restoreAction")->trigger();
    QCOMPARE(receiptCount(*t.db), 1);
    const QString aside = t.dir.filePath("BDRecibos-antes-da-restauracao-2026-03-16-120000.sqlite");
    QCOMPARE(prompter.lastText(), "Cópia restaurada.\nBanco de dados anterior guardado em " + aside
                                      + "\nA cópia não tem 1 recibo(s) que o banco anterior tinha: 000002. Eles "
                                        "continuam no banco guardado.\nPara que nenhum código se repita, os "
                                        "contadores continuam de onde estavam: Rec 000002.");
    QCOMPARE(receiptCount(Database::openExisting(aside)), 2);
}

void TstShell::dailyCopyOnTheDaysFirstClose()
{
    if (onServer())
        QSKIP("copies of a database file; a server is copied with pg_dump");
    TempDatabase t;
    const QString folder = t.dir.filePath("Backups");
    auto closeOn = [&](const QDate &day) {
        ScriptedPrompter prompter;
        MainWindow w(*t.db, prompter);
        logIn(w);
        w.clock = [day] { return QDateTime(day, QTime(18, 0)); };
        w.show();
        const bool closed = w.close();
        return closed && prompter.texts() == QStringList{"Sair do sistema?"};
    };
    QVERIFY(closeOn(QDate(2026, 3, 16)));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"BDRecibos-2026-03-16.sqlite"});
    Query(*t.db, "INSERT INTO tbRecibos (Cod) VALUES ('000001')").exec();
    QVERIFY(closeOn(QDate(2026, 3, 16))); // not the day's first close: no new copy
    QCOMPARE(receiptCount(Database::openExisting(QDir(folder).filePath("BDRecibos-2026-03-16.sqlite"))), 0);
    QVERIFY(closeOn(QDate(2026, 3, 17)));
    QCOMPARE(QDir(folder).entryList(QDir::Files),
             (QStringList{"BDRecibos-2026-03-16.sqlite", "BDRecibos-2026-03-17.sqlite"}));
    QCOMPARE(receiptCount(Database::openExisting(QDir(folder).filePath("BDRecibos-2026-03-17.sqlite"))), 1);
}

void TstShell::dailyCopyAtTheDaysFirstStart()
{
    if (onServer())
        QSKIP("copies of a database file; a server is copied with pg_dump");
    TempDatabase t;
    const QString folder = t.dir.filePath("Backups");
    auto startOn = [&](const QDate &day) {
        ScriptedPrompter prompter;
        MainWindow w(*t.db, prompter);
        DialogRecorder dialogs;
        dialogs.act = [](QDialog &d) {
            auto &login = static_cast<LoginDialog &>(d);
            login.nameEdit->setText("ADMIN");
            login.passwordEdit->setText(InitialAdminPassword);
            login.logIn();
        };
        dialogs.attach(w);
        w.clock = [day] { return QDateTime(day, QTime(8, 0)); };
        w.startUp(); // never closed: left open for days, or ended with the system
        return prompter.texts();
    };
    QCOMPARE(startOn(QDate(2026, 3, 16)), QStringList());
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"BDRecibos-2026-03-16.sqlite"});
    Query(*t.db, "INSERT INTO tbRecibos (Cod, BaseIR) VALUES ('000001', 100)").exec();
    QCOMPARE(startOn(QDate(2026, 3, 16)), QStringList()); // one copy a day
    QCOMPARE(startOn(QDate(2026, 3, 18)), QStringList());
    QCOMPARE(QDir(folder).entryList(QDir::Files),
             (QStringList{"BDRecibos-2026-03-16.sqlite", "BDRecibos-2026-03-18.sqlite"}));
    QCOMPARE(receiptCount(Database::openExisting(QDir(folder).filePath("BDRecibos-2026-03-18.sqlite"))), 1);

    // A chosen folder that is not there today: said, and the program goes on.
    Backup::setFolder(t.dir.filePath("media/PENDRIVE"));
    ScriptedPrompter prompter;
    MainWindow w(*t.db, prompter);
    DialogRecorder dialogs;
    dialogs.act = [](QDialog &d) {
        auto &login = static_cast<LoginDialog &>(d);
        login.nameEdit->setText("ADMIN");
        login.passwordEdit->setText(InitialAdminPassword);
        login.logIn();
    };
    dialogs.attach(w);
    w.startUp();
    QVERIFY(w.loggedIn());
    QVERIFY(!w.programEnded());
    QVERIFY(prompter.lastText().contains("O programa continua."));
}

void TstShell::auditWindowListsFiltersAndExports()
{
    TempDatabase t;
    t.db->setUser("ANA", Role::Administrator);
    Audit::record(*t.db, Audit::RecordInserted, "tbForn", "000001", "CODIGO=000001; NOME=@SOMA(A1)");
    t.db->setUser("BIA", Role::Administrator);
    Audit::record(*t.db, Audit::ReceiptDeleted, "tbRecibos", "000007", "Cod=000007");
    ScriptedPrompter prompter;
    AuditWindow w(*t.db, prompter);
    QCOMPARE(w.grid->rowCount(), 2); // this month, everybody, every action
    QCOMPARE(w.grid->item(1, 3)->text(), Audit::ReceiptDeleted);
    QCOMPARE(w.grid->item(1, 1)->text(), QStringLiteral("BIA"));
    QCOMPARE(w.userBox->count(), 3); // TODOS, ANA, BIA
    w.userBox->setCurrentIndex(w.userBox->findText("ANA"));
    w.applyButton->click();
    QCOMPARE(w.grid->rowCount(), 1);
    QCOMPARE(w.grid->item(0, 5)->text(), QStringLiteral("000001"));
    w.userBox->setCurrentIndex(0);
    w.actionBox->setCurrentIndex(w.actionBox->findText(Audit::ReceiptDeleted));
    w.applyButton->click();
    QCOMPARE(w.grid->rowCount(), 1);
    w.actionBox->setCurrentIndex(0);
    w.fromDateEdit->setDate(QDate::currentDate().addDays(1));
    w.toDateEdit->setDate(QDate::currentDate().addDays(2));
    w.applyButton->click();
    QCOMPARE(w.grid->rowCount(), 0);

    w.fromDateEdit->setDate(QDate::currentDate());
    w.toDateEdit->setDate(QDate::currentDate());
    const QString csv = t.dir.filePath("auditoria.csv");
    w.chooseCsvFile = [&] { return csv; };
    w.exportButton->click();
    QCOMPARE(prompter.lastText(), "2 linha(s) gravadas em\n" + csv);
    QCOMPARE(QFile::permissions(csv) & 0x0077, QFileDevice::Permissions());
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // starts with C: a text already; then the line's number in the chain and its hash
    QVERIFY2(QRegularExpression(";\"CODIGO=000001; NOME=@SOMA\\(A1\\)\";1;[0-9a-f]{64}\n").match(text).hasMatch(),
             qPrintable(text));
}

void TstShell::failedDailyCopyNeverBlocksClosing_data()
{
    QTest::addColumn<bool>("sair");
    QTest::newRow("Sair") << true;
    QTest::newRow("closing the window, Yes") << false;
}

void TstShell::failedDailyCopyNeverBlocksClosing()
{
    QFETCH(bool, sair);
    if (onServer())
        QSKIP("copies of a database file; a server is copied with pg_dump");
    TempDatabase t;
    const QString pendrive = t.dir.filePath("media/PENDRIVE"); // chosen once, not there today
    Backup::setFolder(pendrive);
    ScriptedPrompter prompter;
    MainWindow w(*t.db, prompter);
    logIn(w);
    w.show();
    if (sair)
        w.findChild<QToolButton *>("exitButton")->click();
    else
        QVERIFY(w.close());
    QVERIFY(w.programEnded());
    QVERIFY(!w.isVisible());
    QCOMPARE(prompter.boxes.last().icon, Prompter::Icon::Stop);
    QVERIFY(prompter.lastText().startsWith("A cópia de segurança do dia não foi gravada:\nA pasta das cópias de "
                                           "segurança " + pendrive + " não foi encontrada"));
    QVERIFY(!QFileInfo::exists(t.dir.filePath("media"))); // no stand-in folder on this disk
}

QTEST_MAIN(TstShell)
#include "tst_shell.moc"

#include "logindialog.h"

#include "data/database.h"
#include "data/dberror.h"
#include "data/prompter.h"
#include "data/ui/dataentry.h"
#include "data/ui/errorguard.h"
#include "shell/userauth.h"
#include "shell/userstore.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

LoginDialog::LoginDialog(Database &db, Prompter &prompter, bool &loggedIn, QWidget *parent, LoginThrottle *throttle)
    : WorkingDialog(parent), m_db(db), m_prompter(prompter), m_throttle(throttle ? *throttle : m_ownThrottle),
      m_loggedIn(loggedIn)
{
    setObjectName(QStringLiteral("loginDialog"));
    setWindowTitle(QStringLiteral("Zelvarin - Identifique-se"));

    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    makeUpperCase(nameEdit);
    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    setHashEcho(passwordEdit);
    okButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&Ok"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    cancelButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Cancelar"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    for (QPushButton *b : {okButton, cancelButton}) {
        b->setAutoDefault(true);
        b->setDefault(false);
    }
    statusLine = new QStatusBar(this);
    statusLine->setObjectName(QStringLiteral("statusLine"));
    statusLine->setSizeGripEnabled(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Nome"), nameEdit);
    form->addRow(QStringLiteral("Senha"), passwordEdit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(statusLine);
    nameEdit->setMinimumWidth(200);
    setTabOrder(nameEdit, passwordEdit);
    setTabOrder(passwordEdit, okButton);
    setTabOrder(okButton, cancelButton);

    DataEntryConventions::install(this);
    connect(okButton, &QPushButton::clicked, this, [this] { guarded(m_prompter, [this] { logIn(); }); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancelLogin(); });
    nameEdit->setFocus();

    askNewPassword = [this] { return newPasswordTyped(); };
    waitAfterFailure = [this](int ms) {
        if (ms <= 0)
            return;
        for (QWidget *w : std::initializer_list<QWidget *>{nameEdit, passwordEdit, okButton})
            w->setEnabled(false);
        statusLine->showMessage(QStringLiteral("Aguarde %1 segundos para tentar de novo.").arg((ms + 999) / 1000));
        QTimer::singleShot(ms, this, [this] {
            for (QWidget *w : std::initializer_list<QWidget *>{nameEdit, passwordEdit, okButton})
                w->setEnabled(true);
            statusLine->clearMessage();
            passwordEdit->setFocus();
        });
    };
}

LoginDialog::~LoginDialog() = default;

void LoginDialog::logIn()
{
    const Login login = ::logIn(m_db, nameEdit->text(), passwordEdit->text());
    if (login.result != LoginResult::Ok) {
        // The same answer for a name that does not exist and a wrong
        // password: a stranger learns no names.
        const int wait = m_throttle.failed();
        m_prompter.showBox(QStringLiteral("Atenção"), QStringLiteral("Usuário ou senha incorretos"),
                           Prompter::Icon::Information, Prompter::Buttons::Ok);
        passwordEdit->clear();
        passwordEdit->setFocus();
        if (waitAfterFailure)
            waitAfterFailure(wait);
        return;
    }
    m_throttle.succeeded();
    const Database::User before = m_db.user();
    m_db.setUser(login.name.trimmed().toUpper(), login.role, {}, login.cod);
    if (login.mustChangePassword && !changePassword()) {
        m_db.setUser(before.name, before.role, before.station, before.account);
        m_prompter.showBox(QStringLiteral("Atenção"),
                           QStringLiteral("A senha precisa ser trocada para entrar: ela foi dada por outra pessoa."),
                           Prompter::Icon::Information, Prompter::Buttons::Ok);
        passwordEdit->clear();
        passwordEdit->setFocus();
        return;
    }
    m_loggedIn = true;
    accept();
}

bool LoginDialog::changePassword()
{
    for (;;) {
        const QString password = askNewPassword();
        if (password.isEmpty())
            return false;
        try {
            UserStore::changeOwnPassword(m_db, passwordEdit->text(), password);
            return true;
        } catch (const DbError &e) {
            if (!e.details().isEmpty() || e.kind() == DbError::Kind::Busy)
                throw;
            m_prompter.showBox(QStringLiteral("Atenção"), e.message(), Prompter::Icon::Information,
                               Prompter::Buttons::Ok);
        }
    }
}

QString LoginDialog::newPasswordTyped()
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("newPasswordDialog"));
    dialog.setWindowTitle(QStringLiteral("Trocar a senha"));
    auto *note = new QLabel(QStringLiteral("A sua senha foi dada por outra pessoa. Escolha uma nova (de %1 a %2 "
                                           "caracteres) para entrar.")
                                .arg(UserStore::MinPassword)
                                .arg(UserStore::MaxPassword),
                            &dialog);
    note->setWordWrap(true);
    auto *first = new QLineEdit(&dialog);
    first->setObjectName(QStringLiteral("newPasswordEdit"));
    auto *second = new QLineEdit(&dialog);
    second->setObjectName(QStringLiteral("repeatedPasswordEdit"));
    for (QLineEdit *e : {first, second})
        setHashEcho(e);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Nova senha"), first);
    form->addRow(QStringLiteral("Repita"), second);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (first->text() != second->text()) {
            m_prompter.showBox(QStringLiteral("Atenção"), QStringLiteral("A nova senha e a repetição não são iguais."),
                               Prompter::Icon::Information, Prompter::Buttons::Ok);
            second->clear();
            second->setFocus();
            return;
        }
        dialog.accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return dialog.exec() == QDialog::Accepted ? first->text() : QString();
}

void LoginDialog::cancelLogin()
{
    m_endProgram = true;
    reject();
}

void LoginDialog::windowClosing()
{
    if (!m_loggedIn)
        m_endProgram = true;
}

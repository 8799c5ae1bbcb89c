#include "logindialog.h"

#include "data/prompter.h"
#include "data/ui/dataentry.h"
#include "data/ui/errorguard.h"
#include "shell/userauth.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

LoginDialog::LoginDialog(const Database &db, Prompter &prompter, bool &loggedIn, QWidget *parent)
    : WorkingDialog(parent), m_db(db), m_prompter(prompter), m_loggedIn(loggedIn)
{
    setObjectName(QStringLiteral("loginDialog"));
    setWindowTitle(QStringLiteral("Identifique-se"));

    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    makeUpperCase(nameEdit);
    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    setHashEcho(passwordEdit);
    okButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&Ok"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    cancelButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Cacelar"), this);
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
}

LoginDialog::~LoginDialog() = default;

void LoginDialog::logIn()
{
    switch (checkLogin(m_db, nameEdit->text(), passwordEdit->text())) {
    case LoginResult::UnknownUser:
        m_prompter.showBox(QStringLiteral("Atenção"), QStringLiteral("Usuário não cadastrado"),
                           Prompter::Icon::Information, Prompter::Buttons::Ok);
        nameEdit->setFocus();
        return;
    case LoginResult::WrongPassword:
        m_prompter.showBox(QStringLiteral("Atenção"), QStringLiteral("Senha incorreta"),
                           Prompter::Icon::Information, Prompter::Buttons::Ok);
        passwordEdit->setFocus();
        return;
    case LoginResult::Ok:
        m_loggedIn = true;
        accept();
        return;
    }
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

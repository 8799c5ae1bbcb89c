/*
 * Asks for a name and password and checks them against the database with checkLogin. The outcome
 * reaches the caller through two flags. The loggedIn reference is the caller's own variable and is
 * set on a successful login. endProgram is set on Cancelar, or on closing while that reference is
 * still false. Because loggedIn belongs to the caller, a login from an earlier run of this dialog
 * still counts when the dialog is later closed.
 */
#include "tfrmlog.h"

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

Tfrmlog::Tfrmlog(const Database &db, Prompter &prompter, bool &loggedIn, QWidget *parent)
    : WorkingDialog(parent), m_db(db), m_prompter(prompter), m_loggedIn(loggedIn)
{
    setObjectName(QStringLiteral("frmlog"));
    setWindowTitle(QStringLiteral("Identifique-se"));

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Matches the user dialog, which also forces Nome to upper case.
    makeUpperCase(Edit1);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    setHashEcho(Edit2);
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&Ok"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Cacelar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton *b : {BitBtn1, BitBtn2}) {
        b->setAutoDefault(true);
        b->setDefault(false);
    }
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Nome"), Edit1);
    form->addRow(QStringLiteral("Senha"), Edit2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);
    Edit1->setMinimumWidth(200);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    DataEntryConventions::install(this);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded(m_prompter, [this] { BitBtn1Click(); }); });
    // Cancelar is not wrapped in guarded: it only sets a flag and rejects.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    Edit1->setFocus();
}

Tfrmlog::~Tfrmlog() = default;

void Tfrmlog::BitBtn1Click()
{
    // An unknown user sends focus back to the name, and a wrong password sends it to the password.
    // Only Ok touches the shared flag and closes the dialog.
    switch (checkLogin(m_db, Edit1->text(), Edit2->text())) {
    case LoginResult::UnknownUser:
        m_prompter.showBox(QStringLiteral("Atenção"), QStringLiteral("Usuário não cadastrado"),
                           Prompter::Icon::Information, Prompter::Buttons::Ok);
        Edit1->setFocus();
        return;
    case LoginResult::WrongPassword:
        m_prompter.showBox(QStringLiteral("Atenção"), QStringLiteral("Senha incorreta"),
                           Prompter::Icon::Information, Prompter::Buttons::Ok);
        Edit2->setFocus();
        return;
    case LoginResult::Ok:
        m_loggedIn = true;
        accept();
        return;
    }
}

void Tfrmlog::BitBtn2Click()
{
    // The flag is set before reject, so it is already true when the caller reads endProgram after
    // the dialog returns.
    m_endProgram = true;
    reject();
}

void Tfrmlog::FormClose()
{
    // Closing with nobody logged in during this run ends the program. After an earlier login,
    // closing just goes back to the main window.
    if (!m_loggedIn)
        m_endProgram = true;
}

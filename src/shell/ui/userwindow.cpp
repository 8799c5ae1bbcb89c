#include "userwindow.h"

#include "data/passwordhash.h"
#include "data/prompter.h"
#include "data/ui/databinder.h"
#include "data/ui/dataentry.h"
#include "data/ui/dbnavigator.h"
#include "data/ui/errorguard.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
// Shown for a stored password: the password itself is never kept.
const QString StoredPasswordMask = QStringLiteral("######");
}

UserWindow::UserWindow(const Database &db, Prompter &prompter, QWidget *parent)
    : WorkingDialog(parent), m_db(db), m_prompter(prompter), m_users(db, QStringLiteral("tbuser.db"))
{
    setObjectName(QStringLiteral("userWindow"));
    setWindowTitle(QStringLiteral("Cadastro de Usuários"));

    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(true);
        return b;
    };
    newButton = button("newButton", QStringLiteral("&Novo"));
    deleteButton = button("deleteButton", QStringLiteral("&Apagar"));
    saveButton = button("saveButton", QStringLiteral("&Gravar"));
    cancelButton = button("cancelButton", QStringLiteral("&Cancelar"));
    closeButton = button("closeButton", QStringLiteral("&Fechar"));
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    nameEdit->setMaxLength(10);
    makeUpperCase(nameEdit); // the login window types names in upper case
    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    passwordEdit->setMaxLength(6);
    setHashEcho(passwordEdit);
    navigator = new DBNavigator(this);
    navigator->setObjectName(QStringLiteral("navigator"));
    statusLine = new QStatusBar(this);
    statusLine->setObjectName(QStringLiteral("statusLine"));
    statusLine->setSizeGripEnabled(false);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {newButton, deleteButton, saveButton, cancelButton, closeButton})
        buttons->addWidget(b);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Nome"), nameEdit);
    form->addRow(QStringLiteral("Senha"), passwordEdit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(form);
    layout->addWidget(navigator, 0, Qt::AlignLeft);
    layout->addWidget(statusLine);

    m_users.open({QStringLiteral("Cod"), QStringLiteral("Nome"), QStringLiteral("Senha")});
    m_binder = std::make_unique<DataBinder>(m_users);
    m_binder->bind(nameEdit, QStringLiteral("Nome"));
    navigator->setTable(&m_users, [this] { showRow(); });

    auto handler = [this](QPushButton *b, void (UserWindow::*method)()) {
        connect(b, &QPushButton::clicked, this, [this, method] { guarded(m_prompter, [this, method] { (this->*method)(); }); });
    };
    handler(newButton, &UserWindow::newUser);
    handler(deleteButton, &UserWindow::deleteUser);
    handler(saveButton, &UserWindow::saveUser);
    handler(cancelButton, &UserWindow::cancelEdit);
    handler(closeButton, &UserWindow::closeWindow);

    DataEntryConventions::install(this);
    updateButtons();
    updateFields();
    showRow();
}

UserWindow::~UserWindow() = default;

bool UserWindow::sure()
{
    return m_prompter.showBox(QStringLiteral("Atenção"), QStringLiteral("Tem certeza"), Prompter::Icon::Question,
                              Prompter::Buttons::YesNo)
        == Prompter::IdYes;
}

void UserWindow::updateButtons()
{
    newButton->setEnabled(!m_editing);
    deleteButton->setEnabled(!m_editing);
    saveButton->setEnabled(m_editing);
    cancelButton->setEnabled(m_editing);
    closeButton->setEnabled(!m_editing);
}

void UserWindow::updateFields()
{
    nameEdit->setReadOnly(!m_editing);
    passwordEdit->setReadOnly(!m_editing);
}

void UserWindow::showRow()
{
    m_binder->load();
    const bool hasPassword = m_users.state() == Table::State::Browse && m_users.hasCurrentRow()
        && !m_users.text(QStringLiteral("Senha")).isEmpty();
    passwordEdit->setText(hasPassword ? StoredPasswordMask : QString());
    navigator->updateButtons();
}

void UserWindow::newUser()
{
    m_editing = true;
    updateButtons();
    updateFields();
    m_users.append();
    showRow();
    nameEdit->setFocus();
}

void UserWindow::saveUser()
{
    if (!sure())
        return;
    m_binder->store();
    m_users.setValue(QStringLiteral("Senha"), PasswordHash::make(passwordEdit->text()));
    m_users.post();
    m_editing = false;
    updateButtons();
    updateFields();
    showRow();
    nameEdit->setFocus();
}

void UserWindow::cancelEdit()
{
    if (!sure())
        return;
    m_editing = false;
    updateButtons();
    updateFields();
    m_users.cancel();
    showRow();
    nameEdit->setFocus();
}

void UserWindow::deleteUser()
{
    if (!sure())
        return;
    m_users.remove();
    showRow();
}

void UserWindow::closeWindow()
{
    close();
}

bool UserWindow::canClose()
{
    return closeButton->isEnabled();
}

void UserWindow::windowClosing()
{
    m_users.close();
}

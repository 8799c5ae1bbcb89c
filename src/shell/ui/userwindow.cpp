#include "userwindow.h"

#include "data/dberror.h"
#include "data/prompter.h"
#include "shell/userstore.h"
#include "data/ui/databinder.h"
#include "data/ui/dataentry.h"
#include "data/ui/dbnavigator.h"
#include "data/ui/errorguard.h"

#include <QComboBox>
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
    : WorkingDialog(parent), m_db(db), m_prompter(prompter), m_users(db, QStringLiteral("tbuser"))
{
    setObjectName(QStringLiteral("userWindow"));
    setWindowTitle(QStringLiteral("Zelvarin - Cadastro de Usuários"));

    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(true);
        return b;
    };
    newButton = button("newButton", QStringLiteral("&Novo"));
    editButton = button("editButton", QStringLiteral("A&lterar"));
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
    setHashEcho(passwordEdit); // never cut: a password too long is refused
    roleBox = new QComboBox(this);
    roleBox->setObjectName(QStringLiteral("roleBox"));
    roleBox->addItem(Access::roleName(Role::Operator), int(Role::Operator));
    roleBox->addItem(Access::roleName(Role::Administrator), int(Role::Administrator));
    navigator = new DBNavigator(this);
    navigator->setObjectName(QStringLiteral("navigator"));
    statusLine = new QStatusBar(this);
    statusLine->setObjectName(QStringLiteral("statusLine"));
    statusLine->setSizeGripEnabled(false);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {newButton, editButton, deleteButton, saveButton, cancelButton, closeButton})
        buttons->addWidget(b);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Nome"), nameEdit);
    form->addRow(QStringLiteral("Senha"), passwordEdit);
    form->addRow(QStringLiteral("Perfil"), roleBox);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(form);
    layout->addWidget(navigator, 0, Qt::AlignLeft);
    layout->addWidget(statusLine);

    m_users.open({QStringLiteral("Cod"), QStringLiteral("Nome"), QStringLiteral("Senha"), QStringLiteral("Perfil")});
    m_binder = std::make_unique<DataBinder>(m_users);
    m_binder->bind(nameEdit, QStringLiteral("Nome"));
    navigator->setTable(&m_users, [this] { showRow(); });

    auto handler = [this](QPushButton *b, void (UserWindow::*method)()) {
        connect(b, &QPushButton::clicked, this, [this, method] { guarded(m_prompter, [this, method] { (this->*method)(); }); });
    };
    handler(newButton, &UserWindow::newUser);
    handler(editButton, &UserWindow::editUser);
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

bool UserWindow::sure(const QString &question, bool losesWork)
{
    // What cannot be undone or loses what was typed defaults to Não.
    return m_prompter.showBox(QStringLiteral("Atenção"), question, Prompter::Icon::Question,
                              losesWork ? Prompter::Buttons::YesNoDefaultNo : Prompter::Buttons::YesNo)
        == Prompter::Answer::Yes;
}

void UserWindow::updateButtons()
{
    newButton->setEnabled(!m_editing);
    editButton->setEnabled(!m_editing);
    deleteButton->setEnabled(!m_editing);
    saveButton->setEnabled(m_editing);
    cancelButton->setEnabled(m_editing);
    closeButton->setEnabled(!m_editing);
}

void UserWindow::updateFields()
{
    nameEdit->setReadOnly(!m_editing);
    passwordEdit->setReadOnly(!m_editing);
    roleBox->setEnabled(m_editing);
}

void UserWindow::showRow()
{
    m_binder->load();
    const bool shown = m_users.state() == Table::State::Browse && m_users.hasCurrentRow();
    const bool hasPassword = shown && !m_users.text(QStringLiteral("Senha")).isEmpty();
    passwordEdit->setText(hasPassword ? StoredPasswordMask : QString());
    const Role role = shown ? Access::roleFromName(m_users.text(QStringLiteral("Perfil"))) : Role::Operator;
    roleBox->setCurrentIndex(roleBox->findData(int(role)));
    navigator->updateButtons();
}

void UserWindow::newUser()
{
    m_editing = true;
    m_editedCod = 0;
    updateButtons();
    updateFields();
    m_users.append();
    showRow();
    nameEdit->setFocus();
}

void UserWindow::editUser()
{
    if (!m_users.hasCurrentRow())
        throw DbError(QStringLiteral("Não há usuário para alterar."));
    m_editing = true;
    m_editedCod = m_users.value(QStringLiteral("Cod")).toInt();
    updateButtons();
    updateFields();
    passwordEdit->clear(); // empty keeps the password
    nameEdit->setFocus();
}

void UserWindow::saveUser()
{
    if (!sure(QStringLiteral("Gravar o usuário?"), false))
        return;
    storeUser();
}

void UserWindow::storeUser()
{
    const QString password = passwordEdit->text();
    const Role role = Role(roleBox->currentData().toInt());
    const int cod = UserStore::save(m_db, m_editedCod, nameEdit->text(), password, role);
    m_editing = false;
    m_users.cancel();
    m_users.refresh();
    m_users.locate(QStringLiteral("Cod"), cod);
    updateButtons();
    updateFields();
    showRow();
    nameEdit->setFocus();
}

void UserWindow::cancelEdit()
{
    if (!sure(QStringLiteral("Abandonar alterações?"), true))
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
    if (!sure(QStringLiteral("Excluir o usuário?"), true))
        return;
    if (!m_users.hasCurrentRow())
        throw DbError(QStringLiteral("Não há usuário para apagar."));
    UserStore::remove(m_db, m_users.value(QStringLiteral("Cod")).toInt());
    // Like a browse grid: the next user becomes current, or the one before.
    if (!m_users.next() && !m_users.prior())
        m_users.first();
    showRow();
}

void UserWindow::closeWindow()
{
    close();
}

bool UserWindow::canClose()
{
    if (!m_editing)
        return true;
    // The X or ESC while a user is being edited.
    switch (m_prompter.askSaveChanges()) {
    case Prompter::Answer::Yes:
        guarded(m_prompter, [this] { storeUser(); });
        return !m_editing;
    case Prompter::Answer::No:
        m_editing = false;
        m_users.cancel();
        return true;
    default:
        nameEdit->setFocus();
        return false;
    }
}

void UserWindow::windowClosing()
{
    m_users.close();
}

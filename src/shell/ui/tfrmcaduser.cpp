/*
 * Keeps the user table (Cod, Nome, Senha) in a dialog that switches between browsing and editing
 * on one flag, m_editing. Novo, Gravar and Cancelar change the flag, then call controlarbotoes and
 * controlarcampos, so the buttons and both fields follow it. Gravar, Cancelar and Apagar first ask
 * for confirmation through sure. The name field goes through the DataBinder. The password field is
 * filled by showRow with a mask and written by Gravar as a hash. Each button click runs inside
 * guarded with the prompter.
 */
#include "tfrmcaduser.h"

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

TfrmCaduser::TfrmCaduser(const Database &db, Prompter &prompter, QWidget *parent)
    : WorkingDialog(parent), m_db(db), m_prompter(prompter), m_users(db, QStringLiteral("tbuser.db"))
{
    setObjectName(QStringLiteral("frmCaduser"));
    setWindowTitle(QStringLiteral("Cadastro de Usuários"));

    // Every button gets autoDefault, so the one holding focus reacts to Enter.
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(true);
        return b;
    };
    BitBtn1 = button("BitBtn1", QStringLiteral("&Novo"));
    BitBtn2 = button("BitBtn2", QStringLiteral("&Apagar"));
    BitBtn3 = button("BitBtn3", QStringLiteral("&Gravar"));
    BitBtn4 = button("BitBtn4", QStringLiteral("&Cancelar"));
    BitBtn5 = button("BitBtn5", QStringLiteral("&Fechar"));
    DBEdit1 = new QLineEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setMaxLength(10);
    makeUpperCase(DBEdit1); // the login window types names in upper case
    DBEdit2 = new QLineEdit(this);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    // Six characters, the same width as the stored-password mask, so the mask fits the field
    // exactly.
    DBEdit2->setMaxLength(6);
    setHashEcho(DBEdit2);
    DBNavigator1 = new DBNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5})
        buttons->addWidget(b);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Nome"), DBEdit1);
    form->addRow(QStringLiteral("Senha"), DBEdit2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(form);
    layout->addWidget(DBNavigator1, 0, Qt::AlignLeft);
    layout->addWidget(StatusBar1);

    // Cod is opened but shown in no field. Only Nome is bound, because Senha is handled by hand in
    // showRow and BitBtn3Click.
    m_users.open({QStringLiteral("Cod"), QStringLiteral("Nome"), QStringLiteral("Senha")});
    m_binder = std::make_unique<DataBinder>(m_users);
    m_binder->bind(DBEdit1, QStringLiteral("Nome"));
    // The navigator is given showRow to call, so the mask and the navigator buttons follow the row
    // it moves to.
    DBNavigator1->setTable(&m_users, [this] { showRow(); });

    auto handler = [this](QPushButton *b, void (TfrmCaduser::*method)()) {
        connect(b, &QPushButton::clicked, this, [this, method] { guarded(m_prompter, [this, method] { (this->*method)(); }); });
    };
    handler(BitBtn1, &TfrmCaduser::BitBtn1Click);
    handler(BitBtn2, &TfrmCaduser::BitBtn2Click);
    handler(BitBtn3, &TfrmCaduser::BitBtn3Click);
    handler(BitBtn4, &TfrmCaduser::BitBtn4Click);
    handler(BitBtn5, &TfrmCaduser::BitBtn5Click);

    DataEntryConventions::install(this);
    // Starts in browse mode with m_editing false: read-only fields, and Novo, Apagar and Fechar
    // enabled.
    controlarbotoes();
    controlarcampos();
    showRow();
}

TfrmCaduser::~TfrmCaduser() = default;

bool TfrmCaduser::sure()
{
    return m_prompter.showBox(QStringLiteral("Atenção"), QStringLiteral("Tem certeza"), Prompter::Icon::Question,
                              Prompter::Buttons::YesNo)
        == Prompter::IdYes;
}

void TfrmCaduser::controlarbotoes()
{
    // Novo, Apagar and Fechar work only outside editing, and Gravar and Cancelar only inside it.
    // canClose reads Fechar's state, so this also decides whether the dialog may close.
    BitBtn1->setEnabled(!m_editing);
    BitBtn2->setEnabled(!m_editing);
    BitBtn3->setEnabled(m_editing);
    BitBtn4->setEnabled(m_editing);
    BitBtn5->setEnabled(!m_editing);
}

void TfrmCaduser::controlarcampos()
{
    DBEdit1->setReadOnly(!m_editing);
    DBEdit2->setReadOnly(!m_editing);
}

void TfrmCaduser::showRow()
{
    // The mask appears only in Browse state, on an existing row whose Senha is not empty. In any
    // other case the field is cleared.
    m_binder->load();
    const bool hasPassword = m_users.state() == Table::State::Browse && m_users.hasCurrentRow()
        && !m_users.text(QStringLiteral("Senha")).isEmpty();
    DBEdit2->setText(hasPassword ? StoredPasswordMask : QString());
    DBNavigator1->updateButtons();
}

void TfrmCaduser::BitBtn1Click()
{
    // The flag is raised before append, so the buttons and fields are already in editing mode when
    // showRow loads the new row.
    m_editing = true;
    controlarbotoes();
    controlarcampos();
    m_users.append();
    showRow();
    DBEdit1->setFocus();
}

void TfrmCaduser::BitBtn3Click()
{
    if (!sure())
        return;
    // store copies the bound Nome into the row. Senha always receives PasswordHash::make of
    // whatever the field holds when Gravar is pressed. The flag drops only after post returns, so
    // if post throws, the dialog stays in editing mode.
    m_binder->store();
    m_users.setValue(QStringLiteral("Senha"), PasswordHash::make(DBEdit2->text()));
    m_users.post();
    m_editing = false;
    controlarbotoes();
    controlarcampos();
    showRow();
    DBEdit1->setFocus();
}

void TfrmCaduser::BitBtn4Click()
{
    if (!sure())
        return;
    // The mode is switched back before cancel, and showRow then reloads the row that cancel leaves
    // current.
    m_editing = false;
    controlarbotoes();
    controlarcampos();
    m_users.cancel();
    showRow();
    DBEdit1->setFocus();
}

void TfrmCaduser::BitBtn2Click()
{
    if (!sure())
        return;
    // Reachable only in browse mode. showRow refreshes the fields for whatever row is current
    // after the removal.
    m_users.remove();
    showRow();
}

void TfrmCaduser::BitBtn5Click()
{
    close();
}

bool TfrmCaduser::canClose()
{
    // False while editing, because controlarbotoes disables Fechar then.
    return BitBtn5->isEnabled();
}

void TfrmCaduser::FormClose()
{
    // The users table is closed when the form closes.
    m_users.close();
}

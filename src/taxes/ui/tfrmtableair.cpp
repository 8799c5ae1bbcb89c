#include "tfrmtableair.h"

#include "data/counters.h"
#include "data/dberror.h"
#include "data/prompter.h"
#include "data/ui/dataentry.h"
#include "data/ui/dbnavigator.h"
#include "registries/ui/buttonkeys.h"
#include "registries/ui/sectionband.h"
#include "taxes/bracketformat.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
ControlFormat rateFormat()
{
    return {[](const QVariant &v, bool) { return BracketFormat::rate(v); }, &BracketFormat::read};
}
ControlFormat amountFormat()
{
    return {[](const QVariant &v, bool) { return BracketFormat::amount(v); }, &BracketFormat::read};
}
} // namespace

TfrmTableaIR::TfrmTableaIR(const Database &db, Prompter &prompter, QWidget *parent)
    : WorkingDialog(parent), m_db(db), m_prompter(prompter), m_brackets(db, QStringLiteral("tbIR.db")),
      m_binder(m_brackets)
{
    setObjectName(QStringLiteral("frmTableaIR"));
    setWindowTitle(QStringLiteral("Tabelas de IR"));

    auto button = [this](const char *name, const QString &caption, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(true);
        return b;
    };
    btNovo = button("btNovo", QStringLiteral("&Novo"), QStyle::SP_FileIcon);
    btAlterar = button("btAlterar", QStringLiteral("&Alterar"), QStyle::SP_FileDialogDetailedView);
    btexcluir = button("btexcluir", QStringLiteral("&Excluir"), QStyle::SP_TrashIcon);
    btGravar = button("btGravar", QStringLiteral("&Gravar"), QStyle::SP_DialogSaveButton);
    btCancelar = button("btCancelar", QStringLiteral("&Cancelar"), QStyle::SP_DialogCancelButton);
    btFechar = button("btFechar", QStringLiteral("&Fechar"), QStyle::SP_DialogCloseButton);
    btNavegador = new DBNavigator(this);
    btNavegador->setObjectName(QStringLiteral("btNavegador"));

    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    DBEdit1 = edit("DBEdit1");
    DBEdit2 = edit("DBEdit2");
    DBEdit3 = edit("DBEdit3");
    DBEdit4 = edit("DBEdit4");
    DBEdit5 = edit("DBEdit5");
    m_binder.bind(DBEdit1, QStringLiteral("Cod"),
                  {[](const QVariant &v, bool) { return v.isNull() ? QString() : v.toString(); },
                   [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); }});
    m_binder.bind(DBEdit2, QStringLiteral("Alicota"), rateFormat());
    m_binder.bind(DBEdit3, QStringLiteral("Piso"), amountFormat());
    m_binder.bind(DBEdit4, QStringLiteral("Teto"), amountFormat());
    m_binder.bind(DBEdit5, QStringLiteral("Pdeducao"), amountFormat());
    for (QLineEdit *e : {DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5})
        m_hints.insert(e, QString());
    m_hints.insert(DBEdit4, QStringLiteral("R$ 0,00 (zero) para teto no infinito"));

    Ebar = new QStatusBar(this);
    Ebar->setObjectName(QStringLiteral("Ebar"));
    Ebar->setSizeGripEnabled(false);
    m_hint = new QLabel(Ebar);
    m_hint->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_message = new QLabel(Ebar);
    m_message->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Ebar->addWidget(m_hint, 1);
    Ebar->addWidget(m_message, 2);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(2);
    for (QToolButton *b : {btNovo, btAlterar, btexcluir, btGravar, btCancelar, btFechar})
        bar->addWidget(b);
    bar->addStretch(1);
    bar->addWidget(btNavegador);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(6, 2, 6, 6);
    const QStringList labels{QStringLiteral("Cod"), QStringLiteral("Alícota"), QStringLiteral("Piso da faixa"),
                             QStringLiteral("Teto da faixa"), QStringLiteral("Parcela a Deduzir do IR")};
    const QList<QLineEdit *> edits{DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5};
    for (int i = 0; i < edits.size(); ++i) {
        grid->addWidget(new QLabel(labels[i], this), i, 0);
        grid->addWidget(edits[i], i, 1);
    }
    grid->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(new SectionBand(QStringLiteral("Tabela de IR"), this));
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addWidget(Ebar);

    auto handler = [this](QToolButton *b, void (TfrmTableaIR::*method)()) {
        connect(b, &QToolButton::clicked, this, [this, method] { (this->*method)(); });
    };
    handler(btNovo, &TfrmTableaIR::btNovoClick);
    handler(btAlterar, &TfrmTableaIR::btAlterarClick);
    handler(btexcluir, &TfrmTableaIR::btApagarClick);
    handler(btGravar, &TfrmTableaIR::btGravarClick);
    handler(btCancelar, &TfrmTableaIR::btCancelarClick);
    handler(btFechar, &TfrmTableaIR::btFecharClick);

    for (QLineEdit *e : edits) {
        connect(e, &QLineEdit::textEdited, this, &TfrmTableaIR::typedWhileBrowsing);
        e->installEventFilter(this);
    }

    m_brackets.open({QStringLiteral("Cod"), QStringLiteral("Alicota"), QStringLiteral("Piso"), QStringLiteral("Teto"),
                     QStringLiteral("Pdeducao")});
    m_binder.applyWidths();
    btNavegador->setTable(&m_brackets, [this] { showBracket(); });
    DataEntryConventions::install(this);
    // No function keys; ESC does not close it either.
    auto *keys = new ButtonKeys(this);
    keys->addKey(Qt::Key_Escape, [] { return false; }, [] {});
    keys->addMnemonics({btNovo, btAlterar, btexcluir, btGravar, btCancelar, btFechar});
    keys->install();

    browseButtons();
    showBracket();
}

TfrmTableaIR::~TfrmTableaIR() = default;

void TfrmTableaIR::travarbotoes()
{
    for (QToolButton *b : {btNovo, btAlterar, btexcluir, btGravar, btCancelar, btFechar})
        b->setEnabled(false);
    btNavegador->setEnabled(false);
}

void TfrmTableaIR::browseButtons()
{
    travarbotoes();
    for (QToolButton *b : {btNovo, btAlterar, btexcluir, btFechar})
        b->setEnabled(true);
    btNavegador->setEnabled(true);
}

void TfrmTableaIR::travarControles()
{
    for (QLineEdit *e : {DBEdit2, DBEdit3, DBEdit4})
        e->setReadOnly(true);
}

void TfrmTableaIR::DestravarControles()
{
    for (QLineEdit *e : {DBEdit2, DBEdit3, DBEdit4})
        e->setReadOnly(false);
}

void TfrmTableaIR::showBracket()
{
    m_binder.load();
    btNavegador->updateButtons();
}

void TfrmTableaIR::attempt(const QString &what, const std::function<void()> &operation)
{
    try {
        operation();
        m_message->clear();
    } catch (const DbError &error) {
        m_message->setText((what + error.message()).simplified());
        m_message->setToolTip(error.details());
    } catch (const std::exception &error) {
        m_message->setText(what + QString::fromLocal8Bit(error.what()));
    }
}

void TfrmTableaIR::btNovoClick()
{
    attempt(QString(), [this] {
        m_brackets.append();
        DestravarControles();
        travarbotoes();
        btCancelar->setEnabled(true);
        btGravar->setEnabled(true);
        // A counter that cannot give a code leaves the code empty, silently.
        m_brackets.setValue(QStringLiteral("Cod"), PegarCodigo(m_db, QStringLiteral("tbir"), CodeFailure::Ignore));
        showBracket();
        DBEdit2->setFocus(Qt::OtherFocusReason);
    });
}

void TfrmTableaIR::startEditing(bool moveFocus)
{
    m_brackets.edit();
    DestravarControles();
    travarbotoes();
    btCancelar->setEnabled(true);
    btGravar->setEnabled(true);
    if (moveFocus)
        DBEdit2->setFocus(Qt::OtherFocusReason);
}

void TfrmTableaIR::btAlterarClick()
{
    attempt(QString(), [this] {
        startEditing(true);
        showBracket();
    });
}

void TfrmTableaIR::typedWhileBrowsing()
{
    if (m_brackets.state() != Table::State::Browse)
        return;
    // Typing into a bracket starts editing it, as "&Alterar" does, so that the
    // buttons always tell whether there is something to store.
    if (!m_brackets.hasCurrentRow()) {
        showBracket();
        return;
    }
    attempt(QString(), [this] { startEditing(false); });
}

void TfrmTableaIR::btGravarClick()
{
    if (DBEdit1->text().trimmed().isEmpty()) { // a bracket without a code would sort first, unreachable
        m_message->setText(QStringLiteral("Informe o código"));
        DBEdit1->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (m_prompter.Mensagem(QStringLiteral("Gravar as informações?"), QStringLiteral("?")) != Prompter::IdYes)
        return;
    attempt(QStringLiteral("Faixa não gravada: "), [this] {
        m_binder.store();
        m_brackets.post();
        travarControles();
        browseButtons();
        showBracket();
        DBEdit2->setFocus(Qt::OtherFocusReason);
    });
}

void TfrmTableaIR::btCancelarClick()
{
    if (m_prompter.Mensagem(QStringLiteral("Abandonar alterações?"), QStringLiteral("?")) != Prompter::IdYes)
        return;
    attempt(QString(), [this] {
        m_brackets.cancel();
        travarControles();
        browseButtons();
        showBracket();
        DBEdit2->setFocus(Qt::OtherFocusReason);
    });
}

void TfrmTableaIR::btApagarClick()
{
    if (!m_brackets.isOpen() || m_brackets.isEmpty())
        return;
    if (m_prompter.Mensagem(QStringLiteral("Apagar esta faixa?"), QStringLiteral("?")) != Prompter::IdYes)
        return;
    attempt(QStringLiteral("Faixa não excluída: "), [this] {
        m_brackets.remove();
        m_brackets.first();
        showBracket();
    });
}

void TfrmTableaIR::btFecharClick()
{
    close();
}

bool TfrmTableaIR::canClose()
{
    return btFechar->isEnabled();
}

void TfrmTableaIR::FormClose()
{
    m_brackets.close();
}

bool TfrmTableaIR::eventFilter(QObject *watched, QEvent *event)
{
    auto *control = qobject_cast<QLineEdit *>(watched);
    if (!control || !m_hints.contains(control))
        return false;
    if (event->type() == QEvent::FocusIn) {
        m_hint->setText(m_hints.value(control));
    } else if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        m_hint->clear();
        if (m_brackets.state() != Table::State::Browse && !m_leaving)
            QTimer::singleShot(0, this, [this, control] { leaveField(control); });
    }
    return false;
}

void TfrmTableaIR::leaveField(QLineEdit *control)
{
    if (m_brackets.state() == Table::State::Browse)
        return;
    m_leaving = true;
    const auto done = qScopeGuard([this] { m_leaving = false; });
    try {
        m_binder.store(control);
    } catch (const DbError &error) {
        // A text that is not a number is refused; the focus stays in the field.
        m_prompter.showError(error.message());
        control->setFocus(Qt::OtherFocusReason);
    }
}

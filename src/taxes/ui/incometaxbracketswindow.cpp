#include "incometaxbracketswindow.h"

#include "data/counters.h"
#include "data/dates.h"
#include "data/dberror.h"
#include "data/prompter.h"
#include "data/ui/dataentry.h"
#include "data/ui/dbnavigator.h"
#include "registries/ui/buttonkeys.h"
#include "registries/ui/sectionband.h"
#include "taxes/bracketformat.h"
#include "taxes/taxrulestore.h"

#include <QComboBox>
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

IncomeTaxBracketsWindow::IncomeTaxBracketsWindow(const Database &db, Prompter &prompter, QWidget *parent)
    : WorkingDialog(parent), m_db(db), m_prompter(prompter), m_brackets(db, QStringLiteral("tbIR")),
      m_binder(m_brackets)
{
    setObjectName(QStringLiteral("incomeTaxBracketsWindow"));
    setWindowTitle(QStringLiteral("Zelvarin - Tabelas de IR"));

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
    newButton = button("newButton", QStringLiteral("&Novo"), QStyle::SP_FileIcon);
    editButton = button("editButton", QStringLiteral("&Alterar"), QStyle::SP_FileDialogDetailedView);
    deleteButton = button("deleteButton", QStringLiteral("&Excluir"), QStyle::SP_TrashIcon);
    saveButton = button("saveButton", QStringLiteral("&Gravar"), QStyle::SP_DialogSaveButton);
    cancelButton = button("cancelButton", QStringLiteral("&Cancelar"), QStyle::SP_DialogCancelButton);
    closeButton = button("closeButton", QStringLiteral("&Fechar"), QStyle::SP_DialogCloseButton);
    navigator = new DBNavigator(this);
    navigator->setObjectName(QStringLiteral("navigator"));
    setChooser = new QComboBox(this);
    setChooser->setObjectName(QStringLiteral("setChooser"));
    const TaxRuleSets sets = TaxRuleStore::load(db);
    for (const TaxRuleSet &set : sets.sets())
        setChooser->addItem(Dates::typed(set.since), set.since);
    setChooser->setCurrentIndex(setChooser->count() - 1);
    setStateLabel = new QLabel(this);
    setStateLabel->setObjectName(QStringLiteral("setStateLabel"));

    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    codeEdit = edit("codeEdit");
    rateEdit = edit("rateEdit");
    floorEdit = edit("floorEdit");
    ceilingEdit = edit("ceilingEdit");
    deductionEdit = edit("deductionEdit");
    m_binder.bind(codeEdit, QStringLiteral("Cod"),
                  {[](const QVariant &v, bool) { return v.isNull() ? QString() : v.toString(); },
                   [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); }});
    m_binder.bind(rateEdit, QStringLiteral("Alicota"), rateFormat());
    m_binder.bind(floorEdit, QStringLiteral("Piso"), amountFormat());
    m_binder.bind(ceilingEdit, QStringLiteral("Teto"), amountFormat());
    m_binder.bind(deductionEdit, QStringLiteral("Pdeducao"), amountFormat());
    for (QLineEdit *e : {codeEdit, rateEdit, floorEdit, ceilingEdit, deductionEdit})
        m_hints.insert(e, QString());
    m_hints.insert(ceilingEdit, QStringLiteral("R$ 0,00 (zero) para teto no infinito"));

    hintBar = new QStatusBar(this);
    hintBar->setObjectName(QStringLiteral("hintBar"));
    hintBar->setSizeGripEnabled(false);
    m_hint = new QLabel(hintBar);
    m_hint->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_message = new QLabel(hintBar);
    m_message->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    hintBar->addWidget(m_hint, 1);
    hintBar->addWidget(m_message, 2);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(2);
    for (QToolButton *b : {newButton, editButton, deleteButton, saveButton, cancelButton, closeButton})
        bar->addWidget(b);
    bar->addStretch(1);
    bar->addWidget(navigator);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(6, 2, 6, 6);
    const QStringList labels{QStringLiteral("Cod"), QStringLiteral("Alíquota"), QStringLiteral("Piso da faixa"),
                             QStringLiteral("Teto da faixa"), QStringLiteral("Parcela a Deduzir do IR")};
    const QList<QLineEdit *> edits{codeEdit, rateEdit, floorEdit, ceilingEdit, deductionEdit};
    for (int i = 0; i < edits.size(); ++i) {
        grid->addWidget(new QLabel(labels[i], this), i, 0);
        grid->addWidget(edits[i], i, 1);
    }
    grid->setColumnStretch(1, 1);
    auto *chooserRow = new QHBoxLayout;
    chooserRow->setContentsMargins(6, 2, 6, 2);
    auto *chooserLabel = new QLabel(QStringLiteral("Vigência desde:"), this);
    chooserLabel->setBuddy(setChooser);
    chooserRow->addWidget(chooserLabel);
    chooserRow->addWidget(setChooser);
    chooserRow->addWidget(setStateLabel, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(new SectionBand(QStringLiteral("Tabela de IR"), this));
    layout->addLayout(chooserRow);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addWidget(hintBar);

    auto handler = [this](QToolButton *b, void (IncomeTaxBracketsWindow::*method)()) {
        connect(b, &QToolButton::clicked, this, [this, method] { (this->*method)(); });
    };
    handler(newButton, &IncomeTaxBracketsWindow::newRecord);
    handler(editButton, &IncomeTaxBracketsWindow::editRecord);
    handler(deleteButton, &IncomeTaxBracketsWindow::deleteRecord);
    handler(saveButton, &IncomeTaxBracketsWindow::saveRecord);
    handler(cancelButton, &IncomeTaxBracketsWindow::cancelEdit);
    handler(closeButton, &IncomeTaxBracketsWindow::closeWindow);

    for (QLineEdit *e : edits) {
        connect(e, &QLineEdit::textEdited, this, &IncomeTaxBracketsWindow::typedWhileBrowsing);
        e->installEventFilter(this);
    }

    connect(setChooser, &QComboBox::currentIndexChanged, this, [this] { attempt(QString(), [this] { setChosen(); }); });

    m_brackets.open({QStringLiteral("Cod"), QStringLiteral("Alicota"), QStringLiteral("Piso"), QStringLiteral("Teto"),
                     QStringLiteral("Pdeducao")});
    m_binder.applyWidths();
    navigator->setTable(&m_brackets, [this] { showBracket(); });
    DataEntryConventions::install(this);
    // No function keys; ESC does not close it either.
    auto *keys = new ButtonKeys(this);
    keys->addKey(Qt::Key_Escape, [] { return false; }, [] {});
    keys->addMnemonics({newButton, editButton, deleteButton, saveButton, cancelButton, closeButton});
    keys->install();

    browseButtons();
    setChosen();
}

IncomeTaxBracketsWindow::~IncomeTaxBracketsWindow() = default;

QDate IncomeTaxBracketsWindow::chosenSet() const
{
    return setChooser->currentData().toDate();
}

void IncomeTaxBracketsWindow::chooseSet(QDate since)
{
    const int index = setChooser->findData(since);
    if (index >= 0)
        setChooser->setCurrentIndex(index);
}

void IncomeTaxBracketsWindow::setChosen()
{
    const QDate since = chosenSet();
    // Brackets added belong to the chosen set: the filter gives them its date.
    m_brackets.setFilter(QStringLiteral("Vigencia"), since);
    const bool used = since.isValid() && TaxRuleStore::isUsed(m_db, since);
    setStateLabel->setText(used ? QStringLiteral("Usada em recibos: só consulta") : QString());
    m_message->clear();
    showBracket();
}

bool IncomeTaxBracketsWindow::mayChange()
{
    const QDate since = chosenSet();
    if (!since.isValid()) {
        m_message->setText(QStringLiteral("Não há vigência cadastrada: crie uma em Config. de Tributos"));
        return false;
    }
    bool used = true;
    attempt(QString(), [&] { used = TaxRuleStore::isUsed(m_db, since); });
    if (used && m_message->text().isEmpty()) {
        setStateLabel->setText(QStringLiteral("Usada em recibos: só consulta"));
        m_message->setText(QStringLiteral("A vigência de %1 já foi usada em recibos: suas faixas não podem ser "
                                          "alteradas. Crie uma nova vigência em Config. de Tributos.")
                               .arg(Dates::typed(since)));
    }
    return !used;
}

void IncomeTaxBracketsWindow::disableButtons()
{
    for (QToolButton *b : {newButton, editButton, deleteButton, saveButton, cancelButton, closeButton})
        b->setEnabled(false);
    navigator->setEnabled(false);
    setChooser->setEnabled(false);
}

void IncomeTaxBracketsWindow::browseButtons()
{
    disableButtons();
    for (QToolButton *b : {newButton, editButton, deleteButton, closeButton})
        b->setEnabled(true);
    navigator->setEnabled(true);
    setChooser->setEnabled(true);
}

void IncomeTaxBracketsWindow::lockFields()
{
    for (QLineEdit *e : {rateEdit, floorEdit, ceilingEdit})
        e->setReadOnly(true);
}

void IncomeTaxBracketsWindow::unlockFields()
{
    for (QLineEdit *e : {rateEdit, floorEdit, ceilingEdit})
        e->setReadOnly(false);
}

void IncomeTaxBracketsWindow::showBracket()
{
    m_binder.load();
    navigator->updateButtons();
}

void IncomeTaxBracketsWindow::attempt(const QString &what, const std::function<void()> &operation)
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

void IncomeTaxBracketsWindow::newRecord()
{
    if (!mayChange())
        return;
    attempt(QString(), [this] {
        m_brackets.append();
        unlockFields();
        disableButtons();
        cancelButton->setEnabled(true);
        saveButton->setEnabled(true);
        // A counter that cannot give a code leaves the code empty, silently.
        m_brackets.setValue(QStringLiteral("Cod"), nextCode(m_db, QStringLiteral("tbir"), CodeFailure::Ignore));
        showBracket();
        rateEdit->setFocus(Qt::OtherFocusReason);
    });
}

void IncomeTaxBracketsWindow::startEditing(bool moveFocus)
{
    m_brackets.edit();
    unlockFields();
    disableButtons();
    cancelButton->setEnabled(true);
    saveButton->setEnabled(true);
    if (moveFocus)
        rateEdit->setFocus(Qt::OtherFocusReason);
}

void IncomeTaxBracketsWindow::editRecord()
{
    if (!mayChange())
        return;
    attempt(QString(), [this] {
        startEditing(true);
        showBracket();
    });
}

void IncomeTaxBracketsWindow::typedWhileBrowsing()
{
    if (m_brackets.state() != Table::State::Browse)
        return;
    // Typing into a bracket starts editing it, as "&Alterar" does, so that the
    // buttons always tell whether there is something to store.
    if (!m_brackets.hasCurrentRow() || !mayChange()) {
        showBracket();
        return;
    }
    attempt(QString(), [this] { startEditing(false); });
}

void IncomeTaxBracketsWindow::saveRecord()
{
    if (codeEdit->text().trimmed().isEmpty()) { // a bracket without a code would sort first, unreachable
        m_message->setText(QStringLiteral("Informe o código"));
        codeEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!m_saveAsked && m_prompter.message(QStringLiteral("Gravar as informações?"), Prompter::Kind::Question) != Prompter::Answer::Yes)
        return;
    // Receipts may have been issued in the set since the bracket was opened.
    if (!mayChange())
        return;
    attempt(QStringLiteral("Faixa não gravada: "), [this] {
        m_binder.store();
        m_brackets.post();
        lockFields();
        browseButtons();
        showBracket();
        rateEdit->setFocus(Qt::OtherFocusReason);
    });
}

void IncomeTaxBracketsWindow::cancelEdit()
{
    if (m_prompter.askDefaultNo(QStringLiteral("Abandonar alterações?")) != Prompter::Answer::Yes)
        return;
    attempt(QString(), [this] {
        m_brackets.cancel();
        lockFields();
        browseButtons();
        showBracket();
        rateEdit->setFocus(Qt::OtherFocusReason);
    });
}

void IncomeTaxBracketsWindow::deleteRecord()
{
    if (!m_brackets.isOpen() || m_brackets.isEmpty() || !mayChange())
        return;
    if (m_prompter.askDefaultNo(QStringLiteral("Apagar esta faixa?")) != Prompter::Answer::Yes)
        return;
    attempt(QStringLiteral("Faixa não excluída: "), [this] {
        m_brackets.remove();
        m_brackets.first();
        showBracket();
    });
}

void IncomeTaxBracketsWindow::closeWindow()
{
    close();
}

bool IncomeTaxBracketsWindow::canClose()
{
    if (closeButton->isEnabled())
        return true;
    // The X or ESC while a bracket is being edited.
    switch (m_prompter.askSaveChanges()) {
    case Prompter::Answer::Yes: {
        m_saveAsked = true; // "Sim" was the confirmation
        const auto asked = qScopeGuard([this] { m_saveAsked = false; });
        saveRecord();
        return closeButton->isEnabled();
    }
    case Prompter::Answer::No:
        m_brackets.cancel();
        lockFields();
        browseButtons();
        showBracket();
        return true;
    default:
        return false;
    }
}

void IncomeTaxBracketsWindow::windowClosing()
{
    m_brackets.close();
}

bool IncomeTaxBracketsWindow::eventFilter(QObject *watched, QEvent *event)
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

void IncomeTaxBracketsWindow::leaveField(QLineEdit *control)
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

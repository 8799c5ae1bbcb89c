#include "registrywindow.h"

#include "buttonkeys.h"
#include "data/counters.h"
#include "data/dberror.h"
#include "data/prompter.h"
#include "data/ui/dataentry.h"
#include "data/ui/dbnavigator.h"
#include "data/ui/errorguard.h"
#include "dbcombobox.h"
#include "fieldformats.h"
#include "registries/recordchecks.h"
#include "searchlist.h"
#include "sectionband.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

RegistryWindow::RegistryWindow(const Database &db, Prompter &prompter, Setup setup, QWidget *parent)
    : WorkingDialog(parent), m_db(db), m_prompter(prompter), m_table(db, setup.table), m_binder(m_table),
      m_setup(std::move(setup))
{
    setWindowTitle(m_setup.title);
    runList = [](SearchList &list) { return list.exec(); };

    auto *bar = m_bar = new QHBoxLayout;
    bar->setSpacing(2);
    if (m_setup.newAndDelete)
        newButton = makeButton("newButton", QStringLiteral("&Novo"), QStyle::SP_FileIcon);
    editButton = makeButton("editButton", QStringLiteral("&Alterar"), QStyle::SP_FileDialogDetailedView);
    if (m_setup.newAndDelete)
        deleteButton = makeButton("deleteButton", QStringLiteral("&Excluir"), QStyle::SP_TrashIcon);
    saveButton = makeButton("saveButton", QStringLiteral("&Gravar"), QStyle::SP_DialogSaveButton);
    cancelButton = makeButton("cancelButton", QStringLiteral("&Cancelar"), QStyle::SP_DialogCancelButton);
    if (m_setup.searchList && !m_setup.searchCaption.isEmpty())
        searchButton = makeButton("searchButton", m_setup.searchCaption, QStyle::SP_FileDialogContentsView);
    closeButton = makeButton("closeButton", QStringLiteral("&Fechar"), QStyle::SP_DialogCloseButton);
    for (QToolButton *b : {newButton, editButton, deleteButton, saveButton, cancelButton, searchButton, closeButton}) {
        if (b)
            bar->addWidget(b);
    }
    if (newButton)
        newButton->setToolTip(QStringLiteral("Incluir item - F2"));
    m_barEnd = bar->count();
    bar->addStretch(1);
    if (m_setup.newAndDelete) {
        navigator = new DBNavigator(this);
        navigator->setObjectName(QStringLiteral("navigator"));
        bar->addWidget(navigator);
    }
    if (m_setup.searchList && m_setup.searchCaption.isEmpty()) {
        // beside the code field; the member places it
        searchButton = new QToolButton(this);
        searchButton->setObjectName(QStringLiteral("searchButton"));
        searchButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        searchButton->setFocusPolicy(Qt::NoFocus);
    }

    connectHandler(newButton, &RegistryWindow::newRecord);
    connectHandler(editButton, &RegistryWindow::editRecord);
    connectHandler(deleteButton, &RegistryWindow::deleteRecord);
    connectHandler(saveButton, &RegistryWindow::saveRecord);
    connectHandler(cancelButton, &RegistryWindow::cancelEdit);
    connectHandler(closeButton, &RegistryWindow::closeWindow);
    connectHandler(searchButton, &RegistryWindow::searchFromButton);

    m_body = new QVBoxLayout;
    m_body->setSpacing(4);

    hintBar = new QStatusBar(this);
    hintBar->setObjectName(QStringLiteral("hintBar"));
    hintBar->setSizeGripEnabled(false);
    m_hint = new QLabel(hintBar);
    m_hint->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    hintBar->addWidget(m_hint, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addLayout(m_body);
    layout->addStretch(1);
    layout->addWidget(hintBar);
    if (m_setup.keyLegend) {
        keyLegend = new QStatusBar(this);
        keyLegend->setObjectName(QStringLiteral("keyLegend"));
        keyLegend->setSizeGripEnabled(false);
        for (const char *key : {"F2 - NOVO", "F3 - PESQ", "F5 - ALTERAR", "F6 - EXCLUIR", "F7 - CANCELAR",
                                "F10 - GRAVAR", "ESC - FECHAR"}) {
            auto *panel = new QLabel(QString::fromLatin1(key), keyLegend);
            panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            panel->setAlignment(Qt::AlignCenter);
            keyLegend->addWidget(panel, 1);
        }
        layout->addWidget(keyLegend);
    }
}

RegistryWindow::~RegistryWindow() = default;

QToolButton *RegistryWindow::makeButton(const char *name, const QString &caption, int icon)
{
    auto *b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setIcon(style()->standardIcon(QStyle::StandardPixmap(icon)));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setFocusPolicy(Qt::NoFocus); // speed buttons never take the focus
    b->setAutoRaise(true);
    return b;
}

QToolButton *RegistryWindow::addBarButton(const char *name, const QString &caption, int icon, int key)
{
    QToolButton *b = makeButton(name, caption, icon);
    m_bar->insertWidget(m_barEnd++, b);
    m_memberButtons.append({b, key});
    return b;
}

void RegistryWindow::connectHandler(QToolButton *button, void (RegistryWindow::*handler)())
{
    if (!button)
        return;
    connect(button, &QToolButton::clicked, this, [this, handler] { guarded(m_prompter, [this, handler] { (this->*handler)(); }); });
}

QGridLayout *RegistryWindow::addSection(const QString &caption)
{
    m_body->addWidget(new SectionBand(caption, this));
    auto *grid = new QGridLayout;
    grid->setContentsMargins(6, 2, 6, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    m_body->addLayout(grid);
    return grid;
}

QLineEdit *RegistryWindow::makeEdit(const char *name)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

void RegistryWindow::bindField(QWidget *control, const QString &field, const QString &hint, ControlFormat format,
                               bool switched)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        m_binder.bind(edit, field, std::move(format));
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        m_binder.bind(memo, field);
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        m_binder.bind(combo, field, std::move(format));
    m_hints.insert(control, hint);
    if (switched)
        m_switched << control;
}

void RegistryWindow::bindCode(QLineEdit *control, const QString &field, const QString &hint)
{
    bindField(control, field, hint, {}, false);
    control->setReadOnly(true);
    control->setFocusPolicy(Qt::ClickFocus);
}

void RegistryWindow::keepReadOnly(QLineEdit *control)
{
    m_switched.removeAll(control);
    control->setReadOnly(true);
}

void RegistryWindow::addDisplayOnly(QLineEdit *control, const QString &hint)
{
    control->setReadOnly(true);
    control->setFocusPolicy(Qt::ClickFocus);
    m_hints.insert(control, hint);
}

QList<QGridLayout *> RegistryWindow::buildForm(const QList<FormSection> &sections, const QList<FormField> &fields)
{
    QList<QWidget *> controls;
    for (const FormField &f : fields) {
        QWidget *control = nullptr;
        QLineEdit *edit = nullptr;
        switch (f.kind) {
        case FormField::Kind::Choice: {
            auto *box = new DBComboBox(this);
            box->setObjectName(QString::fromLatin1(f.name));
            box->addItems(f.choices);
            box->setValidator(new UpperCaseValidator(box));
            control = box;
            break;
        }
        case FormField::Kind::Memo: {
            auto *memo = new QPlainTextEdit(this);
            memo->setObjectName(QString::fromLatin1(f.name));
            memo->setTabChangesFocus(true);
            memo->setFixedHeight(memo->fontMetrics().lineSpacing() * 4 + 10);
            control = memo;
            break;
        }
        default:
            control = edit = makeEdit(f.name);
            if (f.upperCase)
                makeUpperCase(edit);
            break;
        }
        ControlFormat format;
        switch (f.format) {
        case FormField::Format::Text:
            format = FieldFormats::text();
            break;
        case FormField::Format::Masked:
            format = FieldFormats::masked(edit, f.mask);
            break;
        case FormField::Format::Date:
            format = FieldFormats::date(edit);
            break;
        case FormField::Format::Phone:
            format = FieldFormats::phone(edit);
            break;
        case FormField::Format::Percent:
            format = FieldFormats::percent();
            break;
        case FormField::Format::Money:
            format = FieldFormats::money();
            break;
        case FormField::Format::PaddedCode:
            format = FieldFormats::paddedCode();
            break;
        }
        switch (f.kind) {
        case FormField::Kind::Code:
            bindCode(edit, f.column, f.hint);
            break;
        case FormField::Kind::DisplayOnly:
            addDisplayOnly(edit, f.hint);
            break;
        case FormField::Kind::Memo:
            bindField(control, f.column, f.hint);
            break;
        default:
            bindField(control, f.column, f.hint, std::move(format));
            break;
        }
        if (f.width > 0)
            control->setFixedWidth(f.width);
        controls << control;
        m_form.append({f, control});
    }

    QList<QGridLayout *> grids;
    for (int s = 0; s < sections.size(); ++s) {
        QGridLayout *grid = addSection(sections[s].caption);
        for (int i = 0; i < fields.size(); ++i) {
            const FormField &f = fields[i];
            if (f.section != s)
                continue;
            if (!f.label.isEmpty())
                grid->addWidget(new QLabel(f.label, this), f.row, f.col - 1,
                                f.kind == FormField::Kind::Memo ? Qt::AlignTop : Qt::Alignment());
            if (f.kind == FormField::Kind::Code && searchButton) {
                auto *code = new QHBoxLayout;
                code->setSpacing(2);
                code->addWidget(controls[i]);
                code->addWidget(searchButton);
                grid->addLayout(code, f.row, f.col);
            } else {
                grid->addWidget(controls[i], f.row, f.col, 1, f.span);
            }
        }
        for (const auto &[column, stretch] : sections[s].stretches)
            grid->setColumnStretch(column, stretch);
        grids << grid;
    }

    QWidget *previous = nullptr;
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].kind == FormField::Kind::Code || fields[i].kind == FormField::Kind::DisplayOnly)
            continue;
        if (previous)
            setTabOrder(previous, controls[i]);
        previous = controls[i];
    }
    return grids;
}

bool RegistryWindow::requiredFieldsFilled()
{
    for (const auto &[field, control] : std::as_const(m_form)) {
        if (!field.required.isEmpty()
            && RecordChecks::isBlank(controlText(control), field.format == FormField::Format::Masked))
            return refuse(field.required, control);
    }
    return true;
}

namespace {
// Names each control after the label on its left in the grid, so that
// messages say what the clerk reads ("Nome", not "DESCRICAO").
void nameByLabels(QLayout *layout)
{
    if (!layout)
        return;
    auto *grid = qobject_cast<QGridLayout *>(layout);
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->layout()) {
            nameByLabels(item->layout());
            continue;
        }
        QWidget *control = item->widget();
        if (!grid || !control || qobject_cast<QLabel *>(control) || !control->accessibleName().isEmpty())
            continue;
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(i, &row, &column, &rows, &columns);
        QLayoutItem *left = column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr;
        if (auto *label = left ? qobject_cast<QLabel *>(left->widget()) : nullptr) {
            QString name = label->text().remove(u'&').trimmed();
            if (name.endsWith(u':'))
                name.chop(1);
            control->setAccessibleName(name);
        }
    }
}
} // namespace

void RegistryWindow::finishSetup()
{
    nameByLabels(m_body);
    m_table.open(m_setup.fields);
    m_binder.applyWidths();
    if (navigator)
        navigator->setTable(&m_table, [this] { showRecord(); });
    DataEntryConventions::install(this);

    m_keys = new ButtonKeys(this);
    m_keys->addKey(Qt::Key_F2, newButton);
    m_keys->addKey(
        Qt::Key_F3, [this] { return searchButton && searchButton->isEnabled(); },
        [this] { guarded(m_prompter, [this] { openSearchList(false); }); });
    m_keys->addKey(Qt::Key_F5, editButton);
    m_keys->addKey(Qt::Key_F6, deleteButton);
    if (m_setup.cancelKey)
        m_keys->addKey(Qt::Key_F7, cancelButton);
    m_keys->addKey(Qt::Key_F10, saveButton);
    // ESC closes while editing too, asking first (canClose).
    m_keys->addKey(
        Qt::Key_Escape, [] { return true; }, [this] { close(); });
    m_keys->addMnemonics({newButton, editButton, deleteButton, saveButton, cancelButton, closeButton, searchButton});
    for (const auto &[button, key] : std::as_const(m_memberButtons)) {
        if (key)
            m_keys->addKey(key, button);
        m_keys->addMnemonics({button});
    }
    m_keys->install();

    for (auto it = m_hints.cbegin(); it != m_hints.cend(); ++it)
        it.key()->installEventFilter(this);

    updateButtons(false);
    updateFields(false);
    showRecord();
}

RegistryWindow::Mode RegistryWindow::mode() const
{
    switch (m_table.state()) {
    case Table::State::Insert:
        return Mode::Inserting;
    case Table::State::Edit:
        return Mode::Editing;
    default:
        return Mode::Browse;
    }
}

void RegistryWindow::updateButtons(bool editingConfiguration)
{
    for (QToolButton *b : {newButton, editButton, deleteButton, closeButton, searchButton}) {
        if (b)
            b->setEnabled(!editingConfiguration);
    }
    for (const auto &member : std::as_const(m_memberButtons))
        member.first->setEnabled(!editingConfiguration);
    if (navigator)
        navigator->setEnabled(!editingConfiguration);
    saveButton->setEnabled(editingConfiguration);
    cancelButton->setEnabled(editingConfiguration);
}

void RegistryWindow::updateFields(bool editingConfiguration)
{
    for (QWidget *control : std::as_const(m_switched)) {
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            edit->setReadOnly(!editingConfiguration);
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
            memo->setReadOnly(!editingConfiguration);
        else if (auto *combo = dynamic_cast<DBComboBox *>(control))
            combo->setReadOnly(!editingConfiguration);
    }
}

void RegistryWindow::showRecord()
{
    m_binder.load();
    if (navigator)
        navigator->updateButtons();
    recordShown();
}

void RegistryWindow::reload(QWidget *control)
{
    m_binder.load(control);
}

QString RegistryWindow::controlText(QWidget *control) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->displayText();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        return memo->toPlainText();
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->currentText();
    return {};
}

void RegistryWindow::focusControl(QWidget *control)
{
    if (control)
        control->setFocus(Qt::OtherFocusReason);
}

bool RegistryWindow::refuse(const QString &message, QWidget *control)
{
    m_prompter.message(message);
    focusControl(control);
    return false;
}

bool RegistryWindow::confirm(QWidget *control)
{
    if (m_saveAsked)
        return true;
    if (m_prompter.message(QStringLiteral("Confirma as informações?"), Prompter::Kind::Question) == Prompter::Answer::Yes)
        return true;
    focusControl(control);
    return false;
}

void RegistryWindow::newRecord()
{
    if (!m_table.isOpen())
        return;
    m_table.append();
    try {
        m_table.setValue(m_setup.codeField, nextCode(m_db, m_setup.counter));
    } catch (...) {
        // No record is left started without a code.
        m_table.cancel();
        showRecord();
        throw;
    }
    newRecordDefaults();
    showRecord();
    focusControl(firstField());
    updateButtons(true);
    updateFields(true);
}

void RegistryWindow::editRecord()
{
    if (!m_table.isOpen() || !m_table.hasCurrentRow() || !mayEdit())
        return;
    m_table.edit();
    showRecord();
    focusControl(firstField());
    updateButtons(true);
    updateFields(true);
}

void RegistryWindow::deleteRecord()
{
    if (!m_table.isOpen() || m_table.isEmpty())
        return;
    if (m_prompter.askDefaultNo(QStringLiteral("Excluir registro?")) != Prompter::Answer::Yes)
        return;
    m_table.remove();
    showRecord();
}

void RegistryWindow::storeControls()
{
    for (QWidget *control : std::as_const(m_switched)) {
        try {
            m_binder.store(control);
        } catch (const DbError &) {
            focusControl(control);
            throw;
        }
    }
}

void RegistryWindow::saveRecord()
{
    if (!editing())
        return;
    storeControls();
    if (!validateRecord())
        return;
    postRecord(); // a refusal keeps the record in Inserting or Editing, as typed
    updateButtons(false);
    updateFields(false);
    showRecord();
}

void RegistryWindow::cancelEdit()
{
    if (!editing())
        return;
    if (m_prompter.askDefaultNo(QStringLiteral("Abandonar alterações?")) != Prompter::Answer::Yes)
        return;
    m_table.cancel();
    showRecord();
    updateButtons(false);
    focusControl(firstField());
    updateFields(false);
}

void RegistryWindow::closeWindow()
{
    close();
}

void RegistryWindow::openSearchList(bool fromButton)
{
    if (!m_setup.searchList || editing() || !m_table.isOpen())
        return;
    SearchList list(m_db, m_prompter, *m_setup.searchList, this);
    if (runList(list) != QDialog::Accepted)
        return;
    const bool found = m_table.locate(m_setup.codeField, list.code());
    showRecord();
    if (!found && fromButton && !m_setup.notFoundMessage.isEmpty())
        m_prompter.message(m_setup.notFoundMessage);
}

bool RegistryWindow::canClose()
{
    if (!editing())
        return true;
    // The X, ESC or the main window closing while a record is being edited.
    switch (m_prompter.askSaveChanges()) {
    case Prompter::Answer::Yes: {
        bool saved = false;
        m_saveAsked = true; // "Sim" was the confirmation
        const auto asked = qScopeGuard([this] { m_saveAsked = false; });
        guarded(m_prompter, [this, &saved] {
            saveRecord();
            saved = !editing();
        });
        return saved; // a refused record stays on screen, as typed
    }
    case Prompter::Answer::No:
        m_table.cancel();
        showRecord();
        updateButtons(false);
        updateFields(false);
        return true;
    default:
        focusControl(firstField());
        return false;
    }
}

void RegistryWindow::windowClosing()
{
    m_table.close();
}

bool RegistryWindow::eventFilter(QObject *watched, QEvent *event)
{
    auto *control = qobject_cast<QWidget *>(watched);
    if (!control || !m_hints.contains(control))
        return false;
    if (event->type() == QEvent::FocusIn) {
        m_hint->setText(m_hints.value(control));
        fieldEntered(control);
    } else if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false; // a dialog or a drop-down opened: the field is not left
        m_hint->clear();
        // The control the focus passed through while a left field's check
        // sends it back was never really entered, so it is not left either.
        if (editing() && !m_leaving) {
            // Runs once the focus has moved, as a check may move it back.
            QTimer::singleShot(0, this, [this, control] {
                if (editing())
                    leaveField(control);
            });
        }
    }
    return false;
}

void RegistryWindow::leaveField(QWidget *control)
{
    m_leaving = true;
    const auto done = qScopeGuard([this] { m_leaving = false; });
    if (m_switched.contains(control)) {
        try {
            m_binder.store(control);
        } catch (const DbError &error) {
            m_prompter.showError(error.message(), error.details());
            focusControl(control);
            return;
        }
    }
    guarded(m_prompter, [this, control] { fieldLeft(control); });
}

#include "auditwindow.h"

#include "data/database.h"
#include "data/dberror.h"
#include "data/privatefile.h"
#include "data/prompter.h"
#include "data/ui/dateedit.h"
#include "data/ui/errorguard.h"
#include "layout/ui/layoutrunner.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

AuditWindow::AuditWindow(const Database &db, Prompter &prompter, QWidget *parent)
    : WorkingDialog(parent), m_db(db), m_prompter(prompter)
{
    setObjectName(QStringLiteral("auditWindow"));
    setWindowTitle(QStringLiteral("Zelvarin - Auditoria"));

    fromDateEdit = new DateEdit(this);
    fromDateEdit->setObjectName(QStringLiteral("fromDateEdit"));
    toDateEdit = new DateEdit(this);
    toDateEdit->setObjectName(QStringLiteral("toDateEdit"));
    const QDate today = QDate::currentDate();
    fromDateEdit->setDate(QDate(today.year(), today.month(), 1));
    toDateEdit->setDate(today);
    userBox = new QComboBox(this);
    userBox->setObjectName(QStringLiteral("userBox"));
    userBox->addItem(QStringLiteral("TODOS"), QString());
    for (const QString &user : Audit::users(m_db))
        userBox->addItem(user, user);
    actionBox = new QComboBox(this);
    actionBox->setObjectName(QStringLiteral("actionBox"));
    actionBox->addItem(QStringLiteral("TODAS"), QString());
    for (const QString &action : Audit::actions())
        actionBox->addItem(action, action);

    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    applyButton = button("applyButton", QStringLiteral("&Aplicar"));
    exportButton = button("exportButton", QStringLiteral("&Exportar CSV…"));
    verifyButton = button("verifyButton", QStringLiteral("&Verificar a cadeia"));
    verifyButton->setToolTip(QStringLiteral("Confere que nenhuma linha da auditoria falta ou foi alterada"));
    closeButton = button("closeButton", QStringLiteral("&Fechar"));

    grid = new QTableWidget(0, 7, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setHorizontalHeaderLabels({QStringLiteral("Quando"), QStringLiteral("Usuário"), QStringLiteral("Estação"),
                                     QStringLiteral("Ação"), QStringLiteral("Tabela"), QStringLiteral("Registro"),
                                     QStringLiteral("Detalhe")});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->hide();
    grid->setMinimumSize(900, 400);

    auto *filters = new QGridLayout;
    filters->addWidget(new QLabel(QStringLiteral("De"), this), 0, 0);
    filters->addWidget(fromDateEdit, 0, 1);
    filters->addWidget(new QLabel(QStringLiteral("Até"), this), 0, 2);
    filters->addWidget(toDateEdit, 0, 3);
    filters->addWidget(new QLabel(QStringLiteral("Usuário"), this), 1, 0);
    filters->addWidget(userBox, 1, 1);
    filters->addWidget(new QLabel(QStringLiteral("Ação"), this), 1, 2);
    filters->addWidget(actionBox, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(applyButton);
    buttons->addWidget(exportButton);
    buttons->addWidget(verifyButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);

    chooseCsvFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Exportar auditoria"),
                                            QDir(LayoutRunner::defaultOutputFolder()).filePath(QStringLiteral("auditoria.csv")),
                                            QStringLiteral("CSV (*.csv)"));
    };
    connect(applyButton, &QPushButton::clicked, this, [this] { guarded(m_prompter, [this] { applyFilter(); }); });
    connect(exportButton, &QPushButton::clicked, this, [this] { guarded(m_prompter, [this] { exportCsv(); }); });
    connect(verifyButton, &QPushButton::clicked, this, [this] { guarded(m_prompter, [this] { verifyChain(); }); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    applyFilter();
}

Audit::Filter AuditWindow::currentFilter() const
{
    Audit::Filter f;
    f.from = fromDateEdit->date();
    f.to = toDateEdit->date();
    f.user = userBox->currentData().toString();
    f.action = actionBox->currentData().toString();
    return f;
}

void AuditWindow::applyFilter()
{
    const QList<Audit::Entry> entries = Audit::list(m_db, currentFilter());
    grid->setRowCount(0);
    grid->setRowCount(int(entries.size()));
    for (int row = 0; row < entries.size(); ++row) {
        const Audit::Entry &e = entries[row];
        const QStringList cells{e.when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), e.user, e.station, e.action,
                                e.table, e.key, e.detail};
        for (int column = 0; column < cells.size(); ++column)
            grid->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    grid->resizeColumnsToContents();
}

void AuditWindow::exportCsv()
{
    const QString path = chooseCsvFile();
    if (path.isEmpty())
        return;
    int lines = 0;
    PrivateFile::writeOutput(path, [&](QIODevice &out) { lines = Audit::writeCsv(m_db, currentFilter(), out); });
    m_prompter.message(QStringLiteral("%1 linha(s) gravadas em\n%2").arg(lines).arg(QDir::toNativeSeparators(path)));
}

void AuditWindow::verifyChain()
{
    const Audit::Verification v = Audit::verify(m_db);
    const QStringList guard = m_db.auditGuardProblems();
    QStringList faults;
    if (!v.whole())
        faults << QStringLiteral("A cadeia da auditoria está quebrada: %1").arg(v.problem);
    if (!guard.isEmpty())
        faults << QStringLiteral("A proteção da auditoria foi mexida (%1); o programa a refaz na próxima vez que o "
                                 "banco for aberto.")
                      .arg(guard.join(QStringLiteral("; ")));
    if (!faults.isEmpty()) {
        m_prompter.showError(faults.join(u'\n'));
        return;
    }
    QString text = QStringLiteral("Auditoria conferida: %1 linha(s) encadeada(s), sem falta nem alteração.").arg(v.chained);
    if (v.unchained > 0)
        text += QStringLiteral("\n%1 linha(s) anteriores à cadeia não são conferidas.").arg(v.unchained);
    m_prompter.message(text);
}

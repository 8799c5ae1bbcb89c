#include "mainwindow.h"

#include "data/serverrestore.h"
#include "reports/reportcatalogue.h"

#include "data/backup.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/privatefile.h"
#include "data/prompter.h"
#include "data/structurecheck.h"
#include "data/ui/errorguard.h"
#include "history/ui/historywindows.h"
#include "events/ui/eventsettingswindow.h"
#include "events/ui/montheventsdialog.h"
#include "import/ui/legacyimportwindow.h"
#include "receipts/ui/receiptdetailsdialog.h"
#include "receipts/ui/batchwindow.h"
#include "registries/ui/searchlists.h"
#include "registries/ui/supplierwindow.h"
#include "registries/ui/classificationwindow.h"
#include "registries/ui/departmentwindow.h"
#include "registries/ui/servicewindow.h"
#include "layout/ui/layoutrunner.h"
#include "layout/layoutengine.h"
#include "reports/reportviews.h"
#include "reports/ui/incomestatementwindow.h"
#include "reports/ui/perioddialog.h"
#include "taxes/ui/taxsettingswindow.h"
#include "taxes/ui/incometaxbracketswindow.h"
#include "data/ui/dateedit.h"
#include "userwindow.h"
#include "auditwindow.h"
#include "logindialog.h"
#include "aboutdialog.h"
#include "windowclosemessage.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <memory>

MainWindow::MainWindow(Database &db, Prompter &prompter, QWidget *parent)
    : QMainWindow(parent), m_db(db), m_prompter(prompter)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Zelvarin - Controle e Emissão de Recibos"));
    runDialog = [](QDialog &dialog) { return dialog.exec(); };
    layoutFolder = LayoutEngine::layoutFolder();
    chooseBackupFolder = [this](const QString &start) {
        PrivateFile::makeFolder(start); // so that the dialog opens in it
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Pasta das cópias de segurança"), start);
    };
    chooseCopy = [this](const QString &start) {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Restaurar cópia"), start,
                                            QStringLiteral("Cópias do banco de dados (*.sqlite);;Todos os arquivos (*)"));
    };
    clock = [] { return QDateTime::currentDateTime(); };
    periodDialog = new PeriodDialog(this);
    buildMenu();
    buildToolbar();
    statusLine = new QStatusBar(this);
    statusLine->setObjectName(QStringLiteral("statusLine"));
    setStatusBar(statusLine);
    userLabel = new QLabel(statusLine);
    userLabel->setObjectName(QStringLiteral("userLabel"));
    statusLine->addPermanentWidget(userLabel);
    m_closeMessage.reset(WindowCloseMessage::install(this, [this] { close(); }));
}

namespace {
// The items only some roles may use.
const struct
{
    const char *item;
    Access::Action action;
} Guarded[] = {
    {"receiptDeletionAction", Access::Action::DeleteReceipts},
    {"incomeTaxBracketsAction", Access::Action::ChangeTaxRules},
    {"taxSettingsAction", Access::Action::ChangeTaxRules},
    {"usersAction", Access::Action::ManageUsers},
    {"restoreAction", Access::Action::RestoreCopies},
    {"legacyImportItem", Access::Action::Import},
    {"auditAction", Access::Action::ReadAudit},
    {"eventSettingsAction", Access::Action::ChangeSettings},
};
} // namespace

void MainWindow::showUser()
{
    const Database::User &user = m_db.user();
    userLabel->setText(m_loggedIn ? QStringLiteral("Usuário: %1 (%2)").arg(user.name, Access::roleName(user.role))
                                   : QString());
    for (const auto &g : Guarded) {
        if (QAction *action = findChild<QAction *>(QString::fromLatin1(g.item)))
            action->setEnabled(Access::allows(user.role, g.action));
    }
    if (auto *button = findChild<QToolButton *>(QStringLiteral("taxSettingsButton")))
        button->setEnabled(Access::allows(user.role, Access::Action::ChangeTaxRules));
}

bool MainWindow::allowed(Access::Action action)
{
    if (Access::allows(m_db.user().role, action))
        return true;
    m_prompter.message(Access::refusal(action));
    return false;
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenu()
{
    using Handler = void (MainWindow::*)();
    struct Item
    {
        const char *name;
        const char *caption; // "-" for a separator
        Handler handler;
    };
    auto addMenu = [this](const char *name, const QString &title, std::initializer_list<Item> items) {
        QMenu *menu = menuBar()->addMenu(title);
        menu->setObjectName(QString::fromLatin1(name));
        for (const Item &item : items) {
            QAction *action = QString::fromUtf8(item.caption) == QStringLiteral("-")
                ? menu->addSeparator()
                : menu->addAction(QString::fromUtf8(item.caption));
            action->setObjectName(QString::fromLatin1(item.name));
            if (item.handler) {
                const Handler h = item.handler;
                connect(action, &QAction::triggered, this, [this, h] { guarded(m_prompter, [this, h] { (this->*h)(); }); });
            }
        }
    };
    addMenu("mainMenu", QStringLiteral("&Principal"),
            {{"suppliersAction", "Cad. Fornecedores", &MainWindow::openSuppliers},
             {"suppliersSeparator", "-", nullptr},
             {"departmentsAction", "Cad. Secretarias", &MainWindow::openDepartments},
             {"departmentsSeparator", "-", nullptr},
             {"servicesAction", "Cad. Serviços e Aluguéis", &MainWindow::openServices},
             {"servicesSeparator", "-", nullptr},
             {"classificationsAction", "Cad. Classificações dos Pagamentos", &MainWindow::openClassifications},
             {"classificationsSeparator", "-", nullptr},
             {"exitAction", "Sair", &MainWindow::leave}});
    addMenu("receiptsMenu", QStringLiteral("&Recibos"),
            {{"serviceReceiptAction", "Recibo de serviços", nullptr},
             {"serviceReceiptSeparator", "-", nullptr},
             {"transportReceiptAction", "Recibo de Transportes", nullptr},
             {"transportReceiptSeparator", "-", nullptr},
             {"rentReceiptAction", "Recibo de Aluguel de Imóveis", nullptr},
             {"rentReceiptSeparator", "-", nullptr},
             {"travelReceiptAction", "Recibo de Viagens", nullptr},
             {"travelReceiptSeparator", "-", nullptr},
             {"reprintAction", "Reimpressão de Recibos", &MainWindow::openReprint},
             {"reprintSeparator", "-", nullptr},
             {"receiptDeletionAction", "Manutenção de Recibos", &MainWindow::openReceiptDeletion}});
    // The reports' items as the catalogue names them.
    const auto report = [](const char *name, Handler handler) {
        const ReportCatalogue::Report *r = ReportCatalogue::find(QLatin1String(name));
        return Item{r->menuItem, r->title, handler};
    };
    addMenu("reportsMenu", QStringLiteral("R&elatórios"),
            {report("servicos", &MainWindow::openServicesReport),
             {"servicesReportSeparator", "-", nullptr},
             report("impostos-fornecedor", &MainWindow::openSupplierTaxReport),
             {"supplierTaxReportSeparator", "-", nullptr},
             report("impostos-recolhidos", &MainWindow::openTaxesCollected),
             {"taxesCollectedSeparator", "-", nullptr},
             report("ir-transportes", &MainWindow::openTransportIrReport),
             {"incomeStatementSeparator", "-", nullptr},
             report("comprovante", &MainWindow::openIncomeStatement),
             {"monthEventsSeparator", "-", nullptr},
             {"monthEventsAction", "Eventos do mês", &MainWindow::openMonthEvents},
             report("resumo-mes", &MainWindow::openMonthSummary)});
    addMenu("toolsMenu", QStringLiteral("&Ferramentas"),
            {{"incomeTaxBracketsAction", "Tabela IRRF", &MainWindow::openIncomeTaxBrackets},
             {"taxSettingsAction", "Config. INSS e IRRF", &MainWindow::openTaxSettings},
             {"eventSettingsAction", "eSocial e EFD-Reinf", &MainWindow::openEventSettings},
             {"taxSettingsSeparator", "-", nullptr},
             {"usersAction", "Cad. Usuários", &MainWindow::openUsers},
             {"usersSeparator", "-", nullptr},
             {"changeUserAction", "Mudar Usuário", &MainWindow::changeUser},
             {"backupSeparator", "-", nullptr},
             {"backupAction", "Cópia de segurança", &MainWindow::backupNow},
             {"restoreAction", "Restaurar cópia…", &MainWindow::restoreCopy},
             {"legacyImportSeparator", "-", nullptr},
             {"legacyImportItem", "Importar dados do sistema anterior…", &MainWindow::openLegacyImport},
             {"auditSeparator", "-", nullptr},
             {"auditAction", "Auditoria", &MainWindow::openAudit}});
    addMenu("aboutMenu", QStringLiteral("&Sobre"), {{"aboutAction", "Zelvarin", &MainWindow::openAbout}});

    findChild<QAction *>(QStringLiteral("changeUserAction"))->setShortcut(QKeySequence(Qt::Key_F5));

    const struct
    {
        const char *item;
        const char *kind;
        const char *title;
    } receipts[] = {
        {"serviceReceiptAction", "SERVIÇOS", "Zelvarin - Gerar e imprimir recibos de serviços"},
        {"transportReceiptAction", "TRANSPORTES", "Zelvarin - Gerar e imprimir recibos de transportes"},
        {"rentReceiptAction", "ALUGUEL DE IMÓVEIS", "Zelvarin - Gerar e imprimir recibos de Aluguel de Imóveis"},
        {"travelReceiptAction", "VIAGENS", "Zelvarin - Gerar e imprimir recibos de viagens"},
    };
    for (const auto &r : receipts) {
        const QString kind = QString::fromUtf8(r.kind);
        const QString title = QString::fromUtf8(r.title);
        connect(findChild<QAction *>(QString::fromLatin1(r.item)), &QAction::triggered, this,
                [this, kind, title] { guarded(m_prompter, [&] { openBatch(kind, title); }); });
    }
}

void MainWindow::buildToolbar()
{
    toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setIconSize(QSize(32, 32));
    toolbar->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, toolbar);
    const struct
    {
        const char *name;
        const char *sameAs;
        QStyle::StandardPixmap icon;
    } buttons[] = {
        {"suppliersButton", "suppliersAction", QStyle::SP_FileDialogContentsView},
        {"departmentsButton", "departmentsAction", QStyle::SP_DirIcon},
        {"servicesButton", "servicesAction", QStyle::SP_FileDialogDetailedView},
        {"taxSettingsButton", "taxSettingsAction", QStyle::SP_FileDialogInfoView},
        {"changeUserButton", "changeUserAction", QStyle::SP_BrowserReload},
        {"exitButton", "exitAction", QStyle::SP_DialogCloseButton},
    };
    for (const auto &b : buttons) {
        QAction *same = findChild<QAction *>(QString::fromLatin1(b.sameAs));
        auto *button = new QToolButton(toolbar);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setIcon(style()->standardIcon(b.icon));
        button->setIconSize(QSize(32, 32));
        button->setToolTip(same->text());
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, same, &QAction::trigger);
        toolbar->addWidget(button);
    }
}

template<typename Make>
void MainWindow::openWindow(Make make)
{
    std::unique_ptr<QDialog> window;
    try {
        window = make();
    } catch (...) {
        return; // a window that cannot be created shows nothing
    }
    runDialog(*window);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        QTimer::singleShot(0, this, [this] { startUp(); });
    }
}

void MainWindow::startUp()
{
    QStringList notes;
    const QString failure = upgradeStructure(m_db, &notes);
    if (!failure.isEmpty())
        m_prompter.showError(failure);
    if (!notes.isEmpty())
        m_prompter.message(notes.join(u'\n'));
    // A server database restored by hand with an older copy would issue
    // numbers again: nothing is done with it until the counters are set right.
    if (m_db.isServer()) {
        if (const QString behind = ServerRestore::countersBehind(m_db); !behind.isEmpty()) {
            m_prompter.showError(behind);
            endProgram();
            return;
        }
    }
    classifyUnclassifiedReceipts(m_db);
    changeUser();
    // A program left open for days, or ended with the system, still makes
    // the day's copy: at the first start of a day without one.
    if (m_loggedIn && !m_ended)
        dailyBackup(false);
}

void MainWindow::changeUser()
{
    LoginDialog login(m_db, m_prompter, m_loggedIn, this, &m_throttle);
    runDialog(login);
    showUser();
    if (login.endProgram())
        endProgram();
}

void MainWindow::openUsers()
{
    if (!allowed(Access::Action::ManageUsers))
        return;
    openWindow([this] { return std::make_unique<UserWindow>(m_db, m_prompter, this); });
}

void MainWindow::openAbout()
{
    openWindow([this] { return std::make_unique<AboutDialog>(this); });
}

void MainWindow::openSuppliers()
{
    openWindow([this] { return std::make_unique<SupplierWindow>(m_db, m_prompter, this); });
}

void MainWindow::openDepartments()
{
    openWindow([this] { return std::make_unique<DepartmentWindow>(m_db, m_prompter, this); });
}

void MainWindow::openServices()
{
    openWindow([this] { return std::make_unique<ServiceWindow>(m_db, m_prompter, this); });
}

void MainWindow::openClassifications()
{
    openWindow([this] { return std::make_unique<ClassificationWindow>(m_db, m_prompter, this); });
}

void MainWindow::openReprint()
{
    openWindow([this] { return std::make_unique<ReprintWindow>(m_db, m_prompter, this); });
}

void MainWindow::openReceiptDeletion()
{
    if (!allowed(Access::Action::DeleteReceipts))
        return;
    openWindow([this] { return std::make_unique<ReceiptDeletionWindow>(m_db, m_prompter, this); });
}

void MainWindow::openServicesReport()
{
    openWindow([this] { return std::make_unique<ServicesReportWindow>(m_db, m_prompter, this); });
}

void MainWindow::openSupplierTaxReport()
{
    openWindow([this] { return std::make_unique<SupplierTaxReportWindow>(m_db, m_prompter, this); });
}

void MainWindow::openTaxesCollected()
{
    openWindow([this] { return std::make_unique<TaxesCollectedWindow>(m_db, m_prompter, this); });
}

void MainWindow::openTransportIrReport()
{
    if (runDialog(*periodDialog) != QDialog::Accepted)
        return;
    const QDate from = periodDialog->fromEdit->date();
    const QDate to = periodDialog->toEdit->date();
    auto plain = [this](const QString &text) {
        m_prompter.showBox(QStringLiteral("Zelvarin"), text, Prompter::Icon::None, Prompter::Buttons::Ok);
    };
    if (!from.isValid() || !to.isValid()) {
        plain(QStringLiteral("Informe uma data válida"));
        return;
    }
    if (to < from) {
        plain(QStringLiteral("Informe um período válido"));
        return;
    }
    showTransportIrReport(from, to);
}

void MainWindow::openIncomeStatement()
{
    openWindow([this] {
        auto window = std::make_unique<IncomeStatementWindow>(m_db, m_prompter, this);
        window->runDialog = runDialog;
        return window;
    });
}

void MainWindow::openEventSettings()
{
    if (!allowed(Access::Action::ChangeSettings))
        return;
    openWindow([this] { return std::make_unique<EventSettingsWindow>(m_db, m_prompter, this); });
}

void MainWindow::openMonthEvents()
{
    openWindow([this] { return std::make_unique<MonthEventsDialog>(m_db, m_prompter, this); });
}

void MainWindow::openMonthSummary()
{
    openWindow([this] {
        auto window = std::make_unique<MonthSummaryDialog>(m_db, m_prompter, this);
        window->runDialog = runDialog;
        return window;
    });
}

void MainWindow::openLegacyImport()
{
    if (!allowed(Access::Action::Import))
        return;
    openWindow([this] { return std::make_unique<LegacyImportWindow>(m_db, m_prompter, this); });
}

void MainWindow::showTransportIrReport(const QDate &from, const QDate &to)
{
    // Every department and supplier, like the other period reports' TODAS/TODOS.
    const ReportViews::Printout printout =
        ReportViews::transportIr(m_db, {from, to, {}, {}}, QStringLiteral("TODAS"), QStringLiteral("TODOS"));
    LayoutRunner runner(m_prompter, this);
    runner.runDialog = runDialog;
    runner.setLayoutFolder(layoutFolder);
    runner.run(printout.layoutFile, printout.views);
}
void MainWindow::openIncomeTaxBrackets()
{
    if (!allowed(Access::Action::ChangeTaxRules))
        return;
    openWindow([this] { return std::make_unique<IncomeTaxBracketsWindow>(m_db, m_prompter, this); });
}

void MainWindow::openTaxSettings()
{
    if (!allowed(Access::Action::ChangeTaxRules))
        return;
    openWindow([this] { return std::make_unique<TaxSettingsWindow>(m_db, m_prompter, this); });
}

void MainWindow::openAudit()
{
    if (!allowed(Access::Action::ReadAudit))
        return;
    openWindow([this] {
        auto window = std::make_unique<AuditWindow>(m_db, m_prompter, this);
        return window;
    });
}
void MainWindow::openBatch(const QString &kind, const QString &title)
{
    std::unique_ptr<ReceiptDetailsDialog> details;
    std::unique_ptr<BatchWindow> batch;
    try {
        details = std::make_unique<ReceiptDetailsDialog>(m_prompter, this);
        batch = std::make_unique<BatchWindow>(m_db, m_prompter, *details, kind, this);
        batch->setWindowTitle(title);
        batch->searchSupplier = [this, w = batch.get()] {
            SupplierSearchList list(m_db, m_prompter, w);
            return list.exec() == QDialog::Accepted ? list.code() : QString();
        };
    } catch (...) {
        return; // a window that cannot be created shows nothing
    }
    runDialog(*batch);
    batch.reset();
    details.reset();
}

void MainWindow::backupNow()
{
    if (const QString reason = Backup::unsupportedReason(m_db); !reason.isEmpty()) {
        m_prompter.message(reason);
        return;
    }
    const QString folder = chooseBackupFolder(Backup::folder(m_db.path()));
    if (folder.isEmpty())
        return;
    const QString copy = Backup::write(m_db, folder, clock());
    Backup::setFolder(folder);
    m_prompter.message(QStringLiteral("Cópia de segurança gravada em\n%1").arg(QDir::toNativeSeparators(copy)));
}

void MainWindow::restoreCopy()
{
    if (!allowed(Access::Action::RestoreCopies))
        return;
    if (const QString reason = Backup::unsupportedReason(m_db); !reason.isEmpty()) {
        m_prompter.message(reason);
        return;
    }
    const QString copy = chooseCopy(Backup::folder(m_db.path()));
    if (copy.isEmpty())
        return;
    try {
        Backup::check(copy);
    } catch (const DbError &error) {
        m_prompter.showError(error.message() + QStringLiteral("\n\nNada foi alterado."));
        return;
    }
    const QString question =
        QStringLiteral("Restaurar a cópia\n%1\nde %2?\n\nO que foi gravado depois dela deixa de existir no banco de "
                       "dados. O banco atual fica guardado na pasta\n%3")
            .arg(QDir::toNativeSeparators(copy),
                 QFileInfo(copy).lastModified().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                 QDir::toNativeSeparators(QFileInfo(m_db.path()).absolutePath()));
    if (m_prompter.askDefaultNo(question) != Prompter::Answer::Yes)
        return;
    const Backup::Restored restored = Backup::restore(m_db.path(), copy, clock(), m_db.user().name);
    // The copy may predate the current structure: the start-up steps again.
    const QString failure = upgradeStructure(m_db);
    if (!failure.isEmpty())
        m_prompter.showError(failure);
    classifyUnclassifiedReceipts(m_db);
    m_prompter.message(QStringLiteral("Cópia restaurada.\n%1").arg(Backup::describe(restored)));
}

void MainWindow::backupOnClose()
{
    dailyBackup(true);
}

void MainWindow::dailyBackup(bool closing)
{
    // Nobody worked unless somebody logged in.
    if (!m_loggedIn || !Backup::unsupportedReason(m_db).isEmpty())
        return;
    QString failure;
    try {
        if (isVisible()) { // a large database takes a moment
            statusLine->showMessage(QStringLiteral("Gravando a cópia de segurança do dia..."));
            statusLine->repaint();
        }
        Backup::writeDaily(m_db, Backup::folder(m_db.path()), clock().date());
        statusLine->clearMessage();
    } catch (const DbError &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    if (failure.isEmpty())
        return;
    statusLine->clearMessage();
    try {
        m_prompter.showError(QStringLiteral("A cópia de segurança do dia não foi gravada:\n%1\n\n%2 Faça uma cópia em "
                                            "Ferramentas → Cópia de segurança assim que puder.")
                                 .arg(failure, closing ? QStringLiteral("O programa será fechado assim mesmo.")
                                                       : QStringLiteral("O programa continua.")));
    } catch (...) {
    }
}

void MainWindow::leave()
{
    endProgram();
}

void MainWindow::endProgram()
{
    if (!m_ended)
        backupOnClose();
    m_ended = true;
    QCoreApplication::exit(0);
    close();
}

QList<QWidget *> MainWindow::openWindows() const
{
    // The windows opened over this one, the latest first (each may have
    // opened the next).
    QList<QWidget *> open;
    QList<QWidget *> level{const_cast<MainWindow *>(this)};
    while (!level.isEmpty()) {
        QList<QWidget *> next;
        for (QWidget *parent : std::as_const(level)) {
            for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (child->isWindow() && child->isVisible()) {
                    open.prepend(child);
                    next << child;
                }
            }
        }
        level = next;
    }
    return open;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_ended) {
        event->accept();
        return;
    }
    if (m_askingToClose) { // the X pressed again while the question is open
        event->ignore();
        return;
    }
    const QScopedValueRollback asking(m_askingToClose, true);
    Prompter::Answer answer = Prompter::Answer::Yes;
    try {
        const QList<QWidget *> open = openWindows();
        if (!open.isEmpty()) {
            QStringList titles;
            for (QWidget *w : open)
                titles << w->windowTitle();
            answer = m_prompter.askDefaultNo(QStringLiteral("Há janelas abertas:\n%1\n\nFechar todas e sair do sistema?")
                                                 .arg(titles.join(u'\n')));
            // Each closes as its own X would, asking to save a record being edited.
            for (QWidget *w : open) {
                if (answer == Prompter::Answer::Yes && !w->close())
                    answer = Prompter::Answer::No;
            }
        } else {
            answer = m_prompter.message(QStringLiteral("Sair do sistema?"), Prompter::Kind::Question);
        }
    } catch (...) {
        answer = Prompter::Answer::Yes; // failing to ask ends the program
    }
    if (answer == Prompter::Answer::Yes) {
        backupOnClose();
        m_ended = true;
        event->accept();
        QCoreApplication::exit(0);
    } else {
        event->ignore();
    }
}

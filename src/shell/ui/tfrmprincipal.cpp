/*
 * Builds the main window. Menus come from tables of object name, caption and handler. Toolbar
 * buttons fire menu actions that they look up by object name. The first show runs the structure
 * check, fills the programs and opens the login. Each menu handler runs inside guarded with the
 * prompter, and most windows are created through openWindow and run through the runDialog hook.
 * Backups, restores and the end of the program live here too, where m_ended and m_loggedIn decide
 * whether closing asks first and whether the daily backup is written.
 */
#include "tfrmprincipal.h"

#include "data/backup.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/privatefile.h"
#include "data/prompter.h"
#include "data/structurecheck.h"
#include "data/ui/errorguard.h"
#include "history/ui/historywindows.h"
#include "import/ui/legacyimportwindow.h"
#include "receipts/ui/tfrmdetalhes.h"
#include "receipts/ui/tfrmgerarecibos.h"
#include "registries/ui/searchlists.h"
#include "registries/ui/tfrmcadforn.h"
#include "registries/ui/tfrmcadprogramas.h"
#include "registries/ui/tfrmcadsec.h"
#include "registries/ui/tfrmcadserv.h"
#include "report/irtransportlayout.h"
#include "report/ui/layoutrunner.h"
#include "reports/reportviews.h"
#include "reports/ui/incomestatementwindow.h"
#include "reports/ui/tfrmperiodo.h"
#include "taxes/ui/tfrmcadinss.h"
#include "taxes/ui/tfrmtableair.h"
#include "data/ui/dateedit.h"
#include "tfrmcaduser.h"
#include "tfrmlog.h"
#include "tfrmsobre.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <memory>

TfrmPrincipal::TfrmPrincipal(const Database &db, Prompter &prompter, QWidget *parent)
    : QMainWindow(parent), m_db(db), m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmPrincipal"));
    setWindowTitle(QStringLiteral("Zelvarin - Controle e Emissão de Recibos"));
    // These are default hooks. The dialogs run here, the folder and copy choices and the backup
    // timestamps all go through these members, except the supplier list in abrirRecibos, which
    // calls exec itself.
    runDialog = [](QDialog &dialog) { return dialog.exec(); };
    chooseBackupFolder = [this](const QString &start) {
        PrivateFile::makeFolder(start); // so that the dialog opens in it
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Pasta das cópias de segurança"), start);
    };
    chooseCopy = [this](const QString &start) {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Restaurar cópia"), start,
                                            QStringLiteral("Cópias do banco de dados (*.sqlite);;Todos os arquivos (*)"));
    };
    clock = [] { return QDateTime::currentDateTime(); };
    // Created once and reused by Recibos1Click, so the period dates typed last time are still
    // there on the next run.
    frmPeriodo = new TfrmPeriodo(this);
    // The toolbar is built after the menus because it finds each menu action by object name. In
    // the other order, findChild would return null.
    buildMenu();
    buildToolbar();
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);
}

TfrmPrincipal::~TfrmPrincipal() = default;

void TfrmPrincipal::buildMenu()
{
    using Handler = void (TfrmPrincipal::*)();
    struct Item
    {
        const char *name;
        const char *caption; // "-" for a separator
        Handler handler;
    };
    // Adds one top-level menu. Separator items still get their object name, and a null handler
    // leaves the action unconnected.
    auto addMenu = [this](const char *name, const QString &title, std::initializer_list<Item> items) {
        QMenu *menu = menuBar()->addMenu(title);
        menu->setObjectName(QString::fromLatin1(name));
        for (const Item &item : items) {
            QAction *action = QString::fromUtf8(item.caption) == QStringLiteral("-")
                ? menu->addSeparator()
                : menu->addAction(QString::fromUtf8(item.caption));
            action->setObjectName(QString::fromLatin1(item.name));
            // The four receipt entries have null handlers but are not separators. They are
            // connected after all menus exist, each with its own kind and title.
            if (item.handler) {
                const Handler h = item.handler;
                // The member pointer is copied into h because item refers into the initializer
                // list, which no longer exists when the action fires.
                connect(action, &QAction::triggered, this, [this, h] { guarded(m_prompter, [this, h] { (this->*h)(); }); });
            }
        }
    };
    addMenu("Principal1", QStringLiteral("Principal"),
            {{"CadFornecedores1", "Cad. Fornecedores", &TfrmPrincipal::CadFornecedores1Click},
             {"N1", "-", nullptr},
             {"Ca1", "Cad. Secretarias", &TfrmPrincipal::CadSecretarias1Click},
             {"N2", "-", nullptr},
             {"CadServioseAlugueis1", "Cad. Serviços e Alugueis", &TfrmPrincipal::CadServioseAlugueis1Click},
             {"N15", "-", nullptr},
             {"Controle1", "Cad. Classificações dos Pagamentos", &TfrmPrincipal::Controle1Click},
             {"N3", "-", nullptr},
             {"Sair1", "Sair", &TfrmPrincipal::Sair1Click}});
    addMenu("Recinos1", QStringLiteral("Recibos"),
            {{"Recibodeservios1", "Recibo de serviços", nullptr},
             {"N5", "-", nullptr},
             {"Recibode1", "Recibo de Transpotes", nullptr},
             {"N6", "-", nullptr},
             {"RecibodeAluguel1", "Recibo de Aluguel de Imóveis", nullptr},
             {"N7", "-", nullptr},
             {"RecibodeViagens1", "Recibo de Viagens", nullptr},
             {"N12", "-", nullptr},
             {"ReimpressodeRecibos1", "Reimpressão de Recibos", &TfrmPrincipal::ReimpressodeRecibos1Click},
             {"N11", "-", nullptr},
             {"ManutenodeRecibos1", "Manutenção de Recibos", &TfrmPrincipal::ManutenodeRecibos1Click}});
    addMenu("Relatrios1", QStringLiteral("Relatórios"),
            {{"GeraldeRecibos1", "Geral de Serviços", &TfrmPrincipal::GeraldeRecibos1Click},
             {"N4", "-", nullptr},
             {"ImpostosporFornecedor1", "Impostos por Fornecedor", &TfrmPrincipal::ImpostosporFornecedor1Click},
             {"N8", "-", nullptr},
             {"Geraldeimpostosrecolhidos1", "Geral de impostos recolhidos", &TfrmPrincipal::Geraldeimpostosrecolhidos1Click},
             {"N13", "-", nullptr},
             {"Recibos1", "Total de Recolhimento de IR", &TfrmPrincipal::Recibos1Click},
             {"incomeStatementSeparator", "-", nullptr},
             {"incomeStatementItem", "Comprovante de Rendimentos", &TfrmPrincipal::openIncomeStatement}});
    addMenu("Ferramentas1", QStringLiteral("Ferramentas"),
            {{"ConfIR1", "Tabela IRRF", &TfrmPrincipal::ConfIR1Click},
             {"LimINSS1", "Confg. INSS e IRRF", &TfrmPrincipal::LimINSS1Click},
             {"N9", "-", nullptr},
             {"Caduser1", "Cad. user", &TfrmPrincipal::Caduser1Click},
             {"N10", "-", nullptr},
             {"MudarUser1", "Mudar User", &TfrmPrincipal::MudarUser1Click},
             {"backupSeparator", "-", nullptr},
             {"backupAction", "Cópia de segurança", &TfrmPrincipal::backupNow},
             {"restoreAction", "Restaurar cópia…", &TfrmPrincipal::restoreCopy},
             {"legacyImportSeparator", "-", nullptr},
             {"legacyImportItem", "Importar dados do sistema anterior…", &TfrmPrincipal::openLegacyImport}});
    addMenu("Sobre1", QStringLiteral("Sobre"), {{"Zelvarin1", "Zelvarin", &TfrmPrincipal::Zelvarin1Click}});

    // Looked up by the object name given above. Renaming MudarUser1 there would leave this a null
    // pointer.
    findChild<QAction *>(QStringLiteral("MudarUser1"))->setShortcut(QKeySequence(Qt::Key_F5));

    // Each receipt entry passes an upper-case kind and a window title to abrirRecibos. For
    // example, Recibode1 opens the batch window for TRANSPORTES.
    const struct
    {
        const char *item;
        const char *kind;
        const char *title;
    } receipts[] = {
        {"Recibodeservios1", "SERVIÇOS", "Zelvarin - Gerar e imprimir recibos de serviços"},
        {"Recibode1", "TRANSPORTES", "Zelvarin - Gerar e imprimir recibos de transportes"},
        {"RecibodeAluguel1", "ALUGUEL DE IMÓVEIS", "Zelvarin - Gerar e imprimir recibos de Aluguel de Imóveis"},
        {"RecibodeViagens1", "VIAGENS", "Zelvarin - Gerar e imprimir recibos de viagens"},
    };
    for (const auto &r : receipts) {
        const QString kind = QString::fromUtf8(r.kind);
        const QString title = QString::fromUtf8(r.title);
        connect(findChild<QAction *>(QString::fromLatin1(r.item)), &QAction::triggered, this,
                [this, kind, title] { guarded(m_prompter, [&] { abrirRecibos(kind, title); }); });
    }
}

void TfrmPrincipal::buildToolbar()
{
    Panel1 = new QToolBar(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setMovable(false);
    Panel1->setFloatable(false);
    Panel1->setIconSize(QSize(32, 32));
    Panel1->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, Panel1);
    // sameAs names the menu action each button mirrors. Its text becomes the tooltip and a click
    // triggers it, so the button shares the menu's guarded handler.
    const struct
    {
        const char *name;
        const char *sameAs;
        QStyle::StandardPixmap icon;
    } buttons[] = {
        {"SpeedButton1", "CadFornecedores1", QStyle::SP_FileDialogContentsView},
        {"SpeedButton2", "Ca1", QStyle::SP_DirIcon},
        {"SpeedButton3", "CadServioseAlugueis1", QStyle::SP_FileDialogDetailedView},
        {"SpeedButton6", "LimINSS1", QStyle::SP_FileDialogInfoView},
        {"SpeedButton7", "MudarUser1", QStyle::SP_BrowserReload},
        {"SpeedButton8", "Sair1", QStyle::SP_DialogCloseButton},
    };
    for (const auto &b : buttons) {
        QAction *same = findChild<QAction *>(QString::fromLatin1(b.sameAs));
        auto *button = new QToolButton(Panel1);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setIcon(style()->standardIcon(b.icon));
        button->setIconSize(QSize(32, 32));
        button->setToolTip(same->text());
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setAutoRaise(true);
        // Clicking a toolbar button leaves keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, same, &QAction::trigger);
        Panel1->addWidget(button);
    }
}

// If make throws while building the window, nothing runs. Otherwise the window runs through
// runDialog and is destroyed when this returns, because the unique_ptr owns it.
template<typename Make>
void TfrmPrincipal::openWindow(Make make)
{
    std::unique_ptr<QDialog> window;
    try {
        window = make();
    } catch (...) {
        return; // a window that cannot be created shows nothing
    }
    runDialog(*window);
}

void TfrmPrincipal::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // m_shown makes the start-up steps run only on the first show. The zero-delay timer runs
    // FormShow from the event loop after this event has returned.
    if (!m_shown) {
        m_shown = true;
        QTimer::singleShot(0, this, [this] { FormShow(); });
    }
}

void TfrmPrincipal::FormShow()
{
    // An empty string from GerarTabelas means no failure. A failure is shown, but start-up still
    // goes on to fill the programs and open the login.
    const QString failure = GerarTabelas(m_db);
    if (!failure.isEmpty())
        m_prompter.showError(failure);
    PreencherProgramas(m_db);
    MudarUser1Click();
}

void TfrmPrincipal::MudarUser1Click()
{
    // The dialog writes m_loggedIn directly. endProgram reports Cancelar, or a close with nobody
    // ever logged in.
    Tfrmlog login(m_db, m_prompter, m_loggedIn, this);
    runDialog(login);
    if (login.endProgram())
        endProgram();
}

void TfrmPrincipal::Caduser1Click()
{
    openWindow([this] { return std::make_unique<TfrmCaduser>(m_db, m_prompter, this); });
}

void TfrmPrincipal::Zelvarin1Click()
{
    openWindow([this] { return std::make_unique<TfrmSobre>(this); });
}

void TfrmPrincipal::CadFornecedores1Click()
{
    openWindow([this] { return std::make_unique<TfrmCadForn>(m_db, m_prompter, this); });
}

void TfrmPrincipal::CadSecretarias1Click()
{
    openWindow([this] { return std::make_unique<TfrmCadSec>(m_db, m_prompter, this); });
}

void TfrmPrincipal::CadServioseAlugueis1Click()
{
    openWindow([this] { return std::make_unique<TfrmCadServ>(m_db, m_prompter, this); });
}

void TfrmPrincipal::Controle1Click()
{
    openWindow([this] { return std::make_unique<TfrmCadProgramas>(m_db, m_prompter, this); });
}

void TfrmPrincipal::ReimpressodeRecibos1Click()
{
    openWindow([this] { return std::make_unique<TfrmReimpressao>(m_db, m_prompter, this); });
}

void TfrmPrincipal::ManutenodeRecibos1Click()
{
    openWindow([this] { return std::make_unique<TfrmMatRecibos>(m_db, m_prompter, this); });
}

void TfrmPrincipal::GeraldeRecibos1Click()
{
    openWindow([this] { return std::make_unique<TfrmRelRecibos>(m_db, m_prompter, this); });
}

void TfrmPrincipal::ImpostosporFornecedor1Click()
{
    openWindow([this] { return std::make_unique<TfrmRelImpostos>(m_db, m_prompter, this); });
}

void TfrmPrincipal::Geraldeimpostosrecolhidos1Click()
{
    openWindow([this] { return std::make_unique<TfrmRelImpostosRec>(m_db, m_prompter, this); });
}

void TfrmPrincipal::Recibos1Click()
{
    // Only an accepted period dialog goes on. Invalid dates and a reversed range are refused: from
    // 10/03 to 01/03 gives "Informe um período válido". Equal dates pass, because only to < from
    // is refused.
    if (runDialog(*frmPeriodo) != QDialog::Accepted)
        return;
    const QDate from = frmPeriodo->DateEdit1->date();
    const QDate to = frmPeriodo->DateEdit2->date();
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

void TfrmPrincipal::openIncomeStatement()
{
    openWindow([this] {
        auto window = std::make_unique<IncomeStatementWindow>(m_db, m_prompter, this);
        // Hands the hook down, so dialogs opened from that window go through the same runDialog.
        window->runDialog = runDialog;
        return window;
    });
}

void TfrmPrincipal::openLegacyImport()
{
    openWindow([this] { return std::make_unique<LegacyImportWindow>(m_db, m_prompter, this); });
}

void TfrmPrincipal::showTransportIrReport(const QDate &from, const QDate &to)
{
    LayoutRunner runner(m_prompter, this);
    // The report preview also runs its dialogs through this window's hook.
    runner.runDialog = runDialog;
    runner.preview(IrTransportLayout::build(), ReportViews::transportIr(m_db, from, to));
}
void TfrmPrincipal::ConfIR1Click()
{
    openWindow([this] { return std::make_unique<TfrmTableaIR>(m_db, m_prompter, this); });
}

void TfrmPrincipal::LimINSS1Click()
{
    openWindow([this] { return std::make_unique<TfrmCadINSS>(m_db, m_prompter, this); });
}
void TfrmPrincipal::abrirRecibos(const QString &kind, const QString &title)
{
    // details is built first because batch is given it by reference. batch is reset first, so it
    // never outlives details. A throw from either constructor shows nothing.
    std::unique_ptr<TfrmDetalhes> details;
    std::unique_ptr<TfrmGeraRecibos> batch;
    try {
        details = std::make_unique<TfrmDetalhes>(m_prompter, this);
        batch = std::make_unique<TfrmGeraRecibos>(m_db, m_prompter, *details, kind, this);
        batch->setWindowTitle(title);
        // Opens a TfrmPForn list parented to the batch window. It returns the chosen code when the
        // list is accepted, and an empty string otherwise.
        batch->searchSupplier = [this, w = batch.get()] {
            TfrmPForn list(m_db, m_prompter, w);
            return list.exec() == QDialog::Accepted ? list.code() : QString();
        };
    } catch (...) {
        return; // a window that cannot be created shows nothing
    }
    runDialog(*batch);
    batch.reset();
    details.reset();
}

void TfrmPrincipal::backupNow()
{
    // A non-empty reason means this database cannot be copied. The reason is shown and nothing
    // else happens. restoreCopy makes the same check.
    if (const QString reason = Backup::unsupportedReason(m_db); !reason.isEmpty()) {
        m_prompter.Mensagem(reason, QStringLiteral("!"));
        return;
    }
    const QString folder = chooseBackupFolder(Backup::folder(m_db.path()));
    // An empty folder means the folder dialog was cancelled.
    if (folder.isEmpty())
        return;
    const QString copy = Backup::write(m_db, folder, clock());
    // The chosen folder is remembered only after the copy was written. If write throws, the
    // previous folder stays.
    Backup::setFolder(folder);
    m_prompter.Mensagem(QStringLiteral("Cópia de segurança gravada em\n%1").arg(QDir::toNativeSeparators(copy)),
                        QStringLiteral("!"));
}

void TfrmPrincipal::restoreCopy()
{
    if (const QString reason = Backup::unsupportedReason(m_db); !reason.isEmpty()) {
        m_prompter.Mensagem(reason, QStringLiteral("!"));
        return;
    }
    const QString copy = chooseCopy(Backup::folder(m_db.path()));
    if (copy.isEmpty())
        return;
    try {
        // The copy is checked before asking, so an unusable file is refused with nothing changed.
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
    // Any answer but Yes leaves the database as it is.
    if (m_prompter.askDefaultNo(question) != Prompter::IdYes)
        return;
    // restore also takes clock(). restored.keptAside names where the old database went, and the
    // final message shows it.
    const Backup::Restored restored = Backup::restore(m_db.path(), copy, clock());
    // The copy may predate the current structure: the start-up steps again.
    const QString failure = GerarTabelas(m_db);
    if (!failure.isEmpty())
        m_prompter.showError(failure);
    PreencherProgramas(m_db);
    m_prompter.Mensagem(QStringLiteral("Cópia restaurada. O banco de dados anterior foi guardado em\n%1")
                            .arg(QDir::toNativeSeparators(restored.keptAside)),
                        QStringLiteral("!"));
}

void TfrmPrincipal::backupOnClose()
{
    // Nobody worked unless somebody logged in.
    if (!m_loggedIn || !Backup::unsupportedReason(m_db).isEmpty())
        return;
    QString failure;
    try {
        if (isVisible()) { // a large database takes a moment
            StatusBar1->showMessage(QStringLiteral("Gravando a cópia de segurança do dia..."));
            // repaint draws the message at once, because writeDaily runs before control returns to
            // the event loop.
            StatusBar1->repaint();
        }
        // The daily copy is dated by clock().date() and goes to the backup folder for this
        // database's path.
        Backup::writeDaily(m_db, Backup::folder(m_db.path()), clock().date());
    } catch (const DbError &error) {
        // A DbError carries its own message. Any other standard exception falls back to what(),
        // read in the local 8-bit encoding.
        failure = error.message();
    } catch (const std::exception &error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    if (failure.isEmpty())
        return;
    // The report is wrapped too, so the program closes whether or not the error could be shown.
    try {
        m_prompter.showError(QStringLiteral("A cópia de segurança do dia não foi gravada:\n%1\n\nO programa será "
                                            "fechado assim mesmo. Faça uma cópia em Ferramentas → Cópia de segurança "
                                            "assim que puder.")
                                 .arg(failure));
    } catch (...) {
    }
}

void TfrmPrincipal::Sair1Click()
{
    endProgram();
}

void TfrmPrincipal::endProgram()
{
    // The daily backup runs at most once. m_ended is set before close, so the closeEvent it
    // triggers accepts without asking or backing up again.
    if (!m_ended)
        backupOnClose();
    m_ended = true;
    // exit makes the event loop return 0 once control gets back to it. close then passes through
    // closeEvent, which accepts.
    QCoreApplication::exit(0);
    close();
}

void TfrmPrincipal::closeEvent(QCloseEvent *event)
{
    if (m_ended) {
        event->accept();
        return;
    }
    int answer = Prompter::IdYes;
    try {
        answer = m_prompter.Mensagem(QStringLiteral("Sair do sistema?"), QStringLiteral("?"));
    } catch (...) {
        answer = Prompter::IdYes; // failing to ask ends the program
    }
    // Yes writes the daily backup, marks the end and lets the window close. Any other answer keeps
    // the program running.
    if (answer == Prompter::IdYes) {
        backupOnClose();
        m_ended = true;
        event->accept();
        QCoreApplication::exit(0);
    } else {
        event->ignore();
    }
}

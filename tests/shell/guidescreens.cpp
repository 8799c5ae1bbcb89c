// The pictures of the clerk's guide (docs/guia.md): a clerk's day walked in
// the real windows over a small database, each step grabbed from the screen
// with its window manager's frame. Run by scripts/screenshots.sh under Xvfb;
// not a test. Usage: guide_screens OUTPUT_FOLDER

#include "data/database.h"
#include "data/passwordhash.h"
#include "data/query.h"
#include "data/ui/messageboxprompter.h"
#include "history/ui/historywindows.h"
#include "receipts/ui/batchwindow.h"
#include "receipts/ui/receiptdetailsdialog.h"
#include "registries/ui/servicewindow.h"
#include "registries/ui/supplierwindow.h"
#include "layout/ui/layoutrunner.h"
#include "layout/ui/outputoptionsdialog.h"
#include "layout/ui/reportpreviewdialog.h"
#include "reports/incomestatement.h"
#include "reports/reportviews.h"
#include "reports/ui/incomestatementwindow.h"
#include "data/ui/application.h"
#include "shell/ui/logindialog.h"
#include "shell/ui/mainwindow.h"
#include "data/ui/currencyedit.h"
#include "data/ui/dateedit.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <functional>

namespace {

QString g_out;
QString g_layouts = QStringLiteral(ZELVARIN_SOURCE_DIR "/Relatrios");

void wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// The window as the screen shows it, frame and title included.
void grab(QWidget *w, const QString &name)
{
    w->raise();
    w->activateWindow();
    wait(700);
    const QRect frame = w->frameGeometry();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    const QString file = QDir(g_out).filePath(name + QStringLiteral(".png"));
    if (!shot.save(file))
        qFatal("cannot write %s", qPrintable(file));
    QTextStream(stdout) << file << '\n';
}

// Shows the window at (x, y), at `size` when given (after its own show,
// which may set one).
void place(QWidget *w, int x = 40, int y = 40, QSize size = {})
{
    w->show();
    wait(200);
    if (size.isValid()) {
        w->showNormal();
        w->resize(size);
    }
    w->move(x, y);
    wait(300);
}

// A message box the program asks through its prompter, shown as the program
// shows it, grabbed and answered.
class GuidePrompter : public MessageBoxPrompter
{
public:
    QString nextShot; // grab the next box under this name
    Answer showBox(const QString &caption, const QString &text, Icon icon, Buttons buttons) override
    {
        if (nextShot.isEmpty())
            return buttons == Buttons::Ok ? Answer::Ok : Answer::Yes;
        const QString name = std::exchange(nextShot, QString());
        QTimer::singleShot(600, [name] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                grab(box, name);
                if (auto *m = qobject_cast<QMessageBox *>(box))
                    m->defaultButton() ? m->defaultButton()->click() : m->accept();
            }
        });
        return MessageBoxPrompter::showBox(caption, text, icon, buttons);
    }
    bool inputQuery(const QString &, const QString &, QString &) override { return false; }
};

void seed(const Database &db)
{
    db.exec("INSERT INTO tbSec (COD, DESCRICAO, ENDERECO, BAIRRO, CIDADE, Estado, CEP, CNPJ, Ordenador, TituloOrd, "
            "CpfOrdenador) VALUES "
            "('000002', 'SECRETARIA MUNICIPAL DE SAÚDE', 'RUA DAS ACÁCIAS, 120', 'CENTRO', 'TORVALINDA', 'MG', "
            "'36500000', '11222333000181', 'MARIA DAS GRAÇAS PEREIRA', 'SECRETÁRIA MUNICIPAL DE SAÚDE', '15350946056'),"
            "('000003', 'SECRETARIA MUNICIPAL DE EDUCAÇÃO', 'PRAÇA DA MATRIZ, 10', 'CENTRO', 'TORVALINDA', 'MG', "
            "'36500000', '11222333000181', 'JOSÉ ANTÔNIO RIBEIRO', 'SECRETÁRIO MUNICIPAL DE EDUCAÇÃO', '15350946056')");
    db.exec("UPDATE tbCod SET Sec = '000003'");
    // Both departments are the municipality's one CNPJ: one paying source.
    db.exec("INSERT INTO tbFontes (CNPJ, Nome) VALUES ('11222333000181', 'MUNICÍPIO DE TORVALINDA')");
    db.exec("INSERT INTO tbForn (CODIGO, NOME, ENDERECO, BAIRRO, CIDADE, ESTADO, CEP, CPF, RG, PIS, DEP, Data) VALUES "
            "('000001', 'JOÃO BATISTA DA CONCEIÇÃO FILHO', 'RUA SETE DE SETEMBRO, 45', 'VILA NOVA', 'TORVALINDA', "
            "'MG', '36500000', '39053344705', 'MG-12.345.678', '1.234.567.890-1', '2', '2025-02-03'),"
            "('000002', 'ANA CLÁUDIA MOREIRA', 'AV. BRASIL, 900', 'CENTRO', 'TORVALINDA', 'MG', '36500000', "
            "'11144477735', 'MG-9.876.543', '', '0', '2025-03-10'),"
            "('000003', 'TRANSPORTES SOUZA E FILHOS', 'ROD. MG-050, KM 12', 'ZONA RURAL', 'TORVALINDA', 'MG', "
            "'36500000', '52998224725', 'MG-1.111.111', '', '1', '2025-01-15')");
    db.exec("UPDATE tbCod SET Forn = '000003'");
    db.exec("INSERT INTO tbServicos (Doc, Fornecedor, Secretaria, Historico, Tipo, Inss, Iss, BaseIR, BaseInss, Setor, "
            "Objeto, programa) VALUES "
            "('000001', '000001', '000002', 'MANUTENÇÃO ELÉTRICA DO POSTO DE SAÚDE DO BAIRRO VILA NOVA', 'SERVIÇOS', "
            "11, 5, 100, 100, 'NO POSTO DE SAÚDE', '', '000001'),"
            "('000002', '000001', '000002', 'PINTURA DA FACHADA DO HOSPITAL MUNICIPAL', 'SERVIÇOS', 11, 5, 100, "
            "100, 'NO HOSPITAL MUNICIPAL', '', '000001'),"
            "('000003', '000002', '000002', 'LIMPEZA DAS CAIXAS D''ÁGUA DAS UNIDADES DE SAÚDE', 'SERVIÇOS', 11, 5, "
            "100, 100, 'NAS UNIDADES DE SAÚDE', '', '000001'),"
            "('000004', '000003', '000003', 'TRANSPORTE ESCOLAR - LINHA RURAL 3', 'TRANSPORTES', 11, 0, 60, 20, "
            "'NA ZONA RURAL', '', '000001')");
    db.exec("UPDATE tbCod SET Serv = '000004'");
}

// Issues transport receipts of the month through the program's own generator.
void issueTransport(const Database &db, const QDate &day, const Money &amount)
{
    BatchEntry e;
    e.Doc = QStringLiteral("000004");
    e.Descricao = QStringLiteral("TRANSPORTES SOUZA E FILHOS");
    e.competencia = QStringLiteral("REFERENTE A %1").arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(day, QStringLiteral("MMMM/yyyy")).toUpper());
    e.setor = QStringLiteral("NA ZONA RURAL");
    e.programa = QStringLiteral("000001");
    e.payment.beneficiary = QStringLiteral("000003");
    e.payment.payingSource = QStringLiteral("000003");
    e.payment.amount = amount;
    e.payment.date = day;
    e.payment.dependants = 1;
    e.payment.rates.inssBase = 20;
    e.payment.rates.inss = 11;
    e.payment.rates.iss = 0;
    e.payment.rates.irBase = 60; // passengers
    e.payment.kind = QStringLiteral("TRANSPORTES");
    ReceiptGenerator(db).generate({e}, {});
    db.exec("UPDATE tbRecibos SET Imprimir = 0");
}

// The dialogs of a print run: the options take the preview, and the preview
// is grabbed at `zoom` (a whole page, footer included, at about 0.7), on its
// first page or its last.
std::function<int(QDialog &)> previewDialogs(const QString &shot, qreal zoom = 0.9, bool lastPage = false)
{
    return [shot, zoom, lastPage](QDialog &d) {
        if (auto *options = dynamic_cast<OutputOptionsDialog *>(&d)) {
            options->rbPreview->setChecked(true);
            return int(QDialog::Accepted);
        }
        place(&d, 60, 10, QSize(zoom < 0.8 ? 660 : 820, 900));
        if (auto *preview = dynamic_cast<ReportPreviewDialog *>(&d)) {
            preview->setZoomFactor(zoom);
            if (lastPage)
                preview->showPage(preview->pageCount());
        }
        grab(&d, shot);
        d.hide();
        return int(QDialog::Accepted);
    };
}

} // namespace

int main(int argc, char **argv)
{
    Application app(argc, argv);
    setupApplication(app);
    if (argc < 2) {
        QTextStream(stderr) << "uso: guide_screens PASTA\n";
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_out);
    QTemporaryDir dir;
    Database db = Database::create(dir.filePath(QStringLiteral("zelvarin.sqlite")));
    seed(db);
    GuidePrompter prompter;
    app.setPrompter(&prompter);
    const QDate today = QDate::currentDate();
    const QDate from = today.addDays(-30); // the reprint window's own default period

    // 1. The login, as the program asks it at start.
    MainWindow main(db, prompter);
    main.runDialog = [](QDialog &d) {
        if (auto *login = dynamic_cast<LoginDialog *>(&d)) {
            login->nameEdit->setText(QStringLiteral("ADMIN"));
            login->passwordEdit->setText(QStringLiteral(InitialAdminPassword));
            place(login, 400, 300);
            grab(login, QStringLiteral("01-entrada"));
            login->logIn();
            login->hide();
            return login->result();
        }
        return d.exec();
    };
    place(&main, 20, 20, QSize(1000, 640));
    wait(500);
    // 2. The main window with the receipts' menu open.
    {
        QMenu *receipts = main.findChild<QMenu *>(QStringLiteral("receiptsMenu"));
        main.menuBar()->setActiveAction(receipts->menuAction());
        wait(400);
        grab(&main, QStringLiteral("02-principal"));
        receipts->hide();
        main.menuBar()->setActiveAction(nullptr);
    }

    // 3. A supplier, as registered.
    {
        SupplierWindow suppliers(db, prompter, &main);
        place(&suppliers, 60, 60);
        grab(&suppliers, QStringLiteral("03-fornecedor"));
    }
    // 4. A service: a supplier's work for a department.
    {
        ServiceWindow services(db, prompter, &main);
        place(&services, 60, 60);
        grab(&services, QStringLiteral("04-servico"));
    }

    // 5-7. A batch of service receipts: the details of one, the list, the receipts.
    {
        ReceiptDetailsDialog details(prompter);
        BatchWindow batch(db, prompter, details, QStringLiteral("SERVIÇOS"), &main);
        batch.setWindowTitle(QStringLiteral("Zelvarin - Gerar e imprimir recibos de serviços"));
        place(&batch, 20, 40, QSize(1220, 560));
        batch.departmentBox->setCurrentIndex(batch.departmentBox->findText(QStringLiteral("SECRETARIA MUNICIPAL DE SAÚDE")));
        wait(200);
        const QString competence = QStringLiteral("REFERENTE A %1")
                                       .arg(QLocale(QLocale::Portuguese, QLocale::Brazil)
                                                .toString(today, QStringLiteral("MMMM/yyyy"))
                                                .toUpper());
        const QStringList amounts{QStringLiteral("2.850,00"), QStringLiteral("4.300,00"), QStringLiteral("1.200,00")};
        int entry = 0;
        batch.runDialog = [&](QDialog &d) {
            auto &dlg = static_cast<ReceiptDetailsDialog &>(d);
            dlg.amountEdit->setText(amounts.value(entry));
            dlg.issueDateEdit->setDate(today);
            dlg.periodEdit->setText(competence);
            place(&dlg, 380, 260);
            if (entry == 0)
                grab(&dlg, QStringLiteral("05-dados-do-recibo"));
            ++entry;
            dlg.confirmDetails();
            dlg.hide();
            return dlg.result();
        };
        for (int row = 0; row < 3; ++row) {
            batch.servicesGrid->selectRow(row);
            batch.addEntry();
        }
        batch.servicesGrid->selectRow(1);
        grab(&batch, QStringLiteral("06-lote"));
        batch.printWaiting = [&](const ReportViews::Printout &printout) {
            LayoutRunner runner(prompter, &batch);
            runner.setLayoutFolder(g_layouts);
            runner.runDialog = previewDialogs(QStringLiteral("07-recibo"));
            return runner.run(printout.layoutFile, printout.views);
        };
        batch.printReceipts();
    }
    for (int daysAgo : {12, 8, 2})
        issueTransport(db, today.addDays(-daysAgo), Money::fromCents(qint64(25 - daysAgo) * 90000));

    // 8. Reprinting: the month's receipts listed.
    {
        ReprintWindow reprint(db, prompter, &main);
        place(&reprint, 30, 40, QSize(1000, 560));
        reprint.fromDateEdit->setDate(from);
        reprint.toDateEdit->setDate(today);
        reprint.applyButton->click();
        wait(200);
        grab(&reprint, QStringLiteral("08-reimpressao"));
    }
    // 9. "Geral de Serviços" for the month.
    {
        ServicesReportWindow report(db, prompter, &main);
        place(&report, 30, 40, QSize(1000, 560));
        report.fromDateEdit->setDate(from);
        report.toDateEdit->setDate(today);
        report.applyButton->click();
        wait(200);
        grab(&report, QStringLiteral("09-relatorio-servicos"));
    }
    // 10. The transport IR report, previewed.
    {
        const ReportViews::Printout printout = ReportViews::transportIr(
            db, {from, today, {}, {}}, QStringLiteral("TODAS"), QStringLiteral("TODOS"));
        LayoutRunner runner(prompter, &main);
        runner.setLayoutFolder(g_layouts);
        runner.runDialog = previewDialogs(QStringLiteral("10-relatorio-ir-transportes"), 0.7);
        runner.run(printout.layoutFile, printout.views);
    }
    // 11. The income statement of the year.
    {
        IncomeStatementWindow statements(db, prompter, &main);
        statements.layoutFolder = g_layouts;
        statements.yearEdit->setValue(today.year());
        place(&statements, 200, 160);
        grab(&statements, QStringLiteral("11-comprovante"));
        statements.runDialog = previewDialogs(QStringLiteral("12-comprovante-visualizacao"), 0.9, true); // with IR withheld
        statements.printStatements();
    }
    // 13. The backup, and where it was written.
    {
        QTemporaryDir copies;
        main.chooseBackupFolder = [&](const QString &) { return copies.path(); };
        prompter.nextShot = QStringLiteral("13-copia-de-seguranca");
        main.backupNow();
    }
    return 0;
}

#include "data/ui/currencyedit.h"
#include "data/ui/dateedit.h"
#include "generationfixture.h"
#include "receipts/ui/tfrmdetalhes.h"
#include "receipts/ui/tfrmgerarecibos.h"
#include "report/ui/layoutrunner.h"
#include "report/ui/outputoptionsdialog.h"
#include "reports/reportviews.h"
#include "shell/ui/application.h"

#include <QProcess>
#include <QTemporaryDir>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

class TstBatchWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!sourceDir().isEmpty(), NoSourceDir);
        setupApplication(*qApp);
    }
    void init();
    void cleanup();
    void enterAndButtonAddWithClassification();
    void duplicateRemovalAndReAdding();
    void detailsDialogRefusesAndRemembers_data();
    void detailsDialogRefusesAndRemembers();
    void f3MovesToTheSupplier();
    void wholeRunStoresPrintsAndClears();
    void failedPrintLeavesReceiptsWaitingForTheNextRun_data();
    void failedPrintLeavesReceiptsWaitingForTheNextRun();
    void emptyListMessage();
    void prefilledFieldKeepsItsStart_data();
    void prefilledFieldKeepsItsStart();
    void refusedAmountIsReplacedByTyping();
    void printListShowsAmountsAndTotal();
    void closingAsksBeforeDiscardingTheList_data();
    void closingAsksBeforeDiscardingTheList();

private:
    // Answers the details dialog with `amount`, date and competence.
    void answerDetails(const QString &amount, const QString &date = "05/03/2026");

    std::unique_ptr<TempDatabase> t;
    std::unique_ptr<ScriptedPrompter> p;
    std::unique_ptr<TfrmDetalhes> details;
    std::unique_ptr<TfrmGeraRecibos> w;
    int detailsShown = 0;
};

namespace {
// Runs the receipt layout from `folder` into `pdf`, as if the user chose a file.
LayoutRunner::Outcome printTo(const ReportViews::Printout &printout, Prompter &prompter, const QString &folder,
                              const QString &pdf)
{
    LayoutRunner runner(prompter);
    runner.setLayoutFolder(folder);
    runner.runDialog = [&](QDialog &d) {
        auto *options = dynamic_cast<OutputOptionsDialog *>(&d);
        if (!options)
            return int(QDialog::Rejected);
        OutputOptions o;
        o.destination = OutputOptions::Destination::File;
        o.fileName = pdf;
        options->setOptions(o);
        return int(QDialog::Accepted);
    };
    return runner.run(printout.layoutFile, printout.views);
}
} // namespace

void TstBatchWindow::init()
{
    t = std::make_unique<TempDatabase>();
    seedGeneration(*t->db);
    t->db->exec("INSERT INTO tbForn (CODIGO, NOME, DEP) VALUES ('000002', 'BETO', '0')");
    t->db->exec("INSERT INTO tbServicos (Doc, Fornecedor, Secretaria, Tipo, Setor, Programa, Historico) VALUES "
                "('000003', '000002', '000002', 'SERVIÇOS', 'NO SETOR X', '000009', 'VIGIA')");
    p = std::make_unique<ScriptedPrompter>();
    details = std::make_unique<TfrmDetalhes>(*p);
    w = std::make_unique<TfrmGeraRecibos>(*t->db, *p, *details, QStringLiteral("SERVIÇOS"));
    QCOMPARE(w->edSecretaria->currentIndex(), -1); // no department until the clerk chooses one
    w->edSecretaria->setCurrentIndex(0);
    detailsShown = 0;
    answerDetails("1.000,00");
    w->show();
    QApplication::setActiveWindow(w.get());
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
}

void TstBatchWindow::cleanup()
{
    w.reset();
    details.reset();
    p.reset();
    t.reset();
}

void TstBatchWindow::answerDetails(const QString &amount, const QString &date)
{
    w->runDialog = [this, amount, date](QDialog &d) {
        ++detailsShown;
        auto &dlg = static_cast<TfrmDetalhes &>(d);
        dlg.show();
        dlg.CurrencyEdit1->setText(amount);
        dlg.DateEdit1->setText(date);
        dlg.BitBtn1Click();
        const int result = dlg.result();
        dlg.hide();
        return dlg.isVisible() ? 0 : result;
    };
}

void TstBatchWindow::enterAndButtonAddWithClassification()
{
    QVERIFY(!w->SpeedButton1->isEnabled());
    w->SpeedButton6->click(); // nothing listed yet: does nothing
    QCOMPARE(detailsShown, 0);
    w->SpeedButton3->click(); // Aplicar
    QCOMPARE(w->DBGrid1->model()->rowCount(), 3); // ANA twice, BETO, by name
    QCOMPARE(w->StatusBar1->currentMessage(),
             QStringLiteral("Pressione ENTER para adicionar este recibo a lista de impressão"));
    w->DBGrid1->setFocus();
    QTest::keyClick(w->DBGrid1, Qt::Key_Return);
    w->DBGrid1->selectRow(2);
    w->SpeedButton6->click();
    QCOMPARE(w->printList().size(), 2);
    QCOMPARE(w->printList()[0].programa, QStringLiteral("000007")); // ENTER copies it too
    QCOMPARE(w->printList()[1].programa, QStringLiteral("000009"));
    QCOMPARE(w->printList()[1].Descricao, QStringLiteral("BETO"));
    QCOMPARE(w->DBGrid2->model()->index(1, 0).data().toString(), QStringLiteral("BETO"));
    QVERIFY(w->SpeedButton1->isEnabled());
}

void TstBatchWindow::duplicateRemovalAndReAdding()
{
    w->SpeedButton3->click();
    w->SpeedButton6->click();
    w->SpeedButton6->click();
    QCOMPARE(w->printList().size(), 1);
    QCOMPARE(w->StatusBar1->currentMessage(), QStringLiteral("Serviço já adicionado a lista de impressão..."));
    QCOMPARE(detailsShown, 1);
    p->answers = {Prompter::IdNo};
    w->SpeedButton4->click(); // the first row is current without a click
    QCOMPARE(w->printList().size(), 1);
    w->SpeedButton4->click(); // Yes
    QCOMPARE(p->lastText(), QStringLiteral("Excluir este recibo da lista de impressão?\n\nANA LIMA — R$\u00A01.000,00"));
    QVERIFY(w->printList().isEmpty());
    w->SpeedButton6->click();
    QCOMPARE(w->printList().size(), 1);
    w->SpeedButton5->click();
    QCOMPARE(p->lastText(), QStringLiteral("Limpar lista de impressão?"));
    QVERIFY(w->printList().isEmpty());
}

void TstBatchWindow::detailsDialogRefusesAndRemembers_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("message");
    QTest::newRow("zero") << "0,00" << "05/03/2026" << "o valor do recibo deve ser maior que zero";
    QTest::newRow("negative") << "-5,00" << "05/03/2026" << "o valor do recibo deve ser maior que zero";
    QTest::newRow("cannot be written in words") << "1.000.000.000,00" << "05/03/2026" << "Valor muito grande!";
    QTest::newRow("31 February") << "10,00" << "31/02/2007" << "Informe uma data válida!";
    QTest::newRow("accepted") << "10,00" << "05/03/2026" << "";
}

void TstBatchWindow::detailsDialogRefusesAndRemembers()
{
    QFETCH(QString, amount);
    QFETCH(QString, date);
    QFETCH(QString, message);
    TfrmDetalhes &d = *details;
    d.show();
    QCOMPARE(d.DateEdit1->date(), QDate::currentDate());
    QCOMPARE(d.ComboEdit1->text(), QStringLiteral("REFERENTE A "));
    QCOMPARE(d.ComboEdit1->maxLength(), 40);
    d.CurrencyEdit1->setText(amount);
    d.DateEdit1->setText(date);
    QTest::keyClicks(d.ComboEdit1, "marco");
    d.BitBtn1Click();
    if (message.isEmpty()) {
        QVERIFY(p->boxes.isEmpty());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.competencia(), QStringLiteral("REFERENTE A MARCO"));
        d.show(); // the next entry is offered the same values
        QCOMPARE(d.valor().cents(), qint64(1000));
        QCOMPARE(d.emissao(), QDate(2026, 3, 5));
        QCOMPARE(d.competencia(), QStringLiteral("REFERENTE A MARCO"));
    } else {
        QCOMPARE(p->texts(), QStringList{message});
        QVERIFY(d.isVisible());
    }
}

void TstBatchWindow::f3MovesToTheSupplier()
{
    w->searchSupplier = [] { return QStringLiteral("000002"); };
    w->SpeedButton3->click();
    QTest::keyClick(w.get(), Qt::Key_F3);
    QCOMPARE(w->DBGrid1->currentIndex().row(), 2);
    w->searchSupplier = [] { return QStringLiteral("000099"); }; // none: stays
    QTest::keyClick(w.get(), Qt::Key_F3);
    QCOMPARE(w->DBGrid1->currentIndex().row(), 2);
}

void TstBatchWindow::wholeRunStoresPrintsAndClears()
{
    // The receipts go through the real layout into a PDF.
    const QString pdf = t->dir.filePath("recibos.pdf");
    QStringList printed;
    w->printWaiting = [&](const ReportViews::Printout &printout) {
        printed = printout.codes();
        return printTo(printout, *p, sourceDir() + "/Relatrios", pdf);
    };
    w->SpeedButton3->click();
    answerDetails("3.000,00");
    w->SpeedButton6->click();
    answerDetails("1.000,00", "09/03/2026");
    w->DBGrid1->selectRow(1);
    w->SpeedButton6->click();
    w->SpeedButton1->click();
    QCOMPARE(printed, (QStringList{"000001", "000002"}));
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY(text.waitForFinished());
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(words.contains("000001") && words.contains("000002"), qPrintable(words));
    QVERIFY(words.contains("TRES MIL REAIS"));
    QVERIFY(words.contains("ANA LIMA"));
    QCOMPARE(Query(*t->db, "SELECT Irrf FROM tbRecibos WHERE Cod = '000002'").scalar().toDouble(), 297.0);
    QCOMPARE(Query(*t->db, "SELECT count(*) FROM tbRecibos WHERE Imprimir = 1").scalar().toInt(), 0);
    QCOMPARE(w->StatusBar1->currentMessage(), QStringLiteral("Recibos gerados com sucesso..."));
    QVERIFY(w->printList().isEmpty());
    QCOMPARE(w->DBGrid2->model()->rowCount(), 0);
    QVERIFY(w->DBGrid1->model() == nullptr);
    QVERIFY(!w->SpeedButton1->isEnabled());
}

void TstBatchWindow::failedPrintLeavesReceiptsWaitingForTheNextRun_data()
{
    QTest::addColumn<bool>("layouts");  // the layout folder holds the layouts
    QTest::addColumn<QString>("pdf");   // under the test folder
    QTest::addColumn<QString>("error"); // how the first box starts
    QTest::newRow("layout missing") << false << "x.pdf" << "The following reporting project does not exist:\n\"";
    QTest::newRow("PDF into a missing folder") << true << "nao/existe/x.pdf" << "Não foi possível gravar o arquivo";
}

void TstBatchWindow::failedPrintLeavesReceiptsWaitingForTheNextRun()
{
    QFETCH(bool, layouts);
    QFETCH(QString, pdf);
    QFETCH(QString, error);
    QTemporaryDir noLayouts;
    const QString folder = layouts ? sourceDir() + "/Relatrios" : noLayouts.path();
    w->printWaiting = [&](const ReportViews::Printout &printout) {
        return printTo(printout, *p, folder, t->dir.filePath(pdf));
    };
    w->SpeedButton3->click();
    w->SpeedButton6->click();
    w->SpeedButton1->click();
    QCOMPARE(p->boxes.size(), 2);
    QVERIFY2(p->boxes[0].text.startsWith(error), qPrintable(p->boxes[0].text));
    QCOMPARE(p->boxes[1].text, TfrmGeraRecibos::NotPrintedMessage);
    QVERIFY(p->boxes[1].text.contains("Reimpressão de Recibos"));
    QVERIFY(!w->StatusBar1->currentMessage().contains("sucesso"));
    QCOMPARE(Query(*t->db, "SELECT count(*) FROM tbRecibos WHERE Imprimir = 1").scalar().toInt(), 1);
    // Stored: the list is empty, so a second press cannot store them twice.
    QVERIFY(w->printList().isEmpty());
    QVERIFY(!w->SpeedButton1->isEnabled());

    w->SpeedButton3->click();
    // The next batch prints it too.
    QStringList printed;
    w->printWaiting = [&](const ReportViews::Printout &printout) {
        printed = printout.codes();
        return LayoutRunner::Outcome::Output;
    };
    w->DBGrid1->selectRow(2);
    w->SpeedButton6->click();
    w->SpeedButton1->click();
    QCOMPARE(printed, (QStringList{"000001", "000002"}));
    QCOMPARE(Query(*t->db, "SELECT count(*) FROM tbRecibos WHERE Imprimir = 1").scalar().toInt(), 0);
}

void TstBatchWindow::emptyListMessage()
{
    w->SpeedButton3->click();
    w->SpeedButton6->click();
    p->answers = {Prompter::IdYes};
    w->SpeedButton5->click();
    QVERIFY(w->SpeedButton1->isEnabled()); // keeps its state
    w->SpeedButton1->click();
    QCOMPARE(p->lastText(), QStringLiteral("Não Exitem recibos a serem impressos"));
}

void TstBatchWindow::prefilledFieldKeepsItsStart_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("ENTER") << int(Qt::Key_Return);
    QTest::newRow("Tab") << int(Qt::Key_Tab);
}

void TstBatchWindow::prefilledFieldKeepsItsStart()
{
    QFETCH(int, key);
    TfrmDetalhes &d = *details;
    d.show();
    QApplication::setActiveWindow(&d);
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.DateEdit1->lineEdit()->setFocus();
    QTest::keyClick(d.DateEdit1->lineEdit(), Qt::Key(key));
    QTRY_VERIFY(d.ComboEdit1->hasFocus());
    QTest::qWait(10);
    QTest::keyClicks(d.ComboEdit1, "dezembro/2026");
    QCOMPARE(d.competencia(), QStringLiteral("REFERENTE A DEZEMBRO/2026"));
}

void TstBatchWindow::refusedAmountIsReplacedByTyping()
{
    TfrmDetalhes &d = *details;
    d.show();
    QApplication::setActiveWindow(&d);
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.CurrencyEdit1->setText(QStringLiteral("R$ 0,00"));
    d.BitBtn1Click();
    QCOMPARE(p->lastText(), QStringLiteral("o valor do recibo deve ser maior que zero"));
    QTest::keyClicks(d.CurrencyEdit1, "1.500");
    QCOMPARE(d.valor().cents(), qint64(150000)); // thousands point, no centavos
}

void TstBatchWindow::printListShowsAmountsAndTotal()
{
    w->SpeedButton3->click();
    answerDetails("1.500,00");
    w->SpeedButton6->click();
    w->DBGrid1->selectRow(2);
    answerDetails("20,50");
    w->SpeedButton6->click();
    const QAbstractItemModel *m = w->DBGrid2->model();
    QCOMPARE(m->columnCount(), 3);
    QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("R$\u00A01.500,00"));
    QCOMPARE(m->index(1, 2).data().toString(), details->competencia());
    QCOMPARE(w->printTotal->text(), QStringLiteral("2 recibos — Total: R$\u00A01.520,50"));
    QCOMPARE(w->DBGrid2->currentIndex().row(), 1); // the entry just added
}

void TstBatchWindow::closingAsksBeforeDiscardingTheList_data()
{
    QTest::addColumn<bool>("escape"); // ESC, else "Fechar"
    QTest::addColumn<int>("answer");
    QTest::newRow("ESC, keep") << true << int(Prompter::IdNo);
    QTest::newRow("ESC, discard") << true << int(Prompter::IdYes);
    QTest::newRow("Fechar, keep") << false << int(Prompter::IdNo);
    QTest::newRow("Fechar, discard") << false << int(Prompter::IdYes);
}

void TstBatchWindow::closingAsksBeforeDiscardingTheList()
{
    QFETCH(bool, escape);
    QFETCH(int, answer);
    w->SpeedButton3->click();
    w->SpeedButton6->click();
    p->answers = {answer};
    if (escape)
        QTest::keyClick(w.get(), Qt::Key_Escape);
    else
        w->SpeedButton2->click();
    QCOMPARE(p->boxes.size(), 1);
    QCOMPARE(p->lastText(), QStringLiteral("Descartar a lista de impressão?"));
    QCOMPARE(p->boxes.last().buttons, Prompter::Buttons::YesNoDefaultNo);
    QCOMPARE(w->isVisible(), answer == Prompter::IdNo);
    QCOMPARE(w->printList().size(), 1);
}

QTEST_MAIN(TstBatchWindow)
#include "tst_batchwindow.moc"

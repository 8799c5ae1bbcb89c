#include "data/audit.h"
#include "data/ui/currencyedit.h"
#include "data/ui/dateedit.h"
#include "data/ui/rowshading.h"
#include "generationfixture.h"
#include "receipts/ui/receiptdetailsdialog.h"
#include "receipts/ui/batchwindow.h"
#include "receipts/ui/waitingreceiptsdialog.h"

#include <QCheckBox>
#include <QTableWidget>
#include "layout/ui/layoutrunner.h"
#include "layout/ui/outputoptionsdialog.h"
#include "reports/reportviews.h"
#include "data/ui/application.h"

#include <QProcess>
#include <QTemporaryDir>

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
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
    void detailsDialogTakesChargesOnlyForRent();
    void detailsDialogRefusesAndRemembers_data();
    void detailsDialogRefusesAndRemembers();
    void f3MovesToTheSupplier();
    void typedNameChoosesTheDepartment_data();
    void typedNameChoosesTheDepartment();
    void wholeRunStoresPrintsAndClears();
    void serviceChangedAfterAddingIsIssuedAsStored_data();
    void serviceChangedAfterAddingIsIssuedAsStored();
    void serviceMovedOrGoneAfterAddingIsRefused_data();
    void serviceMovedOrGoneAfterAddingIsRefused();
    void failedPrintLeavesReceiptsWaitingForTheNextRun_data();
    void failedPrintLeavesReceiptsWaitingForTheNextRun();
    void waitingListKeepsKindsAndClerksApart();
    void emptyListMessage();
    void prefilledFieldKeepsItsStart_data();
    void prefilledFieldKeepsItsStart();
    void refusedAmountIsReplacedByTyping();
    void printListShowsAmountsAndTotal();
    void closingAsksBeforeDiscardingTheList_data();
    void closingAsksBeforeDiscardingTheList();
    void choosingADepartmentListsItsServices();
    void rowsTellTwoServicesOfOneSupplierApart();
    void deleteKeyRemovesTheSelectedEntry_data();
    void deleteKeyRemovesTheSelectedEntry();
    void longCompetenceIsQuestionedNotCut_data();
    void longCompetenceIsQuestionedNotCut();
    void evenRowsShadedInEveryColumn();

private:
    // Answers the details dialog with `amount`, date and competence.
    void answerDetails(const QString &amount, const QString &date = "05/03/2026");

    std::unique_ptr<TempDatabase> t;
    std::unique_ptr<ScriptedPrompter> p;
    std::unique_ptr<ReceiptDetailsDialog> details;
    std::unique_ptr<BatchWindow> w;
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
    details = std::make_unique<ReceiptDetailsDialog>(*p);
    w = std::make_unique<BatchWindow>(*t->db, *p, *details, QStringLiteral("SERVIÇOS"));
    QCOMPARE(w->departmentBox->currentIndex(), -1); // no department until the clerk chooses one
    w->departmentBox->setCurrentIndex(0);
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
        auto &dlg = static_cast<ReceiptDetailsDialog &>(d);
        dlg.show();
        dlg.amountEdit->setText(amount);
        dlg.issueDateEdit->setText(date);
        dlg.periodEdit->setText(QStringLiteral("REFERENTE A MARCO/2026"));
        dlg.confirmDetails();
        const int result = dlg.result();
        dlg.hide();
        return dlg.isVisible() ? 0 : result;
    };
}

void TstBatchWindow::enterAndButtonAddWithClassification()
{
    QVERIFY(!w->printButton->isEnabled());
    w->departmentBox->setCurrentIndex(-1);
    w->addButton->click(); // nothing listed: does nothing
    QCOMPARE(detailsShown, 0);
    w->departmentBox->setCurrentIndex(0);
    w->applyButton->click(); // Aplicar
    QCOMPARE(w->servicesGrid->model()->rowCount(), 3); // ANA twice, BETO, by name
    QCOMPARE(w->statusLine->currentMessage(),
             QStringLiteral("Pressione ENTER para adicionar este recibo à lista de impressão"));
    w->servicesGrid->setFocus();
    QTest::keyClick(w->servicesGrid, Qt::Key_Return);
    w->servicesGrid->selectRow(2);
    w->addButton->click();
    QCOMPARE(w->printList().size(), 2);
    QCOMPARE(w->printList()[0].programa, QStringLiteral("000007")); // ENTER copies it too
    QCOMPARE(w->printList()[1].programa, QStringLiteral("000009"));
    QCOMPARE(w->printList()[1].Descricao, QStringLiteral("BETO"));
    QCOMPARE(w->printListGrid->model()->index(1, 0).data().toString(), QStringLiteral("BETO"));
    QVERIFY(w->printButton->isEnabled());
}

void TstBatchWindow::duplicateRemovalAndReAdding()
{
    w->applyButton->click();
    w->addButton->click();
    w->addButton->click();
    QCOMPARE(w->printList().size(), 1);
    QCOMPARE(w->statusLine->currentMessage(), QStringLiteral("Serviço já adicionado à lista de impressão..."));
    QCOMPARE(detailsShown, 1);
    p->answers = {Prompter::Answer::No};
    w->removeButton->click(); // the first row is current without a click
    QCOMPARE(w->printList().size(), 1);
    w->removeButton->click(); // Yes
    QCOMPARE(p->lastText(), QStringLiteral("Excluir este recibo da lista de impressão?\n\nANA LIMA — R$\u00A01.000,00"));
    QVERIFY(w->printList().isEmpty());
    w->addButton->click();
    QCOMPARE(w->printList().size(), 1);
    w->removeAllButton->click();
    QCOMPARE(p->lastText(), QStringLiteral("Limpar lista de impressão?"));
    QVERIFY(w->printList().isEmpty());
}

void TstBatchWindow::detailsDialogRefusesAndRemembers_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("competence"); // typed after the offered "REFERENTE A "
    QTest::addColumn<QString>("message");
    QTest::newRow("zero") << "0,00" << "05/03/2026" << "marco" << "o valor do recibo deve ser maior que zero";
    QTest::newRow("negative") << "-5,00" << "05/03/2026" << "marco" << "o valor do recibo deve ser maior que zero";
    QTest::newRow("letters are no amount") << "abc" << "05/03/2026" << "marco"
                                           << "\"abc\" não é um valor: digite o valor em reais, como 1.234,56";
    QTest::newRow("three decimals") << "10,555" << "05/03/2026" << "marco"
                                    << "O valor \"10,555\" tem mais de dois algarismos de centavos";
    QTest::newRow("nothing typed") << "" << "05/03/2026" << "marco" << "Informe o valor do recibo";
    QTest::newRow("cannot be written in words") << "1.000.000.000,00" << "05/03/2026" << "marco" << "Valor muito grande!";
    QTest::newRow("only the offered prefix") << "10,00" << "05/03/2026" << ""
                                             << "Informe a competência depois de \"REFERENTE A\": o mês ou o período do serviço";
    QTest::newRow("prefix and spaces") << "10,00" << "05/03/2026" << "   "
                                       << "Informe a competência depois de \"REFERENTE A\": o mês ou o período do serviço";
    QTest::newRow("31 February") << "10,00" << "31/02/2007" << "marco" << "Informe uma data válida!";
    QTest::newRow("accepted") << "10,00" << "05/03/2026" << "marco" << "";
}

// Rent asks for the landlord's charges too; other kinds never carry them.
void TstBatchWindow::detailsDialogTakesChargesOnlyForRent()
{
    ReceiptDetailsDialog &d = *details;
    d.setRent(true);
    d.show();
    QVERIFY(d.chargesEdit->isVisible());
    d.amountEdit->setText("6.500,00");
    d.issueDateEdit->setText("05/03/2026");
    d.chargesEdit->setText("-1,00");
    d.periodEdit->setText("REFERENTE A MARCO/2026");
    d.confirmDetails();
    QCOMPARE(p->texts(), QStringList{"Os encargos do aluguel devem ser um valor maior ou igual a zero"});
    QVERIFY(d.isVisible()); // not accepted
    d.chargesEdit->setText("500,00");
    d.confirmDetails();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.charges(), Money::fromCents(50000));

    d.setRent(false);
    d.show();
    QVERIFY(!d.chargesEdit->isVisible());
    QCOMPARE(d.charges(), Money());
}

void TstBatchWindow::detailsDialogRefusesAndRemembers()
{
    QFETCH(QString, amount);
    QFETCH(QString, date);
    QFETCH(QString, competence);
    QFETCH(QString, message);
    ReceiptDetailsDialog &d = *details;
    d.show();
    QCOMPARE(d.issueDateEdit->date(), QDate::currentDate());
    QCOMPARE(d.periodEdit->text(), QStringLiteral("REFERENTE A "));
    d.amountEdit->setText(amount);
    d.issueDateEdit->setText(date);
    QTest::keyClicks(d.periodEdit, competence);
    d.confirmDetails();
    if (message.isEmpty()) {
        QVERIFY(p->boxes.isEmpty());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.period(), QStringLiteral("REFERENTE A MARCO"));
        d.show(); // the next entry is offered the same values
        QCOMPARE(d.amount().cents(), qint64(1000));
        QCOMPARE(d.issueDate(), QDate(2026, 3, 5));
        QCOMPARE(d.period(), QStringLiteral("REFERENTE A MARCO"));
    } else {
        QCOMPARE(p->texts(), QStringList{message});
        QVERIFY(d.isVisible());
    }
}

void TstBatchWindow::typedNameChoosesTheDepartment_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen"); // empty: none
    QTest::newRow("name without accent") << "educacao" << "EDUCAÇÃO";
    QTest::newRow("first letters, lower case") << "sa" << "SAUDE";
    QTest::newRow("accented first letter") << "águ" << "ÁGUA E ESGOTO";
    QTest::newRow("a code is not a name") << "0000" << "";
}

void TstBatchWindow::typedNameChoosesTheDepartment()
{
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    t->db->exec("INSERT INTO tbSec (COD, DESCRICAO) VALUES ('000020', 'ÁGUA E ESGOTO'), ('000021', 'EDUCAÇÃO')");
    BatchWindow batch(*t->db, *p, *details, QStringLiteral("SERVIÇOS"));
    batch.show();
    QApplication::setActiveWindow(&batch);
    QVERIFY(QTest::qWaitForWindowActive(&batch));
    QCOMPARE(batch.departmentBox->currentIndex(), -1); // the empty chooser
    batch.departmentBox->setFocus();
    for (const QChar c : typed) // as typed, accented letters included
        QTest::sendKeyEvent(QTest::Click, batch.departmentBox, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCOMPARE(batch.departmentBox->currentIndex() < 0 ? QString() : batch.departmentBox->currentText(), chosen);
}

void TstBatchWindow::f3MovesToTheSupplier()
{
    w->searchSupplier = [] { return QStringLiteral("000002"); };
    w->applyButton->click();
    QTest::keyClick(w.get(), Qt::Key_F3);
    QCOMPARE(w->servicesGrid->currentIndex().row(), 2);
    w->searchSupplier = [] { return QStringLiteral("000099"); }; // none: stays
    QTest::keyClick(w.get(), Qt::Key_F3);
    QCOMPARE(w->servicesGrid->currentIndex().row(), 2);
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
    w->applyButton->click();
    answerDetails("3.000,00");
    w->addButton->click();
    answerDetails("1.000,00", "09/03/2026");
    w->servicesGrid->selectRow(1);
    w->addButton->click();
    w->printButton->click();
    QCOMPARE(printed, (QStringList{"000001", "000002"}));
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY(text.waitForFinished());
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(words.contains("000001") && words.contains("000002"), qPrintable(words));
    QVERIFY(words.contains("TRÊS MIL REAIS"));
    QVERIFY(words.contains("ANA LIMA"));
    QCOMPARE(Query(*t->db, "SELECT Irrf FROM tbRecibos WHERE Cod = '000002'").scalar().toDouble(), 297.0);
    QCOMPARE(Query(*t->db, "SELECT count(*) FROM tbRecibos WHERE Imprimir = 1").scalar().toInt(), 0);
    QCOMPARE(w->statusLine->currentMessage(), QStringLiteral("Recibos gerados com sucesso..."));
    QVERIFY(w->printList().isEmpty());
    QCOMPARE(w->printListGrid->model()->rowCount(), 0);
    QVERIFY(w->servicesGrid->model() == nullptr);
    QVERIFY(!w->printButton->isEnabled());
}

// Another workstation changes the service between "Adicionar" and
// "Imprimir": the receipt is computed from what the service holds when it is
// issued, and stores the IR share it was computed with.
void TstBatchWindow::serviceChangedAfterAddingIsIssuedAsStored_data()
{
    QTest::addColumn<QString>("before"); // the service when listed
    QTest::addColumn<QString>("after");  // ... when printed
    QTest::addColumn<double>("baseIr");
    QTest::addColumn<double>("inss");
    QTest::addColumn<double>("irrf");
    // 3.000,00 with 1 dependant: INSS 20 % of 20 %, IR on what is left.
    QTest::newRow("IR base 100 to 10") << "BaseIR = 100" << "BaseIR = 10" << 10.0 << 120.0 << 0.0;
    QTest::newRow("IR base 10 to 100") << "BaseIR = 10" << "BaseIR = 100" << 100.0 << 120.0 << 364.5;
    QTest::newRow("INSS 20 to 11") << "Inss = 20" << "Inss = 11" << 100.0 << 66.0 << 379.35;
}

void TstBatchWindow::serviceChangedAfterAddingIsIssuedAsStored()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(double, baseIr);
    QFETCH(double, inss);
    QFETCH(double, irrf);
    t->db->exec("UPDATE tbServicos SET " + before + " WHERE Doc = '000001'");
    w->printWaiting = [](const ReportViews::Printout &) { return LayoutRunner::Outcome::Output; };
    w->applyButton->click();
    answerDetails("3.000,00");
    w->addButton->click();
    QCOMPARE(w->printList().size(), 1);
    t->db->exec("UPDATE tbServicos SET " + after + " WHERE Doc = '000001'");
    w->printButton->click();
    QVERIFY2(p->boxes.isEmpty(), qPrintable(p->texts().join(u'\n')));
    Query stored(*t->db, "SELECT BaseIR, Inss, Irrf, Total FROM tbRecibos");
    stored.exec();
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0).toDouble(), baseIr);
    QCOMPARE(stored.value(1).toDouble(), inss);
    QCOMPARE(stored.value(2).toDouble(), irrf);
    QCOMPARE(stored.value(3).toDouble(), 3000.0);
    QVERIFY(!stored.next());
}

// A service moved to another department, given another kind or deleted
// after it was added is not issued from the list: nothing is stored and the
// list stays for the clerk to mend.
void TstBatchWindow::serviceMovedOrGoneAfterAddingIsRefused_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("said");
    QTest::newRow("moved") << "UPDATE tbServicos SET Secretaria = '000009' WHERE Doc = '000001'"
                           << "serviço 000001 é da secretaria 000009, não 000002";
    QTest::newRow("another kind") << "UPDATE tbServicos SET Tipo = 'TRANSPORTES' WHERE Doc = '000001'"
                                  << "serviço 000001 é do tipo TRANSPORTES, não SERVIÇOS";
    QTest::newRow("deleted") << "DELETE FROM tbServicos WHERE Doc = '000001'" << "serviço 000001 não cadastrado";
    QTest::newRow("supplier deleted") << "DELETE FROM tbForn WHERE CODIGO = '000001'"
                                      << "o fornecedor 000001 do serviço 000001 não está cadastrado";
    QTest::newRow("rate out of range") << "UPDATE tbServicos SET Iss = 150 WHERE Doc = '000001'"
                                       << "o serviço 000001 tem";
}

void TstBatchWindow::serviceMovedOrGoneAfterAddingIsRefused()
{
    QFETCH(QString, change);
    QFETCH(QString, said);
    bool printed = false;
    w->printWaiting = [&](const ReportViews::Printout &) {
        printed = true;
        return LayoutRunner::Outcome::Output;
    };
    w->applyButton->click();
    w->addButton->click();
    answerDetails("1.000,00", "09/03/2026");
    w->servicesGrid->selectRow(2); // BETO's, unchanged: refused with the other
    w->addButton->click();
    QCOMPARE(w->printList().size(), 2);
    t->db->exec(change);
    w->printButton->click();
    QVERIFY(!printed);
    QCOMPARE(p->boxes.size(), 1);
    QVERIFY2(p->boxes[0].text.contains(said), qPrintable(p->boxes[0].text));
    QCOMPARE(Query(*t->db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 0);
    QCOMPARE(w->printList().size(), 2);
    QVERIFY(w->printButton->isEnabled());
}

void TstBatchWindow::failedPrintLeavesReceiptsWaitingForTheNextRun_data()
{
    QTest::addColumn<bool>("layouts");  // the layout folder holds the layouts
    QTest::addColumn<QString>("pdf");   // under the test folder
    QTest::addColumn<QString>("error"); // how the first box starts
    QTest::newRow("layout missing") << false << "x.pdf" << "The following reporting project does not exist:\n\"";
    QTest::newRow("PDF into a missing folder") << true << "nao/existe/x.pdf" << "A pasta de ";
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
    w->applyButton->click();
    w->addButton->click();
    w->printButton->click();
    QCOMPARE(p->boxes.size(), 2);
    QVERIFY2(p->boxes[0].text.startsWith(error), qPrintable(p->boxes[0].text));
    QCOMPARE(p->boxes[1].text, BatchWindow::NotPrintedMessage);
    QVERIFY(p->boxes[1].text.contains("A imprimir"));
    QVERIFY(!w->statusLine->currentMessage().contains("sucesso"));
    QCOMPARE(Query(*t->db, "SELECT count(*) FROM tbRecibos WHERE Imprimir = 1").scalar().toInt(), 1);
    // Stored: the list is empty, so a second press cannot store them twice.
    QVERIFY(w->printList().isEmpty());
    QVERIFY(!w->printButton->isEnabled());

    w->applyButton->click();
    // The next batch prints its own receipt only: the first waits on the list.
    QStringList printed;
    LayoutRunner::Outcome next = LayoutRunner::Outcome::Output;
    w->printWaiting = [&](const ReportViews::Printout &printout) {
        printed = printout.codes();
        return next;
    };
    w->servicesGrid->selectRow(2);
    w->addButton->click();
    w->printButton->click();
    QCOMPARE(printed, QStringList{"000002"});
    QCOMPARE(Query(*t->db, "SELECT Cod FROM tbRecibos WHERE Imprimir = 1").scalar().toString(), QStringLiteral("000001"));

    // From "A imprimir": a cancelled print leaves it there, a printed one is marked.
    QList<QStringList> listed;
    w->runDialog = [&](QDialog &d) {
        auto &waiting = dynamic_cast<WaitingReceiptsDialog &>(d);
        listed << waiting.listedCodes();
        next = LayoutRunner::Outcome::Cancelled;
        waiting.printButton->click();
        listed << waiting.listedCodes();
        next = LayoutRunner::Outcome::Output;
        waiting.printButton->click();
        listed << waiting.listedCodes();
        return int(QDialog::Accepted);
    };
    printed.clear();
    w->waitingButton->click();
    QCOMPARE(listed, (QList<QStringList>{{"000001"}, {"000001"}, {}}));
    QCOMPARE(printed, QStringList{"000001"});
    QCOMPARE(p->boxes.last().text, QStringLiteral("Nada foi impresso: os recibos continuam aguardando impressão."));
    QCOMPARE(Query(*t->db, "SELECT count(*) FROM tbRecibos WHERE Imprimir = 1").scalar().toInt(), 0);
}

void TstBatchWindow::waitingListKeepsKindsAndClerksApart()
{
    // Waiting: a service receipt of this clerk, one of another clerk, and a
    // transport receipt of this clerk.
    const auto issued = [&](const char *code, const char *kind, const char *clerk) {
        t->db->exec(QStringLiteral("INSERT INTO tbRecibos (Cod, Forn, Secretaria, Data, Tipo, Total, Imprimir) VALUES "
                                   "('%1', '000001', '000002', '2026-03-05', '%2', 10, 1)")
                        .arg(QLatin1String(code), QString::fromUtf8(kind)));
        Database &db = *t->db;
        const Database::User before = db.user();
        db.setUser(QString::fromUtf8(clerk), Role::Operator);
        Audit::record(db, Audit::ReceiptIssued, QStringLiteral("tbRecibos"), QString::fromLatin1(code), {});
        db.setUser(before.name, before.role);
    };
    const QByteArray me = t->db->user().name.toUtf8();
    issued("000101", "SERVIÇOS", me.constData());
    issued("000102", "SERVIÇOS", "OUTRA");
    issued("000103", "TRANSPORTES", me.constData());
    WaitingReceiptsDialog dialog(*t->db, *p, QStringLiteral("SERVIÇOS"));
    QCOMPARE(dialog.listedCodes(), QStringList{"000101"});
    dialog.everyClerkBox->setChecked(true);
    QCOMPARE(dialog.listedCodes(), (QStringList{"000101", "000102"}));
    QCOMPARE(dialog.list->item(1, 4)->text(), QStringLiteral("OUTRA"));
}

void TstBatchWindow::emptyListMessage()
{
    w->applyButton->click();
    w->addButton->click();
    p->answers = {Prompter::Answer::Yes};
    w->removeAllButton->click();
    QVERIFY(w->printButton->isEnabled()); // keeps its state
    w->printButton->click();
    QCOMPARE(p->lastText(), QStringLiteral("Não existem recibos a serem impressos"));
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
    ReceiptDetailsDialog &d = *details;
    d.show();
    QApplication::setActiveWindow(&d);
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.issueDateEdit->lineEdit()->setFocus();
    QTest::keyClick(d.issueDateEdit->lineEdit(), Qt::Key(key));
    QTRY_VERIFY(d.periodEdit->hasFocus());
    QTest::qWait(10);
    QTest::keyClicks(d.periodEdit, "dezembro/2026");
    QCOMPARE(d.period(), QStringLiteral("REFERENTE A DEZEMBRO/2026"));
}

void TstBatchWindow::refusedAmountIsReplacedByTyping()
{
    ReceiptDetailsDialog &d = *details;
    d.show();
    QApplication::setActiveWindow(&d);
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.amountEdit->setText(QStringLiteral("R$ 0,00"));
    d.confirmDetails();
    QCOMPARE(p->lastText(), QStringLiteral("o valor do recibo deve ser maior que zero"));
    QTest::keyClicks(d.amountEdit, "1.500");
    QCOMPARE(d.amount().cents(), qint64(150000)); // thousands point, no centavos
}

void TstBatchWindow::printListShowsAmountsAndTotal()
{
    w->applyButton->click();
    answerDetails("1.500,00");
    w->addButton->click();
    w->servicesGrid->selectRow(2);
    answerDetails("20,50");
    w->addButton->click();
    const QAbstractItemModel *m = w->printListGrid->model();
    QCOMPARE(m->columnCount(), 5);
    QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("R$\u00A01.500,00"));
    QCOMPARE(m->index(1, 2).data().toString(), details->period());
    QCOMPARE(w->printTotal->text(), QStringLiteral("2 recibos — Total: R$\u00A01.520,50"));
    QCOMPARE(w->printListGrid->currentIndex().row(), 1); // the entry just added
}

void TstBatchWindow::closingAsksBeforeDiscardingTheList_data()
{
    QTest::addColumn<bool>("escape"); // ESC, else "Fechar"
    QTest::addColumn<Prompter::Answer>("answer");
    QTest::newRow("ESC, keep") << true << Prompter::Answer::No;
    QTest::newRow("ESC, discard") << true << Prompter::Answer::Yes;
    QTest::newRow("Fechar, keep") << false << Prompter::Answer::No;
    QTest::newRow("Fechar, discard") << false << Prompter::Answer::Yes;
}

void TstBatchWindow::closingAsksBeforeDiscardingTheList()
{
    QFETCH(bool, escape);
    QFETCH(Prompter::Answer, answer);
    w->applyButton->click();
    w->addButton->click();
    p->answers = {answer};
    if (escape)
        QTest::keyClick(w.get(), Qt::Key_Escape);
    else
        w->closeButton->click();
    QCOMPARE(p->boxes.size(), 1);
    QCOMPARE(p->lastText(), QStringLiteral("Descartar a lista de impressão?"));
    QCOMPARE(p->boxes.last().buttons, Prompter::Buttons::YesNoDefaultNo);
    QCOMPARE(w->isVisible(), answer == Prompter::Answer::No);
    QCOMPARE(w->printList().size(), 1);
}

namespace {
// The texts of a grid's visible columns in the order shown, one row.
QStringList shownRow(const QTableView *view, int row, int role = Qt::DisplayRole)
{
    QStringList out;
    const QHeaderView *header = view->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        if (!view->isColumnHidden(c))
            out << view->model()->index(row, c).data(role).toString();
    }
    return out;
}
} // namespace

// init() chose the department: its services are there without Aplicar, and
// choosing none empties the list.
void TstBatchWindow::choosingADepartmentListsItsServices()
{
    QVERIFY(w->servicesGrid->model());
    QCOMPARE(w->servicesGrid->model()->rowCount(), 3);
    QCOMPARE(w->descriptionMemo->toPlainText(), QStringLiteral("LIMPEZA DO POSTO"));
    QVERIFY(w->departmentBox->hasFocus()); // still choosing: the focus stays
    w->departmentBox->setCurrentIndex(-1);
    QVERIFY(w->servicesGrid->model() == nullptr);
    QVERIFY(w->descriptionMemo->toPlainText().isEmpty());
    w->departmentBox->setCurrentIndex(0);
    QCOMPARE(w->servicesGrid->model()->rowCount(), 3);
}

// ANA LIMA has two services: each row shows the service's code and the start
// of its description, in the services and in the print list.
void TstBatchWindow::rowsTellTwoServicesOfOneSupplierApart()
{
    Query(*t->db, "UPDATE tbServicos SET Historico = :h WHERE Doc = '000002'")
        .bind("h", QStringLiteral("PINTURA DA ESCOLA\nSEGUNDA LINHA"))
        .exec();
    w->departmentBox->setCurrentIndex(-1);
    w->departmentBox->setCurrentIndex(0);
    const QStringList headers{"SERVIÇO", "NOME", "HISTÓRICO", "EXECUTADO"};
    QStringList shownHeaders;
    for (int visual = 0; visual < w->servicesGrid->horizontalHeader()->count(); ++visual) {
        const int c = w->servicesGrid->horizontalHeader()->logicalIndex(visual);
        if (!w->servicesGrid->isColumnHidden(c))
            shownHeaders << w->servicesGrid->model()->headerData(c, Qt::Horizontal).toString();
    }
    QCOMPARE(shownHeaders, headers);
    QCOMPARE(shownRow(w->servicesGrid, 0), (QStringList{"000001", "ANA LIMA", "LIMPEZA DO POSTO", "NO SETOR DE OBRAS"}));
    QCOMPARE(shownRow(w->servicesGrid, 1).mid(0, 2), (QStringList{"000002", "ANA LIMA"}));
    // A description's line breaks shown as spaces, on one line.
    const int history = w->servicesGrid->horizontalHeader()->logicalIndex(2);
    const auto *delegate = qobject_cast<QStyledItemDelegate *>(w->servicesGrid->itemDelegateForColumn(history));
    QVERIFY(delegate);
    const QString drawn = delegate->displayText(
        w->servicesGrid->model()->index(1, history).data(), QLocale());
    QCOMPARE(drawn, QStringLiteral("PINTURA DA ESCOLA SEGUNDA LINHA"));

    w->applyButton->click();
    w->addButton->click();
    w->servicesGrid->selectRow(1);
    answerDetails("20,00");
    w->addButton->click();
    QCOMPARE(w->printList().size(), 2);
    const QStringList first = shownRow(w->printListGrid, 0);
    const QStringList second = shownRow(w->printListGrid, 1);
    QCOMPARE(first.mid(0, 3), (QStringList{"000001", "ANA LIMA", "LIMPEZA DO POSTO"}));
    QCOMPARE(second.mid(0, 2), (QStringList{"000002", "ANA LIMA"}));
    QVERIFY(first != second);
    // The whole name and competence, wherever a column cuts them.
    QCOMPARE(shownRow(w->printListGrid, 0, Qt::ToolTipRole).value(1), QStringLiteral("ANA LIMA"));
    QCOMPARE(shownRow(w->printListGrid, 0, Qt::ToolTipRole).last(), details->period());
}

void TstBatchWindow::deleteKeyRemovesTheSelectedEntry_data()
{
    QTest::addColumn<Prompter::Answer>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("Sim removes the selected one") << Prompter::Answer::Yes << QStringList{"000001"};
    QTest::newRow("Não keeps both") << Prompter::Answer::No << QStringList{"000001", "000003"};
}

void TstBatchWindow::deleteKeyRemovesTheSelectedEntry()
{
    QFETCH(Prompter::Answer, answer);
    QFETCH(QStringList, left);
    w->applyButton->click();
    w->addButton->click();
    w->servicesGrid->selectRow(2);
    w->addButton->click();
    QCOMPARE(w->printListGrid->currentIndex().row(), 1); // BETO's
    p->answers = {answer};
    w->printListGrid->setFocus();
    QTest::keyClick(w->printListGrid, Qt::Key_Delete);
    QCOMPARE(p->lastText(), QStringLiteral("Excluir este recibo da lista de impressão?\n\nBETO — R$\u00A01.000,00"));
    QStringList docs;
    for (const BatchEntry &e : w->printList())
        docs << e.Doc;
    QCOMPARE(docs, left);
    QCOMPARE(w->printListGrid->model()->rowCount(), left.size());
}

void TstBatchWindow::longCompetenceIsQuestionedNotCut_data()
{
    QTest::addColumn<Prompter::Answer>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("kept");
    const QString doubled = QStringLiteral("REFERENTE A DEZEMBRO/2026DEZEMBRO/2026DEZEMBRO");
    QTest::newRow("Não goes back to the field") << Prompter::Answer::No << false << doubled;
    QTest::newRow("Sim keeps what the receipt holds") << Prompter::Answer::Yes << true << doubled.left(40);
}

// A competence longer than the receipt holds is shown whole while typed and
// questioned at OK, never cut silently.
void TstBatchWindow::longCompetenceIsQuestionedNotCut()
{
    QFETCH(Prompter::Answer, answer);
    QFETCH(bool, accepted);
    QFETCH(QString, kept);
    const QString doubled = QStringLiteral("REFERENTE A DEZEMBRO/2026DEZEMBRO/2026DEZEMBRO");
    ReceiptDetailsDialog &d = *details;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.amountEdit->setText(QStringLiteral("100,00"));
    d.periodEdit->clear();
    QTest::keyClicks(d.periodEdit, doubled);
    QCOMPARE(d.periodEdit->text(), doubled); // not cut while typing
    // The field is wide enough to show a full competence.
    QVERIFY(d.periodEdit->width() > d.periodEdit->fontMetrics().horizontalAdvance(doubled.left(40)));
    p->answers = {answer};
    d.confirmDetails();
    QCOMPARE(p->lastText(), QStringLiteral("A competência tem 46 caracteres e o recibo guarda 40. Gravar só \"%1\"?")
                                .arg(doubled.left(40)));
    QCOMPARE(p->boxes.last().buttons, Prompter::Buttons::YesNoDefaultNo);
    QCOMPARE(d.result() == QDialog::Accepted, accepted);
    QCOMPARE(d.period(), kept);
    if (!accepted) {
        QCoreApplication::processEvents();
        QCOMPARE(d.periodEdit->selectedText(), doubled.mid(40));
    }
    d.hide();
}

// The second row is shaded across the whole row, in the columns cut on one
// line as in the others.
void TstBatchWindow::evenRowsShadedInEveryColumn()
{
    w->applyButton->click();
    w->addButton->click();
    w->servicesGrid->selectRow(1);
    w->addButton->click();
    for (QTableView *grid : {w->servicesGrid, w->printListGrid}) {
        QVERIFY(grid->model()->rowCount() >= 2);
        grid->selectRow(0);
        const QImage shown = grid->viewport()->grab().toImage();
        int checked = 0;
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            if (grid->isColumnHidden(c))
                continue;
            const QRect cell = grid->visualRect(grid->model()->index(1, c));
            if (cell.isEmpty() || !shown.rect().contains(cell.topLeft() + QPoint(1, 1)))
                continue;
            QCOMPARE(QColor(shown.pixel(cell.topLeft() + QPoint(1, 1))).name(), RowShadingDelegate::shade().name());
            ++checked;
        }
        QVERIFY(checked >= 4);
    }
}

QTEST_MAIN(TstBatchWindow)
#include "tst_batchwindow.moc"

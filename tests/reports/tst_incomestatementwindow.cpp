/*
 * Checks that the income statement window turns its year, department and supplier choices into a
 * statement filter and prints through a dialog. It also checks that its paying-sources dialog
 * lists and saves a name for each CNPJ. Each test uses a temporary database and a scripted
 * prompter. The window's runDialog hook is replaced, so no dialog ever blocks and the test can see
 * or drive whichever dialog the window opens. Within a test, every click reuses the same window
 * and prompter, so prompter boxes pile up and later checks count on the earlier steps.
 */
#include "support/testsupport.h"

#include "data/prompter.h"
#include "reports/payingsourcestore.h"
#include "reports/ui/incomestatementwindow.h"
#include "reports/ui/payingsourcesdialog.h"
#include "data/ui/application.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

// The statement window hands the year and the chosen department and supplier
// to the statements, and prints through the options dialog; its sources'
// window names each CNPJ.
class TstIncomeStatementWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setupApplication(*qApp); }
    void choicesReachTheStatements();
    void sourcesAreNamedPerCnpj();
};

void TstIncomeStatementWindow::choicesReachTheStatements()
{
    TempDatabase t;
    // Only department 000002 gets a receipt below, which makes OBRAS (000003) the case with
    // nothing to print.
    t.db->exec("INSERT INTO tbSec (COD, DESCRICAO) VALUES ('000002', 'SAUDE'), ('000003', 'OBRAS')");
    t.db->exec("INSERT INTO tbForn (CODIGO, NOME, CPF) VALUES ('000001', 'ANA', '52998224725'), "
               "('000002', 'BETO', '12345678909')");
    // The single receipt belongs to supplier 000001 in department 000002 in 2026, so only that
    // year, department and supplier together have data.
    t.db->exec("INSERT INTO tbRecibos (Cod, Forn, Secretaria, Data, Tipo, Total, BaseIR, Inss, Irrf) VALUES "
               "('000001', '000001', '000002', '2026-05-04', 'SERVIÇOS', 6000, 100, 660, 380.02)");
    ScriptedPrompter p;
    IncomeStatementWindow w(*t.db, p);
    QStringList dialogs;
    // The folder path is built from the ZELVARIN_SOURCE_DIR environment variable, so this test
    // expects that variable to be set.
    w.layoutFolder = qEnvironmentVariable("ZELVARIN_SOURCE_DIR") + QStringLiteral("/Relatrios");
    // Records each dialog's title and answers Rejected, as if the user cancelled, so the print
    // goes no further than the first dialog.
    w.runDialog = [&](QDialog &d) {
        dialogs << d.windowTitle();
        return int(QDialog::Rejected);
    };
    QCOMPARE(w.windowTitle(), QStringLiteral("Zelvarin - Comprovante de Rendimentos"));
    // The year starts at the previous calendar year, and both combos start on their "all" entries.
    QCOMPARE(w.yearEdit->value(), QDate::currentDate().year() - 1);
    QCOMPARE(w.departmentBox->currentText(), QStringLiteral("TODAS"));
    QCOMPARE(w.supplierBox->currentText(), QStringLiteral("TODOS"));

    w.yearEdit->setValue(2026);
    w.departmentBox->setCurrentText(QStringLiteral("OBRAS"));
    // The filter carries the department's code rather than its description.
    QCOMPARE(w.filter().department, QStringLiteral("000003"));
    w.printButton->click();
    // With no receipts for OBRAS, the window only reports that there is nothing to print and opens
    // no dialog.
    QCOMPARE(p.texts(), QStringList{"Não existem dados para serem impressos!"});
    QVERIFY(dialogs.isEmpty());

    w.departmentBox->setCurrentText(QStringLiteral("SAUDE"));
    w.supplierBox->setCurrentText(QStringLiteral("ANA"));
    const IncomeStatement::Filter f = w.filter();
    QCOMPARE(f.year, 2026);
    // Department and supplier are both turned into codes, here 000002 and 000001.
    QCOMPARE(f.department + u'|' + f.supplier, QStringLiteral("000002|000001"));
    w.printButton->click();
    // The one box is the earlier "no data" message, so this print added none; on failure, the
    // texts are joined to show what was asked.
    QVERIFY2(p.boxes.size() == 1, qPrintable(p.texts().join(u"/")));
    // Exactly one dialog opened, and it has the same title as the window.
    QCOMPARE(dialogs, QStringList{"Zelvarin - Comprovante de Rendimentos"});
}

void TstIncomeStatementWindow::sourcesAreNamedPerCnpj()
{
    TempDatabase t;
    const Database &db = *t.db;
    // Two departments share the same CNPJ digits written in different formats, and the third has
    // an empty CNPJ.
    db.exec("INSERT INTO tbSec (COD, DESCRICAO, CNPJ) VALUES ('000002', 'SAUDE', '12.345.678/0001-90'), "
            "('000003', 'OBRAS', '12345678000190'), ('000004', 'CONSELHO', '')");
    ScriptedPrompter p;
    IncomeStatementWindow w(db, p);
    QStringList titles, rows;
    // Each queued answer is handed to the prompter just before the dialog is closed.
    QList<int> answers; // to "Salvar as alterações?" on closing
    w.runDialog = [&](QDialog &d) {
        titles << d.windowTitle();
        // Dialogs other than the paying-sources one are rejected unchanged.
        auto *sources = dynamic_cast<PayingSourcesDialog *>(&d);
        if (!sources)
            return int(QDialog::Rejected);
        QTableWidget *grid = sources->sourcesGrid;
        // Each row is captured as its cells joined with '|' before any edit, so rows shows what
        // the dialog loaded.
        for (int row = 0; row < grid->rowCount(); ++row) {
            QStringList cells;
            for (int c = 0; c < grid->columnCount(); ++c)
                cells << grid->item(row, c)->text();
            rows << cells.join(u'|');
        }
        grid->item(0, PayingSourcesDialog::NameColumn)->setText(QStringLiteral("MUNICÍPIO DE TORVALINDA"));
        // With no queued answer the edit is saved with the button; otherwise a second edit is made
        // and the dialog is closed, which raises the save prompt.
        if (answers.isEmpty()) {
            sources->saveButton->click();
        } else {
            grid->item(0, PayingSourcesDialog::NameColumn)->setText(QStringLiteral("PREFEITURA"));
            p.answers << answers.takeFirst();
            sources->close();
        }
        return int(QDialog::Accepted);
    };
    // Saved with "Gravar": one CNPJ, its two departments.
    w.sourcesButton->click();
    QCOMPARE(titles, QStringList{"Zelvarin - Fontes Pagadoras"});
    // One row stands for both formats of the CNPJ, listing its two departments alphabetically; the
    // empty CNPJ gets no row, and the name starts blank.
    QCOMPARE(rows, QStringList{"12.345.678/0001-90|OBRAS, SAUDE|"});
    // The stored name is found by the bare digits even though the grid shows the punctuated form.
    QCOMPARE(PayingSourceStore::name(db, QStringLiteral("12345678000190")), QStringLiteral("MUNICÍPIO DE TORVALINDA"));
    // Saving with the button asks nothing.
    QVERIFY(p.boxes.isEmpty());

    // Closing with a change asks; No leaves the stored name.
    rows.clear();
    answers << Prompter::IdNo;
    w.sourcesButton->click();
    // Reopening shows the stored name in the last column.
    QCOMPARE(rows, QStringList{"12.345.678/0001-90|OBRAS, SAUDE|MUNICÍPIO DE TORVALINDA"});
    QCOMPARE(p.texts(), QStringList{"Salvar as alterações?"});
    QCOMPARE(p.boxes[0].buttons, Prompter::Buttons::YesNoCancel);
    // Answering No keeps the first saved name.
    QCOMPARE(PayingSourceStore::name(db, QStringLiteral("12345678000190")), QStringLiteral("MUNICÍPIO DE TORVALINDA"));

    // Yes stores it.
    answers << Prompter::IdYes;
    w.sourcesButton->click();
    // Closing again asked a second time.
    QCOMPARE(p.boxes.size(), 2);
    QCOMPARE(PayingSourceStore::name(db, QStringLiteral("12345678000190")), QStringLiteral("PREFEITURA"));
}

QTEST_MAIN(TstIncomeStatementWindow)
#include "tst_incomestatementwindow.moc"

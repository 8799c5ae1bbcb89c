#include "support/testsupport.h"

#include "data/prompter.h"
#include "reports/ui/incomestatementwindow.h"
#include "shell/ui/application.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

// The statement window hands the year and the chosen department and supplier
// to the statements, and prints through the options dialog.
class TstIncomeStatementWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setupApplication(*qApp); }
    void choicesReachTheStatements();
};

void TstIncomeStatementWindow::choicesReachTheStatements()
{
    TempDatabase t;
    t.db->exec("INSERT INTO tbSec (COD, DESCRICAO) VALUES ('000002', 'SAUDE'), ('000003', 'OBRAS')");
    t.db->exec("INSERT INTO tbForn (CODIGO, NOME, CPF) VALUES ('000001', 'ANA', '52998224725'), "
               "('000002', 'BETO', '12345678909')");
    t.db->exec("INSERT INTO tbRecibos (Cod, Forn, Secretaria, Data, Tipo, Total, BaseIR, Inss, Irrf) VALUES "
               "('000001', '000001', '000002', '2026-05-04', 'SERVIÇOS', 6000, 100, 660, 380.02)");
    ScriptedPrompter p;
    IncomeStatementWindow w(*t.db, p);
    QStringList dialogs;
    w.layoutFolder = qEnvironmentVariable("ZELVARIN_SOURCE_DIR") + QStringLiteral("/Relatrios");
    w.runDialog = [&](QDialog &d) {
        dialogs << d.windowTitle();
        return int(QDialog::Rejected);
    };
    QCOMPARE(w.windowTitle(), QStringLiteral("Comprovante de Rendimentos"));
    QCOMPARE(w.yearEdit->value(), QDate::currentDate().year() - 1);
    QCOMPARE(w.departmentBox->currentText(), QStringLiteral("TODAS"));
    QCOMPARE(w.supplierBox->currentText(), QStringLiteral("TODOS"));

    w.yearEdit->setValue(2026);
    w.departmentBox->setCurrentText(QStringLiteral("OBRAS"));
    QCOMPARE(w.filter().department, QStringLiteral("000003"));
    w.printButton->click();
    QCOMPARE(p.texts(), QStringList{"Não existem dados para serem impressos!"});
    QVERIFY(dialogs.isEmpty());

    w.departmentBox->setCurrentText(QStringLiteral("SAUDE"));
    w.supplierBox->setCurrentText(QStringLiteral("ANA"));
    const IncomeStatement::Filter f = w.filter();
    QCOMPARE(f.year, 2026);
    QCOMPARE(f.department + u'|' + f.supplier, QStringLiteral("000002|000001"));
    w.printButton->click();
    QVERIFY2(p.boxes.size() == 1, qPrintable(p.texts().join(u"/")));
    QCOMPARE(dialogs, QStringList{"Visualização dos recibos"});
}

QTEST_MAIN(TstIncomeStatementWindow)
#include "tst_incomestatementwindow.moc"

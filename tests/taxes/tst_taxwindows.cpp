#include "data/prompter.h"
#include "data/ui/dbnavigator.h"
#include "registries/windowtesting.h"
#include "shell/ui/application.h"
#include "support/testsupport.h"
#include "taxes/ui/taxsettingswindow.h"
#include "taxes/ui/incometaxbracketswindow.h"
#include "registries/ui/sectionband.h"
#include "receipts/receiptgenerator.h"
#include "receipts/receiptkind.h"
#include "data/query.h"

#include <QLabel>
#include <QToolButton>

// The tax settings window's amounts and the IRRF bracket window's own button
// handling and field locking.
class TstTaxWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setupApplication(*qApp); }
    void settingsStoreAmountsInCents_data();
    void settingsStoreAmountsInCents();
    void rulesInForceShownAndStored();
    void rulesInForceRefuseWhatTheyCannotMean_data();
    void rulesInForceRefuseWhatTheyCannotMean();
    void bracketWindowOpensWithNothingLocked();
    void newBracketStoredLocksRateAndBounds();
    void storeAnsweredNoKeepsBothButtons();
    void cancelLocksAndRestores();
    void deleteAsksApagarEstaFaixaAndShowsTheFirst();
    void refusedStoreIsToldInTheStatusBar();
    void shownTextsReadBackAndNonNumbersAreRefused();
    void typingWhileBrowsingStartsEditing();
    void noFunctionKeysAndNoClosingWhileEditing();
    void failedCodeLeavesTheCodeEmptySilently();
    void newSettingsReachTheNextReceipt();
};

namespace {
bool browseButtons(IncomeTaxBracketsWindow &w)
{
    return w.newButton->isEnabled() && w.editButton->isEnabled() && w.deleteButton->isEnabled() && w.closeButton->isEnabled()
        && w.navigator->isEnabled() && !w.saveButton->isEnabled() && !w.cancelButton->isEnabled();
}
bool editingButtons(IncomeTaxBracketsWindow &w)
{
    return !w.newButton->isEnabled() && !w.editButton->isEnabled() && !w.deleteButton->isEnabled() && !w.closeButton->isEnabled()
        && !w.navigator->isEnabled() && w.saveButton->isEnabled() && w.cancelButton->isEnabled();
}
// Alicota, Piso, Teto locked; Cod and Pdeducao never.
bool locked(IncomeTaxBracketsWindow &w)
{
    return w.rateEdit->isReadOnly() && w.floorEdit->isReadOnly() && w.ceilingEdit->isReadOnly() && !w.codeEdit->isReadOnly()
        && !w.deductionEdit->isReadOnly();
}
bool unlocked(IncomeTaxBracketsWindow &w)
{
    return !w.codeEdit->isReadOnly() && !w.rateEdit->isReadOnly() && !w.floorEdit->isReadOnly() && !w.ceilingEdit->isReadOnly()
        && !w.deductionEdit->isReadOnly();
}
void retype(QLineEdit *edit, const QString &text)
{
    focusOn(edit);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}
} // namespace

void TstTaxWindows::settingsStoreAmountsInCents_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::newRow("thousands and cents") << "1.000,50" << 1000.5;
    QTest::newRow("a zero ceiling") << "0" << 0.0;
    QTest::newRow("half a cent rounds up") << "932,315" << 932.32;
    QTest::newRow("point as decimal separator") << "1000.5" << 1000.5;
}

void TstTaxWindows::settingsStoreAmountsInCents()
{
    QFETCH(QString, typed);
    QFETCH(double, stored);
    TempDatabase t;
    ScriptedPrompter p;
    TaxSettingsWindow w(*t.db, p);
    QVERIFY(showActive(w));
    QVERIFY(!w.newButton && !w.deleteButton && !w.navigator && !w.searchButton && !w.keyLegend);
    press(w, Qt::Key_F5);
    QCOMPARE(w.inssCeilingEdit->text(), QStringLiteral("932,31")); // plain while editing
    retype(w.inssCeilingEdit, typed);
    press(w, Qt::Key_Tab);
    press(w, Qt::Key_F10);
    QCOMPARE(p.texts(), QStringList{"Confirma as informações?"});
    QCOMPARE(scalar(*t.db, "SELECT Inss FROM tbCod").toDouble(), stored);
    QVERIFY(w.inssCeilingEdit->text().startsWith("R$")); // currency while browsing
}

void TstTaxWindows::rulesInForceShownAndStored()
{
    TempDatabase t;
    ScriptedPrompter p;
    TaxSettingsWindow w(*t.db, p);
    QVERIFY(showActive(w));
    const QList<QLineEdit *> rules{w.inssMesEdit, w.descSimpEdit, w.redIsentoEdit, w.redLimiteEdit,
                                   w.redAEdit, w.redBEdit, w.minIrrfEdit};
    QStringList shown;
    for (QLineEdit *edit : rules) {
        shown << edit->text().replace(QChar(0xA0), u' ');
        QVERIFY(edit->isReadOnly());
    }
    QCOMPARE(shown, (QStringList{"1", "R$ 607,20", "R$ 5.000,00", "R$ 7.350,00", "R$ 978,62", "0,133145", "R$ 10,00"}));
    QStringList sections;
    for (const QWidget *child : w.findChildren<QWidget *>()) {
        if (const auto *band = dynamic_cast<const SectionBand *>(child))
            sections << band->caption();
    }
    QCOMPARE(sections, (QStringList{"Informações do tributo", "Regras em vigor"}));

    press(w, Qt::Key_F5);
    focusOn(w.redLimiteEdit);
    QVERIFY(w.hintPanel()->text().contains(QStringLiteral("Lei 15.270/2025")));
    focusOn(w.minIrrfEdit);
    QVERIFY(w.hintPanel()->text().contains(QStringLiteral("Lei 9.430/1996")));
    retype(w.redLimiteEdit, "0");
    retype(w.redBEdit, "0,15");
    retype(w.inssMesEdit, "0");
    press(w, Qt::Key_Tab);
    press(w, Qt::Key_F10);
    QCOMPARE(p.texts(), QStringList{"Confirma as informações?"});
    QCOMPARE(fields(*t.db, "SELECT InssMes, RedLimite, RedB, DescSimp FROM tbCod"),
             QStringLiteral("0|0.0|0.15|607.2"));
}

void TstTaxWindows::rulesInForceRefuseWhatTheyCannotMean_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::newRow("month INSS is 1 or 0") << "inssMesEdit" << "2";
    QTest::newRow("no negative discount") << "descSimpEdit" << "-607,20";
    QTest::newRow("no negative factor") << "redBEdit" << "-0,1";
}

void TstTaxWindows::rulesInForceRefuseWhatTheyCannotMean()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    TempDatabase t;
    ScriptedPrompter p;
    TaxSettingsWindow w(*t.db, p);
    QVERIFY(showActive(w));
    press(w, Qt::Key_F5);
    auto *edit = w.findChild<QLineEdit *>(field);
    QVERIFY(edit);
    retype(edit, typed);
    press(w, Qt::Key_Tab);
    press(w, Qt::Key_F10);
    QCOMPARE(p.boxes.size(), 1);
    QVERIFY(p.boxes.first().text != QStringLiteral("Confirma as informações?"));
    QCOMPARE(w.mode(), RegistryWindow::Mode::Editing);
    QCOMPARE(fields(*t.db, "SELECT InssMes, DescSimp, RedB FROM tbCod"),
             QStringLiteral("1|607.2|0.133145"));
}

void TstTaxWindows::bracketWindowOpensWithNothingLocked()
{
    TempDatabase t;
    ScriptedPrompter p;
    IncomeTaxBracketsWindow w(*t.db, p);
    QCOMPARE(w.windowTitle(), QStringLiteral("Tabelas de IR"));
    QVERIFY(browseButtons(w));
    QVERIFY(unlocked(w));
    QCOMPARE(w.codeEdit->text(), QStringLiteral("000001"));
    QCOMPARE(w.ceilingEdit->text(), QStringLiteral("R$ 2428,80"));
    QCOMPARE(w.rateEdit->text(), QStringLiteral("0,00%"));
}

void TstTaxWindows::newBracketStoredLocksRateAndBounds()
{
    TempDatabase t;
    ScriptedPrompter p;
    IncomeTaxBracketsWindow w(*t.db, p);
    QVERIFY(showActive(w));
    w.newButton->click();
    QCOMPARE(w.tbRegras().state(), Table::State::Insert);
    QVERIFY(editingButtons(w));
    QVERIFY(unlocked(w));
    QCOMPARE(w.codeEdit->text(), QStringLiteral("000006"));
    QCOMPARE(QApplication::focusWidget(), w.rateEdit);
    QTest::keyClicks(w.rateEdit, "27,5");
    retype(w.floorEdit, "5000");
    retype(w.ceilingEdit, "0");
    retype(w.deductionEdit, "1000,25");
    w.saveButton->click();
    QCOMPARE(p.texts(), QStringList{"Gravar as informações?"});
    QCOMPARE(w.tbRegras().state(), Table::State::Browse);
    QVERIFY(browseButtons(w));
    QVERIFY(locked(w));
    QCOMPARE(fields(*t.db, "SELECT Alicota, Piso, Teto, Pdeducao FROM tbIR WHERE Cod = '000006'"),
             QStringLiteral("27.5|5000.0|0.0|1000.25"));
    QCOMPARE(w.rateEdit->text(), QStringLiteral("27,50%"));
    QCOMPARE(w.floorEdit->text(), QStringLiteral("R$ 5000,00"));
    QVERIFY(w.messagePanel()->text().isEmpty());
}

void TstTaxWindows::storeAnsweredNoKeepsBothButtons()
{
    TempDatabase t;
    ScriptedPrompter p;
    IncomeTaxBracketsWindow w(*t.db, p);
    QVERIFY(showActive(w));
    w.editButton->click();
    retype(w.rateEdit, "8");
    p.answers = {Prompter::IdNo};
    w.saveButton->click();
    QCOMPARE(w.tbRegras().state(), Table::State::Edit);
    QVERIFY(editingButtons(w));
    QCOMPARE(w.rateEdit->text(), QStringLiteral("8"));
    QCOMPARE(scalar(*t.db, "SELECT Alicota FROM tbIR WHERE Cod = '000001'").toDouble(), 0.0);
}

void TstTaxWindows::cancelLocksAndRestores()
{
    TempDatabase t;
    ScriptedPrompter p;
    IncomeTaxBracketsWindow w(*t.db, p);
    QVERIFY(showActive(w));
    w.editButton->click();
    retype(w.ceilingEdit, "1");
    w.cancelButton->click();
    QCOMPARE(p.texts(), QStringList{"Abandonar alterações?"});
    QCOMPARE(w.tbRegras().state(), Table::State::Browse);
    QVERIFY(browseButtons(w));
    QVERIFY(locked(w));
    QCOMPARE(w.ceilingEdit->text(), QStringLiteral("R$ 2428,80"));
    QCOMPARE(QApplication::focusWidget(), w.rateEdit);
}

void TstTaxWindows::deleteAsksApagarEstaFaixaAndShowsTheFirst()
{
    TempDatabase t;
    ScriptedPrompter p;
    IncomeTaxBracketsWindow w(*t.db, p);
    w.navigator->nextButton()->click();
    w.navigator->nextButton()->click();
    QCOMPARE(w.codeEdit->text(), QStringLiteral("000003"));
    p.answers = {Prompter::IdNo};
    w.deleteButton->click();
    QCOMPARE(w.codeEdit->text(), QStringLiteral("000003"));
    w.deleteButton->click(); // Yes
    QCOMPARE(p.texts(), (QStringList{"Apagar esta faixa?", "Apagar esta faixa?"}));
    QCOMPARE(scalar(*t.db, "SELECT count(*) FROM tbIR WHERE Cod = '000003'"), QStringLiteral("0"));
    QCOMPARE(w.codeEdit->text(), QStringLiteral("000001")); // the first, not the next

    t.db->exec("DELETE FROM tbIR");
    IncomeTaxBracketsWindow empty(*t.db, p);
    p.boxes.clear();
    empty.deleteButton->click();
    QVERIFY(p.boxes.isEmpty());
}

void TstTaxWindows::refusedStoreIsToldInTheStatusBar()
{
    TempDatabase t;
    ScriptedPrompter p;
    IncomeTaxBracketsWindow w(*t.db, p);
    QVERIFY(showActive(w));
    w.navigator->nextButton()->click();
    w.editButton->click();
    retype(w.codeEdit, "000001"); // the code of another bracket
    w.saveButton->click();
    QCOMPARE(w.messagePanel()->text(), QStringLiteral("Faixa não gravada: Já existe um registro com este código."));

    QCOMPARE(p.texts(), QStringList{"Gravar as informações?"}); // no box beyond the question
    QCOMPARE(w.tbRegras().state(), Table::State::Edit);
    QVERIFY(editingButtons(w));

    // An empty code is refused before the question; the bracket stays in edit.
    p.boxes.clear();
    w.codeEdit->clear();
    w.saveButton->click();
    QCOMPARE(w.messagePanel()->text(), QStringLiteral("Informe o código"));
    QVERIFY(p.boxes.isEmpty());
    QCOMPARE(QApplication::focusWidget(), w.codeEdit);
    QCOMPARE(w.tbRegras().state(), Table::State::Edit);

    retype(w.codeEdit, "000002");
    w.saveButton->click();
    QCOMPARE(w.tbRegras().state(), Table::State::Browse);
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbIR WHERE Cod IS NULL OR Cod = ''").scalar().toInt(), 0);
    QVERIFY(w.messagePanel()->text().isEmpty());
}

void TstTaxWindows::shownTextsReadBackAndNonNumbersAreRefused()
{
    TempDatabase t;
    ScriptedPrompter p;
    IncomeTaxBracketsWindow w(*t.db, p);
    QVERIFY(showActive(w));
    w.editButton->click();
    // leaving fields that still hold "R$ " and "%" is fine
    focusOn(w.floorEdit);
    focusOn(w.ceilingEdit);
    focusOn(w.deductionEdit);
    QVERIFY(p.boxes.isEmpty());
    retype(w.ceilingEdit, "muito");
    press(w, Qt::Key_Tab);
    QCOMPARE(p.boxes.size(), 1);
    QCOMPARE(p.boxes[0].icon, Prompter::Icon::Stop);
    QCOMPARE(QApplication::focusWidget(), w.ceilingEdit);
    retype(w.ceilingEdit, "R$ 2500,00");
    w.saveButton->click();
    QCOMPARE(w.tbRegras().state(), Table::State::Browse);
    QCOMPARE(fields(*t.db, "SELECT Teto, Piso FROM tbIR WHERE Cod = '000001'"), QStringLiteral("2500.0|0.0"));
    QCOMPARE(w.hintPanel()->text(), QString());
    focusOn(w.ceilingEdit);
    QCOMPARE(w.hintPanel()->text(), QStringLiteral("R$ 0,00 (zero) para teto no infinito"));
}

void TstTaxWindows::typingWhileBrowsingStartsEditing()
{
    TempDatabase t;
    ScriptedPrompter p;
    IncomeTaxBracketsWindow w(*t.db, p);
    QVERIFY(showActive(w));
    w.editButton->click();
    w.cancelButton->click();
    QVERIFY(locked(w));
    focusOn(w.deductionEdit);
    QTest::keyClick(w.deductionEdit, Qt::Key_End);
    QTest::keyClick(w.deductionEdit, Qt::Key_1);
    QCOMPARE(w.tbRegras().state(), Table::State::Edit);
    QVERIFY(editingButtons(w));
    QVERIFY(unlocked(w));
    QCOMPARE(QApplication::focusWidget(), w.deductionEdit);
    QCOMPARE(w.deductionEdit->text(), QStringLiteral("R$ 0,001"));

    t.db->exec("DELETE FROM tbIR");
    IncomeTaxBracketsWindow empty(*t.db, p);
    QVERIFY(showActive(empty));
    focusOn(empty.codeEdit);
    QTest::keyClicks(empty.codeEdit, "9");
    QCOMPARE(empty.tbRegras().state(), Table::State::Browse);
    QCOMPARE(empty.codeEdit->text(), QString());
}

void TstTaxWindows::noFunctionKeysAndNoClosingWhileEditing()
{
    TempDatabase t;
    ScriptedPrompter p;
    IncomeTaxBracketsWindow w(*t.db, p);
    QVERIFY(showActive(w));
    press(w, Qt::Key_F2);
    press(w, Qt::Key_F5);
    QCOMPARE(w.tbRegras().state(), Table::State::Browse);
    press(w, Qt::Key_Escape);
    QVERIFY(w.isVisible());
    press(w, Qt::Key_N, Qt::AltModifier);
    QCOMPARE(w.tbRegras().state(), Table::State::Insert);
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QVERIFY(p.boxes.isEmpty());
    w.cancelButton->click();
    QVERIFY(w.close());
}

void TstTaxWindows::failedCodeLeavesTheCodeEmptySilently()
{
    TempDatabase t;
    t.db->exec("UPDATE tbCod SET tbir = NULL");
    ScriptedPrompter p;
    IncomeTaxBracketsWindow w(*t.db, p);
    w.newButton->click();
    QCOMPARE(w.tbRegras().state(), Table::State::Insert);
    QCOMPARE(w.codeEdit->text(), QString());
    QVERIFY(p.boxes.isEmpty());
    QVERIFY(w.messagePanel()->text().isEmpty());
}

void TstTaxWindows::newSettingsReachTheNextReceipt()
{
    TempDatabase t;
    switchOffTaxRules(*t.db);
    ScriptedPrompter p;
    {
        TaxSettingsWindow settings(*t.db, p);
        QVERIFY(showActive(settings));
        press(settings, Qt::Key_F5);
        retype(settings.inssCeilingEdit, "100,00");
        press(settings, Qt::Key_Tab);
        press(settings, Qt::Key_F10);
    }
    {
        IncomeTaxBracketsWindow brackets(*t.db, p);
        QVERIFY(showActive(brackets));
        brackets.navigator->lastButton()->click();
        QCOMPARE(brackets.codeEdit->text(), QStringLiteral("000005"));
        brackets.editButton->click();
        retype(brackets.deductionEdit, "800");
        brackets.saveButton->click();
    }
    t.db->exec("INSERT INTO tbSec (COD, DESCRICAO) VALUES ('000002', 'SAUDE')");
    t.db->exec("INSERT INTO tbForn (CODIGO, NOME, DEP) VALUES ('000001', 'ANA', '0')");
    BatchEntry e;
    e.Doc = "000001";
    e.taxes.CodForn = "000001";
    e.taxes.CodSec = "000002";
    e.taxes.Valor = Money::fromCents(1000000);
    e.taxes.data = QDate(2026, 3, 5);
    e.taxes.BaseInss = 100;
    e.taxes.Inss = 11;
    e.taxes.BaseIR = 100;
    e.taxes.Tipo = ReceiptKind::Servicos;
    const QString code = ReceiptGenerator(*t.db).store(e).code;
    // With the new ceiling 100.00 and deduction 800.00: X = 10000 - 100 = 9900,
    // IRRF = 9900 x 27.5 % - 800 (the old values gave 932.31 and 1584.88).
    QCOMPARE(fields(*t.db, "SELECT Inss, Irrf FROM tbRecibos WHERE Cod = '" + code + "'"),
             QStringLiteral("100.0|1922.5"));
}

QTEST_MAIN(TstTaxWindows)
#include "tst_taxwindows.moc"

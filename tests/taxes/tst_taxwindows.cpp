#include "data/prompter.h"
#include "data/ui/dbnavigator.h"
#include "registries/windowtesting.h"
#include "data/ui/application.h"
#include "support/testsupport.h"
#include "taxes/ui/taxsettingswindow.h"
#include "taxes/ui/incometaxbracketswindow.h"
#include "registries/ui/sectionband.h"
#include "receipts/receiptgenerator.h"
#include "registries/receiptkind.h"
#include "data/dates.h"
#include "data/query.h"

#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>

// The tax settings window's rule sets and amounts, and the IRRF bracket
// window's sets, own button handling and field locking.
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
    void setListShowsEachSetAndFollowsTheKeys();
    void newRuleSetCopiesTheLatest_data();
    void newRuleSetCopiesTheLatest();
    void usedSetIsNotChanged();
    void bracketsOfTheChosenSet();
    void usedSetBracketsAreOnlyShown();
    void bracketWindowOpensWithNothingLocked();
    void newBracketStoredLocksRateAndBounds();
    void storeAnsweredNoKeepsBothButtons();
    void cancelLocksAndRestores();
    void deleteAsksApagarEstaFaixaAndShowsTheFirst();
    void refusedStoreIsToldInTheStatusBar();
    void shownTextsReadBackAndNonNumbersAreRefused();
    void typingWhileBrowsingStartsEditing();
    void noFunctionKeysAndClosingWhileEditingAsks();
    void failedCodeLeavesTheCodeEmptySilently();
    void changedSetReachesOnlyReceiptsDatedInIt();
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
QString shown(const QString &text)
{
    return QString(text).replace(QChar(0xA0), u' ');
}
// Column `column` of every row of the set list.
QStringList listColumn(const TaxSettingsWindow &w, int column)
{
    QStringList out;
    for (int row = 0; row < w.setList->rowCount(); ++row)
        out << shown(w.setList->item(row, column)->text());
    return out;
}
// A receipt as the look-back and the rule sets see it: only its date matters.
void receiptDated(const Database &db, const QString &code, const QString &isoDate)
{
    Query(db, "INSERT INTO tbRecibos (Cod, Data, Total) VALUES (:c, :d, 100)").bind("c", code).bind("d", isoDate).exec();
}
const QString Parameters2026 = "SELECT Inss, Dep, InssMes, DescSimp, RedIsento, RedLimite, RedA, RedB, RedMax, MinIRRF, "
                               "Sest, Senat, SestTeto FROM tbVigencias WHERE Desde = '2026-01-01'";
const QString Stored2026 = "932.31|189.59|1|607.2|5000.0|7350.0|978.62|0.133145|312.89|10.0|1.5|1.0|1";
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
    QCOMPARE(scalar(*t.db, "SELECT Inss FROM tbVigencias WHERE Desde = '2026-01-01'").toDouble(), stored);
    QCOMPARE(scalar(*t.db, "SELECT Inss FROM tbVigencias WHERE Desde = '2025-05-01'").toDouble(), 897.32); // only the set shown
    QVERIFY(w.inssCeilingEdit->text().startsWith("R$")); // currency while browsing
}

void TstTaxWindows::rulesInForceShownAndStored()
{
    TempDatabase t;
    ScriptedPrompter p;
    TaxSettingsWindow w(*t.db, p);
    QVERIFY(showActive(w));
    const QList<QLineEdit *> rules{w.inssMesEdit, w.descSimpEdit, w.redIsentoEdit, w.redLimiteEdit, w.redAEdit,
                                   w.redBEdit,    w.redMaxEdit,   w.minIrrfEdit,   w.sestEdit,      w.senatEdit};
    QStringList texts;
    for (QLineEdit *edit : rules) {
        texts << shown(edit->text());
        QVERIFY(edit->isReadOnly());
    }
    QCOMPARE(texts, (QStringList{"1", "R$ 607,20", "R$ 5.000,00", "R$ 7.350,00", "R$ 978,62", "0,133145", "R$ 312,89",
                                 "R$ 10,00", "1,50%", "1,00%"}));
    QCOMPARE(w.sinceEdit->text(), QStringLiteral("01/01/2026"));
    QStringList sections;
    for (const QWidget *child : w.findChildren<QWidget *>()) {
        if (const auto *band = dynamic_cast<const SectionBand *>(child))
            sections << band->caption();
    }
    QCOMPARE(sections, (QStringList{"Vigências", "Informações do tributo", "Regras em vigor"}));

    press(w, Qt::Key_F5);
    QVERIFY(w.sinceEdit->isReadOnly()); // the date names the set: never edited
    focusOn(w.redLimiteEdit);
    QVERIFY(w.hintPanel()->text().contains(QStringLiteral("Lei 15.270/2025")));
    focusOn(w.redMaxEdit);
    QVERIFY(w.hintPanel()->text().contains(QStringLiteral("Lei 15.270/2025")));
    focusOn(w.minIrrfEdit);
    QVERIFY(w.hintPanel()->text().contains(QStringLiteral("Lei 9.430/1996")));
    focusOn(w.senatEdit);
    QVERIFY(w.hintPanel()->text().contains(QStringLiteral("Lei 8.706/1993")));
    QCOMPARE(w.senatEdit->text(), QStringLiteral("1")); // plain while editing
    retype(w.redLimiteEdit, "0");
    retype(w.redBEdit, "0,15");
    retype(w.inssMesEdit, "0");
    retype(w.redMaxEdit, "300");
    retype(w.sestEdit, "2,5");
    press(w, Qt::Key_Tab);
    press(w, Qt::Key_F10);
    QCOMPARE(p.texts(), QStringList{"Confirma as informações?"});
    QCOMPARE(fields(*t.db, "SELECT InssMes, RedLimite, RedB, DescSimp, RedMax, Sest, Senat FROM tbVigencias "
                           "WHERE Desde = '2026-01-01'"),
             QStringLiteral("0|0.0|0.15|607.2|300.0|2.5|1.0"));
    QCOMPARE(shown(w.setList->item(3, 5)->text()), QStringLiteral("não")); // the list shows the reduction off
}

void TstTaxWindows::rulesInForceRefuseWhatTheyCannotMean_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("month INSS is 1 or 0") << "inssMesEdit" << "2" << false;
    QTest::newRow("no negative discount") << "descSimpEdit" << "-607,20" << false;
    QTest::newRow("no negative factor") << "redBEdit" << "-0,1" << false;
    QTest::newRow("no negative ceiling") << "inssCeilingEdit" << "-1" << false;
    QTest::newRow("no negative dependant") << "dependantDeductionEdit" << "-189,59" << false;
    QTest::newRow("no negative maximum reduction") << "redMaxEdit" << "-312,89" << false;
    QTest::newRow("no negative SEST") << "sestEdit" << "-1,5" << false;
    QTest::newRow("SENAT at most 100 %") << "senatEdit" << "100,01" << false;
    QTest::newRow("reduction limit below the exempt income") << "redLimiteEdit" << "4.999,99" << false;
    QTest::newRow("reduction limit at the exempt income") << "redLimiteEdit" << "5.000,00" << true;
    QTest::newRow("reduction off below the exempt income") << "redLimiteEdit" << "0" << true;
    QTest::newRow("SENAT of 100 %") << "senatEdit" << "100" << true;
}

void TstTaxWindows::rulesInForceRefuseWhatTheyCannotMean()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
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
    if (accepted) {
        QCOMPARE(p.lastText(), QStringLiteral("Confirma as informações?"));
        QCOMPARE(w.mode(), RegistryWindow::Mode::Browse);
        QVERIFY(fields(*t.db, Parameters2026) != Stored2026);
        return;
    }
    QVERIFY(p.boxes.first().text != QStringLiteral("Confirma as informações?"));
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(w.mode(), RegistryWindow::Mode::Editing);
    QCOMPARE(fields(*t.db, Parameters2026), Stored2026);
}

void TstTaxWindows::setListShowsEachSetAndFollowsTheKeys()
{
    TempDatabase t;
    receiptDated(*t.db, "000001", "2025-03-10");
    ScriptedPrompter p;
    TaxSettingsWindow w(*t.db, p);
    QVERIFY(showActive(w));
    QCOMPARE(listColumn(w, 0), (QStringList{"01/02/2024", "01/01/2025", "01/05/2025", "01/01/2026"}));
    QCOMPARE(listColumn(w, 1), (QStringList{"R$ 856,46", "R$ 897,32", "R$ 897,32", "R$ 932,31"}));
    QCOMPARE(listColumn(w, 2), (QStringList{"R$ 189,59", "R$ 189,59", "R$ 189,59", "R$ 189,59"}));
    QCOMPARE(listColumn(w, 3), (QStringList{"R$ 564,80", "R$ 564,80", "R$ 607,20", "R$ 607,20"}));
    QCOMPARE(listColumn(w, 4), (QStringList{"R$ 2.259,20", "R$ 2.259,20", "R$ 2.428,80", "R$ 2.428,80"}));
    QCOMPARE(listColumn(w, 5), (QStringList{"não", "não", "não", "R$ 5.000,00"}));
    QCOMPARE(listColumn(w, 6), (QStringList{"Não", "Sim", "Não", "Não"})); // the receipt of March 2025

    // The latest set first, the list holding the focus; the arrows choose.
    QCOMPARE(QApplication::focusWidget(), w.setList);
    QCOMPARE(w.setList->currentRow(), 3);
    QCOMPARE(w.sinceEdit->text(), QStringLiteral("01/01/2026"));
    press(w, Qt::Key_Up);
    QCOMPARE(w.sinceEdit->text(), QStringLiteral("01/05/2025"));
    QCOMPARE(shown(w.inssCeilingEdit->text()), QStringLiteral("R$ 897,32"));
    QCOMPARE(shown(w.redLimiteEdit->text()), QStringLiteral("R$ 0,00"));
    press(w, Qt::Key_Up);
    QCOMPARE(shown(w.descSimpEdit->text()), QStringLiteral("R$ 564,80"));
    press(w, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(w.sinceEdit->text(), QStringLiteral("01/02/2024"));
    QCOMPARE(shown(w.inssCeilingEdit->text()), QStringLiteral("R$ 856,46"));

    // While a set is edited the list stays where it is.
    press(w, Qt::Key_F5);
    QCOMPARE(w.mode(), RegistryWindow::Mode::Editing);
    QVERIFY(!w.setList->isEnabled());
    QVERIFY(!w.newSetButton->isEnabled());
    w.cancelButton->click();
    QVERIFY(w.setList->isEnabled());
    QVERIFY(w.newSetButton->isEnabled());
    QCOMPARE(w.setList->currentRow(), 0);
    QCOMPARE(w.sinceEdit->text(), QStringLiteral("01/02/2024"));
}

void TstTaxWindows::newRuleSetCopiesTheLatest_data()
{
    QTest::addColumn<QString>("typed"); // empty: the question abandoned
    QTest::addColumn<QString>("receiptOn");
    QTest::addColumn<QString>("refusal"); // empty: the set is made
    QTest::newRow("next January") << "01/01/2027" << "2026-12-31" << "";
    QTest::newRow("a day after the latest") << "02/01/2026" << "" << "";
    QTest::newRow("the latest's own date")
        << "01/01/2026" << "" << "A nova vigência deve começar depois de 01/01/2026, a última cadastrada.";
    QTest::newRow("before the latest")
        << "31/12/2025" << "" << "A nova vigência deve começar depois de 01/01/2026, a última cadastrada.";
    QTest::newRow("not a date") << "31/02/2027" << "" << "Informe a data da nova vigência como dd/mm/aaaa";
    QTest::newRow("receipts already issued from that date")
        << "01/01/2027" << "2027-01-02"
        << "Já há recibos emitidos a partir de 01/01/2027, calculados com a vigência de 01/01/2026: a nova "
           "vigência deve começar depois deles.";
    QTest::newRow("abandoned") << "" << "" << "";
}

void TstTaxWindows::newRuleSetCopiesTheLatest()
{
    QFETCH(QString, typed);
    QFETCH(QString, receiptOn);
    QFETCH(QString, refusal);
    TempDatabase t;
    if (!receiptOn.isEmpty())
        receiptDated(*t.db, "000001", receiptOn);
    ScriptedPrompter p;
    if (!typed.isEmpty())
        p.inputs = {typed};
    TaxSettingsWindow w(*t.db, p);
    QVERIFY(showActive(w));
    press(w, Qt::Key_F2);
    QCOMPARE(p.prompts, QStringList{"Vigência desde (dd/mm/aaaa):"});
    if (typed.isEmpty() || !refusal.isEmpty()) {
        QCOMPARE(p.texts(), refusal.isEmpty() ? QStringList() : QStringList{refusal});
        QCOMPARE(scalar(*t.db, "SELECT count(*) FROM tbVigencias"), QStringLiteral("4"));
        QCOMPARE(scalar(*t.db, "SELECT count(*) FROM tbIR"), QStringLiteral("20"));
        QCOMPARE(w.mode(), RegistryWindow::Mode::Browse);
        QCOMPARE(w.setList->rowCount(), 4);
        return;
    }

    // The new set is the latest's copy, with brackets of its own, and is
    // being edited.
    const QString since = Dates::fromTyped(typed).toString(Qt::ISODate);
    QCOMPARE(fields(*t.db, QString(Parameters2026).replace("2026-01-01", since)), Stored2026);
    QCOMPARE(fields(*t.db, "SELECT count(*), min(Cod), max(Cod) FROM tbIR WHERE Vigencia = '" + since + "'"),
             QStringLiteral("5|000021|000025"));
    QCOMPARE(fields(*t.db, "SELECT Piso, Teto, Alicota, Pdeducao FROM tbIR WHERE Cod = '000025'"),
             QStringLiteral("4664.69|0.0|27.5|908.73"));
    QCOMPARE(w.setList->rowCount(), 5);
    QCOMPARE(w.setList->currentRow(), 4);
    QCOMPARE(w.sinceEdit->text(), typed);
    QCOMPARE(w.mode(), RegistryWindow::Mode::Editing);
    QCOMPARE(QApplication::focusWidget(), w.inssCeilingEdit);
    retype(w.inssCeilingEdit, "988,07");
    press(w, Qt::Key_F10);
    QCOMPARE(scalar(*t.db, "SELECT Inss FROM tbVigencias WHERE Desde = '" + since + "'").toDouble(), 988.07);
    QCOMPARE(fields(*t.db, Parameters2026), Stored2026);
    QCOMPARE(shown(w.setList->item(4, 1)->text()), QStringLiteral("R$ 988,07"));
}

void TstTaxWindows::usedSetIsNotChanged()
{
    TempDatabase t;
    receiptDated(*t.db, "000001", "2026-03-05");
    ScriptedPrompter p;
    TaxSettingsWindow w(*t.db, p);
    QVERIFY(showActive(w));
    QCOMPARE(shown(w.setList->item(3, 6)->text()), QStringLiteral("Sim"));
    press(w, Qt::Key_F5);
    QCOMPARE(w.mode(), RegistryWindow::Mode::Browse);
    QCOMPARE(p.boxes.size(), 1);
    QCOMPARE(p.boxes[0].buttons, Prompter::Buttons::Ok);
    QVERIFY(p.lastText().startsWith("A vigência de 01/01/2026 já foi usada em recibos"));
    QVERIFY(p.lastText().contains("\"Nova vigência\""));
    QVERIFY(w.inssCeilingEdit->isReadOnly());
    QVERIFY(w.newSetButton->isEnabled());

    // A set without receipts is edited; one whose first receipt comes while it
    // is being edited is refused at the store, the values staying as typed.
    press(w, Qt::Key_Up);
    QCOMPARE(w.sinceEdit->text(), QStringLiteral("01/05/2025"));
    p.boxes.clear();
    press(w, Qt::Key_F5);
    QCOMPARE(w.mode(), RegistryWindow::Mode::Editing);
    retype(w.inssCeilingEdit, "1000");
    receiptDated(*t.db, "000002", "2025-06-10");
    press(w, Qt::Key_F10);
    QCOMPARE(p.texts().size(), 2); // the question, then the refusal
    QVERIFY(p.lastText().startsWith("A vigência de 01/05/2025 já foi usada em recibos"));
    QCOMPARE(w.mode(), RegistryWindow::Mode::Editing);
    QCOMPARE(w.inssCeilingEdit->text(), QStringLiteral("1000"));
    QCOMPARE(scalar(*t.db, "SELECT Inss FROM tbVigencias WHERE Desde = '2025-05-01'").toDouble(), 897.32);
}

void TstTaxWindows::bracketsOfTheChosenSet()
{
    TempDatabase t;
    ScriptedPrompter p;
    IncomeTaxBracketsWindow w(*t.db, p);
    QVERIFY(showActive(w));
    QStringList dates;
    for (int i = 0; i < w.setChooser->count(); ++i)
        dates << w.setChooser->itemText(i);
    QCOMPARE(dates, (QStringList{"01/02/2024", "01/01/2025", "01/05/2025", "01/01/2026"}));
    QCOMPARE(w.chosenSet(), QDate(2026, 1, 1));
    QCOMPARE(w.setStateLabel->text(), QString());

    w.chooseSet(QDate(2024, 2, 1));
    QCOMPARE(w.codeEdit->text(), QStringLiteral("000001"));
    QCOMPARE(w.ceilingEdit->text(), QStringLiteral("R$ 2.259,20"));
    w.navigator->lastButton()->click();
    QCOMPARE(w.codeEdit->text(), QStringLiteral("000005"));
    w.navigator->nextButton()->click(); // not into the next set
    QCOMPARE(w.codeEdit->text(), QStringLiteral("000005"));
    QCOMPARE(w.brackets().recordCount(), 5);

    w.chooseSet(QDate(2025, 1, 1));
    QCOMPARE(w.codeEdit->text(), QStringLiteral("000006"));
    w.newButton->click();
    QVERIFY(!w.setChooser->isEnabled());
    QCOMPARE(w.codeEdit->text(), QStringLiteral("000021"));
    QTest::keyClicks(w.rateEdit, "30");
    retype(w.floorEdit, "10000");
    w.saveButton->click();
    QVERIFY(w.setChooser->isEnabled());
    QCOMPARE(fields(*t.db, "SELECT Vigencia, Alicota, Piso FROM tbIR WHERE Cod = '000021'"),
             QStringLiteral("2025-01-01|30.0|10000.0"));
    QCOMPARE(scalar(*t.db, "SELECT count(*) FROM tbIR WHERE Vigencia = '2025-01-01'"), QStringLiteral("6"));
    QCOMPARE(scalar(*t.db, "SELECT count(*) FROM tbIR WHERE Vigencia = '2026-01-01'"), QStringLiteral("5"));
}

void TstTaxWindows::usedSetBracketsAreOnlyShown()
{
    TempDatabase t;
    receiptDated(*t.db, "000001", "2025-06-10");
    ScriptedPrompter p;
    IncomeTaxBracketsWindow w(*t.db, p);
    QVERIFY(showActive(w));
    w.chooseSet(QDate(2025, 5, 1));
    QCOMPARE(w.setStateLabel->text(), QStringLiteral("Usada em recibos: só consulta"));
    QCOMPARE(w.codeEdit->text(), QStringLiteral("000011"));
    const QString why = "A vigência de 01/05/2025 já foi usada em recibos: suas faixas não podem ser alteradas. "
                        "Crie uma nova vigência em Config. de Tributos.";
    for (QToolButton *button : {w.newButton, w.editButton, w.deleteButton}) {
        w.messagePanel()->clear();
        button->click();
        QCOMPARE(w.brackets().state(), Table::State::Browse);
        QVERIFY(browseButtons(w));
        QCOMPARE(w.messagePanel()->text(), why);
    }
    focusOn(w.deductionEdit);
    QTest::keyClick(w.deductionEdit, Qt::Key_End);
    QTest::keyClick(w.deductionEdit, Qt::Key_1);
    QCOMPARE(w.brackets().state(), Table::State::Browse);
    QCOMPARE(w.deductionEdit->text(), QStringLiteral("R$ 0,00"));
    QVERIFY(p.boxes.isEmpty()); // not even the question of Excluir
    QCOMPARE(scalar(*t.db, "SELECT count(*) FROM tbIR WHERE Vigencia = '2025-05-01'"), QStringLiteral("5"));

    // The next set has no receipts yet.
    w.chooseSet(QDate(2026, 1, 1));
    QCOMPARE(w.setStateLabel->text(), QString());
    QVERIFY(w.messagePanel()->text().isEmpty());
    w.editButton->click();
    QCOMPARE(w.brackets().state(), Table::State::Edit);
}

void TstTaxWindows::bracketWindowOpensWithNothingLocked()
{
    TempDatabase t;
    ScriptedPrompter p;
    IncomeTaxBracketsWindow w(*t.db, p);
    QCOMPARE(w.windowTitle(), QStringLiteral("Zelvarin - Tabelas de IR"));
    QVERIFY(browseButtons(w));
    QVERIFY(unlocked(w));
    QCOMPARE(w.codeEdit->text(), QStringLiteral("000016")); // the first of the latest set
    QCOMPARE(w.ceilingEdit->text(), QStringLiteral("R$ 2.428,80"));
    QCOMPARE(w.rateEdit->text(), QStringLiteral("0,00%"));
}

void TstTaxWindows::newBracketStoredLocksRateAndBounds()
{
    TempDatabase t;
    ScriptedPrompter p;
    IncomeTaxBracketsWindow w(*t.db, p);
    QVERIFY(showActive(w));
    w.newButton->click();
    QCOMPARE(w.brackets().state(), Table::State::Insert);
    QVERIFY(editingButtons(w));
    QVERIFY(unlocked(w));
    QCOMPARE(w.codeEdit->text(), QStringLiteral("000021"));
    QCOMPARE(QApplication::focusWidget(), w.rateEdit);
    QTest::keyClicks(w.rateEdit, "27,5");
    retype(w.floorEdit, "5000");
    retype(w.ceilingEdit, "0");
    retype(w.deductionEdit, "1000,25");
    w.saveButton->click();
    QCOMPARE(p.texts(), QStringList{"Gravar as informações?"});
    QCOMPARE(w.brackets().state(), Table::State::Browse);
    QVERIFY(browseButtons(w));
    QVERIFY(locked(w));
    QCOMPARE(fields(*t.db, "SELECT Alicota, Piso, Teto, Pdeducao, Vigencia FROM tbIR WHERE Cod = '000021'"),
             QStringLiteral("27.5|5000.0|0.0|1000.25|2026-01-01"));
    QCOMPARE(w.rateEdit->text(), QStringLiteral("27,50%"));
    QCOMPARE(w.floorEdit->text(), QStringLiteral("R$ 5.000,00"));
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
    p.answers = {Prompter::Answer::No};
    w.saveButton->click();
    QCOMPARE(w.brackets().state(), Table::State::Edit);
    QVERIFY(editingButtons(w));
    QCOMPARE(w.rateEdit->text(), QStringLiteral("8"));
    QCOMPARE(scalar(*t.db, "SELECT Alicota FROM tbIR WHERE Cod = '000016'").toDouble(), 0.0);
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
    QCOMPARE(w.brackets().state(), Table::State::Browse);
    QVERIFY(browseButtons(w));
    QVERIFY(locked(w));
    QCOMPARE(w.ceilingEdit->text(), QStringLiteral("R$ 2.428,80"));
    QCOMPARE(QApplication::focusWidget(), w.rateEdit);
}

void TstTaxWindows::deleteAsksApagarEstaFaixaAndShowsTheFirst()
{
    TempDatabase t;
    ScriptedPrompter p;
    IncomeTaxBracketsWindow w(*t.db, p);
    w.navigator->nextButton()->click();
    w.navigator->nextButton()->click();
    QCOMPARE(w.codeEdit->text(), QStringLiteral("000018"));
    p.answers = {Prompter::Answer::No};
    w.deleteButton->click();
    QCOMPARE(w.codeEdit->text(), QStringLiteral("000018"));
    w.deleteButton->click(); // Yes
    QCOMPARE(p.texts(), (QStringList{"Apagar esta faixa?", "Apagar esta faixa?"}));
    QCOMPARE(scalar(*t.db, "SELECT count(*) FROM tbIR WHERE Cod = '000018'"), QStringLiteral("0"));
    QCOMPARE(w.codeEdit->text(), QStringLiteral("000016")); // the first of the set, not the next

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
    retype(w.codeEdit, "000001"); // the code of a bracket of another set
    w.saveButton->click();
    QCOMPARE(w.messagePanel()->text(), QStringLiteral("Faixa não gravada: Já existe um registro com este código."));

    QCOMPARE(p.texts(), QStringList{"Gravar as informações?"}); // no box beyond the question
    QCOMPARE(w.brackets().state(), Table::State::Edit);
    QVERIFY(editingButtons(w));

    // An empty code is refused before the question; the bracket stays in edit.
    p.boxes.clear();
    w.codeEdit->clear();
    w.saveButton->click();
    QCOMPARE(w.messagePanel()->text(), QStringLiteral("Informe o código"));
    QVERIFY(p.boxes.isEmpty());
    QCOMPARE(QApplication::focusWidget(), w.codeEdit);
    QCOMPARE(w.brackets().state(), Table::State::Edit);

    retype(w.codeEdit, "000017");
    w.saveButton->click();
    QCOMPARE(w.brackets().state(), Table::State::Browse);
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
    QCOMPARE(w.brackets().state(), Table::State::Browse);
    QCOMPARE(fields(*t.db, "SELECT Teto, Piso FROM tbIR WHERE Cod = '000016'"), QStringLiteral("2500.0|0.0"));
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
    QCOMPARE(w.brackets().state(), Table::State::Edit);
    QVERIFY(editingButtons(w));
    QVERIFY(unlocked(w));
    QCOMPARE(QApplication::focusWidget(), w.deductionEdit);
    QCOMPARE(w.deductionEdit->text(), QStringLiteral("R$ 0,001"));

    t.db->exec("DELETE FROM tbIR");
    IncomeTaxBracketsWindow empty(*t.db, p);
    QVERIFY(showActive(empty));
    focusOn(empty.codeEdit);
    QTest::keyClicks(empty.codeEdit, "9");
    QCOMPARE(empty.brackets().state(), Table::State::Browse);
    QCOMPARE(empty.codeEdit->text(), QString());
}

void TstTaxWindows::noFunctionKeysAndClosingWhileEditingAsks()
{
    TempDatabase t;
    ScriptedPrompter p;
    IncomeTaxBracketsWindow w(*t.db, p);
    QVERIFY(showActive(w));
    press(w, Qt::Key_F2);
    press(w, Qt::Key_F5);
    QCOMPARE(w.brackets().state(), Table::State::Browse);
    press(w, Qt::Key_Escape);
    QVERIFY(w.isVisible());
    press(w, Qt::Key_N, Qt::AltModifier);
    QCOMPARE(w.brackets().state(), Table::State::Insert);
    p.answers = {Prompter::Answer::Cancel};
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QCOMPARE(p.texts(), QStringList{"Salvar as alterações?"});
    QCOMPARE(p.boxes[0].buttons, Prompter::Buttons::YesNoCancel);
    QCOMPARE(w.brackets().state(), Table::State::Insert);
    p.answers = {Prompter::Answer::No}; // Não: the new bracket is dropped and the window closes
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
}

void TstTaxWindows::failedCodeLeavesTheCodeEmptySilently()
{
    TempDatabase t;
    t.db->exec("UPDATE tbCod SET tbir = NULL");
    ScriptedPrompter p;
    IncomeTaxBracketsWindow w(*t.db, p);
    w.newButton->click();
    QCOMPARE(w.brackets().state(), Table::State::Insert);
    QCOMPARE(w.codeEdit->text(), QString());
    QVERIFY(p.boxes.isEmpty());
    QVERIFY(w.messagePanel()->text().isEmpty());
}

void TstTaxWindows::changedSetReachesOnlyReceiptsDatedInIt()
{
    TempDatabase t;
    switchOffTaxRules(*t.db);
    ScriptedPrompter p;
    {
        TaxSettingsWindow settings(*t.db, p);
        QVERIFY(showActive(settings));
        QCOMPARE(settings.sinceEdit->text(), QStringLiteral("01/01/2026"));
        press(settings, Qt::Key_F5);
        retype(settings.inssCeilingEdit, "100,00");
        press(settings, Qt::Key_Tab);
        press(settings, Qt::Key_F10);
    }
    {
        IncomeTaxBracketsWindow brackets(*t.db, p);
        QVERIFY(showActive(brackets));
        brackets.navigator->lastButton()->click();
        QCOMPARE(brackets.codeEdit->text(), QStringLiteral("000020"));
        brackets.editButton->click();
        retype(brackets.deductionEdit, "800");
        brackets.saveButton->click();
    }
    t.db->exec("INSERT INTO tbSec (COD, DESCRICAO) VALUES ('000002', 'SAUDE')");
    t.db->exec("INSERT INTO tbForn (CODIGO, NOME, DEP) VALUES ('000001', 'ANA', '0')");
    auto issue = [&](QDate date) {
        BatchEntry e;
        e.Doc = "000001";
        e.payment.beneficiary = "000001";
        e.payment.payingSource = "000002";
        e.payment.amount = Money::fromCents(1000000);
        e.payment.date = date;
        e.payment.rates.inssBase = 100;
        e.payment.rates.inss = 11;
        e.payment.rates.irBase = 100;
        e.payment.kind = ReceiptKind::Servicos;
        const QString code = ReceiptGenerator(*t.db).store(e).code;
        return fields(*t.db, "SELECT Inss, Irrf FROM tbRecibos WHERE Cod = '" + code + "'");
    };
    // With the new ceiling 100.00 and deduction 800.00: X = 10000 - 100 = 9900,
    // IRRF = 9900 x 27.5 % - 800 (the old values gave 932.31 and 1584.88).
    QCOMPARE(issue(QDate(2026, 3, 5)), QStringLiteral("100.0|1922.5"));
    // December 2025 keeps its own set: 897.32, and (10000 - 897.32) x 27.5 % - 908.73.
    QCOMPARE(issue(QDate(2025, 12, 10)), QStringLiteral("897.32|1594.51"));
}

QTEST_MAIN(TstTaxWindows)
#include "tst_taxwindows.moc"

#include "data/prompter.h"
#include "registries/ui/supplierwindow.h"
#include "registries/ui/classificationwindow.h"
#include "registries/ui/departmentwindow.h"
#include "registries/ui/servicewindow.h"
#include "data/ui/application.h"
#include "support/testsupport.h"
#include "taxes/ui/taxsettingswindow.h"
#include "windowtesting.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QToolButton>

#include <functional>
#include <memory>

// The behaviour all five registry windows share, run over each of them.
class TstRegistryWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setupApplication(*qApp); }
    void configurationsAndKeys_data() { windows(); }
    void configurationsAndKeys();
    void closingWhileEditingAsksToSave_data() { windows(); }
    void closingWhileEditingAsksToSave();
    void storeAnsweredNoKeepsEditing_data() { windows(); }
    void storeAnsweredNoKeepsEditing();
    void storeAnsweredYesStores_data() { windows(); }
    void storeAnsweredYesStores();
    void refusedStoreKeepsEditingAndSaysWhy_data() { windows(); }
    void refusedStoreKeepsEditingAndSaysWhy();
    void cancelledNewLeavesAGapInTheCodes_data() { windows(true); }
    void cancelledNewLeavesAGapInTheCodes();
    void failedCodeLeavesNoRecordStarted_data() { windows(true); }
    void failedCodeLeavesNoRecordStarted();
    void deleteOnEmptyTableAsksNothing_data() { windows(true); }
    void deleteOnEmptyTableAsksNothing();
    void deleteAsksAndRefusedDeleteSaysWhy_data() { windows(true); }
    void deleteAsksAndRefusedDeleteSaysWhy();

private:
    void windows(bool withNew = false);
};

struct Kind
{
    std::function<std::unique_ptr<RegistryWindow>(const Database &, Prompter &)> make;
    QString table;
    QString codeField;
    QString counter;
    QString firstField;
    QStringList switched;  // data controls
    QString codeControl;   // always read-only; empty when there is none
    QString valueField;    // a field the test changes, and the control bound to it
    QString valueControl;
};
Q_DECLARE_METATYPE(Kind)

namespace {

// One valid row in each register, so that Edit and Store pass validation.
void seedValidRows(const Database &db)
{
    Query(db, "INSERT INTO tbForn (CODIGO, NOME, CPF, RG, DEP) VALUES ('000001', 'ANA', '12345678909', '99', '0')").exec();
    Query(db, "INSERT INTO tbSec (COD, DESCRICAO, TituloOrd) VALUES ('000002', 'SAUDE', 'SECRETARIO')").exec();
    Query(db, "INSERT INTO tbServicos (Doc, Programa, Fornecedor, Secretaria, Tipo, Inss, BaseInss, Iss, BaseIR) "
              "VALUES ('000001', '000001', '000001', '000002', 'SERVIÇOS', 11, 20, 5, 100)")
        .exec();
}

template<typename W>
std::unique_ptr<RegistryWindow> make(const Database &db, Prompter &p)
{
    return std::make_unique<W>(db, p);
}

QWidget *child(QWidget &w, const QString &name)
{
    return w.findChild<QWidget *>(name);
}

bool isReadOnly(QWidget *control)
{
    if (auto *e = qobject_cast<QLineEdit *>(control))
        return e->isReadOnly();
    if (auto *m = qobject_cast<QPlainTextEdit *>(control))
        return m->isReadOnly();
    if (auto *c = qobject_cast<QComboBox *>(control))
        return c->lineEdit()->isReadOnly();
    return false;
}

// Browse: New, Edit, Delete, Close, search and navigator on; Store and Cancel off.
void verifyConfiguration(RegistryWindow &w, bool editing, const Kind &k)
{
    for (QToolButton *b : {w.newButton, w.editButton, w.deleteButton, w.closeButton, w.searchButton}) {
        if (b)
            QCOMPARE(b->isEnabled(), !editing);
    }
    QCOMPARE(w.saveButton->isEnabled(), editing);
    QCOMPARE(w.cancelButton->isEnabled(), editing);
    for (const QString &name : k.switched)
        QVERIFY2(isReadOnly(child(w, name)) == !editing, qPrintable(name));
    if (!k.codeControl.isEmpty())
        QVERIFY(isReadOnly(child(w, k.codeControl)));
}
} // namespace

void TstRegistryWindow::windows(bool withNew)
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("suppliers") << Kind{make<SupplierWindow>, "tbForn", "CODIGO", "Forn", "nameEdit",
                                       {"nameEdit", "cpfEdit", "rgEdit", "registeredEdit", "addressEdit", "districtEdit", "cityEdit",
                                        "stateBox", "cepEdit", "pisEdit", "birthEdit", "dependantsEdit", "phoneEdit", "mobileEdit", "notesEdit"},
                                       "codeEdit", "OBS", "notesEdit"};
    QTest::newRow("departments") << Kind{make<DepartmentWindow>, "tbSec", "COD", "Sec", "nameEdit",
                                         {"nameEdit", "addressEdit", "districtEdit", "cityEdit", "stateBox", "cepEdit", "cnpjEdit",
                                          "stateRegistrationEdit", "phoneEdit", "faxEdit", "authoriserTitleEdit", "authoriserEdit", "authoriserCpfEdit"},
                                         "codeEdit", "IE", "stateRegistrationEdit"};
    QTest::newRow("services") << Kind{make<ServiceWindow>, "tbServicos", "Doc", "Serv", "classificationEdit",
                                      {"classificationEdit", "supplierEdit", "departmentEdit", "sectorEdit", "typeBox", "descriptionMemo", "inssRateEdit",
                                       "inssBaseEdit", "issRateEdit", "irBaseEdit"},
                                      "", "Setor", "sectorEdit"};
    QTest::newRow("classifications") << Kind{make<ClassificationWindow>, "tbControles", "COD", "Sec", "descriptionEdit",
                                             {"codeEdit", "descriptionEdit"}, "", "DESCRICAO", "descriptionEdit"};
    if (!withNew)
        QTest::newRow("tax settings") << Kind{make<TaxSettingsWindow>, "tbVigencias", "Desde", "", "inssCeilingEdit",
                                              {"inssCeilingEdit", "dependantDeductionEdit", "inssMesEdit", "descSimpEdit",
                                               "redIsentoEdit", "redLimiteEdit", "redAEdit", "redBEdit", "redMaxEdit",
                                               "minIrrfEdit", "sestEdit", "senatEdit"},
                                              "sinceEdit", "Dep", "dependantDeductionEdit"};
}

void TstRegistryWindow::configurationsAndKeys()
{
    QFETCH(Kind, kind);
    TempDatabase t;
    seedValidRows(*t.db);
    ScriptedPrompter p;
    auto w = kind.make(*t.db, p);
    QVERIFY(showActive(*w));
    QCOMPARE(w->mode(), RegistryWindow::Mode::Browse);
    verifyConfiguration(*w, false, kind);

    // Shift+F5 acts as F5: Editing, focus on the first data field.
    press(*w, Qt::Key_F5, Qt::ShiftModifier);
    QCOMPARE(w->mode(), RegistryWindow::Mode::Editing);
    verifyConfiguration(*w, true, kind);
    QCOMPARE(QApplication::focusWidget(), child(*w, kind.firstField));

    // The keys of disabled buttons do nothing, Alt letters included (ESC asks
    // to save: closingWhileEditingAsksToSave).
    for (Qt::Key key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F5, Qt::Key_F6})
        press(*w, key);
    for (Qt::Key key : {Qt::Key_N, Qt::Key_A, Qt::Key_E, Qt::Key_F, Qt::Key_P})
        press(*w, key, Qt::AltModifier);
    QVERIFY(w->isVisible());
    QCOMPARE(w->mode(), RegistryWindow::Mode::Editing);
    QVERIFY(p.boxes.isEmpty());

    // Ctrl+F7 asks like F7 (the tax settings window has no F7: its button does).
    p.answers = {Prompter::IdNo};
    if (kind.table == "tbVigencias") {
        press(*w, Qt::Key_F7, Qt::ControlModifier);
        QVERIFY(p.boxes.isEmpty());
        press(*w, Qt::Key_C, Qt::AltModifier);
    } else {
        press(*w, Qt::Key_F7, Qt::ControlModifier);
    }
    QCOMPARE(p.texts(), QStringList{"Abandonar alterações?"});
    QCOMPARE(p.boxes[0].buttons, Prompter::Buttons::YesNoDefaultNo); // it loses what was typed
    QCOMPARE(w->mode(), RegistryWindow::Mode::Editing);
    w->cancelButton->click();
    QCOMPARE(w->mode(), RegistryWindow::Mode::Browse);
    verifyConfiguration(*w, false, kind);
    QCOMPARE(QApplication::focusWidget(), child(*w, kind.firstField));

    // Alt+A edits, ESC closes once browsing.
    press(*w, Qt::Key_A, Qt::AltModifier);
    QCOMPARE(w->mode(), RegistryWindow::Mode::Editing);
    w->cancelButton->click();
    press(*w, Qt::Key_Escape);
    QVERIFY(!w->isVisible());
}

void TstRegistryWindow::closingWhileEditingAsksToSave()
{
    QFETCH(Kind, kind);
    TempDatabase t;
    seedValidRows(*t.db);
    struct Case
    {
        bool byEsc; // else the window's X
        int answer;
        bool closed;
        bool saved;
    };
    // Não drops the change and closes, Cancelar keeps the window in Editing,
    // Sim stores and closes; ESC asks as the X does.
    for (const Case c : {Case{true, Prompter::IdNo, true, false}, Case{true, Prompter::IdCancel, false, false},
                         Case{false, Prompter::IdCancel, false, false}, Case{false, Prompter::IdYes, true, true}}) {
        ScriptedPrompter p;
        auto w = kind.make(*t.db, p);
        QVERIFY(showActive(*w));
        const QString code = kind.codeField.isEmpty() ? QString() : w->qrPadrao().text(kind.codeField);
        w->editButton->click();
        auto *edit = qobject_cast<QLineEdit *>(child(*w, kind.valueControl));
        focusOn(edit);
        edit->selectAll();
        QTest::keyClicks(edit, "12");
        p.answers = {c.answer};
        if (c.byEsc)
            press(*w, Qt::Key_Escape);
        else
            w->close();
        settle();
        QCOMPARE(p.texts(), QStringList{"Salvar as alterações?"});
        QCOMPARE(p.boxes[0].buttons, Prompter::Buttons::YesNoCancel);
        QCOMPARE(w->isVisible(), !c.closed);
        const QString where = code.isEmpty() ? QString() : QStringLiteral(" WHERE %1 = '%2'").arg(kind.codeField, code);
        const QString stored = scalar(*t.db, QStringLiteral("SELECT %1 FROM %2%3").arg(kind.valueField, kind.table, where));
        QVERIFY2((stored == "12" || stored.toDouble() == 12) == c.saved, qPrintable(stored));
        if (!c.closed) {
            QCOMPARE(w->mode(), RegistryWindow::Mode::Editing);
            QCOMPARE(QApplication::focusWidget(), child(*w, kind.firstField));
            p.answers = {Prompter::IdYes};
            w->cancelButton->click(); // "Abandonar alterações?" Sim
            QCOMPARE(w->mode(), RegistryWindow::Mode::Browse);
        }
    }
}

void TstRegistryWindow::storeAnsweredNoKeepsEditing()
{
    QFETCH(Kind, kind);
    TempDatabase t;
    seedValidRows(*t.db);
    ScriptedPrompter p;
    auto w = kind.make(*t.db, p);
    QVERIFY(showActive(*w));
    w->editButton->click();
    auto *edit = qobject_cast<QLineEdit *>(child(*w, kind.valueControl));
    focusOn(edit);
    edit->setText("7");
    focusOn(child(*w, kind.switched.value(kind.switched.indexOf(kind.valueControl) == 0 ? 1 : 0)));
    p.boxes.clear();
    p.answers = {Prompter::IdNo};
    press(*w, Qt::Key_F10);
    QCOMPARE(p.texts(), QStringList{"Confirma as informações?"});
    QCOMPARE(w->mode(), RegistryWindow::Mode::Editing);
    QCOMPARE(edit->text().left(1), QStringLiteral("7"));
    QVERIFY(w->saveButton->isEnabled());
    QCOMPARE(QApplication::focusWidget(), child(*w, kind.firstField));
}

void TstRegistryWindow::storeAnsweredYesStores()
{
    QFETCH(Kind, kind);
    TempDatabase t;
    seedValidRows(*t.db);
    ScriptedPrompter p;
    auto w = kind.make(*t.db, p);
    QVERIFY(showActive(*w));
    const QString code = kind.codeField.isEmpty() ? QString() : w->qrPadrao().text(kind.codeField);
    w->editButton->click();
    auto *edit = qobject_cast<QLineEdit *>(child(*w, kind.valueControl));
    focusOn(edit);
    edit->selectAll();
    QTest::keyClicks(edit, "12");
    press(*w, Qt::Key_F10); // without leaving the field
    QCOMPARE(p.texts(), QStringList{"Confirma as informações?"});
    QCOMPARE(w->mode(), RegistryWindow::Mode::Browse);
    verifyConfiguration(*w, false, kind);
    QCOMPARE(w->qrPadrao().number(kind.valueField) == 12 || w->qrPadrao().text(kind.valueField) == "12", true);
    if (!code.isEmpty())
        QCOMPARE(w->qrPadrao().text(kind.codeField), code); // the stored record stays current
    const QString where = kind.codeField.isEmpty() ? QString() : QStringLiteral(" WHERE %1 = '%2'").arg(kind.codeField, code);
    const QString stored = scalar(*t.db, QStringLiteral("SELECT %1 FROM %2%3").arg(kind.valueField, kind.table, where));
    QVERIFY2(stored == "12" || stored.toDouble() == 12, qPrintable(stored));
}

void TstRegistryWindow::refusedStoreKeepsEditingAndSaysWhy()
{
    QFETCH(Kind, kind);
    TempDatabase t;
    seedValidRows(*t.db);
    refuseInDatabase(*t.db, kind.table, "UPDATE", "registro bloqueado");
    ScriptedPrompter p;
    auto w = kind.make(*t.db, p);
    QVERIFY(showActive(*w));
    w->editButton->click();
    auto *edit = qobject_cast<QLineEdit *>(child(*w, kind.valueControl));
    focusOn(edit);
    edit->selectAll();
    QTest::keyClicks(edit, "12");
    press(*w, Qt::Key_F10);
    QCOMPARE(p.boxes.size(), 2);
    QCOMPARE(p.boxes[0].text, QStringLiteral("Confirma as informações?"));
    QCOMPARE(p.boxes[1].icon, Prompter::Icon::Stop);
    QVERIFY(p.boxes[1].text.contains("registro bloqueado"));
    QCOMPARE(w->mode(), RegistryWindow::Mode::Editing);
    verifyConfiguration(*w, true, kind);
    QCOMPARE(edit->text(), QStringLiteral("12"));
}

void TstRegistryWindow::cancelledNewLeavesAGapInTheCodes()
{
    QFETCH(Kind, kind);
    TempDatabase t;
    ScriptedPrompter p;
    Query(*t.db, QStringLiteral("UPDATE tbCod SET %1 = '000040'").arg(kind.counter)).exec();
    auto w = kind.make(*t.db, p);
    QVERIFY(showActive(*w));
    const QString rows = scalar(*t.db, "SELECT count(*) FROM " + kind.table);
    press(*w, Qt::Key_F2);
    QCOMPARE(w->mode(), RegistryWindow::Mode::Inserting);
    verifyConfiguration(*w, true, kind);
    QCOMPARE(QApplication::focusWidget(), child(*w, kind.firstField));
    QCOMPARE(w->qrPadrao().text(kind.codeField), QStringLiteral("000041"));
    press(*w, Qt::Key_F7); // answered Yes
    QCOMPARE(w->mode(), RegistryWindow::Mode::Browse);
    QCOMPARE(scalar(*t.db, "SELECT count(*) FROM " + kind.table), rows);
    press(*w, Qt::Key_F2);
    QCOMPARE(w->qrPadrao().text(kind.codeField), QStringLiteral("000042"));
}

void TstRegistryWindow::failedCodeLeavesNoRecordStarted()
{
    QFETCH(Kind, kind);
    TempDatabase t;
    seedValidRows(*t.db);
    ScriptedPrompter p;
    Query(*t.db, QStringLiteral("UPDATE tbCod SET %1 = NULL").arg(kind.counter)).exec();
    auto w = kind.make(*t.db, p);
    QVERIFY(showActive(*w));
    const QString shown = w->qrPadrao().text(kind.codeField);
    press(*w, Qt::Key_F2);
    QCOMPARE(p.boxes.size(), 1);
    QCOMPARE(p.boxes[0].icon, Prompter::Icon::Stop);
    QCOMPARE(w->mode(), RegistryWindow::Mode::Browse);
    QCOMPARE(w->qrPadrao().state(), Table::State::Browse);
    verifyConfiguration(*w, false, kind);
    QCOMPARE(w->qrPadrao().text(kind.codeField), shown);
    // the window closes: nothing is pending
    press(*w, Qt::Key_Escape);
    QVERIFY(!w->isVisible());
}

void TstRegistryWindow::deleteOnEmptyTableAsksNothing()
{
    QFETCH(Kind, kind);
    TempDatabase t;
    t.db->exec("DELETE FROM " + kind.table);
    ScriptedPrompter p;
    auto w = kind.make(*t.db, p);
    QVERIFY(showActive(*w));
    press(*w, Qt::Key_F6);
    press(*w, Qt::Key_F5); // nothing to edit either
    QVERIFY(p.boxes.isEmpty());
    QCOMPARE(w->mode(), RegistryWindow::Mode::Browse);
}

void TstRegistryWindow::deleteAsksAndRefusedDeleteSaysWhy()
{
    QFETCH(Kind, kind);
    TempDatabase t;
    seedValidRows(*t.db);
    t.db->exec("DELETE FROM " + kind.table);
    for (const char *code : {"000001", "000005", "000009"}) {
        Query(*t.db, QStringLiteral("INSERT INTO %1 (%2) VALUES (:c)").arg(kind.table, kind.codeField)).bind("c", code).exec();
    }
    ScriptedPrompter p;
    auto w = kind.make(*t.db, p);
    QVERIFY(showActive(*w));
    press(*w, Qt::Key_F6); // the first row, answered Yes
    QCOMPARE(p.texts(), QStringList{"Excluir registro?"});
    QCOMPARE(p.boxes[0].buttons, Prompter::Buttons::YesNoDefaultNo);
    QCOMPARE(w->qrPadrao().text(kind.codeField), QStringLiteral("000005"));

    p.boxes.clear();
    p.answers = {Prompter::IdNo};
    press(*w, Qt::Key_F6);
    QCOMPARE(w->qrPadrao().text(kind.codeField), QStringLiteral("000005"));

    refuseInDatabase(*t.db, kind.table, "DELETE", "em uso");
    p.boxes.clear();
    press(*w, Qt::Key_F6);
    QCOMPARE(p.boxes.size(), 2);
    QVERIFY(p.boxes[1].text.contains("em uso"));
    QCOMPARE(w->mode(), RegistryWindow::Mode::Browse);
    QCOMPARE(w->qrPadrao().text(kind.codeField), QStringLiteral("000005"));
    QCOMPARE(scalar(*t.db, "SELECT count(*) FROM " + kind.table), QStringLiteral("2"));
}

QTEST_MAIN(TstRegistryWindow)
#include "tst_registrywindow.moc"

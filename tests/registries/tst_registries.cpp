#include "data/prompter.h"
#include "registries/searchlistmodel.h"
#include "registries/ui/dbcombobox.h"
#include "registries/ui/searchlist.h"
#include "registries/ui/tfrmcadforn.h"
#include "registries/ui/tfrmcadprogramas.h"
#include "registries/ui/tfrmcadsec.h"
#include "registries/ui/tfrmcadserv.h"
#include "shell/ui/application.h"
#include "support/testsupport.h"
#include "taxes/ui/tfrmcadinss.h"
#include "windowtesting.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

#include <functional>
#include <memory>

// What each registry window adds to the pattern: validation, CPF test,
// masks, the services window's lookups and searches, the editable code.
class TstRegistries : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setupApplication(*qApp); }
    void validationOrderAndMessages_data();
    void validationOrderAndMessages();
    void cpfTestOnLeavingTheField_data();
    void cpfTestOnLeavingTheField();
    void maskedFieldsRoundTrip_data();
    void maskedFieldsRoundTrip();
    void focusedFieldShowsItsHint();
    void servicesTypedCodeIsPadded();
    void servicesUnknownCodeOpensItsList_data();
    void servicesUnknownCodeOpensItsList();
    void servicesSearches_data();
    void servicesSearches();
    void servicesNewRecordAndFieldKeys();
    void classificationCodeIsEditableAndPadded();
    void departmentsAndClassificationsShareTheCounter();
};

namespace {
std::unique_ptr<RegistryWindow> makeWindow(const QString &kind, const Database &db, Prompter &p)
{
    if (kind == "forn")
        return std::make_unique<TfrmCadForn>(db, p);
    if (kind == "sec")
        return std::make_unique<TfrmCadSec>(db, p);
    if (kind == "serv")
        return std::make_unique<TfrmCadServ>(db, p);
    if (kind == "prog")
        return std::make_unique<TfrmCadProgramas>(db, p);
    return std::make_unique<TfrmCadINSS>(db, p);
}

void seed(const Database &db)
{
    Query(db, "INSERT INTO tbForn (CODIGO, NOME) VALUES ('000007', 'ANA'), ('000008', 'BRUNO')").exec();
    Query(db, "INSERT INTO tbSec (COD, DESCRICAO) VALUES ('000090', 'SAUDE')").exec();
}

// "DBEdit2=ANA": the control's text, as typed.
void fill(QWidget &w, const QStringList &fills)
{
    for (const QString &f : fills) {
        const QString name = f.section(u'=', 0, 0);
        const QString text = f.section(u'=', 1);
        QWidget *control = w.findChild<QWidget *>(name);
        QVERIFY2(control, qPrintable(name));
        if (auto *e = qobject_cast<QLineEdit *>(control))
            e->setText(text);
        else if (auto *c = qobject_cast<QComboBox *>(control))
            c->setCurrentText(text);
        else if (auto *m = qobject_cast<QPlainTextEdit *>(control))
            m->setPlainText(text);
    }
}

// Types into a field as a person does, from its first position.
void typeInto(QLineEdit *edit, const QString &keys)
{
    focusOn(edit);
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClicks(edit, keys);
}

QString focusName()
{
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}
} // namespace

void TstRegistries::validationOrderAndMessages_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("fills");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const QString ok = QStringLiteral("Confirma as informações?");
    const QStringList person{"DBEdit2=ANA", "DBEdit8=12345678909", "DBEdit11=MG123"};
    QTest::newRow("supplier: blank name and CPF report only the name") << "forn" << QStringList{} << "Informe o nome do Fornecedor" << "DBEdit2";
    QTest::newRow("supplier: CPF showing only blanks") << "forn" << QStringList{"DBEdit2=ANA"} << "Informe o CPF do Fornecedor" << "DBEdit8";
    QTest::newRow("supplier: blank RG") << "forn" << QStringList{"DBEdit2=ANA", "DBEdit8=123"} << "Informe o RG do Fornecedor" << "DBEdit11";
    QTest::newRow("supplier: no dependants") << "forn" << person << "Informe o número de dependentes do fornecedor" << "DBEdit6";
    QTest::newRow("supplier: a minus sign alone") << "forn" << person + QStringList{"DBEdit6=-"} << "Informe o número de dependentes do fornecedor" << "DBEdit6";
    QTest::newRow("supplier: a letter as dependants") << "forn" << person + QStringList{"DBEdit6=X"} << "Informe o número de dependentes do fornecedor" << "DBEdit6";
    QTest::newRow("supplier: a character the receipt cannot print")
        << "forn" << QStringList{"DBEdit2=ANA \U0001F600", "DBEdit8=123", "DBEdit11=MG", "DBEdit6=2"}
        << "O campo NOME não aceita o caractere '\U0001F600': use letras, números e a pontuação comum." << "DBEdit2";
    QTest::newRow("supplier: zero dependants pass") << "forn" << person + QStringList{"DBEdit6=0"} << ok << "";
    QTest::newRow("supplier: a three-digit CPF passes validation") << "forn" << QStringList{"DBEdit2=ANA", "DBEdit8=123", "DBEdit11=MG", "DBEdit6=2"} << ok << "";
    QTest::newRow("department: blank name before blank title") << "sec" << QStringList{} << "Informe o nome da Secretaria" << "DBEdit2";
    QTest::newRow("department: blank title") << "sec" << QStringList{"DBEdit2=SAUDE", "DBEdit12=MARIA"} << "Informe o nome do Secretário" << "DBEdit11";
    QTest::newRow("department: no authoriser name needed") << "sec" << QStringList{"DBEdit2=SAUDE", "DBEdit11=SECRETARIO"} << ok << "";
    const QStringList service{"DBEdit1=000001", "DBEdit11=000090", "DBComboBox1=SERVIÇOS", "DBEdit5=11", "DBEdit9=20", "DBEdit10=5"};
    QTest::newRow("service: blank classification") << "serv" << QStringList{"DBEdit8=000007"} << "Informe o programa" << "DBEdit1";
    QTest::newRow("service: blank department") << "serv" << service.mid(0, 1) << "Informe a Secretaria" << "DBEdit11";
    QTest::newRow("service: blank type") << "serv" << service.mid(0, 2) << "Informe o tipo" << "DBComboBox1";
    QTest::newRow("service: blank INSS rate") << "serv" << service.mid(0, 3) << "Informe o prencentual de Inss" << "DBEdit5";
    QTest::newRow("service: blank INSS base") << "serv" << service.mid(0, 4) << "Informe a base do Inss" << "DBEdit9";
    QTest::newRow("service: blank ISS rate") << "serv" << service.mid(0, 5) << "Informe o percentual de ISS" << "DBEdit10";
    QTest::newRow("service: blank IR base") << "serv" << service << "Informe a a base do IRFF" << "DBEdit6";
    QTest::newRow("service: zero rates and no supplier pass") << "serv" << QStringList{"DBEdit1=000001", "DBEdit11=000090", "DBComboBox1=VIAGENS", "DBEdit5=0", "DBEdit9=0", "DBEdit10=0", "DBEdit6=0"} << ok << "";
    QTest::newRow("classification: blank description") << "prog" << QStringList{} << "Informe a descrição" << "DBEdit12";
    QTest::newRow("classification: code cleared by the user") << "prog" << QStringList{"DBEdit12=OBRAS", "DBEdit11= "} << "Informe o código" << "DBEdit11";
    QTest::newRow("classification: described") << "prog" << QStringList{"DBEdit12=OBRAS"} << ok << "";
    QTest::newRow("tax settings: blank INSS ceiling") << "inss" << QStringList{"DBEdit1=", "DBEdit2=100"} << "Informe o limite de INSS" << "DBEdit1";
    QTest::newRow("tax settings: blank deduction is fine") << "inss" << QStringList{"DBEdit1=1000", "DBEdit2="} << ok << "";
}

void TstRegistries::validationOrderAndMessages()
{
    QFETCH(QString, window);
    QFETCH(QStringList, fills);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TempDatabase t;
    seed(*t.db);
    ScriptedPrompter p;
    auto w = makeWindow(window, *t.db, p);
    QVERIFY(showActive(*w));
    press(*w, window == "inss" ? Qt::Key_F5 : Qt::Key_F2);
    fill(*w, fills);
    press(*w, Qt::Key_F10);
    QCOMPARE(p.texts(), QStringList{message});
    if (message.startsWith("Confirma")) {
        QCOMPARE(w->mode(), RegistryWindow::Mode::Browse);
    } else {
        QCOMPARE(p.boxes[0].buttons, Prompter::Buttons::Ok);
        QCOMPARE(w->mode(), window == "inss" ? RegistryWindow::Mode::Editing : RegistryWindow::Mode::Inserting);
        QCOMPARE(focusName(), focus);
    }
}

void TstRegistries::cpfTestOnLeavingTheField_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    QTest::newRow("valid CPF") << true << "12345678909" << false;
    QTest::newRow("wrong check digits") << true << "12345678900" << true;
    QTest::newRow("three digits") << true << "123" << true;
    QTest::newRow("eleven equal digits") << true << "11111111111" << false;
    QTest::newRow("empty: left to validation") << true << "" << false;
    QTest::newRow("browsing runs no test") << false << "" << false;
}

void TstRegistries::cpfTestOnLeavingTheField()
{
    QFETCH(bool, editing);
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    TempDatabase t;
    Query(*t.db, "INSERT INTO tbForn (CODIGO, NOME, CPF) VALUES ('000001', 'ANA', '12345678900')").exec();
    ScriptedPrompter p;
    TfrmCadForn w(*t.db, p);
    QVERIFY(showActive(w));
    if (editing) {
        press(w, Qt::Key_F2);
        typeInto(w.DBEdit8, typed);
    } else {
        focusOn(w.DBEdit8); // the stored CPF is not valid
    }
    press(w, Qt::Key_Tab);
    if (refused) {
        QCOMPARE(p.texts(), QStringList{"O CPF Informado não é válido!"});
        QCOMPARE(QApplication::focusWidget(), w.DBEdit8);
    } else {
        QVERIFY(p.boxes.isEmpty());
        QCOMPARE(QApplication::focusWidget(), w.DBEdit11);
    }
}

void TstRegistries::maskedFieldsRoundTrip_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("supplier CPF: digits") << "forn" << "DBEdit8" << "CPF" << "52998224725" << "52998224725" << "529.982.247-25";
    QTest::newRow("supplier CPF partly typed") << "forn" << "DBEdit8" << "CPF" << "529" << "529" << "529.___.___-__";
    QTest::newRow("supplier registration date") << "forn" << "DBEdit13" << "Data" << "01022024" << "2024-02-01" << "01/02/2024";
    QTest::newRow("supplier CEP: digits") << "forn" << "DBEdit7" << "CEP" << "01310100" << "01310100" << "01.310-100";
    QTest::newRow("supplier PIS: with punctuation") << "forn" << "DBEdit14" << "PIS" << "12345678901" << "1.234.567.890-1" << "1.234.567.890-1";
    QTest::newRow("supplier phone: digits") << "forn" << "DBEdit9" << "FONE" << "1132105000" << "1132105000" << "(11) 3210-5000";
    QTest::newRow("supplier phone: eleven digits, punctuated") << "forn" << "DBEdit9" << "FONE" << "(11) 93210-5000" << "11932105000" << "(11) 93210-5000";
    QTest::newRow("supplier mobile: eleven digits") << "forn" << "DBEdit10" << "CEL" << "11987654321" << "11987654321" << "(11) 98765-4321";
    QTest::newRow("supplier city: forty characters") << "forn" << "DBEdit5" << "CIDADE" << "SAO JOSE DOS CAMPOS DO ALTO DO RIO PARDO" << "SAO JOSE DOS CAMPOS DO ALTO DO RIO PARDO" << "SAO JOSE DOS CAMPOS DO ALTO DO RIO PARDO";
    QTest::newRow("department CNPJ: punctuation typed") << "sec" << "DBEdit6" << "CNPJ" << "18123456000190" << "18123456000190" << "18.123.456/0001-90";
    QTest::newRow("department city: forty characters") << "sec" << "DBEdit5" << "CIDADE" << "SAO JOSE DOS CAMPOS DO ALTO DO RIO PARDO" << "SAO JOSE DOS CAMPOS DO ALTO DO RIO PARDO" << "SAO JOSE DOS CAMPOS DO ALTO DO RIO PARDO";
    QTest::newRow("department CEP: digits") << "sec" << "DBEdit7" << "CEP" << "01310100" << "01310100" << "01.310-100";
    QTest::newRow("department phone: digits") << "sec" << "DBEdit9" << "FONE" << "1132105000" << "1132105000" << "(11) 3210-5000";
    QTest::newRow("department fax: digits") << "sec" << "DBEdit10" << "FAX" << "1132105001" << "1132105001" << "(11) 3210-5001";
    QTest::newRow("department phone: eleven digits") << "sec" << "DBEdit9" << "FONE" << "11932105000" << "11932105000" << "(11) 93210-5000";
    QTest::newRow("authoriser CPF: digits") << "sec" << "DBEdit8" << "CpfOrdenador" << "12345678909" << "12345678909" << "123.456.789-09";
}

void TstRegistries::maskedFieldsRoundTrip()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    TempDatabase t;
    ScriptedPrompter p;
    const QString table = window == "forn" ? "tbForn" : "tbSec";
    {
        auto w = makeWindow(window, *t.db, p);
        QVERIFY(showActive(*w));
        press(*w, Qt::Key_F2);
        if (window == "forn")
            fill(*w, {"DBEdit2=ANA", "DBEdit8=12345678909", "DBEdit11=MG", "DBEdit6=0"});
        else
            fill(*w, {"DBEdit2=SAUDE", "DBEdit11=SECRETARIO"});
        auto *edit = w->findChild<QLineEdit *>(control);
        edit->clear();
        typeInto(edit, typed);
        press(*w, Qt::Key_F10);
        QCOMPARE(w->mode(), RegistryWindow::Mode::Browse);
    }
    QCOMPARE(scalar(*t.db, QStringLiteral("SELECT %1 FROM %2").arg(field, table)), stored);
    auto w = makeWindow(window, *t.db, p);
    QCOMPARE(w->findChild<QLineEdit *>(control)->displayText(), shown);
}

void TstRegistries::focusedFieldShowsItsHint()
{
    TempDatabase t;
    ScriptedPrompter p;
    TfrmCadForn w(*t.db, p);
    QVERIFY(showActive(w));
    focusOn(w.DBEdit14);
    QCOMPARE(w.hintPanel()->text(), QStringLiteral("NIS/PIS/PASEP do fornecedor"));
    focusOn(w.DBEdit6);
    QCOMPARE(w.hintPanel()->text(), QStringLiteral("Informe o número de dependentes do Fornecedor"));
}

void TstRegistries::servicesTypedCodeIsPadded()
{
    TempDatabase t;
    seed(*t.db);
    ScriptedPrompter p;
    TfrmCadServ w(*t.db, p);
    int lists = 0;
    w.runList = [&lists](SearchList &) { ++lists; return int(QDialog::Rejected); };
    QVERIFY(showActive(w));
    press(w, Qt::Key_F2);
    typeInto(w.DBEdit8, "7");
    press(w, Qt::Key_Tab);
    QCOMPARE(w.qrPadrao().text("Fornecedor"), QStringLiteral("000007"));
    QCOMPARE(w.DBEdit8->text(), QStringLiteral("000007"));
    QCOMPARE(w.DBEdit3->text(), QStringLiteral("ANA"));
    typeInto(w.DBEdit1, "1");
    press(w, Qt::Key_Tab);
    QCOMPARE(w.DBEdit2->text(), QStringLiteral("GERAL"));
    QCOMPARE(lists, 0);
    QVERIFY(p.boxes.isEmpty());
}

void TstRegistries::servicesUnknownCodeOpensItsList_data()
{
    QTest::addColumn<QString>("control");   // where the code is typed
    QTest::addColumn<QString>("leaving");   // the control left
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("code");      // in the field afterwards
    QTest::addColumn<QString>("focus");
    QTest::newRow("supplier chosen from the list") << "DBEdit8" << "DBEdit8" << "Fornecedor" << "Listagem de Fornecedores" << true << "000007" << "DBEdit11";
    QTest::newRow("supplier list cancelled") << "DBEdit8" << "DBEdit8" << "Fornecedor" << "Listagem de Fornecedores" << false << "000009" << "DBEdit8";
    QTest::newRow("department list cancelled") << "DBEdit11" << "DBEdit11" << "Secretaria" << "Listagem de Secretarias" << false << "000009" << "DBEdit1";
    QTest::newRow("department chosen from the list") << "DBEdit11" << "DBEdit11" << "Secretaria" << "Listagem de Secretarias" << true << "000090" << "DBEdit7";
    QTest::newRow("classification, leaving a rate") << "DBEdit1" << "DBEdit5" << "Programa" << "Listagem de Programas" << false << "000009" << "DBEdit1";
    QTest::newRow("classification chosen") << "DBEdit1" << "DBEdit1" << "Programa" << "Listagem de Programas" << true << "000001" << "DBEdit8";
}

void TstRegistries::servicesUnknownCodeOpensItsList()
{
    QFETCH(QString, control);
    QFETCH(QString, leaving);
    QFETCH(QString, field);
    QFETCH(QString, list);
    QFETCH(bool, confirm);
    QFETCH(QString, code);
    QFETCH(QString, focus);
    TempDatabase t;
    seed(*t.db);
    ScriptedPrompter p;
    TfrmCadServ w(*t.db, p);
    QStringList titles;
    w.runList = [&](SearchList &l) {
        titles << l.windowTitle();
        if (!confirm) {
            l.BitBtn2Click();
        } else {
            l.setCurrentRow(0);
            l.BitBtn1Click();
        }
        return l.result();
    };
    QVERIFY(showActive(w));
    press(w, Qt::Key_F2);
    if (leaving == control) {
        typeInto(w.findChild<QLineEdit *>(control), "9");
    } else {
        // the code matched nothing before: leaving any of the other fields looks again
        focusOn(w.findChild<QLineEdit *>(leaving));
        w.qrPadrao().setValue(field, "000009");
        w.findChild<QLineEdit *>(control)->setText("000009");
        typeInto(w.findChild<QLineEdit *>(leaving), "1");
    }
    press(w, Qt::Key_Tab);
    QCOMPARE(titles, QStringList{list});
    QCOMPARE(w.qrPadrao().text(field), code);
    QCOMPARE(w.findChild<QLineEdit *>(control)->text(), code);
    QCOMPARE(focusName(), focus);
    QVERIFY(p.boxes.isEmpty());
}

void TstRegistries::servicesSearches_data()
{
    QTest::addColumn<bool>("button");
    QTest::addColumn<int>("row"); // chosen in the list; -1 cancels; -2 deletes the first one, then chooses it
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("messages");
    // the list is in supplier-name order: ANA's service 000002 comes first
    QTest::newRow("button, a listed service") << true << 0 << "000002" << QStringList{};
    QTest::newRow("F3, a listed service") << false << 0 << "000002" << QStringList{};
    QTest::newRow("button, list cancelled") << true << -1 << "000001" << QStringList{};
    QTest::newRow("button, service gone meanwhile") << true << -2 << "000001" << QStringList{"Não encontrado"};
    QTest::newRow("F3, service gone meanwhile") << false << -2 << "000001" << QStringList{};
}

void TstRegistries::servicesSearches()
{
    QFETCH(bool, button);
    QFETCH(int, row);
    QFETCH(QString, current);
    QFETCH(QStringList, messages);
    TempDatabase t;
    seed(*t.db);
    Query(*t.db, "INSERT INTO tbServicos (Doc, Fornecedor, Secretaria) VALUES ('000001', '000008', '000090'), "
                 "('000002', '000007', '000090')")
        .exec();
    ScriptedPrompter p;
    TfrmCadServ w(*t.db, p);
    w.runList = [row, &t](SearchList &l) {
        if (row == -1) {
            l.BitBtn2Click();
        } else {
            l.setCurrentRow(0);
            l.qrPadrao().value(0, "doc"); // the page is read before the row goes
            if (row == -2)
                t.db->exec("DELETE FROM tbServicos WHERE Doc = '000002'");
            l.BitBtn1Click();
        }
        return l.result();
    };
    QVERIFY(showActive(w));
    if (button)
        press(w, Qt::Key_P, Qt::AltModifier);
    else
        press(w, Qt::Key_F3);
    QCOMPARE(w.qrPadrao().text("Doc"), current);
    QCOMPARE(p.texts(), messages);
}

void TstRegistries::servicesNewRecordAndFieldKeys()
{
    TempDatabase t;
    seed(*t.db);
    t.db->exec("INSERT INTO tbServicos (Doc, Fornecedor, Secretaria, Tipo) VALUES ('000001', '000007', '000090', 'VIAGENS')");
    ScriptedPrompter p;
    TfrmCadServ w(*t.db, p);
    QVERIFY(showActive(w));
    QVERIFY(w.DBComboBox1->isReadOnly()); // like every data control while browsing
    QVERIFY(w.DBComboBox1->currentIndex() >= 0);
    press(w, Qt::Key_F2);
    QCOMPARE(w.DBEdit7->text(), QStringLiteral("NO SETOR DE "));
    QCOMPARE(w.DBComboBox1->currentIndex(), -1); // the last record's kind is not offered
    QVERIFY(w.DBComboBox1->currentText().isEmpty());
    QVERIFY(!w.DBComboBox1->isReadOnly());
    QCOMPARE(w.DBComboBox1->itemText(0), QStringLiteral("ALUGUEL DE IMÓVEIS"));

    w.DBEdit7->setFocus(Qt::TabFocusReason);
    settle();
    QVERIFY(!w.DBEdit7->hasSelectedText());
    QCOMPARE(w.DBEdit7->cursorPosition(), 12);

    focusOn(w.DBMemo1);
    QTest::keyClicks(w.DBMemo1, "LIMPEZA");
    press(w, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w.DBEdit5);
    QCOMPARE(w.DBMemo1->toPlainText(), QStringLiteral("LIMPEZA"));

    // a rate that is not a number is refused when the field is left
    typeInto(w.DBEdit5, "ONZE");
    press(w, Qt::Key_Tab);
    QCOMPARE(p.boxes.size(), 1);
    QCOMPARE(p.boxes[0].icon, Prompter::Icon::Stop);
    QCOMPARE(QApplication::focusWidget(), w.DBEdit5);
}

void TstRegistries::classificationCodeIsEditableAndPadded()
{
    TempDatabase t;
    ScriptedPrompter p;
    TfrmCadProgramas w(*t.db, p);
    int lists = 0;
    w.runList = [&lists](SearchList &) { ++lists; return 0; };
    QVERIFY(showActive(w));
    press(w, Qt::Key_F3);
    QCOMPARE(lists, 0);
    press(w, Qt::Key_F2);
    QVERIFY(!w.DBEdit11->isReadOnly());
    QVERIFY(w.DBEdit11->focusPolicy() & Qt::TabFocus);
    w.DBEdit11->setText("7");
    w.DBEdit12->setText("OBRAS");
    press(w, Qt::Key_F10);
    QCOMPARE(w.mode(), RegistryWindow::Mode::Browse);
    QCOMPARE(scalar(*t.db, "SELECT COD FROM tbControles WHERE DESCRICAO = 'OBRAS'"), QStringLiteral("000007"));

    // a code already in use is refused by the database, with its reason
    press(w, Qt::Key_F2);
    w.DBEdit11->setText("000001");
    w.DBEdit12->setText("OUTRA");
    p.boxes.clear();
    press(w, Qt::Key_F10);
    QCOMPARE(p.boxes.size(), 2);
    QCOMPARE(p.boxes[1].text, QStringLiteral("Já existe um registro com este código."));
    QVERIFY(p.boxes[1].details.contains("UNIQUE")); // behind "Detalhes", with the statement
    QVERIFY(p.boxes[1].details.contains("INSERT"));
    QCOMPARE(w.mode(), RegistryWindow::Mode::Inserting);
}

void TstRegistries::departmentsAndClassificationsShareTheCounter()
{
    TempDatabase t;
    ScriptedPrompter p;
    TfrmCadSec sec(*t.db, p);
    QVERIFY(showActive(sec));
    press(sec, Qt::Key_F2);
    const int first = sec.qrPadrao().text("COD").toInt();
    sec.close();
    p.answers = {Prompter::IdYes};
    sec.btCancelar->click();
    sec.close();
    TfrmCadProgramas prog(*t.db, p);
    QVERIFY(showActive(prog));
    press(prog, Qt::Key_F2);
    QCOMPARE(prog.qrPadrao().text("COD").toInt(), first + 1);
}

QTEST_MAIN(TstRegistries)
#include "tst_registries.moc"

#include "data/prompter.h"
#include "registries/searchlistmodel.h"
#include "registries/ui/dbcombobox.h"
#include "registries/ui/searchlist.h"
#include "registries/ui/supplierwindow.h"
#include "registries/ui/classificationwindow.h"
#include "registries/ui/departmentwindow.h"
#include "registries/ui/servicewindow.h"
#include "data/ui/application.h"
#include "support/testsupport.h"
#include "taxes/ui/taxsettingswindow.h"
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
    void maskedFieldShowsItsWholeText_data();
    void maskedFieldShowsItsWholeText();
    void typedTextIsStoredComposed_data();
    void typedTextIsStoredComposed();
    void focusedFieldShowsItsHint();
    void servicesTypedCodeIsPadded();
    void servicesUnknownCodeOpensItsList_data();
    void servicesUnknownCodeOpensItsList();
    void servicesNameTypedAsCodeOpensTheListOnIt_data();
    void servicesNameTypedAsCodeOpensTheListOnIt();
    void servicesSearches_data();
    void servicesSearches();
    void servicesNewRecordAndFieldKeys();
    void newTransportServiceTakesTheLawsBases();
    void classificationCodeIsEditableAndPadded();
    void departmentsAndClassificationsShareTheCounter();
};

namespace {
std::unique_ptr<RegistryWindow> makeWindow(const QString &kind, const Database &db, Prompter &p)
{
    if (kind == "forn")
        return std::make_unique<SupplierWindow>(db, p);
    if (kind == "sec")
        return std::make_unique<DepartmentWindow>(db, p);
    if (kind == "serv")
        return std::make_unique<ServiceWindow>(db, p);
    if (kind == "prog")
        return std::make_unique<ClassificationWindow>(db, p);
    return std::make_unique<TaxSettingsWindow>(db, p);
}

void seed(const Database &db)
{
    Query(db, "INSERT INTO tbForn (CODIGO, NOME, CPF) VALUES ('000007', 'ANA', NULL), ('000008', 'BRUNO', '529.982.247-25')").exec();
    Query(db, "INSERT INTO tbSec (COD, DESCRICAO) VALUES ('000090', 'SAUDE')").exec();
}

// "nameEdit=ANA": the control's text, as typed.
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
    const QStringList person{"nameEdit=ANA", "cpfEdit=12345678909", "rgEdit=MG123"};
    QTest::newRow("supplier: blank name and CPF report only the name") << "forn" << QStringList{} << "Informe o nome do Fornecedor" << "nameEdit";
    QTest::newRow("supplier: CPF showing only blanks") << "forn" << QStringList{"nameEdit=ANA"} << "Informe o CPF do Fornecedor" << "cpfEdit";
    QTest::newRow("supplier: blank RG") << "forn" << QStringList{"nameEdit=ANA", "cpfEdit=123"} << "Informe o RG do Fornecedor" << "rgEdit";
    QTest::newRow("supplier: no dependants") << "forn" << person << "Informe o número de dependentes do fornecedor" << "dependantsEdit";
    QTest::newRow("supplier: a minus sign alone") << "forn" << person + QStringList{"dependantsEdit=-"} << "Informe o número de dependentes do fornecedor" << "dependantsEdit";
    QTest::newRow("supplier: a letter as dependants") << "forn" << person + QStringList{"dependantsEdit=X"} << "Informe o número de dependentes do fornecedor" << "dependantsEdit";
    QTest::newRow("supplier: a character the receipt cannot print")
        << "forn" << QStringList{"nameEdit=ANA \U0001F600", "cpfEdit=123", "rgEdit=MG", "dependantsEdit=2"}
        << "O campo Nome não aceita o caractere '\U0001F600': use letras, números e a pontuação comum." << "nameEdit";
    QTest::newRow("supplier: zero dependants pass") << "forn" << person + QStringList{"dependantsEdit=0"} << ok << "";
    QTest::newRow("supplier: a CPF another supplier has warns, naming it, and stores")
        << "forn" << QStringList{"nameEdit=BRUNO L", "cpfEdit=52998224725", "rgEdit=MG", "dependantsEdit=0"}
        << "Este CPF já está cadastrado no fornecedor 000008 (BRUNO). Os pagamentos a ambos são somados no mês "
           "(INSS e IRRF) e no comprovante de rendimentos.|" + ok << "";
    // F10 with the CPF field never left: its check digits are tested all the same.
    QTest::newRow("supplier: a three-digit CPF is refused at F10")
        << "forn" << QStringList{"nameEdit=ANA", "cpfEdit=123", "rgEdit=MG", "dependantsEdit=2"}
        << "O CPF do fornecedor tem 11 dígitos; foram informados 3." << "cpfEdit";
    QTest::newRow("supplier: wrong check digits refused at F10")
        << "forn" << QStringList{"nameEdit=ANA", "cpfEdit=52998224700", "rgEdit=MG", "dependantsEdit=2"}
        << "O CPF do fornecedor informado não é válido: os dígitos verificadores de \"529.982.247-00\" não conferem"
        << "cpfEdit";
    QTest::newRow("department: blank name before blank title") << "sec" << QStringList{} << "Informe o nome da Secretaria" << "nameEdit";
    QTest::newRow("department: blank title") << "sec" << QStringList{"nameEdit=SAUDE", "authoriserEdit=MARIA"} << "Informe o nome do Secretário" << "authoriserTitleEdit";
    QTest::newRow("department: no authoriser name needed") << "sec" << QStringList{"nameEdit=SAUDE", "authoriserTitleEdit=SECRETARIO"} << ok << "";
    const QStringList department{"nameEdit=SAUDE", "authoriserTitleEdit=SECRETARIO"};
    QTest::newRow("department: CNPJ with wrong check digits")
        << "sec" << department + QStringList{"cnpjEdit=11222333000199"}
        << "O CNPJ da secretaria informado não é válido: os dígitos verificadores de \"11.222.333/0001-99\" não conferem"
        << "cnpjEdit";
    QTest::newRow("department: authoriser's CPF with wrong check digits")
        << "sec" << department + QStringList{"cnpjEdit=11222333000181", "authoriserCpfEdit=11111111112"}
        << "O CPF do ordenador informado não é válido: os dígitos verificadores de \"111.111.111-12\" não conferem"
        << "authoriserCpfEdit";
    QTest::newRow("department: valid CNPJ and CPF")
        << "sec" << department + QStringList{"cnpjEdit=11222333000181", "authoriserCpfEdit=52998224725"} << ok << "";
    const QStringList service{"classificationEdit=000001", "supplierEdit=000007", "departmentEdit=000090", "typeBox=SERVIÇOS", "inssRateEdit=11", "inssBaseEdit=20", "issRateEdit=5"};
    QTest::newRow("service: blank classification") << "serv" << QStringList{"supplierEdit=000007"} << "Informe o programa" << "classificationEdit";
    QTest::newRow("service: no supplier") << "serv" << service.mid(0, 1) << "Informe o fornecedor" << "supplierEdit";
    QTest::newRow("service: blank department") << "serv" << service.mid(0, 2) << "Informe a Secretaria" << "departmentEdit";
    QTest::newRow("service: blank type") << "serv" << service.mid(0, 3) << "Informe o tipo" << "typeBox";
    QTest::newRow("service: blank INSS rate") << "serv" << service.mid(0, 4) << "Informe o percentual de INSS" << "inssRateEdit";
    QTest::newRow("service: blank INSS base") << "serv" << service.mid(0, 5) << "Informe a base do INSS" << "inssBaseEdit";
    QTest::newRow("service: blank ISS rate") << "serv" << service.mid(0, 6) << "Informe o percentual de ISS" << "issRateEdit";
    QTest::newRow("service: blank IR base") << "serv" << service << "Informe a base do IR" << "irBaseEdit";
    QTest::newRow("service: ISS above 100") << "serv" << QStringList{service.mid(0, 6) + QStringList{"issRateEdit=150", "irBaseEdit=100"}}
                                            << "O percentual de ISS deve estar entre 0 e 100" << "issRateEdit";
    QTest::newRow("service: a negative INSS rate") << "serv" << QStringList{service + QStringList{"inssRateEdit=-5", "irBaseEdit=100"}}
                                                   << "O percentual de INSS deve estar entre 0 e 100" << "inssRateEdit";
    QTest::newRow("service: letters as a rate, named by the label shown")
        << "serv" << QStringList{service + QStringList{"inssRateEdit=abc", "irBaseEdit=100"}}
        << "Inss: 'abc' não é um valor numérico válido" << "inssRateEdit";
    QTest::newRow("service: 100 on every percentage but ISS, at its most 5, passes")
        << "serv" << QStringList{"classificationEdit=000001", "supplierEdit=000007", "departmentEdit=000090", "typeBox=SERVIÇOS", "inssRateEdit=100",
                                 "inssBaseEdit=100", "issRateEdit=5", "irBaseEdit=100"} << ok << "";
    QTest::newRow("service: ISS above 5 %, named")
        << "serv" << QStringList{"classificationEdit=000001", "supplierEdit=000007", "departmentEdit=000090", "typeBox=SERVIÇOS", "inssRateEdit=11",
                                 "inssBaseEdit=100", "issRateEdit=5,01", "irBaseEdit=100"}
        << "ISS acima de 5 %: a alíquota máxima do ISS é 5 % (Lei Complementar 116/2003, art. 8º, II)" << "issRateEdit";
    QTest::newRow("service: zero rates pass") << "serv" << QStringList{"classificationEdit=000001", "supplierEdit=000007", "departmentEdit=000090", "typeBox=VIAGENS", "inssRateEdit=0", "inssBaseEdit=0", "issRateEdit=0", "irBaseEdit=0"} << ok << "";
    QTest::newRow("classification: blank description") << "prog" << QStringList{} << "Informe a descrição" << "descriptionEdit";
    QTest::newRow("classification: code cleared by the user") << "prog" << QStringList{"descriptionEdit=OBRAS", "codeEdit= "} << "Informe o código" << "codeEdit";
    QTest::newRow("classification: described") << "prog" << QStringList{"descriptionEdit=OBRAS"} << ok << "";
    QTest::newRow("classification: a department's code is refused")
        << "prog" << QStringList{"descriptionEdit=OBRAS", "codeEdit=90"}
        << "O código 000090 já é da secretaria SAUDE: secretarias e classificações não repetem códigos" << "codeEdit";
    QTest::newRow("tax settings: blank INSS ceiling") << "inss" << QStringList{"inssCeilingEdit=", "dependantDeductionEdit=100"} << "Informe o limite de INSS" << "inssCeilingEdit";
    QTest::newRow("tax settings: blank deduction is fine") << "inss" << QStringList{"inssCeilingEdit=1000", "dependantDeductionEdit="} << ok << "";
    QTest::newRow("tax settings: a negative deduction, named by its label")
        << "inss" << QStringList{"dependantDeductionEdit=-5"}
        << "\"Valor Dependente\" não aceita valor negativo (0 desliga a regra)" << "dependantDeductionEdit";
    QTest::newRow("tax settings: reduction limit below the exempt income")
        << "inss" << QStringList{"redLimiteEdit=4000"}
        << "\"Redução - limite\" (R$\u00A04.000,00) não pode ser menor que \"Redução - isento até\" (R$\u00A05.000,00)"
        << "redLimiteEdit";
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
    QCOMPARE(p.texts(), message.split(u'|'));
    if (message.endsWith("Confirma as informações?")) {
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
    QTest::addColumn<QString>("refusal"); // empty: none
    QTest::newRow("valid CPF") << true << "12345678909" << "";
    QTest::newRow("wrong check digits") << true << "12345678900"
                                        << "O CPF do fornecedor informado não é válido: os dígitos verificadores de "
                                           "\"123.456.789-00\" não conferem";
    QTest::newRow("three digits") << true << "123" << "O CPF do fornecedor tem 11 dígitos; foram informados 3.";
    QTest::newRow("eleven equal digits") << true << "11111111111" << "";
    QTest::newRow("empty: left to validation") << true << "" << "";
    QTest::newRow("browsing runs no test") << false << "" << "";
}

void TstRegistries::cpfTestOnLeavingTheField()
{
    QFETCH(bool, editing);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    TempDatabase t;
    Query(*t.db, "INSERT INTO tbForn (CODIGO, NOME, CPF) VALUES ('000001', 'ANA', '12345678900')").exec();
    ScriptedPrompter p;
    SupplierWindow w(*t.db, p);
    QVERIFY(showActive(w));
    if (editing) {
        press(w, Qt::Key_F2);
        typeInto(w.cpfEdit, typed);
    } else {
        focusOn(w.cpfEdit); // the stored CPF is not valid
    }
    press(w, Qt::Key_Tab);
    if (!refusal.isEmpty()) {
        QCOMPARE(p.texts(), QStringList{refusal});
        QCOMPARE(QApplication::focusWidget(), w.cpfEdit);
    } else {
        QVERIFY(p.boxes.isEmpty());
        QCOMPARE(QApplication::focusWidget(), w.rgEdit);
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
    QTest::newRow("supplier CPF: digits") << "forn" << "cpfEdit" << "CPF" << "52998224725" << "52998224725" << "529.982.247-25";
    QTest::newRow("supplier CEP partly typed") << "forn" << "cepEdit" << "CEP" << "013" << "013" << "01.3__-___";
    QTest::newRow("supplier registration date") << "forn" << "registeredEdit" << "Data" << "01022024" << "2024-02-01" << "01/02/2024";
    QTest::newRow("supplier date of birth") << "forn" << "birthEdit" << "Nascimento" << "17051980" << "1980-05-17" << "17/05/1980";
    QTest::newRow("supplier CEP: digits") << "forn" << "cepEdit" << "CEP" << "01310100" << "01310100" << "01.310-100";
    QTest::newRow("supplier PIS: with punctuation") << "forn" << "pisEdit" << "PIS" << "12345678901" << "1.234.567.890-1" << "1.234.567.890-1";
    QTest::newRow("supplier phone: digits") << "forn" << "phoneEdit" << "FONE" << "1132105000" << "1132105000" << "(11) 3210-5000";
    QTest::newRow("supplier phone: eleven digits, punctuated") << "forn" << "phoneEdit" << "FONE" << "(11) 93210-5000" << "11932105000" << "(11) 93210-5000";
    QTest::newRow("supplier mobile: eleven digits") << "forn" << "mobileEdit" << "CEL" << "11987654321" << "11987654321" << "(11) 98765-4321";
    QTest::newRow("supplier city: forty characters") << "forn" << "cityEdit" << "CIDADE" << "SAO JOSE DOS CAMPOS DO ALTO DO RIO PARDO" << "SAO JOSE DOS CAMPOS DO ALTO DO RIO PARDO" << "SAO JOSE DOS CAMPOS DO ALTO DO RIO PARDO";
    QTest::newRow("department CNPJ: punctuation typed") << "sec" << "cnpjEdit" << "CNPJ" << "11222333000181" << "11222333000181" << "11.222.333/0001-81";
    QTest::newRow("department city: forty characters") << "sec" << "cityEdit" << "CIDADE" << "SAO JOSE DOS CAMPOS DO ALTO DO RIO PARDO" << "SAO JOSE DOS CAMPOS DO ALTO DO RIO PARDO" << "SAO JOSE DOS CAMPOS DO ALTO DO RIO PARDO";
    QTest::newRow("department CEP: digits") << "sec" << "cepEdit" << "CEP" << "01310100" << "01310100" << "01.310-100";
    QTest::newRow("department phone: digits") << "sec" << "phoneEdit" << "FONE" << "1132105000" << "1132105000" << "(11) 3210-5000";
    QTest::newRow("department fax: digits") << "sec" << "faxEdit" << "FAX" << "1132105001" << "1132105001" << "(11) 3210-5001";
    QTest::newRow("department phone: eleven digits") << "sec" << "phoneEdit" << "FONE" << "11932105000" << "11932105000" << "(11) 93210-5000";
    QTest::newRow("authoriser CPF: digits") << "sec" << "authoriserCpfEdit" << "CpfOrdenador" << "12345678909" << "12345678909" << "123.456.789-09";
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
            fill(*w, {"nameEdit=ANA", "cpfEdit=12345678909", "rgEdit=MG", "dependantsEdit=0"});
        else
            fill(*w, {"nameEdit=SAUDE", "authoriserTitleEdit=SECRETARIO"});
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

void TstRegistries::maskedFieldShowsItsWholeText_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("stored");
    QTest::newRow("department CNPJ") << "sec" << "cnpjEdit" << "11222333000181";
    QTest::newRow("authoriser CPF") << "sec" << "authoriserCpfEdit" << "11144477735";
    QTest::newRow("department CEP") << "sec" << "cepEdit" << "01310100";
    QTest::newRow("supplier CPF") << "forn" << "cpfEdit" << "11144477735";
    QTest::newRow("supplier PIS") << "forn" << "pisEdit" << "1.234.567.890-1";
}

// At the window's own size, the field's text area holds the whole masked
// text: nothing scrolled out of sight.
void TstRegistries::maskedFieldShowsItsWholeText()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, stored);
    TempDatabase t;
    ScriptedPrompter p;
    auto w = makeWindow(window, *t.db, p);
    QVERIFY(showActive(*w));
    auto *edit = w->findChild<QLineEdit *>(control);
    QVERIFY(edit);
    edit->setText(stored);
    const QString shown = edit->displayText();
    QVERIFY2(shown.size() > stored.size() || shown == stored, qPrintable(shown));
    const int room = edit->contentsRect().width() - edit->textMargins().left() - edit->textMargins().right() - 2 * 2;
    QVERIFY2(room > edit->fontMetrics().horizontalAdvance(shown),
             qPrintable(QStringLiteral("%1 px for \"%2\" (%3 px)").arg(room).arg(shown).arg(edit->fontMetrics().horizontalAdvance(shown))));
}

void TstRegistries::typedTextIsStoredComposed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("decomposed accents pasted") << QStringLiteral("JOSE\u0301 CONCEIC\u0327A\u0303O")
                                               << QStringLiteral("JOSÉ CONCEIÇÃO");
    QTest::newRow("WinAnsi letters beyond Latin-1") << QStringLiteral("ŠTEFAN ŽIVKO ŒUVRE Ÿ")
                                                    << QStringLiteral("ŠTEFAN ŽIVKO ŒUVRE Ÿ");
    QTest::newRow("a caron composed into Š") << QStringLiteral("S\u030CTEFAN") << QStringLiteral("ŠTEFAN");
}

// A name is stored composed (NFC), one character per letter, and every
// letter the receipt's PDF can print is accepted.
void TstRegistries::typedTextIsStoredComposed()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    TempDatabase t;
    ScriptedPrompter p;
    {
        auto w = makeWindow("forn", *t.db, p);
        QVERIFY(showActive(*w));
        press(*w, Qt::Key_F2);
        fill(*w, {"cpfEdit=11144477735", "rgEdit=MG", "dependantsEdit=0"});
        auto *name = w->findChild<QLineEdit *>("nameEdit");
        name->clear();
        name->insert(typed); // as pasted: composed in the field already
        QCOMPARE(name->text(), stored);
        name->setText(typed); // and at storing, whatever the field holds
        press(*w, Qt::Key_F10);
        QCOMPARE(p.texts(), QStringList{"Confirma as informações?"});
        QCOMPARE(w->mode(), RegistryWindow::Mode::Browse);
    }
    QCOMPARE(scalar(*t.db, "SELECT NOME FROM tbForn"), stored);
}

void TstRegistries::focusedFieldShowsItsHint()
{
    TempDatabase t;
    ScriptedPrompter p;
    SupplierWindow w(*t.db, p);
    QVERIFY(showActive(w));
    focusOn(w.pisEdit);
    QCOMPARE(w.hintPanel()->text(), QStringLiteral("NIS/PIS/PASEP do fornecedor"));
    focusOn(w.dependantsEdit);
    QCOMPARE(w.hintPanel()->text(), QStringLiteral("Informe o número de dependentes do Fornecedor"));
}

void TstRegistries::servicesTypedCodeIsPadded()
{
    TempDatabase t;
    seed(*t.db);
    ScriptedPrompter p;
    ServiceWindow w(*t.db, p);
    int lists = 0;
    w.runList = [&lists](SearchList &) { ++lists; return int(QDialog::Rejected); };
    QVERIFY(showActive(w));
    press(w, Qt::Key_F2);
    typeInto(w.supplierEdit, "7");
    press(w, Qt::Key_Tab);
    QCOMPARE(w.table().text("Fornecedor"), QStringLiteral("000007"));
    QCOMPARE(w.supplierEdit->text(), QStringLiteral("000007"));
    QCOMPARE(w.supplierNameEdit->text(), QStringLiteral("ANA"));
    typeInto(w.classificationEdit, "1");
    press(w, Qt::Key_Tab);
    QCOMPARE(w.classificationNameEdit->text(), QStringLiteral("GERAL"));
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
    QTest::newRow("supplier chosen from the list") << "supplierEdit" << "supplierEdit" << "Fornecedor" << "Zelvarin - Listagem de Fornecedores" << true << "000007" << "departmentEdit";
    QTest::newRow("supplier list cancelled") << "supplierEdit" << "supplierEdit" << "Fornecedor" << "Zelvarin - Listagem de Fornecedores" << false << "000009" << "supplierEdit";
    QTest::newRow("department list cancelled") << "departmentEdit" << "departmentEdit" << "Secretaria" << "Zelvarin - Listagem de Secretarias" << false << "000009" << "classificationEdit";
    QTest::newRow("department chosen from the list") << "departmentEdit" << "departmentEdit" << "Secretaria" << "Zelvarin - Listagem de Secretarias" << true << "000090" << "sectorEdit";
    QTest::newRow("classification, leaving a rate") << "classificationEdit" << "inssRateEdit" << "Programa" << "Zelvarin - Listagem de Programas" << false << "000009" << "classificationEdit";
    QTest::newRow("classification chosen") << "classificationEdit" << "classificationEdit" << "Programa" << "Zelvarin - Listagem de Programas" << true << "000001" << "supplierEdit";
}

void TstRegistries::servicesNameTypedAsCodeOpensTheListOnIt_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("code");
    QTest::newRow("supplier without accent") << "supplierEdit" << "joao" << "000009";
    QTest::newRow("supplier, first letters") << "supplierEdit" << "bru" << "000008";
    QTest::newRow("department without accent") << "departmentEdit" << "agua" << "000091";
}

void TstRegistries::servicesNameTypedAsCodeOpensTheListOnIt()
{
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, code);
    TempDatabase t;
    seed(*t.db);
    Query(*t.db, "INSERT INTO tbForn (CODIGO, NOME) VALUES ('000009', 'JOÃO')").exec();
    Query(*t.db, "INSERT INTO tbSec (COD, DESCRICAO) VALUES ('000091', 'ÁGUA')").exec();
    ScriptedPrompter p;
    ServiceWindow w(*t.db, p);
    QString offered;
    w.runList = [&](SearchList &l) {
        offered = l.listModel().value(l.currentRow(), l.listModel().setup().codeField).toString();
        l.confirmChoice();
        return l.result();
    };
    QVERIFY(showActive(w));
    press(w, Qt::Key_F2);
    typeInto(w.findChild<QLineEdit *>(control), typed);
    press(w, Qt::Key_Tab);
    QCOMPARE(offered, code);
    QCOMPARE(w.findChild<QLineEdit *>(control)->text(), code);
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
    ServiceWindow w(*t.db, p);
    QStringList titles;
    w.runList = [&](SearchList &l) {
        titles << l.windowTitle();
        if (!confirm) {
            l.cancelChoice();
        } else {
            l.setCurrentRow(0);
            l.confirmChoice();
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
        w.table().setValue(field, "000009");
        w.findChild<QLineEdit *>(control)->setText("000009");
        typeInto(w.findChild<QLineEdit *>(leaving), "1");
    }
    press(w, Qt::Key_Tab);
    QCOMPARE(titles, QStringList{list});
    QCOMPARE(w.table().text(field), code);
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
    ServiceWindow w(*t.db, p);
    w.runList = [row, &t](SearchList &l) {
        if (row == -1) {
            l.cancelChoice();
        } else {
            l.setCurrentRow(0);
            l.listModel().value(0, "doc"); // the page is read before the row goes
            if (row == -2)
                t.db->exec("DELETE FROM tbServicos WHERE Doc = '000002'");
            l.confirmChoice();
        }
        return l.result();
    };
    QVERIFY(showActive(w));
    if (button)
        press(w, Qt::Key_P, Qt::AltModifier);
    else
        press(w, Qt::Key_F3);
    QCOMPARE(w.table().text("Doc"), current);
    QCOMPARE(p.texts(), messages);
}

void TstRegistries::servicesNewRecordAndFieldKeys()
{
    TempDatabase t;
    seed(*t.db);
    t.db->exec("INSERT INTO tbServicos (Doc, Fornecedor, Secretaria, Tipo) VALUES ('000001', '000007', '000090', 'VIAGENS')");
    ScriptedPrompter p;
    ServiceWindow w(*t.db, p);
    QVERIFY(showActive(w));
    QVERIFY(w.typeBox->isReadOnly()); // like every data control while browsing
    QVERIFY(w.typeBox->currentIndex() >= 0);
    press(w, Qt::Key_F2);
    QCOMPARE(w.sectorEdit->text(), QStringLiteral("NO SETOR DE "));
    QCOMPARE(w.typeBox->currentIndex(), -1); // the last record's kind is not offered
    QVERIFY(w.typeBox->currentText().isEmpty());
    QVERIFY(!w.typeBox->isReadOnly());
    QCOMPARE(w.typeBox->itemText(0), QStringLiteral("ALUGUEL DE IMÓVEIS"));

    w.sectorEdit->setFocus(Qt::TabFocusReason);
    settle();
    QVERIFY(!w.sectorEdit->hasSelectedText());
    QCOMPARE(w.sectorEdit->cursorPosition(), 12);

    focusOn(w.descriptionMemo);
    QTest::keyClicks(w.descriptionMemo, "LIMPEZA");
    press(w, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w.inssRateEdit);
    QCOMPARE(w.descriptionMemo->toPlainText(), QStringLiteral("LIMPEZA"));

    // a rate that is not a number is refused when the field is left
    typeInto(w.inssRateEdit, "ONZE");
    press(w, Qt::Key_Tab);
    QCOMPARE(p.boxes.size(), 1);
    QCOMPARE(p.boxes[0].icon, Prompter::Icon::Stop);
    QCOMPARE(QApplication::focusWidget(), w.inssRateEdit);
}

// The INSS base 20 % and the IR base 10 % (cargo); the window says 60 % is for
// passengers. Bases already typed are kept, and other kinds get none.
void TstRegistries::newTransportServiceTakesTheLawsBases()
{
    TempDatabase t;
    seed(*t.db);
    ScriptedPrompter p;
    ServiceWindow w(*t.db, p);
    QVERIFY(showActive(w));
    QVERIFY(w.findChild<QLabel *>("transportNote")->text().contains("60 % no transport"));
    press(w, Qt::Key_F2);
    w.typeBox->setCurrentText("TRANSPORTES");
    focusOn(w.typeBox);
    focusOn(w.descriptionMemo);
    QCOMPARE(w.inssBaseEdit->text(), QStringLiteral("20"));
    QCOMPARE(w.irBaseEdit->text(), QStringLiteral("10"));
    press(w, Qt::Key_Escape);
    p.answers = {Prompter::Answer::Yes};
    w.cancelButton->click();

    press(w, Qt::Key_F2);
    w.typeBox->setCurrentText("SERVIÇOS");
    focusOn(w.typeBox);
    focusOn(w.descriptionMemo);
    QCOMPARE(w.inssBaseEdit->text(), QString());
}

void TstRegistries::classificationCodeIsEditableAndPadded()
{
    TempDatabase t;
    ScriptedPrompter p;
    ClassificationWindow w(*t.db, p);
    int lists = 0;
    w.runList = [&lists](SearchList &) { ++lists; return 0; };
    QVERIFY(showActive(w));
    press(w, Qt::Key_F3);
    QCOMPARE(lists, 0);
    press(w, Qt::Key_F2);
    QVERIFY(!w.codeEdit->isReadOnly());
    QVERIFY(w.codeEdit->focusPolicy() & Qt::TabFocus);
    w.codeEdit->setText("7");
    w.descriptionEdit->setText("OBRAS");
    press(w, Qt::Key_F10);
    QCOMPARE(w.mode(), RegistryWindow::Mode::Browse);
    QCOMPARE(scalar(*t.db, "SELECT COD FROM tbControles WHERE DESCRICAO = 'OBRAS'"), QStringLiteral("000007"));

    // a code already in use is refused by the database, with its reason
    press(w, Qt::Key_F2);
    w.codeEdit->setText("000001");
    w.descriptionEdit->setText("OUTRA");
    p.boxes.clear();
    press(w, Qt::Key_F10);
    QCOMPARE(p.boxes.size(), 2);
    QCOMPARE(p.boxes[1].text, QStringLiteral("Já existe um registro com este código."));
    QVERIFY(p.boxes[1].details.contains("UNIQUE", Qt::CaseInsensitive)); // behind "Detalhes", with the statement
    QVERIFY(p.boxes[1].details.contains("INSERT"));
    QCOMPARE(w.mode(), RegistryWindow::Mode::Inserting);
}

void TstRegistries::departmentsAndClassificationsShareTheCounter()
{
    TempDatabase t;
    ScriptedPrompter p;
    DepartmentWindow sec(*t.db, p);
    QVERIFY(showActive(sec));
    press(sec, Qt::Key_F2);
    const int first = sec.table().text("COD").toInt();
    sec.close();
    p.answers = {Prompter::Answer::Yes};
    sec.cancelButton->click();
    sec.close();
    ClassificationWindow prog(*t.db, p);
    QVERIFY(showActive(prog));
    press(prog, Qt::Key_F2);
    QCOMPARE(prog.table().text("COD").toInt(), first + 1);
}

QTEST_MAIN(TstRegistries)
#include "tst_registries.moc"

#include "data/dberror.h"
#include "data/inputerror.h"
#include "data/query.h"
#include "registries/codelookup.h"
#include "registries/cpf.h"
#include "registries/recordchecks.h"
#include "registries/entrymask.h"
#include "registries/fieldtext.h"
#include "registries/searchlistmodel.h"
#include "support/testsupport.h"
#include "taxes/bracketformat.h"
#include "taxes/taxrulestore.h"

#include <QLocale>
#include <QTest>

class TstRegistriesCore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void cpfCheckDigits_data();
    void cpfCheckDigits();
    void numbersCheckedForTheFieldTheyAreIn_data();
    void numbersCheckedForTheFieldTheyAreIn();
    void classificationCodeNeverADepartments();
    void dependantsAsTyped_data();
    void dependantsAsTyped();
    void servicePercentagesWithinZeroToHundred_data();
    void servicePercentagesWithinZeroToHundred();
    void taxSettingsRefuseInconsistentLimits();
    void maskMapsToQtWithOptionalDigits_data();
    void maskMapsToQtWithOptionalDigits();
    void maskRoundTrips_data();
    void maskRoundTrips();
    void maskPartlyTyped();
    void numberTexts();
    void refusedTexts_data();
    void refusedTexts();
    void bracketTextsReadBackWithTheirDecorations();
    void listPagesThroughRowsInOrder();
    void typedSearchTriesFieldsInOrder_data();
    void typedSearchTriesFieldsInOrder();
    void typedSearchFindsFirstOfEqualNames();
    void searchForgivesAccentsCaseAndMarks_data();
    void searchForgivesAccentsCaseAndMarks();
    void servicesListDropsRowsWithoutSupplierOrDepartment();
    void servicesListPagesInSupplierOrder();
    void listShowsMaskedColumns();
    void codeLookup();
};

namespace {
void addSupplier(const Database &db, const QString &code, const QString &name, const QString &cpf = {},
                 const QString &address = {})
{
    Query(db, "INSERT INTO tbForn (CODIGO, NOME, CPF, ENDERECO) VALUES (:c, :n, :p, :e)")
        .bind("c", code)
        .bind("n", name)
        .bind("p", cpf)
        .bind("e", address)
        .exec();
}
} // namespace

void TstRegistriesCore::cpfCheckDigits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("12345678909 passes") << "12345678909" << true;
    QTest::newRow("12345678900 fails") << "12345678900" << false;
    QTest::newRow("eleven zeros pass") << "00000000000" << true;
    QTest::newRow("eleven ones pass") << "11111111111" << true;
    QTest::newRow("three digits fail") << "123" << false;
    QTest::newRow("punctuation fails") << "123.456.789-09" << false;
    QTest::newRow("a letter fails") << "1234567890X" << false;
    QTest::newRow("second digit wrong") << "12345678908" << false;
    QTest::newRow("real number with d1 from remainder") << "52998224725" << true;
}

void TstRegistriesCore::cpfCheckDigits()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(Cpf::isValid(text), valid);
}

void TstRegistriesCore::numbersCheckedForTheFieldTheyAreIn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("required");
    QTest::addColumn<QString>("message"); // empty: passes
    const QString wrong = QStringLiteral("O %1 informado não é válido: os dígitos verificadores de \"%2\" não conferem");
    QTest::newRow("supplier CPF, bare digits") << "cpf" << "CPF do fornecedor" << "52998224725" << true << "";
    QTest::newRow("supplier CPF, masked") << "cpf" << "CPF do fornecedor" << "529.982.247-25" << true << "";
    QTest::newRow("supplier CPF, last digit off") << "cpf" << "CPF do fornecedor" << "52998224700" << true
                                                  << wrong.arg("CPF do fornecedor", "52998224700");
    QTest::newRow("supplier CPF, empty mask, required") << "cpf" << "CPF do fornecedor" << "___.___.___-__" << true
                                                        << "Informe o CPF do fornecedor";
    QTest::newRow("authoriser CPF, wrong") << "cpf" << "CPF do ordenador" << "111.111.111-12" << false
                                           << wrong.arg("CPF do ordenador", "111.111.111-12");
    QTest::newRow("authoriser CPF, empty, optional") << "cpf" << "CPF do ordenador" << "___.___.___-__" << false << "";
    QTest::newRow("authoriser CPF, half typed") << "cpf" << "CPF do ordenador" << "111.111.1__-__" << false
                                                << "O CPF do ordenador tem 11 dígitos; foram informados 7.";
    QTest::newRow("department CNPJ, valid") << "cnpj" << "CNPJ da secretaria" << "11.222.333/0001-81" << false << "";
    QTest::newRow("department CNPJ, bare, valid") << "cnpj" << "CNPJ da secretaria" << "11222333000181" << false << "";
    QTest::newRow("department CNPJ, second digit off") << "cnpj" << "CNPJ da secretaria" << "11.222.333/0001-99" << false
                                                       << wrong.arg("CNPJ da secretaria", "11.222.333/0001-99");
    QTest::newRow("department CNPJ, first digit off") << "cnpj" << "CNPJ da secretaria" << "11222333000191" << false
                                                      << wrong.arg("CNPJ da secretaria", "11222333000191");
    QTest::newRow("CNPJ digit from a remainder under 2") << "cnpj" << "CNPJ da secretaria" << "11.222.333/0000-09" << false << "";
    QTest::newRow("department CNPJ, letters") << "cnpj" << "CNPJ da secretaria" << "11.222.ABC/0001-81" << false
                                              << "O CNPJ da secretaria só aceita números: \"11.222.ABC/0001-81\"";
}

void TstRegistriesCore::numbersCheckedForTheFieldTheyAreIn()
{
    QFETCH(QString, kind);
    QFETCH(QString, label);
    QFETCH(QString, typed);
    QFETCH(bool, required);
    QFETCH(QString, message);
    QCOMPARE(kind == "cpf" ? RecordChecks::cpfProblem(label, typed, required)
                           : RecordChecks::cnpjProblem(label, typed, required),
             message);
}

void TstRegistriesCore::classificationCodeNeverADepartments()
{
    TempDatabase t;
    Query(*t.db, "INSERT INTO tbSec (COD, DESCRICAO) VALUES ('000002', 'OBRAS ')").exec();
    QCOMPARE(RecordChecks::classificationCodeProblem(*t.db, "000002"),
             QStringLiteral("O código 000002 já é da secretaria OBRAS: secretarias e classificações não repetem códigos"));
    QCOMPARE(RecordChecks::classificationCodeProblem(*t.db, "000003"), QString());
}

// The supplier window and the batch file read the number of dependants by
// the same rule.
void TstRegistriesCore::dependantsAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("count");
    QTest::newRow("two") << "2" << int(RecordChecks::Dependants::Whole) << 2;
    QTest::newRow("none") << "0" << int(RecordChecks::Dependants::Whole) << 0;
    QTest::newRow("below zero") << "-1" << int(RecordChecks::Dependants::Negative) << -1;
    QTest::newRow("a word") << "DOIS" << int(RecordChecks::Dependants::NotWhole) << 0;
    QTest::newRow("a fraction") << "1,5" << int(RecordChecks::Dependants::NotWhole) << 0;
    QTest::newRow("blank") << "" << int(RecordChecks::Dependants::NotWhole) << 0;
}

void TstRegistriesCore::dependantsAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(int, kind);
    QFETCH(int, count);
    int read = -99;
    QCOMPARE(int(RecordChecks::dependants(typed, &read)), kind);
    QCOMPARE(read, count);
}

// The service window, the batch file and the import refuse the same
// percentages; the first one outside is named.
void TstRegistriesCore::servicePercentagesWithinZeroToHundred_data()
{
    QTest::addColumn<QList<double>>("inssIssBaseIrBaseInss");
    QTest::addColumn<QString>("problem");
    QTest::newRow("all within, ends included") << QList<double>{0, 5, 100, 20} << QString();
    QTest::newRow("ISS above 100") << QList<double>{11, 150, 100, 20} << "ISS 150 fora de 0 a 100";
    QTest::newRow("negative IR base") << QList<double>{11, 5, -10, 20} << "base do IR -10 fora de 0 a 100";
    QTest::newRow("first of two named") << QList<double>{101, 5, 100, 120} << "INSS 101 fora de 0 a 100";
}

void TstRegistriesCore::servicePercentagesWithinZeroToHundred()
{
    QFETCH(QList<double>, inssIssBaseIrBaseInss);
    QFETCH(QString, problem);
    const QList<double> &p = inssIssBaseIrBaseInss;
    QCOMPARE(RecordChecks::percentageOutsideRange(p[0], p[1], p[2], p[3]), problem);
}

void TstRegistriesCore::taxSettingsRefuseInconsistentLimits()
{
    for (const TaxRuleSet &set : TaxRuleSets::law().sets())
        QCOMPARE(parametersProblem(set.parameters).message, QString()); // the law's own sets hold together
    TempDatabase t;
    TaxRuleSet set = TaxRuleStore::load(*t.db).sets().last();
    set.parameters.reductionLimit = Decimal::fromCents(400000); // below the 5.000,00 exempt
    const TaxParameterProblem problem = parametersProblem(set.parameters);
    QCOMPARE(problem.column, QStringLiteral("RedLimite"));
    QCOMPARE(problem.message, QStringLiteral("\"Redução - limite\" (R$\u00A04.000,00) não pode ser menor que "
                                             "\"Redução - isento até\" (R$\u00A05.000,00)"));
    // The store refuses it too, whoever calls it.
    QVERIFY_THROWS_EXCEPTION(InputError, TaxRuleStore::update(*t.db, set));
    set.parameters.reductionLimit = Decimal();
    QCOMPARE(parametersProblem(set.parameters).message, QString()); // 0: no reduction
    set.parameters.sest = Decimal::fromCents(10001);
    QCOMPARE(parametersProblem(set.parameters).column, QStringLiteral("Sest"));
}

void TstRegistriesCore::maskMapsToQtWithOptionalDigits_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("qt");
    QTest::newRow("cpf") << "999.999.999-99;0;_" << "000.000.000-00;_";
    QTest::newRow("phone with trailing blank") << "(99) 9999-9999 ;0;_" << "(00) 0000-0000 ;_";
    QTest::newRow("date") << "99/99/9999;1;_" << "00/00/0000;_";
    QTest::newRow("cnpj slash") << "99.999.999/9999-99;0;_" << "00.000.000/0000-00;_";
}

void TstRegistriesCore::maskMapsToQtWithOptionalDigits()
{
    QFETCH(QString, mask);
    QFETCH(QString, qt);
    QCOMPARE(EntryMask(mask).qtInputMask(), qt);
}

void TstRegistriesCore::maskRoundTrips_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("cpf stores digits") << "999.999.999-99;0;_" << "12345678909" << "123.456.789-09";
    QTest::newRow("cep stores digits") << "99.999-999;0;_" << "01310100" << "01.310-100";
    QTest::newRow("pis stores punctuation") << "9.999.999.999-9;1;_" << "1.234.567.890-1" << "1.234.567.890-1";
    QTest::newRow("supplier phone") << "(99) 9999-9999 ;0;_" << "1132105000" << "(11) 3210-5000 ";
    QTest::newRow("department phone") << "(99) 9999-9999;0;_" << "1132105000" << "(11) 3210-5000";
}

void TstRegistriesCore::maskRoundTrips()
{
    QFETCH(QString, mask);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    const EntryMask m(mask);
    QCOMPARE(m.display(stored), shown);
    QCOMPARE(m.stored(shown), stored);
}

void TstRegistriesCore::maskPartlyTyped()
{
    const EntryMask cpf(QStringLiteral("999.999.999-99;0;_"));
    QCOMPARE(cpf.stored(QStringLiteral("123.___.___-__")), QStringLiteral("123"));
    QCOMPARE(cpf.display(QStringLiteral("123")), QStringLiteral("123.___.___-__"));
    QCOMPARE(cpf.stored(QStringLiteral("___.___.___-__")), QString());
    QCOMPARE(cpf.display(QString()), QStringLiteral("___.___.___-__"));
    // a CPF kept with its punctuation still shows through the mask
    QCOMPARE(cpf.display(QStringLiteral("123.456.789-09")), QStringLiteral("123.456.789-09"));
    const EntryMask pis(QStringLiteral("9.999.999.999-9;1;_"));
    QCOMPARE(pis.stored(QStringLiteral("1.23_.___.___-_")), QStringLiteral("1.23 .   .   - "));
    QCOMPARE(pis.stored(QStringLiteral("_.___.___.___-_")), QString());
}

void TstRegistriesCore::numberTexts()
{
    double v = 0;
    QVERIFY(FieldText::parseNumber(QStringLiteral("27,5"), &v));
    QCOMPARE(v, 27.5);
    QVERIFY(FieldText::parseNumber(QStringLiteral("27.5"), &v));
    QCOMPARE(v, 27.5);
    QCOMPARE(FieldText::number(27.5), QStringLiteral("27,5"));
    QCOMPARE(FieldText::number(1499.15), QStringLiteral("1499,15"));
    QCOMPARE(FieldText::percent(11), QStringLiteral("11,00%"));
    QCOMPARE(FieldText::readMoney(QStringLiteral("R$ 932,315")).toDouble(), 932.32);
    QCOMPARE(FieldText::readDate(QStringLiteral("01/02/2024")).toDate(), QDate(2024, 2, 1));
    QVERIFY(FieldText::readDate(QStringLiteral("__/__/____")).isNull());
    QVERIFY(FieldText::readNumber(QStringLiteral("  ")).isNull());
}

void TstRegistriesCore::refusedTexts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("letters as a rate") << "number" << "abc";
    QTest::newRow("half a date") << "date" << "31/02/2024";
    QTest::newRow("date missing its year") << "date" << "01/02/____";
    QTest::newRow("letters as money") << "money" << "R$ x";
    QTest::newRow("phone without its area code") << "phone" << "3210-5000";
    QTest::newRow("phone with twelve digits") << "phone" << "(11) 93210-50001";
}

void TstRegistriesCore::refusedTexts()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    const auto read = kind == "number" ? &FieldText::readNumber
        : kind == "date"               ? &FieldText::readDate
        : kind == "phone"              ? &FieldText::readPhone
                                       : &FieldText::readMoney;
    QVERIFY_THROWS_EXCEPTION(InputError, read(text));
}

void TstRegistriesCore::bracketTextsReadBackWithTheirDecorations()
{
    // The edit text offered is the shown text; leaving it as it is must work.
    QCOMPARE(BracketFormat::rate(27.5), QStringLiteral("27,50%"));
    QCOMPARE(BracketFormat::amount(1499.15), QStringLiteral("R$ 1.499,15"));
    QCOMPARE(BracketFormat::amount(1234567.8), QStringLiteral("R$ 1.234.567,80"));
    QCOMPARE(BracketFormat::read(BracketFormat::rate(27.5)).toDouble(), 27.5);
    QCOMPARE(BracketFormat::read(BracketFormat::amount(1499.15)).toDouble(), 1499.15);
    QCOMPARE(BracketFormat::read(QStringLiteral("0")).toDouble(), 0.0);
    QVERIFY(BracketFormat::read(QString()).isNull());
    QVERIFY_THROWS_EXCEPTION(InputError, BracketFormat::read(QStringLiteral("R$ 1O")));
}

void TstRegistriesCore::listPagesThroughRowsInOrder()
{
    TempDatabase t;
    const int n = SearchListModel::PageSize * 2 + 44;
    for (int i = n; i >= 1; --i)
        addSupplier(*t.db, QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')),
                    QStringLiteral("NOME %1").arg(i, 4, 10, QLatin1Char('0')));
    SearchListModel model(*t.db, SearchListSetup::suppliers());
    QVERIFY(model.open());
    QCOMPARE(model.rowCount(), n);
    for (int row : {0, SearchListModel::PageSize - 1, SearchListModel::PageSize, n - 1, 3})
        QCOMPARE(model.value(row, "codigo").toString(), QStringLiteral("%1").arg(row + 1, 6, 10, QLatin1Char('0')));
    QCOMPARE(model.data(model.index(n - 1, 0)).toString(), QStringLiteral("NOME %1").arg(n, 4, 10, QLatin1Char('0')));
    QVERIFY(!model.value(n, "codigo").isValid());
}

void TstRegistriesCore::typedSearchTriesFieldsInOrder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::newRow("name, any case") << "silva" << "000003";
    QTest::newRow("name beats a later cpf") << "7" << "000004";
    QTest::newRow("cpf when no name matches") << "123" << "000002";
    QTest::newRow("address when neither does") << "RUA B" << "000001";
    QTest::newRow("accented text typed in lower case") << "joão" << "000005";
    QTest::newRow("nothing matches") << "zzz" << "";
    QTest::newRow("like wildcards are plain text") << "%" << "";
}

void TstRegistriesCore::typedSearchTriesFieldsInOrder()
{
    QFETCH(QString, text);
    QFETCH(QString, code);
    TempDatabase t;
    addSupplier(*t.db, "000001", "ANA", "98765432100", "RUA B, 10");
    addSupplier(*t.db, "000002", "BRUNO", "12345678909", "RUA A, 1");
    addSupplier(*t.db, "000003", "SILVANA", "55555555555", "AV C");
    addSupplier(*t.db, "000004", "7 IRMAOS", "00000000000", "7 DE SETEMBRO");
    addSupplier(*t.db, "000005", "JOÃO", "11111111111", "AV D");
    addSupplier(*t.db, "000006", "ZULU", "71234567890", "RUA 7");
    SearchListModel model(*t.db, SearchListSetup::suppliers());
    QVERIFY(model.open());
    const int row = model.find(text);
    QCOMPARE(row < 0 ? QString() : model.value(row, "codigo").toString(), code);
}

void TstRegistriesCore::searchForgivesAccentsCaseAndMarks_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("code");
    QTest::newRow("joao finds JOÃO") << "forn" << "joao" << "000007";
    QTest::newRow("JOAO finds JOÃO") << "forn" << "JOAO" << "000007";
    QTest::newRow("alvaro finds ÁLVARO") << "forn" << "alvaro" << "000020";
    QTest::newRow("ursula finds ÚRSULA") << "forn" << "ursula" << "000021";
    QTest::newRow("érica typed with its accent") << "forn" << "érica" << "000005";
    QTest::newRow("CPF begun with its points") << "forn" << "529.982" << "000002";
    QTest::newRow("CPF as bare digits") << "forn" << "52998224725" << "000002";
    QTest::newRow("CPF whole with marks") << "forn" << "529.982.247-25" << "000002";
    QTest::newRow("CPF stored with marks, typed bare") << "forn" << "11144477735" << "000022";
    QTest::newRow("CNPJ with its marks") << "sec" << "11.222.333/0001" << "000030";
    QTest::newRow("department without accent") << "sec" << "educacao" << "000031";
    QTest::newRow("service by supplier without accent") << "serv" << "urs" << "000003";
    QTest::newRow("classification without accent") << "prog" << "acao" << "000014";
    QTest::newRow("nothing") << "forn" << "xyz" << "";
}

void TstRegistriesCore::searchForgivesAccentsCaseAndMarks()
{
    QFETCH(QString, list);
    QFETCH(QString, typed);
    QFETCH(QString, code);
    TempDatabase t;
    const Database &db = *t.db;
    addSupplier(db, "000002", "SILVANA", "52998224725");
    addSupplier(db, "000005", "ÉRICA");
    addSupplier(db, "000007", "JOÃO");
    addSupplier(db, "000020", "ÁLVARO");
    addSupplier(db, "000021", "ÚRSULA");
    addSupplier(db, "000022", "PEDRO", "111.444.777-35");
    Query(db, "INSERT INTO tbSec (COD, DESCRICAO, CNPJ) VALUES ('000030', 'FAZENDA', '11222333000181'), "
              "('000031', 'EDUCAÇÃO', NULL)")
        .exec();
    Query(db, "INSERT INTO tbServicos (Doc, Fornecedor, Secretaria) VALUES ('000003', '000021', '000030')").exec();
    Query(db, "INSERT INTO tbControles (COD, DESCRICAO) VALUES ('000014', 'AÇÃO SOCIAL')").exec();
    const SearchListSetup setup = list == "forn"  ? SearchListSetup::suppliers()
                                  : list == "sec" ? SearchListSetup::departments()
                                  : list == "serv" ? SearchListSetup::services()
                                                   : SearchListSetup::classifications();
    SearchListModel model(db, setup);
    QVERIFY(model.open());
    const int row = model.find(typed);
    QCOMPARE(row < 0 ? QString() : model.value(row, model.setup().codeField).toString(), code);
}

void TstRegistriesCore::typedSearchFindsFirstOfEqualNames()
{
    TempDatabase t;
    for (int i = 1; i <= 300; ++i)
        addSupplier(*t.db, QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), i % 3 ? "ALFA" : "BETA");
    Query(*t.db, "INSERT INTO tbForn (CODIGO) VALUES ('000999')").exec(); // no name: listed first
    SearchListModel model(*t.db, SearchListSetup::suppliers());
    QVERIFY(model.open());
    const int row = model.find("beta");
    QCOMPARE(row, 1 + 200);
    QCOMPARE(model.value(row, "codigo").toString(), QStringLiteral("000003"));
    QCOMPARE(model.value(row - 1, "NOME").toString(), QStringLiteral("ALFA"));
}

void TstRegistriesCore::servicesListDropsRowsWithoutSupplierOrDepartment()
{
    TempDatabase t;
    addSupplier(*t.db, "000001", "ANA");
    Query(*t.db, "INSERT INTO tbSec (COD, DESCRICAO) VALUES ('000002', 'SAUDE')").exec();
    Query(*t.db, "INSERT INTO tbServicos (Doc, Fornecedor, Secretaria) VALUES "
                 "('000001', '000001', '000002'), ('000002', '000009', '000002'), ('000003', '000001', '000009')")
        .exec();
    SearchListModel model(*t.db, SearchListSetup::services());
    QVERIFY(model.open());
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.value(0, "doc").toString(), QStringLiteral("000001"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("FORNECEDOR"));
    QCOMPARE(model.find("sa"), 0); // by department, the third search field
}

void TstRegistriesCore::servicesListPagesInSupplierOrder()
{
    // Enough services for three pages, entered in an order unlike the list's.
    TempDatabase t;
    const int n = SearchListModel::PageSize * 2 + 30;
    Query(*t.db, "INSERT INTO tbSec (COD, DESCRICAO) VALUES ('000002', 'SAUDE')").exec();
    for (int i = 1; i <= n; ++i) {
        const QString code = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
        addSupplier(*t.db, code, QStringLiteral("NOME %1").arg((i * 37) % n, 4, 10, QLatin1Char('0')));
        Query(*t.db, "INSERT INTO tbServicos (Doc, Fornecedor, Secretaria, Objeto) VALUES (:d, :f, '000002', :o)")
            .bind("d", code)
            .bind("f", code)
            .bind("o", QStringLiteral("OBJETO %1").arg(i))
            .exec();
    }
    SearchListModel model(*t.db, SearchListSetup::services());
    QVERIFY(model.open());
    QCOMPARE(model.rowCount(), n);
    QString previous;
    for (int row = 0; row < n; ++row) {
        const QString name = model.value(row, "NOME").toString();
        QVERIFY2(previous < name, qPrintable(name));
        previous = name;
    }
    const int row = model.find("objeto 77");
    QCOMPARE(model.value(row, "doc").toString(), QStringLiteral("000077"));
    QCOMPARE(model.data(model.index(row, 0)).toString(), QStringLiteral("OBJETO 77"));
}

void TstRegistriesCore::listShowsMaskedColumns()
{
    TempDatabase t;
    Query(*t.db, "INSERT INTO tbSec (COD, DESCRICAO, CNPJ, CEP) VALUES ('000002', 'SAUDE', '12345678000195', '01310100')")
        .exec();
    SearchListModel model(*t.db, SearchListSetup::departments());
    QVERIFY(model.open());
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("12.345.678/0001-95"));
    QCOMPARE(model.data(model.index(0, 4)).toString(), QStringLiteral("01.310-100"));
    QCOMPARE(model.find("1234"), 0); // CNPJ searched as stored
}

void TstRegistriesCore::codeLookup()
{
    TempDatabase t;
    addSupplier(*t.db, "000007", "ANA");
    const CodeLookup suppliers = CodeLookup::suppliers();
    QVERIFY(suppliers.exists(*t.db, "000007"));
    QVERIFY(!suppliers.exists(*t.db, "7"));
    QCOMPARE(suppliers.name(*t.db, "000007"), QStringLiteral("ANA"));
    QCOMPARE(suppliers.name(*t.db, "000008"), QString());
    QCOMPARE(CodeLookup::classifications().name(*t.db, "000001"), QStringLiteral("GERAL"));
}

QTEST_GUILESS_MAIN(TstRegistriesCore)
#include "tst_registriescore.moc"

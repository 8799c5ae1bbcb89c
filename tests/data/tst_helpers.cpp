#include "data/commandline.h"
#include "data/csvtext.h"
#include "data/dialect.h"
#include "data/money.h"
#include "data/passwordhash.h"
#include "data/query.h"
#include "data/strcon.h"
#include "data/systemreason.h"
#include "data/textcheck.h"
#include "shell/userauth.h"
#include "support/testsupport.h"

#include <QFile>
#include <QLocale>

#include <cerrno>
#include <cstring>
#include <QTest>

class TstHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void padStr_data();
    void padStr();
    void cutToWidth_data();
    void cutToWidth();
    void keepChars();
    void upper();
    void roundCents_data();
    void roundCents();
    void parseMoney_data();
    void parseMoney();
    void formatMoney();
    void passwordHash();
    void csvCellsASpreadsheetWouldRun_data();
    void csvCellsASpreadsheetWouldRun();
    void codeRanges_data();
    void codeRanges();
    void textThePrintoutsHold_data();
    void textThePrintoutsHold();
    void loginUpgradesAnOlderHash_data();
    void loginUpgradesAnOlderHash();
    void statementsAsEachEngineReadsThem_data();
    void statementsAsEachEngineReadsThem();
    void commandLine_data();
    void commandLine();
    void commandLineNumbers_data();
    void commandLineNumbers();
    void systemReasonsInPortuguese();
};

void TstHelpers::textThePrintoutsHold_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("composed");
    QTest::addColumn<QString>("refused"); // the first character a printout lacks; empty: none
    QTest::newRow("plain Latin-1") << "JOÃO ÁLVARO ÜRSULA" << "JOÃO ÁLVARO ÜRSULA" << "";
    QTest::newRow("E and a combining acute become É") << "JOSE\u0301" << "JOSÉ" << "";
    QTest::newRow("WinAnsi beyond Latin-1") << "Š Ž Œ š ž œ Ÿ € “” – — ‘’ … ™"
                                            << "Š Ž Œ š ž œ Ÿ € “” – — ‘’ … ™" << "";
    QTest::newRow("C and a combining caron: Č, outside WinAnsi") << "C\u030C" << "Č" << "Č";
    QTest::newRow("Ć refused after composing") << "ŽIVKOVIC\u0301" << "ŽIVKOVIĆ" << "Ć";
    QTest::newRow("a combining mark with nothing to join") << "A \u0301" << "A \u0301" << "\u0301";
    QTest::newRow("an emoji") << "ANA \U0001F600" << "ANA \U0001F600" << QString(QChar(0xD83D));
}

// Text is stored composed; what a printout cannot hold is named.
void TstHelpers::textThePrintoutsHold()
{
    QFETCH(QString, typed);
    QFETCH(QString, composed);
    QFETCH(QString, refused);
    QCOMPARE(TextCheck::composed(typed), composed);
    const QChar c = TextCheck::unprintable(TextCheck::composed(typed));
    QCOMPARE(c.isNull() ? QString() : QString(c), refused);
}

void TstHelpers::padStr_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one digit to six") << "7" << -6 << "000007";
    QTest::newRow("empty gives six zeros") << "" << -6 << "000000";
    QTest::newRow("six digits unchanged") << "123456" << -6 << "123456";
    QTest::newRow("longer never cut") << "1234567" << -6 << "1234567";
    QTest::newRow("positive width pads right") << "ab" << 4 << "ab00";
    QTest::newRow("zero width unchanged") << "ab" << 0 << "ab";
}

void TstHelpers::padStr()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(StrCon::padded(text, qint16(width), u'0'), expected);
}

void TstHelpers::cutToWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    QTest::newRow("cut") << "ABCD" << 2 << "AB";
    QTest::newRow("short enough") << "AB" << 5 << "AB";
    QTest::newRow("no width") << "ABCD" << 0 << "ABCD";
    QTest::newRow("never half a character") << QStringLiteral("ABC\U0001F600") << 4 << "ABC";
    QTest::newRow("a whole pair fits") << QStringLiteral("AB\U0001F600C") << 4 << QStringLiteral("AB\U0001F600");
}

void TstHelpers::cutToWidth()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(StrCon::CutToWidth(text, width), expected);
}

void TstHelpers::keepChars()
{
    QCOMPARE(StrCon::kept(QStringLiteral("1.2-3"), StrCon::Digits), QStringLiteral("123"));
    QCOMPARE(StrCon::kept(QStringLiteral("123.456.789-09"), StrCon::Digits), QStringLiteral("12345678909"));
    QCOMPARE(StrCon::kept(QStringLiteral("abc"), StrCon::Digits), QString());
}

void TstHelpers::upper()
{
    QCOMPARE(StrCon::Upper(QStringLiteral("um mil e trezentos reais e cinquenta centavos ç ã é")),
             QStringLiteral("UM MIL E TREZENTOS REAIS E CINQUENTA CENTAVOS Ç Ã É"));
}

void TstHelpers::roundCents_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("half-cent rounds up 10.125") << 10.125 << qint64(1013);
    QTest::newRow("1.005 is a half, not 1.00499") << 1.005 << qint64(101);
    QTest::newRow("2.675 is a half") << 2.675 << qint64(268);
    QTest::newRow("0.285 is a half") << 0.285 << qint64(29);
    QTest::newRow("binary artefact above") << 2826.6500000001 << qint64(282665);
    QTest::newRow("sum artefact 0.1+0.2") << (0.1 + 0.2) << qint64(30);
    // Products that binary arithmetic leaves just below a half centavo.
    QTest::newRow("product artefact 17622.60 x 27.5%") << (17622.60 * 27.5 / 100) << qint64(484622);
    QTest::newRow("product artefact 82435.40 x 22.5%") << (82435.40 * 22.5 / 100) << qint64(1854797);
    QTest::newRow("below half rounds down") << 10.124 << qint64(1012);
    QTest::newRow("negative half away from zero") << -10.125 << qint64(-1013);
    QTest::newRow("whole amount") << 1000.0 << qint64(100000);
    QTest::newRow("large amount") << 999999999.99 << qint64(99999999999);
}

void TstHelpers::roundCents()
{
    QFETCH(double, value);
    QFETCH(qint64, cents);
    QCOMPARE(Money::fromReais(value).cents(), cents);
}

void TstHelpers::parseMoney_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("comma with thousands") << "1.234,56" << true << qint64(123456);
    QTest::newRow("point decimal") << "1234.56" << true << qint64(123456);
    QTest::newRow("comma one decimal") << "10,5" << true << qint64(1050);
    QTest::newRow("plain integer") << "1500" << true << qint64(150000);
    QTest::newRow("currency prefix") << "R$ 2.000,00" << true << qint64(200000);
    QTest::newRow("bad grouping") << "1.23,45" << false << qint64(0);
    QTest::newRow("thousands point without centavos") << "1.500" << true << qint64(150000);
    QTest::newRow("millions without centavos") << "R$ 1.234.567" << true << qint64(123456700);
    QTest::newRow("point with one decimal") << "1.5" << true << qint64(150);
    QTest::newRow("three decimals after a comma") << "1,234" << false << qint64(0);
    QTest::newRow("comma and nothing after") << "10," << true << qint64(1000);
    QTest::newRow("currency as the program writes it") << QString::fromUtf8("R$\u00a010,00") << true << qint64(1000);
    QTest::newRow("a lone comma") << "," << false << qint64(0);
    QTest::newRow("grouping broken before the comma") << "12.34,56" << false << qint64(0);
    QTest::newRow("letters") << "abc" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
}

void TstHelpers::parseMoney()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, cents);
    Money m;
    QCOMPARE(Money::parse(text, &m), ok);
    if (ok)
        QCOMPARE(m.cents(), cents);
}

void TstHelpers::formatMoney()
{
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    QString text = MoneyFormat::currency(Money::fromCents(123456), br);
    text.replace(QChar(0xA0), u' ');
    QCOMPARE(text, QStringLiteral("R$ 1.234,56"));
    QCOMPARE(MoneyFormat::plain(Money::fromCents(-5)), QStringLiteral("-0.05"));
    QCOMPARE(MoneyFormat::plain(Money::fromCents(123456)), QStringLiteral("1234.56"));
}

void TstHelpers::csvCellsASpreadsheetWouldRun_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");
    QTest::newRow("a formula") << "=HYPERLINK(\"x\")" << "\"'=HYPERLINK(\"\"x\"\")\"";
    QTest::newRow("plus") << "+55 11 5555" << "\"'+55 11 5555\"";
    QTest::newRow("minus text") << "-SOMA(A1)" << "\"'-SOMA(A1)\"";
    QTest::newRow("at") << "@SOMA" << "\"'@SOMA\"";
    QTest::newRow("behind a TAB") << "\t=1+1" << "\"'\t=1+1\"";
    QTest::newRow("behind blanks") << "  =1+1" << "\"'  =1+1\"";
    QTest::newRow("blanks only stay") << "   " << "   ";
    QTest::newRow("a negative amount stays a number") << "-12.50" << "-12.50";
    QTest::newRow("a signed whole number") << "+3" << "+3";
    QTest::newRow("an equals sign inside") << "A=B" << "A=B";
    QTest::newRow("a semicolon") << "A;B" << "\"A;B\"";
    QTest::newRow("empty") << "" << "";
}

void TstHelpers::csvCellsASpreadsheetWouldRun()
{
    QFETCH(QString, text);
    QFETCH(QString, cell);
    QCOMPARE(CsvText::cell(text), cell);
    QByteArray bytes;
    CsvText::append(bytes, text.toUtf8());
    QCOMPARE(QString::fromUtf8(bytes), cell);
}

void TstHelpers::codeRanges_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("ranges");
    QTest::newRow("none") << QStringList{} << "";
    QTest::newRow("one") << QStringList{"000007"} << "000007";
    QTest::newRow("a run") << QStringList{"400073", "400074", "400075"} << "400073 a 400075";
    QTest::newRow("runs and gaps") << QStringList{"000001", "000002", "000005", "000007", "000008"}
                                   << "000001 a 000002, 000005, 000007 a 000008";
}

void TstHelpers::codeRanges()
{
    QFETCH(QStringList, codes);
    QFETCH(QString, ranges);
    QCOMPARE(StrCon::CodeRanges(codes), ranges);
}

void TstHelpers::passwordHash()
{
    const QString stored = PasswordHash::make(QStringLiteral("abc123"));
    QVERIFY(!stored.contains(QStringLiteral("abc123")));
    QVERIFY(PasswordHash::matches(stored, QStringLiteral("abc123")));
    QVERIFY(!PasswordHash::matches(stored, QStringLiteral("ABC123")));
    QVERIFY(!PasswordHash::matches(QStringLiteral("abc123"), QStringLiteral("abc123"))); // plain text never matches
    QVERIFY(PasswordHash::make(QStringLiteral("x")) != PasswordHash::make(QStringLiteral("x"))); // salted
    QCOMPARE(stored.section(u'$', 1, 1), QStringLiteral("600000"));
    QVERIFY(!PasswordHash::needsRehash(stored));
    QVERIFY(PasswordHash::needsRehash(PasswordHash::make(QStringLiteral("x"), 60000)));
}

void TstHelpers::loginUpgradesAnOlderHash_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("upgraded");
    QTest::newRow("right password upgrades") << "abc123" << int(LoginResult::Ok) << true;
    QTest::newRow("wrong password leaves it") << "abc124" << int(LoginResult::Refused) << false;
}

void TstHelpers::loginUpgradesAnOlderHash()
{
    QFETCH(QString, typed);
    QFETCH(int, result);
    QFETCH(bool, upgraded);
    TempDatabase t;
    const QString old = PasswordHash::make(QStringLiteral("abc123"), 60000);
    Query(*t.db, "INSERT INTO tbuser (Nome, Senha) VALUES ('JOANA', :s)").bind("s", old).exec();
    QCOMPARE(int(checkLogin(*t.db, QStringLiteral("JOANA"), typed)), result);
    const QString stored = Query(*t.db, "SELECT Senha FROM tbuser WHERE Nome = 'JOANA'").scalar().toString();
    QCOMPARE(stored != old, upgraded);
    QCOMPARE(PasswordHash::needsRehash(stored), !upgraded);
    QVERIFY(PasswordHash::matches(stored, QStringLiteral("abc123")));
    QCOMPARE(int(checkLogin(*t.db, QStringLiteral("NINGUEM"), typed)), int(LoginResult::Refused));
}

void TstHelpers::statementsAsEachEngineReadsThem_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("sqlite");
    QTest::addColumn<QString>("server");
    QTest::newRow("file names, quoted names") << R"(SELECT "NOME" FROM "tbForn.DB" F)" << R"(SELECT "NOME" FROM tbForn F)"
                                              << R"(SELECT "nome" FROM tbForn F)";
    QTest::newRow("empty values first, last descending")
        << "SELECT a FROM t ORDER BY a, b DESC LIMIT 1" << "SELECT a FROM t ORDER BY a, b DESC LIMIT 1"
        << "SELECT a FROM t ORDER BY a NULLS FIRST, b DESC NULLS LAST LIMIT 1";
    QTest::newRow("a place already given stays")
        << "SELECT a FROM t ORDER BY a NULLS LAST, rowid" << "SELECT a FROM t ORDER BY a NULLS LAST, rowid"
        << "SELECT a FROM t ORDER BY a NULLS LAST, rowid NULLS FIRST";
    QTest::newRow("nested orders, collation, locking")
        << "SELECT * FROM (SELECT a FROM t ORDER BY a) AS q ORDER BY b COLLATE PTBR FOR UPDATE"
        << "SELECT * FROM (SELECT a FROM t ORDER BY a) AS q ORDER BY b COLLATE PTBR FOR UPDATE"
        << "SELECT * FROM (SELECT a FROM t ORDER BY a NULLS FIRST) AS q ORDER BY b COLLATE PTBR NULLS FIRST "
           "FOR UPDATE";
    QTest::newRow("inside an aggregate")
        << "SELECT string_agg(k, ',' ORDER BY n, k) FROM t" << "SELECT string_agg(k, ',' ORDER BY n, k) FROM t"
        << "SELECT string_agg(k, ',' ORDER BY n NULLS FIRST, k NULLS FIRST) FROM t";
    QTest::newRow("texts are never touched")
        << "SELECT 1 FROM t WHERE n LIKE 'x ORDER BY \"A.DB\" LIKE' ORDER BY n"
        << "SELECT 1 FROM t WHERE n LIKE 'x ORDER BY \"A.DB\" LIKE' ORDER BY n"
        << "SELECT 1 FROM t WHERE n ILIKE 'x ORDER BY \"A.DB\" LIKE' ORDER BY n NULLS FIRST";
}

void TstHelpers::statementsAsEachEngineReadsThem()
{
    QFETCH(QString, sql);
    QFETCH(QString, sqlite);
    QFETCH(QString, server);
    QCOMPARE(Dialect::of(Engine::SQLite).translate(sql), sqlite);
    QCOMPARE(Dialect::of(Engine::PostgreSQL).translate(sql), server);
    QCOMPARE(Dialect::of(Engine::PostgreSQL).translate(server), server); // read twice, the same
}

QTEST_GUILESS_MAIN(TstHelpers)
void TstHelpers::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("refusal"); // empty when accepted
    QTest::addColumn<QString>("porta");
    QTest::addColumn<QStringList>("proxies");
    QTest::newRow("value after the name") << QStringList{"--porta", "8080"} << QString() << "8080" << QStringList();
    QTest::newRow("value after =") << QStringList{"--porta=81"} << QString() << "81" << QStringList();
    QTest::newRow("older spelling") << QStringList{"--port", "82"} << QString() << "82" << QStringList();
    QTest::newRow("repeatable kept in order")
        << QStringList{"--proxy", "a", "--proxy=b"} << QString() << QString() << QStringList{"a", "b"};
    QTest::newRow("repeated") << QStringList{"--porta", "1", "--porta", "2"} << "a opção --porta foi dada mais de uma vez"
                              << QString() << QStringList();
    QTest::newRow("repeated under both spellings")
        << QStringList{"--porta", "1", "--port", "2"} << "a opção --porta (ou --port) foi dada mais de uma vez" << QString()
        << QStringList();
    QTest::newRow("unknown") << QStringList{"--portas", "1"} << "opção desconhecida: --portas" << QString() << QStringList();
    QTest::newRow("value missing at the end") << QStringList{"--porta"} << "falta o valor de --porta" << QString()
                                              << QStringList();
    QTest::newRow("value missing before another option")
        << QStringList{"--porta", "--help"} << "falta o valor de --porta" << QString() << QStringList();
    QTest::newRow("flag with a value") << QStringList{"--help=sim"} << "a opção --help não leva valor" << QString()
                                       << QStringList();
}

void TstHelpers::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QString, refusal);
    QFETCH(QString, porta);
    QFETCH(QStringList, proxies);
    CommandLine line({{"--porta", true, false, {"--port"}}, {"--proxy", true, true}, {"--help", false}});
    QString error;
    QCOMPARE(line.parse(args, &error), refusal.isEmpty());
    QCOMPARE(error, refusal);
    if (refusal.isEmpty()) {
        QCOMPARE(line.value("--porta"), porta);
        QCOMPARE(line.values("--proxy"), proxies);
    }
}

void TstHelpers::commandLineNumbers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected"); // -1: refused
    QTest::newRow("absent takes the default") << QString() << 30;
    QTest::newRow("within") << "4" << 4;
    QTest::newRow("blanks around") << " 65535 " << 65535;
    QTest::newRow("below") << "3" << -1;
    QTest::newRow("above") << "65536" << -1;
    QTest::newRow("not a number") << "oito" << -1;
}

void TstHelpers::commandLineNumbers()
{
    QFETCH(QString, typed);
    QFETCH(int, expected);
    CommandLine line({{"--n"}});
    QString error;
    QVERIFY(line.parse(typed.isNull() ? QStringList() : QStringList{"--n", typed}, &error));
    int n = 0;
    QCOMPARE(line.number("--n", 4, 65535, 30, &n, &error), expected >= 0);
    if (expected >= 0)
        QCOMPARE(n, expected);
    else
        QCOMPARE(error, QStringLiteral("--n \"%1\": informe um número inteiro de 4 a 65535").arg(typed));
}

void TstHelpers::systemReasonsInPortuguese()
{
    QFile missing(QStringLiteral("/nonexistent-folder/lote.csv"));
    QVERIFY(!missing.open(QIODevice::ReadOnly));
    QCOMPARE(systemReason(missing.errorString()), QStringLiteral("o arquivo ou a pasta não existe"));
    QCOMPARE(systemReason(QString::fromLocal8Bit(std::strerror(ENOSPC))), QStringLiteral("disco cheio"));
    // An unknown reason keeps its words.
    QCOMPARE(systemReason(QStringLiteral("Unknown error 4242")), QStringLiteral("Unknown error 4242"));
}

#include "tst_helpers.moc"

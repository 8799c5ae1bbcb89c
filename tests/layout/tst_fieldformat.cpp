#include "layout/fieldformat.h"

#include <QDate>
#include <QTest>

class TstFieldFormat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void apply_data();
    void apply();
    void refused_data();
    void refused();
};

void TstFieldFormat::apply_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    const QString cpf = QStringLiteral("mask:999.999.999-99;0;_");
    QTest::newRow("money in pt-BR currency") << "money" << QVariant(1234.56) << "R$ 1.234,56";
    QTest::newRow("money rounds half a cent away from zero") << "money" << QVariant(1.005) << "R$ 1,01";
    QTest::newRow("money of a large sum keeps its thousands") << "money" << QVariant(1234567.8) << "R$ 1.234.567,80";
    QTest::newRow("money of a thousand even") << "money" << QVariant(1000.0) << "R$ 1.000,00";
    QTest::newRow("money under a thousand has no point") << "money" << QVariant(999.99) << "R$ 999,99";
    QTest::newRow("money of centavos only") << "money" << QVariant(0.07) << "R$ 0,07";
    QTest::newRow("money of nothing") << "money" << QVariant(0.0) << "R$ 0,00";
    QTest::newRow("negative money") << "money" << QVariant(-1234.5) << "R$ -1.234,50";
    QTest::newRow("money of a stored integer") << "money" << QVariant(qint64(12000000)) << "R$ 12.000.000,00";
    QTest::newRow("null prints nothing") << "money" << QVariant() << "";
    QTest::newRow("ISO text date as dd/MM/yyyy") << "date" << QVariant(QStringLiteral("2024-03-05")) << "05/03/2024";
    QTest::newRow("QDate as dd/MM/yyyy") << "date" << QVariant(QDate(2024, 12, 31)) << "31/12/2024";
    QTest::newRow("long date with month name") << "date:d 'de' MMMM 'de' yyyy" << QVariant(QDate(2024, 3, 5))
                                               << "5 de março de 2024";
    QTest::newRow("CPF of eleven stored digits") << cpf << QVariant(QStringLiteral("12345678909")) << "123.456.789-09";
    QTest::newRow("CPF stored with its punctuation") << cpf << QVariant(QStringLiteral("123.456.789-09"))
                                                     << "123.456.789-09";
    QTest::newRow("short CPF shows blanks") << cpf << QVariant(QStringLiteral("123456")) << "123.456.___-__";
    QTest::newRow("empty CPF shows the empty mask") << cpf << QVariant(QStringLiteral("")) << "___.___.___-__";
    QTest::newRow("CEP mask") << "mask:99999-999;0;_" << QVariant(QStringLiteral("12345678")) << "12345-678";
    QTest::newRow("mask upper-cases after >") << "mask:>LL-0000;0;_" << QVariant(QStringLiteral("ab1234")) << "AB-1234";
    QTest::newRow("number with thousands") << "number:2" << QVariant(12345.678) << "12.345,68";
    QTest::newRow("number without decimals") << "number:0" << QVariant(7.4) << "7";
    QTest::newRow("percent of a stored percentage") << "percent" << QVariant(27.5) << "27,50%";
    QTest::newRow("upper keeps accents") << "upper" << QVariant(QStringLiteral("serviços")) << "SERVIÇOS";
    QTest::newRow("text of a number is unchanged") << "" << QVariant(3) << "3";
}

void TstFieldFormat::apply()
{
    QFETCH(QString, format);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QString error;
    const auto f = FieldFormat::parse(format, &error);
    QVERIFY2(f.has_value(), qPrintable(error));
    QCOMPARE(f->apply(value).replace(QChar::Nbsp, u' '), expected);
}

void TstFieldFormat::refused_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown name") << "currency" << "formato desconhecido";
    QTest::newRow("decimals not a number") << "number:x" << "casas decimais";
    QTest::newRow("mask with no placeholder") << "mask:--;0;_" << "máscara sem posições";
}

void TstFieldFormat::refused()
{
    QFETCH(QString, format);
    QFETCH(QString, message);
    QString error;
    QVERIFY(!FieldFormat::parse(format, &error).has_value());
    QVERIFY2(error.contains(message), qPrintable(error));
}

QTEST_GUILESS_MAIN(TstFieldFormat)
#include "tst_fieldformat.moc"

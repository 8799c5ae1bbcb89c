#include "layout/layouterror.h"
#include "layout/layoutparser.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TstLayoutParser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY2(!sourceDir().isEmpty(), NoSourceDir); }
    void brokenFileIsRefused_data();
    void brokenFileIsRefused();
    void missingFileMessage();
    void specialFilesAreNotRead();
    void documentedExampleReads();
};

namespace {

const QString FileName = QStringLiteral("/srv/zelvarin/Relatrios/Teste.rav");

// A layout with `band` (lines 3 on) in it: line 1 <layout>, line 2 <page>.
QByteArray layoutWith(const QString &band)
{
    return (QStringLiteral("<layout version=\"1\">\n<page size=\"A4\" margins=\"10\"/>\n") + band
            + QStringLiteral("\n</layout>\n"))
        .toUtf8();
}

QString detailWith(const QString &element)
{
    return QStringLiteral("<band type=\"detail\" view=\"v\" height=\"10\">\n") + element + QStringLiteral("\n</band>");
}

} // namespace

void TstLayoutParser::brokenFileIsRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("what");

    QTest::newRow("unclosed tag")
        << QByteArray("<layout version=\"1\">\n<page size=\"A4\">\n</layout>\n") << 3 << "XML inválido";
    QTest::newRow("not a layout") << QByteArray("<?xml version=\"1.0\"?>\n<report/>\n") << 2
                                  << "o elemento principal deve ser <layout>";
    QTest::newRow("unknown element") << layoutWith(detailWith(QStringLiteral("<texto x=\"0\" y=\"0\" w=\"5\" h=\"5\"/>")))
                                     << 4 << "elemento desconhecido <texto>";
    QTest::newRow("misspelt attribute")
        << layoutWith(detailWith(QStringLiteral("<text x=\"0\" y=\"0\" w=\"10\" h=\"5\" heigth=\"3\">a</text>"))) << 4
        << "atributo desconhecido \"heigth\" em <text>";
    QTest::newRow("letter in a number")
        << layoutWith(QStringLiteral("<band type=\"detail\" view=\"v\" height=\"1O\">\n</band>")) << 3
        << "valor inválido \"1O\" em height";
    QTest::newRow("nan as a number")
        << layoutWith(detailWith(QStringLiteral("<text x=\"nan\" y=\"0\" w=\"10\" h=\"5\">a</text>"))) << 4
        << "valor inválido \"nan\" em x";
    QTest::newRow("infinite number")
        << layoutWith(QStringLiteral("<band type=\"detail\" view=\"v\" height=\"inf\">\n</band>")) << 3
        << "valor inválido \"inf\" em height";
    QTest::newRow("negative infinite margin")
        << QByteArray("<layout version=\"1\">\n<page size=\"A4\" margins=\"-INF\"/>\n</layout>\n") << 2
        << "valor inválido \"-INF\" em margins";
    QTest::newRow("unknown band type") << layoutWith(QStringLiteral("<band type=\"body\" height=\"10\">\n</band>")) << 3
                                       << "valor inválido \"body\" em type";
    QTest::newRow("missing required attribute")
        << layoutWith(detailWith(QStringLiteral("<field x=\"0\" y=\"0\" w=\"10\" h=\"5\"/>"))) << 4
        << "falta o atributo \"column\" em <field>";
    QTest::newRow("unknown format")
        << layoutWith(detailWith(QStringLiteral("<field x=\"0\" y=\"0\" w=\"10\" h=\"5\" column=\"Total\" format=\"moeda\"/>")))
        << 4 << "formato desconhecido \"moeda\"";
    QTest::newRow("unknown expression")
        << layoutWith(detailWith(QStringLiteral("<expr x=\"0\" y=\"0\" w=\"10\" h=\"5\" value=\"avg(Total)\"/>"))) << 4
        << "expressão desconhecida";
    QTest::newRow("brace left open")
        << layoutWith(detailWith(QStringLiteral("<text x=\"0\" y=\"0\" w=\"10\" h=\"5\">Total {Total</text>"))) << 4
        << "\"{\" sem \"}\"";
    QTest::newRow("undefined variable")
        << layoutWith(detailWith(QStringLiteral("<text x=\"0\" y=\"0\" w=\"10\" h=\"5\">{$ORGAO}</text>"))) << 4
        << "variável \"ORGAO\" não definida";
    QTest::newRow("wider than the printable width")
        << layoutWith(detailWith(QStringLiteral("<text x=\"180\" y=\"0\" w=\"20\" h=\"5\">a</text>"))) << 4
        << "passa da largura útil da página";
    QTest::newRow("lower than its band")
        << layoutWith(detailWith(QStringLiteral("<text x=\"0\" y=\"8\" w=\"20\" h=\"5\">a</text>"))) << 4
        << "passa da altura da banda";
    QTest::newRow("grow without wrap")
        << layoutWith(detailWith(QStringLiteral("<text x=\"0\" y=\"0\" w=\"20\" h=\"5\" fit=\"grow\">a</text>"))) << 4
        << "fit=\"grow\" só vale para texto com wrap";
    QTest::newRow("sub-detail without link")
        << layoutWith(detailWith(QString()) + QStringLiteral("\n<band type=\"subDetail\" view=\"w\" height=\"5\">\n</band>"))
        << 6 << "falta o atributo \"link\"";
    QTest::newRow("second detail band")
        << layoutWith(detailWith(QString()) + u'\n' + detailWith(QString())) << 6 << "banda repetida";
    QTest::newRow("image that cannot be read")
        << layoutWith(detailWith(QStringLiteral("<image x=\"0\" y=\"0\" w=\"20\" h=\"5\" src=\"brasao.png\"/>"))) << 4
        << "não foi possível ler a imagem";
}

void TstLayoutParser::brokenFileIsRefused()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, what);
    try {
        LayoutParser::read(text, FileName);
        QFAIL("the layout was accepted");
    } catch (const LayoutError &error) {
        const QString expected = QStringLiteral("Erro no layout \"%1\", linha %2: ").arg(FileName).arg(line);
        QVERIFY2(error.message().startsWith(expected), qPrintable(error.message()));
        QVERIFY2(error.message().contains(what), qPrintable(error.message()));
    }
}

void TstLayoutParser::missingFileMessage()
{
    const QString path = QStringLiteral("/srv/zelvarin/Relatrios/Erecibos.rav");
    try {
        LayoutParser::readFile(path);
        QFAIL("a missing file was read");
    } catch (const LayoutError &error) {
        QCOMPARE(error.message(), QStringLiteral("The following reporting project does not exist:\n\"%1\"").arg(path));
    }
}

// A FIFO as the layout or as its image was read forever.
void TstLayoutParser::specialFilesAreNotRead()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("brasao.png"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString layoutFile = dir.filePath(QStringLiteral("Recibos.rav"));
    QVERIFY_THROWS_EXCEPTION(LayoutError, LayoutParser::readFile(fifo));
    try {
        LayoutParser::read(layoutWith(detailWith(QStringLiteral("<image x=\"0\" y=\"0\" w=\"20\" h=\"5\" src=\"brasao.png\"/>"))),
                           layoutFile);
        QFAIL("a FIFO was taken as an image");
    } catch (const LayoutError &error) {
        QVERIFY2(error.message().contains(QStringLiteral("não é um arquivo comum")), qPrintable(error.message()));
    }
}

// The complete example of docs/layouts.md is a layout that reads.
void TstLayoutParser::documentedExampleReads()
{
    QFile doc(QDir(sourceDir()).filePath(QStringLiteral("docs/layouts.md")));
    QVERIFY(doc.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(doc.readAll());
    const auto m = QRegularExpression(QStringLiteral("```xml\\n(.*?)```"), QRegularExpression::DotMatchesEverythingOption)
                       .match(text);
    QVERIFY(m.hasMatch());
    const Layout layout = LayoutParser::read(m.captured(1).toUtf8(), QStringLiteral("exemplo.rav"));
    QVERIFY(layout.band(BandType::Detail));
    QVERIFY(layout.band(BandType::PageFooter));
    QVERIFY(!layout.bandsOf(BandType::GroupHeader).isEmpty());
}

QTEST_GUILESS_MAIN(TstLayoutParser)
#include "tst_layoutparser.moc"

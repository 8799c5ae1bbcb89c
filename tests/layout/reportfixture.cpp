/*
 * Helpers for the layout tests: they fill a database's quoted legacy tables with departments,
 * suppliers and receipts, build DataViews from join statements, and check what the layout engine
 * and the PDF writer produce. describe turns a PageModel into one text line per placed item, and
 * differsFromGolden compares those lines with a stored file or rewrites the file. overflow
 * measures every broken text line against its box. The PDF checks run poppler's command-line
 * tools, qpdf and the PDFBox Preflight validator through one helper that waits for each process.
 * pdfaProblems returns the first failure it meets and calls preflightProblems only when asked.
 */
#include "reportfixture.h"
#include "support/testsupport.h"

#include "data/database.h"
#include "data/query.h"
#include "layout/textmeasure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace ReportFixture {

QString longHistorico()
{
    QString text = QStringLiteral(
        "PRESTAÇÃO DE SERVIÇOS DE TRANSPORTE ESCOLAR DE ALUNOS DA REDE MUNICIPAL DE ENSINO NA LINHA "
        "SÍTIO DAS PALMEIRAS - ESCOLA JOSÉ DE ALENCAR, IDA E VOLTA, NOS TURNOS MATUTINO E VESPERTINO, "
        "CONFORME CONTRATO Nº 045/2024 E ORDEM DE SERVIÇO EM ANEXO FINAL");
    // The literal is longer than 240 characters, so left() cuts it to exactly 240, ending in the
    // middle of the text.
    return text.left(240);
}

void addDepartment(const Database &db, const QString &cod, const QString &descricao)
{
    // The table names are quoted because they contain a dot. Every department gets the same
    // Ordenador, CPF, Estado and TituloOrd; only the code and the description vary.
    Query(db, QStringLiteral("INSERT INTO \"tbSec.DB\" (COD, DESCRICAO, Ordenador, CpfOrdenador, Estado, TituloOrd) "
                             "VALUES (:cod, :desc, :ord, :cpf, 'XX', :tit)"))
        .bind(QStringLiteral("cod"), cod)
        .bind(QStringLiteral("desc"), descricao)
        .bind(QStringLiteral("ord"), QStringLiteral("MARIA DAS GRAÇAS PEREIRA (ATUAL)"))
        .bind(QStringLiteral("cpf"), QStringLiteral("11122233396"))
        .bind(QStringLiteral("tit"), QStringLiteral("SECRETÁRIA MUNICIPAL"))
        .exec();
}

void addSupplier(const Database &db, const QString &codigo, const QString &nome, const QString &cpf)
{
    // Only the code, the name and the CPF vary; the address, RG, city, CEP and PIS are the same
    // for every supplier.
    Query(db, QStringLiteral("INSERT INTO \"tbForn.DB\" (CODIGO, NOME, ENDERECO, CPF, RG, DEP, CIDADE, BAIRRO, ESTADO, "
                             "CEP, PIS) VALUES (:c, :n, 'RUA DAS ACÁCIAS, 1234, APTO 56', :cpf, '1234567 SSP/XX', '2', "
                             "'TORVALINDA', 'CENTRO', 'XX', '12345678', '1.234.567.890-1')"))
        .bind(QStringLiteral("c"), codigo)
        .bind(QStringLiteral("n"), nome)
        .bind(QStringLiteral("cpf"), cpf)
        .exec();
}

void addReceipt(const Database &db, const Receipt &r)
{
    // Liquido is not a field of Receipt: it is the total less every withholding, and a null
    // sestSenat converts to 0. With the defaults that is 1234.56 − 135.80 − 61.73 − 0 − 0 =
    // 1037.03.
    Query(db, QStringLiteral("INSERT INTO \"tbRecibos.DB\" (Cod, Forn, Cpf, Total, Inss, Iss, Irrf, Liquido, Tipo, Data, "
                             "Periodo, Secretaria, Ordenador, Titulo, Serv, Hist, Imprimir, Setor, Extenso, BaseIR, "
                             "Programa, SestSenat) VALUES (:cod, :forn, '12345678909', :total, :inss, :iss, :irrf, :liq, "
                             ":tipo, :data, :periodo, :sec, 'MARIA DAS GRAÇAS PEREIRA', 'SECRETÁRIA MUNICIPAL DE SAÚDE', "
                             "'000001', :hist, :imp, :setor, :ext, 100, '000001', :sest)"))
        .bind(QStringLiteral("cod"), r.cod)
        .bind(QStringLiteral("forn"), r.forn)
        .bind(QStringLiteral("total"), r.total)
        .bind(QStringLiteral("inss"), r.inss)
        .bind(QStringLiteral("iss"), r.iss)
        .bind(QStringLiteral("irrf"), r.irrf)
        .bind(QStringLiteral("liq"), r.total - r.inss - r.iss - r.irrf - r.sestSenat.toDouble())
        .bind(QStringLiteral("tipo"), r.tipo)
        .bind(QStringLiteral("data"), r.data)
        .bind(QStringLiteral("periodo"), r.periodo)
        .bind(QStringLiteral("sec"), r.sec)
        .bind(QStringLiteral("hist"), r.hist)
        .bind(QStringLiteral("imp"), r.imprimir)
        .bind(QStringLiteral("setor"), r.setor)
        .bind(QStringLiteral("ext"), r.extenso)
        .bind(QStringLiteral("sest"), r.sestSenat)
        .exec();
}

void addRegistries(const Database &db)
{
    // Receipts default to department and supplier "000001", so a default receipt finds a match in
    // both inner joins.
    addDepartment(db, QStringLiteral("000001"), QStringLiteral("SECRETARIA MUNICIPAL DE SAÚDE"));
    addDepartment(db, QStringLiteral("000002"), QStringLiteral("SECRETARIA MUNICIPAL DE EDUCAÇÃO"));
    addSupplier(db, QStringLiteral("000001"), QStringLiteral("JOSÉ CARLOS DA SILVA"), QStringLiteral("98765432100"));
    addSupplier(db, QStringLiteral("000002"), QStringLiteral("ANA BEATRIZ FONSECA DE ALBUQUERQUE E MELLO"),
                QStringLiteral("52998224725"));
}

QString printQuerySql()
{
    // With no parameters in this statement, fromSql binds nothing, and only receipts with Imprimir
    // = 1 come back.
    return QStringLiteral(
        "SELECT Tbrecibos.Cod, Tbrecibos.Forn, Tbrecibos.Extenso, Tbrecibos.Cpf, Tbrecibos.Total, "
        "Tbrecibos.Inss, Tbrecibos.Iss, Tbrecibos.Irrf, Tbrecibos.Liquido, Tbrecibos.Tipo, Tbrecibos.Data, "
        "Tbrecibos.Periodo, Tbrecibos.Secretaria, Tbrecibos.Ordenador, Tbrecibos.Titulo, "
        "Tbsec.DESCRICAO, Tbsec.Ordenador, Tbsec.CpfOrdenador, Tbsec.Estado, "
        "Tbforn.NOME, Tbforn.ENDERECO, Tbforn.CPF,Tbforn.CEP,Tbforn.PIS, Tbforn.RG, Tbforn.BAIRRO, "
        "Tbforn.CIDADE, Tbrecibos.Serv, Tbrecibos.Hist, Tbrecibos.Objeto, Tbrecibos.Imprimir, Tbrecibos.Setor "
        "FROM \"tbRecibos.DB\" Tbrecibos "
        "   INNER JOIN \"tbSec.DB\" Tbsec ON  (Tbrecibos.Secretaria = Tbsec.COD)  "
        "   INNER JOIN \"tbForn.DB\" Tbforn ON  (Tbrecibos.Forn = Tbforn.CODIGO) "
        "where imprimir = 1");
}

QString listSql(bool reportColumns)
{
    // Both variants end in ", " so the substituted list runs straight into Tbrecibos.Serv; the
    // full variant adds CEP and PIS between CPF and RG.
    const QString supplier = reportColumns
        ? QStringLiteral("Tbforn.NOME, Tbforn.ENDERECO, Tbforn.CPF, Tbforn.RG, Tbforn.BAIRRO, Tbforn.CIDADE, ")
        : QStringLiteral("Tbforn.NOME, Tbforn.ENDERECO, Tbforn.CPF, Tbforn.CEP, Tbforn.PIS, Tbforn.RG, "
                         "Tbforn.BAIRRO, Tbforn.CIDADE, ");
    // The two "<>" conditions exclude one department and one supplier, and the date range is
    // inclusive at both ends.
    return QStringLiteral(
               "SELECT Tbrecibos.Cod, Tbrecibos.Forn, Tbrecibos.Extenso, Tbrecibos.Cpf, Tbrecibos.Total, "
               "Tbrecibos.Inss, Tbrecibos.Iss, Tbrecibos.Irrf, Tbrecibos.Liquido, Tbrecibos.Tipo, Tbrecibos.Data, "
               "Tbrecibos.Periodo, Tbrecibos.Secretaria, Tbrecibos.Ordenador, Tbrecibos.Titulo, "
               "Tbsec.DESCRICAO, Tbsec.Ordenador, Tbsec.CpfOrdenador, Tbsec.Estado, %1"
               "Tbrecibos.Serv, Tbrecibos.Hist, Tbrecibos.Objeto, Tbrecibos.Imprimir, Tbrecibos.Setor "
               "FROM \"tbRecibos.DB\" Tbrecibos "
               "INNER JOIN \"tbSec.DB\" Tbsec ON (Tbrecibos.Secretaria = Tbsec.COD) "
               "INNER JOIN \"tbForn.DB\" Tbforn ON (Tbrecibos.Forn = Tbforn.CODIGO) "
               "WHERE (tbRecibos.Secretaria <> :SEC) AND (tbRecibos.Forn <> :Forn) "
               "AND (tbRecibos.Data >= :DI) AND (tbRecibos.Data <= :DF) order by tbRecibos.data, tbRecibos.Cod")
        .arg(supplier);
}

DataView fromSql(const Database &db, const QString &viewName, const QString &sql, const QDate &di, const QDate &df)
{
    Query query(db, sql);
    // Only the listSql statements have parameters. SEC and Forn are bound to "000000", a code that
    // addRegistries never uses, so with these fixtures the exclusions drop no row.
    if (sql.contains(QStringLiteral(":DI"))) {
        query.bind(QStringLiteral("SEC"), QStringLiteral("000000"))
            .bind(QStringLiteral("Forn"), QStringLiteral("000000"))
            .bind(QStringLiteral("DI"), di)
            .bind(QStringLiteral("DF"), df);
    }
    return DataView::fromQuery(viewName, query.sqlQuery());
}

QString layoutFolder()
{
    return QDir(sourceDir()).filePath(QStringLiteral("Relatrios"));
}

QString describe(const PageModel &model)
{
    // The table is indexed by the integer value of the kind, so its order has to follow the
    // enumerators of PlacedItem::Kind.
    static const char *const Kinds[] = {"text", "line", "rect", "image"};
    QString out;
    for (int p = 0; p < model.pageCount(); ++p) {
        out += QStringLiteral("page %1\n").arg(p + 1);
        for (const PlacedItem &item : model.pages.at(p).items) {
            // A line has no rect, so its box runs from its first point to its second: a line from
            // (10, 20) to (110, 20) is written as [10.00 20.00 100.00 0.00].
            const QRectF r = item.kind == PlacedItem::Kind::Line
                ? QRectF(item.line.p1(), item.line.p2())
                : item.rect;
            // The last arg() fills %8 and %9 together, with the raw text and then the broken lines
            // joined by " | "; an unnamed item shows "-".
            out += QStringLiteral("%1 %2 [%3 %4 %5 %6] %7 \"%8\" %9\n")
                       .arg(QLatin1String(Kinds[int(item.kind)]), item.name.isEmpty() ? QStringLiteral("-") : item.name)
                       .arg(r.x(), 0, 'f', 2)
                       .arg(r.y(), 0, 'f', 2)
                       .arg(r.width(), 0, 'f', 2)
                       .arg(r.height(), 0, 'f', 2)
                       .arg(item.font.size, 0, 'f', 1)
                       .arg(item.text, item.lines.join(QStringLiteral(" | ")));
        }
    }
    return out;
}

QString differsFromGolden(const QString &name, const QString &described)
{
    const QString path = QDir(sourceDir()).filePath(QStringLiteral("tests/layout/golden/%1.txt").arg(name));
    // In writing mode the missing folders are created and the file is truncated, and an empty
    // result lets the test pass while it records.
    if (qEnvironmentVariableIntValue("ZELVARIN_WRITE_GOLDEN") == 1) {
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("cannot write %1").arg(path);
        out.write(described.toUtf8());
        return {};
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1").arg(path);
    // describe ends every line with '\n', so both lists end in an empty element. value() gives an
    // empty string past the end, so an extra or missing line shows up as a mismatch against "".
    const QStringList expected = QString::fromUtf8(in.readAll()).split(u'\n');
    const QStringList actual = described.split(u'\n');
    // Only the first differing line is reported, counted from 1.
    for (int i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        if (expected.value(i) != actual.value(i))
            return QStringLiteral("%1.txt line %2:\n expected: %3\n actual:   %4")
                .arg(name)
                .arg(i + 1)
                .arg(expected.value(i), actual.value(i));
    }
    return {};
}

QString overflow(const PageModel &model)
{
    TextMeasure measure;
    for (const PlacedItem *item : model.texts()) {
        for (const QString &line : item->lines) {
            // The 0.01 margin absorbs floating-point rounding between the layout's measure and
            // this one.
            if (measure.width(item->font, line) > item->rect.width() + 0.01)
                return QStringLiteral("\"%1\" is wider than its box").arg(line);
        }
        // Height is checked only for text broken into several lines. For example, 3 lines of
        // height 10 fail in a box 29.5 high, because 30 > 29.52.
        if (item->lines.size() > 1 && item->lines.size() * item->lineHeight > item->rect.height() + 0.02)
            return QStringLiteral("\"%1\" is taller than its box").arg(item->text);
    }
    return {};
}

namespace {

// The helper waits up to 120 s. On a timeout, or on a program that never starts, the exit code is
// set to -1 and the output is empty, and the errors are left untouched. A crash also gives -1.
QString run(const QString &program, const QStringList &args, int *exitCode = nullptr, QString *errors = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000)) {
        if (exitCode)
            *exitCode = -1;
        return {};
    }
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (errors)
        *errors = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

QString pdfText(const QString &pdf)
{
    // The "-" argument sends the text to standard output. No-break spaces become plain spaces, so
    // tests can search for ordinary spaces.
    QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    text.replace(QChar::Nbsp, u' ');
    return text;
}

int pdfPages(const QString &pdf)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    const auto m = QRegularExpression(QStringLiteral(R"(Pages:\s+(\d+))")).match(info);
    // The result is -1 when no "Pages:" line is found, for example when pdfinfo failed.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QSizeF pdfPageSize(const QString &pdf)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    const auto m = QRegularExpression(QStringLiteral(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)")).match(info);
    // A line such as "Page size: 612 x 792 pts" gives QSizeF(612, 792); without a match the size
    // is invalid.
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

QString pdfaProblems(const QString &pdf, bool validate)
{
    int status = 0;
    QString errors;
    const QString fonts = run(QStringLiteral("pdffonts"), {pdf}, &status, &errors);
    if (status != 0)
        return QStringLiteral("pdffonts failed: ") + errors;
    // name type encoding emb sub uni object ID, after two heading lines.
    const QStringList rows = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
    // The first capture is the font name; captures 2 to 4 are the three yes/no columns, and the
    // line ends in the two object-ID numbers.
    static const QRegularExpression row(QStringLiteral(R"(^(\S+)\s+.*\s(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+$)"));
    // A subset font's name starts with six capital letters and '+'.
    static const QRegularExpression subsetName(QStringLiteral("^[A-Z]{6}\\+"));
    for (const QString &line : rows) {
        const auto m = row.match(line.trimmed());
        if (!m.hasMatch())
            return QStringLiteral("unexpected pdffonts line: ") + line;
        if (m.captured(2) != u"yes")
            return QStringLiteral("font not embedded: ") + line;
        if (m.captured(3) != u"yes" || !subsetName.match(m.captured(1)).hasMatch())
            return QStringLiteral("font not a subset: ") + line;
    }
    // When qpdf fails, both its output and its error stream go into the message.
    const QString check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &status, &errors);
    if (status != 0)
        return QStringLiteral("qpdf --check: ") + check + errors;
    // The exit status is not checked here: missing metadata fails the contains() checks that
    // follow.
    const QString meta = run(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf}, &status);
    for (const QString &wanted : {QStringLiteral("<pdfaid:part>2</pdfaid:part>"),
                                  QStringLiteral("<pdfaid:conformance>B</pdfaid:conformance>"),
                                  QStringLiteral("<xmp:CreateDate>"), QStringLiteral("<pdf:Producer>Zelvarin")}) {
        if (!meta.contains(wanted))
            return QStringLiteral("XMP metadata without %1").arg(wanted);
    }
    const QString info = run(QStringLiteral("pdfinfo"), {pdf}, &status);
    // The title that pdfinfo reports must appear HTML-escaped in the XMP, so "A & B" has to appear
    // as "A &amp; B". A file without a title skips this check.
    const auto title = QRegularExpression(QStringLiteral(R"(^Title:\s+(.*)$)"), QRegularExpression::MultilineOption).match(info);
    if (title.hasMatch() && !meta.contains(title.captured(1).toHtmlEscaped()))
        return QStringLiteral("XMP metadata without the title \"%1\"").arg(title.captured(1));
    return validate ? preflightProblems(pdf) : QString();
}

QString preflightProblems(const QString &pdf)
{
    QFile in(pdf);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read ") + pdf;
    QByteArray bytes = in.readAll();
    // The metadata stream is written uncompressed; one digit for another
    // keeps every offset.
    const QByteArray part2 = "<pdfaid:part>2</pdfaid:part>";
    // Only the first occurrence of the identification element is changed.
    const qsizetype at = bytes.indexOf(part2);
    if (at < 0)
        return QStringLiteral("no PDF/A-2 identification in the metadata");
    // The replacement has the same length, so the cross-reference offsets in the copy stay valid.
    bytes[at + part2.indexOf('2')] = '1';
    // The copy sits beside the PDF and is removed whatever the verdict.
    const QString copy = pdf + QStringLiteral(".as-pdfa1b.pdf");
    QFile out(copy);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return QStringLiteral("cannot write ") + copy;
    out.close();
    QStringList jars;
    // The classpath is built from jars installed under /usr/share/java; if any of them is missing,
    // java fails and the verdict with its errors is returned.
    for (const char *jar : {"preflight", "pdfbox2", "fontbox2", "xmpbox", "commons-logging", "javax.activation", "jaxb-api"})
        jars << QStringLiteral("/usr/share/java/%1.jar").arg(QLatin1String(jar));
    int status = 0;
    QString errors;
    const QString verdict =
        run(QStringLiteral("java"),
            {QStringLiteral("-Djava.awt.headless=true"), QStringLiteral("-cp"), jars.join(u':'),
             QStringLiteral("org.apache.pdfbox.preflight.Validator_A1b"), copy},
            &status, &errors);
    QFile::remove(copy);
    // A pass needs both exit status 0 and the validator's "valid" sentence.
    if (status == 0 && verdict.contains(QStringLiteral("is a valid PDF/A-1b file")))
        return {};
    // "<rule> : <kind>, <detail>" after the heading line.
    QStringList findings;
    // Only rule lines such as "1.2.3 : ..." count as findings, and those that end with the ICC
    // profile version message are dropped.
    for (const QString &line : verdict.split(u'\n', Qt::SkipEmptyParts)) {
        if (QRegularExpression(QStringLiteral(R"(^\d+(\.\d+)* : )")).match(line).hasMatch()
            && !line.endsWith(QStringLiteral("Invalid version of the ICCProfile")))
            findings << line;
    }
    // A file rejected only for the ICC profile version therefore counts as passing.
    if (verdict.contains(QStringLiteral("is not a valid PDF/A-1b file")) && findings.isEmpty())
        return {};
    // Any other result returns the exit status, the whole verdict and at most the last 2000
    // characters of the error stream.
    return QStringLiteral("Preflight (exit %1): %2%3").arg(status).arg(verdict, errors.right(2000));
}

} // namespace ReportFixture

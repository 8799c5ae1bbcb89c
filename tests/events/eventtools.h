#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

// The project's own copy of the official schemas, used in place.
inline QString schemaFolder()
{
    return QDir::cleanPath(qEnvironmentVariable("ZELVARIN_SOURCE_DIR") + QStringLiteral("/esquemas"));
}

// Runs a tool; its exit code and what it printed.
struct ToolRun
{
    int code = -1;
    QString output;
};
inline ToolRun runTool(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(60000))
        return {-1, QStringLiteral("%1 did not finish: %2").arg(program, p.errorString())};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// A throwaway A1 made with openssl: a self-signed RSA certificate and its
// PKCS#12 file, protected by a password kept in a file.
struct TestCertificate
{
    QTemporaryDir dir;
    QString pfx() const { return dir.filePath(QStringLiteral("a1.pfx")); }
    QString certPem() const { return dir.filePath(QStringLiteral("cert.pem")); }
    QString passwordFile() const { return dir.filePath(QStringLiteral("senha.txt")); }
    QByteArray password = "s3nh@ do certificado";
    QString error; // empty when made

    explicit TestCertificate(int days = 30)
    {
        QFile pw(passwordFile());
        if (!pw.open(QIODevice::WriteOnly)) {
            error = pw.errorString();
            return;
        }
        pw.write(password + '\n');
        pw.close();
        const QString key = dir.filePath(QStringLiteral("key.pem"));
        ToolRun r = runTool(QStringLiteral("openssl"),
                            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                             QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
                             QStringLiteral("-out"), certPem(), QStringLiteral("-days"), QString::number(days),
                             QStringLiteral("-subj"), QStringLiteral("/C=BR/O=Prefeitura de Teste/CN=PREFEITURA:12345678000195")});
        if (r.code != 0) {
            error = r.output;
            return;
        }
        r = runTool(QStringLiteral("openssl"),
                    {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-inkey"), key,
                     QStringLiteral("-in"), certPem(), QStringLiteral("-out"), pfx(), QStringLiteral("-passout"),
                     QStringLiteral("file:") + passwordFile()});
        if (r.code != 0)
            error = r.output;
    }
};

// The schema a file of the month's events answers to.
inline QString schemaFor(const QString &fileName)
{
    const QString root = schemaFolder();
    if (fileName.startsWith(QLatin1String("S-1200")))
        return root + QStringLiteral("/esocial-S-1.3/evtRemun.xsd");
    if (fileName.startsWith(QLatin1String("S-1010")))
        return root + QStringLiteral("/esocial-S-1.3/evtTabRubrica.xsd");
    if (fileName.startsWith(QLatin1String("S-1210")))
        return root + QStringLiteral("/esocial-S-1.3/evtPgtos.xsd");
    if (fileName.startsWith(QLatin1String("R-4010")))
        return root + QStringLiteral("/reinf-2.1.2/R-4010-evt4010PagtoBeneficiarioPF-v2_01_02_C.xsd");
    return root + QStringLiteral("/reinf-2.1.2/R-4099-evt4099FechamentoDirf-v2_01_02_B.xsd");
}

// xmllint against the schema: empty when valid, else what it said.
inline QString xmllintProblems(const QString &file)
{
    const ToolRun r = runTool(QStringLiteral("xmllint"),
                              {QStringLiteral("--noout"), QStringLiteral("--schema"), schemaFor(QFileInfo(file).fileName()), file});
    return r.code == 0 ? QString() : r.output;
}

// xmlsec1 --verify with the certificate: empty when the signature holds.
inline QString signatureProblems(const QString &file, const QString &certPem)
{
    QStringList args{QStringLiteral("--verify"), QStringLiteral("--pubkey-cert-pem"), certPem};
    const QString name = QFileInfo(file).fileName();
    if (name.startsWith(QLatin1String("R-4010")))
        args << QStringLiteral("--id-attr:id")
             << QStringLiteral("http://www.reinf.esocial.gov.br/schemas/evt4010PagtoBeneficiarioPF/v2_01_02:evtRetPF");
    else if (name.startsWith(QLatin1String("R-4099")))
        args << QStringLiteral("--id-attr:id")
             << QStringLiteral("http://www.reinf.esocial.gov.br/schemas/evt4099FechamentoDirf/v2_01_02:evtFech");
    args << file;
    const ToolRun r = runTool(QStringLiteral("xmlsec1"), args);
    return r.code == 0 ? QString() : r.output;
}

// Texts of the elements named `name` in a file, in document order.
inline QStringList elementTexts(const QString &file, const QString &name)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read ") + file};
    QXmlStreamReader xml(&f);
    QStringList out;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == name)
            out << xml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return out;
}

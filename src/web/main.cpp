#include "web/webserver.h"

#include "data/serverrestore.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/structurecheck.h"
#include "layout/layoutengine.h"
#include "version.h"

#include <QGuiApplication>
#include <QFile>
#include <QLocale>
#include <QTextStream>

#include <csignal>

namespace {

const char *Usage =
    "uso: zelvarin-web [--database ENDEREÇO] --porta N [--certificado CERT.pem --chave KEY.pem] [--layouts PASTA]\n"
    "                  [--endereco IP] [--conexoes N] [--inatividade MINUTOS] [--limite-mb N] [--tempo-limite S]\n"
    "                  [--certificado-eventos A1.pfx --senha-eventos-arquivo ARQUIVO] [--esquemas PASTA]\n"
    "                  [--proxy-confiavel IP[,IP...]] [--nome-servidor NOME[,NOME...]]\n"
    "  ENDEREÇO é um arquivo .sqlite ou postgresql://[usuario@][servidor][:porta]/banco;\n"
    "  sem --database, o banco de dados padrão do programa (criado se ainda não existe)\n"
    "  sem --certificado, atende só em 127.0.0.1 (HTTP, atrás de um proxy reverso)\n"
    "  --porta 0 escolhe uma porta livre e a escreve na saída; --inatividade 90s conta em segundos\n"
    "  --proxy-confiavel: o endereço de um proxy reverso cujo X-Forwarded-For vale (repetível)\n"
    "  --nome-servidor: um nome pelo qual o servidor é chamado, além do endereço, localhost e os do certificado\n";

WebServer *running = nullptr;

void stopOnSignal(int)
{
    if (running)
        running->stop();
}

QString option(const QStringList &args, const QString &name)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
}

// Every value of a repeatable option, each a list separated by commas.
QStringList listOption(const QStringList &args, const QString &name)
{
    QStringList values;
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (args.at(i) == name) {
            for (const QString &value : args.at(i + 1).split(u',', Qt::SkipEmptyParts))
                values << value.trimmed();
        }
    }
    return values;
}

} // namespace

int main(int argc, char *argv[])
{
    // Fonts are measured for PDF output; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zelvarin"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.contains(QStringLiteral("--version"))) {
        out << "zelvarin-web " << ZelvarinVersion << '\n';
        return 0;
    }

    WebOptions options;
    options.database = option(args, QStringLiteral("--database"));
    options.address = option(args, QStringLiteral("--endereco"));
    options.certificate = option(args, QStringLiteral("--certificado"));
    options.key = option(args, QStringLiteral("--chave"));
    options.layouts = option(args, QStringLiteral("--layouts"));
    options.eventCertificate = option(args, QStringLiteral("--certificado-eventos"));
    options.schemas = option(args, QStringLiteral("--esquemas"));
    const QString eventPasswordFile = option(args, QStringLiteral("--senha-eventos-arquivo"));
    options.serverNames = listOption(args, QStringLiteral("--nome-servidor"));
    for (const QString &proxy : listOption(args, QStringLiteral("--proxy-confiavel"))) {
        if (WebServer::canonicalAddress(proxy).isEmpty()) {
            err << "zelvarin-web: --proxy-confiavel " << proxy << " não é um endereço IP\n";
            return 2;
        }
        options.trustedProxies << proxy;
    }
    bool portOk = false;
    options.port = option(args, QStringLiteral("--porta")).toInt(&portOk);
    auto number = [&](const char *name, int fallback, int least) {
        const QString typed = option(args, QLatin1String(name));
        bool ok = false;
        const int n = typed.toInt(&ok);
        return typed.isEmpty() ? fallback : (ok && n >= least ? n : -1);
    };
    const int threads = number("--conexoes", 8, 4);
    // Minutes, or seconds with an "s" after them ("90s").
    const QString idleTyped = option(args, QStringLiteral("--inatividade"));
    const bool idleInSeconds = idleTyped.endsWith(u's');
    bool idleOk = true;
    const int idle = idleTyped.isEmpty() ? 30 : QStringView(idleTyped).chopped(idleInSeconds ? 1 : 0).toInt(&idleOk);
    const int limitMb = number("--limite-mb", 16, 1);
    const int timeout = number("--tempo-limite", 30, 1);
    if (!portOk || options.port < 0 || options.port > 65535
        || options.certificate.isEmpty() != options.key.isEmpty() || threads < 0 || !idleOk || idle < 1 || limitMb < 0
        || timeout < 0 || options.eventCertificate.isEmpty() != eventPasswordFile.isEmpty()) {
        err << Usage;
        return 2;
    }
    if (!eventPasswordFile.isEmpty()) {
        // The first line, as the command line's "eventos" reads it.
        QFile file(eventPasswordFile);
        if (!file.open(QIODevice::ReadOnly)) {
            err << "zelvarin-web: não foi possível ler a senha em " << eventPasswordFile << ": " << file.errorString()
                << '\n';
            return 2;
        }
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        options.eventPassword = line;
    }
    options.threads = threads;
    options.idle = idleInSeconds ? std::chrono::seconds(idle) : std::chrono::seconds(idle * 60);
    options.maxBody = std::size_t(limitMb) * 1024 * 1024;
    options.timeoutSeconds = timeout;
    if (options.layouts.isEmpty())
        options.layouts = LayoutEngine::layoutFolder();
    // Without --database, the program's own (the alias BDRecibos), made with
    // its initial contents on first use as the desktop program does.
    const bool own = options.database.isEmpty();
    options.database = Database::absoluteLocation(own ? Database::resolveAlias() : options.database);

    try {
        // Brought up to date once, before any thread opens its connection.
        const Database db = own ? Database::openOrCreate(options.database) : Database::openExisting(options.database);
        QStringList notes;
        const QString problem = upgradeStructure(db, &notes);
        if (!problem.isEmpty())
            throw DbError(problem);
        // Restored by hand with an older copy: it would issue numbers again.
        if (db.isServer()) {
            if (const QString behind = ServerRestore::countersBehind(db); !behind.isEmpty())
                throw DbError(behind);
        }
        for (const QString &note : std::as_const(notes))
            err << note << '\n';
    } catch (const DbError &e) {
        err << "zelvarin-web: " << e.message() << '\n';
        if (!e.details().isEmpty())
            err << e.details() << '\n';
        return 1;
    }

    WebServer server(options);
    QString why;
    if (!server.bind(&why)) {
        err << "zelvarin-web: " << why << '\n';
        return 1;
    }
    running = &server;
    std::signal(SIGTERM, stopOnSignal);
    std::signal(SIGINT, stopOnSignal);
    out << "zelvarin-web atendendo em " << (server.https() ? "https" : "http") << "://"
        << (options.address.isEmpty() ? (server.https() ? QStringLiteral("0.0.0.0") : QStringLiteral("127.0.0.1"))
                                      : options.address)
        << ':' << server.port() << '/' << Qt::endl;
    server.run();
    running = nullptr;
    return 0;
}

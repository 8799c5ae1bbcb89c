#include "web/webserver.h"

#include "data/commandline.h"
#include "data/serverrestore.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/structurecheck.h"
#include "data/systemreason.h"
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

} // namespace

int main(int argc, char *argv[])
{
    quietPlatformNotices();
    // Fonts are measured for PDF output; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zelvarin"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QTextStream out(stdout);
    QTextStream err(stderr);
    CommandLine line({{QStringLiteral("--database")},
                      {QStringLiteral("--porta"), true, false, {QStringLiteral("--port")}},
                      {QStringLiteral("--certificado")},
                      {QStringLiteral("--chave")},
                      {QStringLiteral("--layouts")},
                      {QStringLiteral("--endereco")},
                      {QStringLiteral("--conexoes")},
                      {QStringLiteral("--inatividade")},
                      {QStringLiteral("--limite-mb")},
                      {QStringLiteral("--tempo-limite")},
                      {QStringLiteral("--certificado-eventos")},
                      {QStringLiteral("--senha-eventos-arquivo")},
                      {QStringLiteral("--esquemas")},
                      {QStringLiteral("--proxy-confiavel"), true, true},
                      {QStringLiteral("--nome-servidor"), true, true},
                      {QStringLiteral("--help"), false, false, {QStringLiteral("-h"), QStringLiteral("--ajuda")}},
                      {QStringLiteral("--version"), false, false, {QStringLiteral("--versao")}}});
    QString problem;
    auto refuse = [&](const QString &why) {
        err << "zelvarin-web: " << why << "\nzelvarin-web --help mostra as opções.\n";
        return 2;
    };
    if (!line.parse(QCoreApplication::arguments().mid(1), &problem))
        return refuse(problem);
    if (!line.positional().isEmpty())
        return refuse(QStringLiteral("argumento inesperado: %1").arg(line.positional().constFirst()));
    if (line.has(QStringLiteral("--help"))) {
        out << Usage;
        return 0;
    }
    if (line.has(QStringLiteral("--version"))) {
        out << "zelvarin-web " << ZelvarinVersion << '\n';
        return 0;
    }

    // Every value of a repeatable option, each a list separated by commas.
    auto listOption = [&](const QString &name) {
        QStringList values;
        for (const QString &typed : line.values(name)) {
            for (const QString &value : typed.split(u',', Qt::SkipEmptyParts))
                values << value.trimmed();
        }
        return values;
    };
    WebOptions options;
    options.database = line.value(QStringLiteral("--database"));
    options.address = line.value(QStringLiteral("--endereco"));
    options.certificate = line.value(QStringLiteral("--certificado"));
    options.key = line.value(QStringLiteral("--chave"));
    options.layouts = line.value(QStringLiteral("--layouts"));
    options.eventCertificate = line.value(QStringLiteral("--certificado-eventos"));
    options.schemas = line.value(QStringLiteral("--esquemas"));
    const QString eventPasswordFile = line.value(QStringLiteral("--senha-eventos-arquivo"));
    options.serverNames = listOption(QStringLiteral("--nome-servidor"));
    for (const QString &proxy : listOption(QStringLiteral("--proxy-confiavel"))) {
        if (WebServer::canonicalAddress(proxy).isEmpty())
            return refuse(QStringLiteral("--proxy-confiavel %1 não é um endereço IP").arg(proxy));
        options.trustedProxies << proxy;
    }
    if (!line.has(QStringLiteral("--porta")))
        return refuse(QStringLiteral("falta --porta N, a porta em que o servidor atende (0 escolhe uma livre)"));
    int threads = 0;
    int limitMb = 0;
    int timeout = 0;
    if (!line.number(QStringLiteral("--porta"), 0, 65535, 0, &options.port, &problem)
        || !line.number(QStringLiteral("--conexoes"), 4, 4096, 8, &threads, &problem)
        || !line.number(QStringLiteral("--limite-mb"), 1, 4096, 16, &limitMb, &problem)
        || !line.number(QStringLiteral("--tempo-limite"), 1, 3600, 30, &timeout, &problem))
        return refuse(problem);
    // Minutes, or seconds with an "s" after them ("90s").
    const QString idleTyped = line.value(QStringLiteral("--inatividade")).trimmed();
    const bool idleInSeconds = idleTyped.endsWith(u's');
    bool idleOk = true;
    const int idle = idleTyped.isEmpty() ? 30 : QStringView(idleTyped).chopped(idleInSeconds ? 1 : 0).toInt(&idleOk);
    if (line.has(QStringLiteral("--inatividade")) && (!idleOk || idle < 1))
        return refuse(QStringLiteral("--inatividade \"%1\": informe minutos (30) ou segundos (90s), a partir de 1")
                          .arg(line.value(QStringLiteral("--inatividade"))));
    if (options.certificate.isEmpty() != options.key.isEmpty())
        return refuse(QStringLiteral("--certificado e --chave vão juntos"));
    if (options.eventCertificate.isEmpty() != eventPasswordFile.isEmpty())
        return refuse(QStringLiteral("--certificado-eventos e --senha-eventos-arquivo vão juntos"));
    if (!eventPasswordFile.isEmpty()) {
        // The first line, as the command line's "eventos" reads it.
        QFile file(eventPasswordFile);
        if (!file.open(QIODevice::ReadOnly)) {
            err << "zelvarin-web: não foi possível ler a senha em " << eventPasswordFile << ": "
                << systemReason(file.errorString()) << '\n';
            return 2;
        }
        QByteArray first = file.readLine();
        while (first.endsWith('\n') || first.endsWith('\r'))
            first.chop(1);
        options.eventPassword = first;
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
        const QString upgradeProblem = upgradeStructure(db, &notes);
        if (!upgradeProblem.isEmpty())
            throw DbError(upgradeProblem);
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

#include "data/access.h"
#include "data/database.h"
#include "data/query.h"
#include "events/eventtools.h"
#include "receipts/generationfixture.h"
#include "shell/userstore.h"
#include "support/testsupport.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

namespace {

QString program(const QString &name)
{
    return QDir(qEnvironmentVariable("ZELVARIN_BINARY_DIR")).filePath(name);
}

// zelvarin-web on a free port of 127.0.0.1, ended with the test.
struct WebProcess
{
    QProcess process;
    int port = 0;

    // With `keepLog`, what the server writes to standard error is kept for
    // log() instead of shown.
    bool start(const QString &database, int idleSeconds = 0, const QStringList &more = {}, bool keepLog = false)
    {
        process.setProcessChannelMode(keepLog ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
        QStringList args{"--database", database, "--porta", "0", "--conexoes", "4", "--layouts",
                         QDir(sourceDir()).filePath(QStringLiteral("Relatrios"))};
        if (idleSeconds > 0)
            args << QStringLiteral("--inatividade") << QStringLiteral("%1s").arg(idleSeconds);
        process.start(program(QStringLiteral("zelvarin-web")), args + more);
        if (!process.waitForStarted())
            return false;
        static const QRegularExpression ready(QStringLiteral("atendendo em https?://127\\.0\\.0\\.1:(\\d+)/"));
        QByteArray said;
        while (process.waitForReadyRead(30000)) {
            said += process.readAllStandardOutput();
            if (const auto m = ready.match(QString::fromUtf8(said)); m.hasMatch()) {
                port = m.captured(1).toInt();
                return true;
            }
        }
        return false;
    }
    QString log()
    {
        process.waitForReadyRead(200);
        return QString::fromLocal8Bit(process.readAllStandardError());
    }
    ~WebProcess()
    {
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
    }
};

struct Session
{
    std::string cookie;
    std::string csrf;
};

// A client at the server's own origin.
std::unique_ptr<httplib::Client> client(int port)
{
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
    c->set_read_timeout(60, 0);
    return c;
}

httplib::Result logIn(httplib::Client &c, const char *user, const char *password, Session *session = nullptr)
{
    const std::string body =
        QJsonDocument(QJsonObject{{"usuario", user}, {"senha", password}}).toJson(QJsonDocument::Compact).toStdString();
    httplib::Result r = c.Post("/api/login", body, "application/json");
    if (session && r && r->status == 200) {
        const std::string cookie = r->get_header_value("Set-Cookie");
        session->cookie = cookie.substr(0, cookie.find(';'));
        session->csrf = QJsonDocument::fromJson(QByteArray::fromStdString(r->body))
                            .object()
                            .value("csrf")
                            .toString()
                            .toStdString();
    }
    return r;
}

QString errorOf(const httplib::Result &r)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object().value("erro").toString();
}

const char *const Batch = "servico;valor;emissao;competencia\n"
                          "1;3.000,00;05/03/2026;REFERENTE A MARCO/2026\n"
                          "3;1.000,00;09/03/2026;REFERENTE A MARCO/2026\n";

} // namespace

class TstWeb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void batchThroughTheInterfaceIsTheCommandLines();
    void programsNameWhatIsWrongInTheirOptions_data();
    void programsNameWhatIsWrongInTheirOptions();
    void printedOnlyOnceServedAndReprintsInTheTrail();
    void refusals_data();
    void refusals();
    void registryRefusals_data();
    void registryRefusals();
    void suppliersAndServicesStoredWithTheTrail();
    void expiredSessionIsRefused();
    void monthEventsAsTheCommandLinesInAZip();
    void httpsWithASecureCookie();
    void wrongPasswordsAreThrottledWithoutStallingTheServer();
    void forwardedAddressesOnlyFromTrustedProxies_data();
    void forwardedAddressesOnlyFromTrustedProxies();
    void hostsTheServerDoesNotAnswerTo_data();
    void hostsTheServerDoesNotAnswerTo();
    void serverFailuresKeepTheirDetailsInTheLog();
    void manySimultaneousLoginsAreAllAnswered();
    void operatorsNewServiceTakesItsKindsPercentages();
    void sessionEndsWhenItsUserChanges_data();
    void sessionEndsWhenItsUserChanges();
    void firstLoginChangesThePassword();
    void clerkDayInTheBrowser();
    void operatorPagesInTheBrowser();

private:
    bool browse(int port, const QString &downloads, const QString &mode, QJsonObject *result);
    std::unique_ptr<TempDatabase> m_t;
    std::unique_ptr<WebProcess> m_web;
};

void TstWeb::initTestCase()
{
    // A client still sending when the server answers "busy" and closes gets
    // an error on its write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    QVERIFY2(!sourceDir().isEmpty(), NoSourceDir);
    QVERIFY(QFile::exists(program(QStringLiteral("zelvarin-web"))));
}

void TstWeb::init()
{
    m_t = std::make_unique<TempDatabase>();
    const Database &db = *m_t->db;
    seedGeneration(db);
    db.exec("INSERT INTO tbForn (CODIGO, NOME, CPF, DEP) VALUES ('000002', 'JOÃO CONCEIÇÃO', '52998224725', '0')");
    db.exec("INSERT INTO tbServicos (Doc, Fornecedor, Secretaria, Historico, Tipo, Inss, Iss, BaseIR, BaseInss, "
            "Setor, Programa) VALUES "
            "('000003', '000002', '000002', 'JARDINAGEM', 'SERVIÇOS', 20, 5, 100, 20, 'NO SETOR DE OBRAS', '000007')");
    db.exec("UPDATE tbCod SET Forn = '000002', Serv = '000003'"); // the rows above were given their codes
    db.exec("INSERT INTO tbControles (COD, DESCRICAO) VALUES ('000007', 'MANUTENÇÃO DE PRAÇAS')");
    UserStore::save(db, 0, QStringLiteral("OPERA"), QStringLiteral("senha-do-operador"), Role::Operator);
    Access::setInitialPassword(db, QStringLiteral("OPERA"), QStringLiteral("senha-do-operador"));
    m_web = std::make_unique<WebProcess>();
    QVERIFY2(m_web->start(m_t->path), "zelvarin-web did not start");
}

void TstWeb::cleanup()
{
    m_web.reset();
    m_t.reset();
}

// The receipts, their lines and the audit trail as the command line's issue
// gives them, the workstation's address as Estacao; the same file again is
// refused, nothing stored twice; the PDF, "Impressos", and the logout.
void TstWeb::batchThroughTheInterfaceIsTheCommandLines()
{
    auto c = client(m_web->port);
    Session s;
    QCOMPARE(logIn(*c, "opera", "senha-do-operador", &s)->status, 200);
    const httplib::Headers headers{{"Cookie", s.cookie}, {"X-CSRF-Token", s.csrf}};
    httplib::Result r = c->Post("/api/lotes?secretaria=2&tipo=SERVICOS", headers, Batch, "text/csv");
    QVERIFY(r);
    QCOMPARE(r->status, 201);
    QCOMPARE(QString::fromStdString(r->body),
             QStringLiteral("[{\"Cod\":\"000001\",\"Forn\":\"000001\",\"Total\":\"3000.00\",\"Inss\":\"120.00\","
                            "\"Iss\":\"150.00\",\"Irrf\":\"364.50\",\"Liquido\":\"2365.50\",\"SestSenat\":\"0.00\"},"
                            "{\"Cod\":\"000002\",\"Forn\":\"000002\",\"Total\":\"1000.00\",\"Inss\":\"40.00\","
                            "\"Iss\":\"50.00\",\"Irrf\":\"0.00\",\"Liquido\":\"910.00\",\"SestSenat\":\"0.00\"}]"));
    const Database &db = *m_t->db;
    QCOMPARE(Query(db, "SELECT count(*) FROM tbRecibos WHERE Imprimir = 1").scalar().toInt(), 2);
    Query trail(db, "SELECT Usuario, Estacao FROM tbAuditoria WHERE Acao = 'Recibo emitido' ORDER BY Registro");
    trail.exec();
    int lines = 0;
    while (trail.next()) {
        ++lines;
        QCOMPARE(trail.value(0).toString(), QStringLiteral("OPERA"));
        QCOMPARE(trail.value(1).toString(), QStringLiteral("127.0.0.1"));
    }
    QCOMPARE(lines, 2);

    r = c->Post("/api/lotes?secretaria=2&tipo=SERVICOS", headers, Batch, "text/csv");
    QCOMPARE(r->status, 409);
    QVERIFY2(errorOf(r).contains(QStringLiteral("recibos 000001 a 000002")), qPrintable(errorOf(r)));
    QCOMPARE(Query(db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 2);

    // A bad line refuses the whole batch with the command line's message.
    r = c->Post("/api/lotes?secretaria=2&tipo=SERVICOS", headers,
                "servico;valor;emissao;competencia\n1;10,00;05/03/2026;X\n9;10,00;05/03/2026;X\n", "text/csv");
    QCOMPARE(r->status, 422);
    const QJsonArray refused = QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object().value("linhas").toArray();
    QCOMPARE(refused.first().toString(), QStringLiteral("linha 3: serviço 000009 não cadastrado"));
    QCOMPARE(Query(db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 2);

    // The receipts' PDF, then printed: no longer waiting.
    r = c->Get("/api/recibos.pdf?codigos=000001,000002", headers);
    QCOMPARE(r->status, 200);
    QCOMPARE(QString::fromStdString(r->get_header_value("Content-Type")), QStringLiteral("application/pdf"));
    QVERIFY(r->body.rfind("%PDF-", 0) == 0);
    // Noted as served once its last byte left, which the client may outrun.
    QTRY_COMPARE(c->Post("/api/recibos/impressos", headers, R"({"codigos":["000001","000002"]})", "application/json")->status,
                 200);
    QCOMPARE(Query(db, "SELECT count(*) FROM tbRecibos WHERE Imprimir = 1").scalar().toInt(), 0);

    // Logged out, the cookie opens nothing.
    QCOMPARE(c->Post("/api/logout", headers, "", "application/json")->status, 200);
    QCOMPARE(c->Get("/api/secretarias", headers)->status, 401);
}

// Each clerk's waiting receipts; "Impressos" only after the PDF was served
// whole, unknown codes refused; a reprint writes one line however it comes.
void TstWeb::printedOnlyOnceServedAndReprintsInTheTrail()
{
    auto c = client(m_web->port);
    Session s;
    QCOMPARE(logIn(*c, "opera", "senha-do-operador", &s)->status, 200);
    const httplib::Headers headers{{"Cookie", s.cookie}, {"X-CSRF-Token", s.csrf}};
    QCOMPARE(c->Post("/api/lotes?secretaria=2&tipo=SERVICOS", headers, Batch, "text/csv")->status, 201);
    const Database &db = *m_t->db;
    const auto listed = [&](httplib::Client &client, const httplib::Headers &h, const std::string &query) {
        QStringList codes;
        const httplib::Result r = client.Get(("/api/recibos/a-imprimir?" + query).c_str(), h);
        for (const QJsonValue &v : QJsonDocument::fromJson(QByteArray::fromStdString(r ? r->body : "")).array())
            codes << v.toObject().value("Cod").toString();
        return codes;
    };
    QCOMPARE(listed(*c, headers, "tipo=SERVICOS"), (QStringList{"000001", "000002"}));
    QCOMPARE(listed(*c, headers, "tipo=TRANSPORTES"), QStringList());

    auto admin = client(m_web->port);
    Session a;
    QCOMPARE(logIn(*admin, "admin", "admin", &a)->status, 200);
    const httplib::Headers adminHeaders{{"Cookie", a.cookie}, {"X-CSRF-Token", a.csrf}};
    QCOMPARE(listed(*admin, adminHeaders, "tipo=SERVICOS"), QStringList()); // not the administrator's
    QCOMPARE(listed(*admin, adminHeaders, "tipo=SERVICOS&todos=1"), (QStringList{"000001", "000002"}));

    // Confirmed before the PDF was served: refused, still waiting.
    httplib::Result r = c->Post("/api/recibos/impressos", headers, R"({"codigos":["000001"]})", "application/json");
    QCOMPARE(r->status, 409);
    QVERIFY2(errorOf(r).contains("000001"), qPrintable(errorOf(r)));
    r = c->Post("/api/recibos/impressos", headers, R"({"codigos":["000001","999999"]})", "application/json");
    QCOMPARE(r->status, 404);
    QVERIFY2(errorOf(r).contains("999999"), qPrintable(errorOf(r)));
    QCOMPARE(c->Get("/api/recibos.pdf?codigos=999999", headers)->status, 404);
    QCOMPARE(Query(db, "SELECT count(*) FROM tbRecibos WHERE Imprimir = 1").scalar().toInt(), 2);

    // Served (one of them), then confirmed: that one only.
    QCOMPARE(c->Get("/api/recibos.pdf?codigos=000001", headers)->status, 200);
    QTRY_COMPARE(c->Post("/api/recibos/impressos", headers, R"({"codigos":["000001"]})", "application/json")->status, 200);
    QCOMPARE(Query(db, "SELECT Cod FROM tbRecibos WHERE Imprimir = 1").scalar().toString(), QStringLiteral("000002"));
    QCOMPARE(listed(*c, headers, "tipo=SERVICOS"), QStringList{"000002"});

    // A reprint: its line as the PDF is served, and the page's confirmation adds none.
    const auto reprints = [&] {
        return Query(db, "SELECT count(*) FROM tbAuditoria WHERE Acao = 'Recibo reimpresso' AND Registro = '000001'")
            .scalar()
            .toInt();
    };
    QCOMPARE(admin->Get("/api/recibos.pdf?reimpressao=1&codigos=000001", adminHeaders)->status, 200);
    QTRY_COMPARE(reprints(), 1);
    QCOMPARE(admin->Post("/api/recibos/reimpressos", adminHeaders, R"({"codigos":["000001"]})", "application/json")->status,
             200);
    QCOMPARE(reprints(), 1);
    // The first print's PDF asked again is a reprint too.
    QCOMPARE(admin->Get("/api/recibos.pdf?codigos=000001", adminHeaders)->status, 200);
    QTRY_COMPARE(reprints(), 2);
    QCOMPARE(admin->Post("/api/recibos/reimpressos", adminHeaders, R"({"codigos":["999999"]})", "application/json")->status,
             404);
}

void TstWeb::refusals_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("withCsrf");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");

    QTest::newRow("no session") << "" << "GET" << "/api/secretarias" << "" << false << 401
                                << "Sessão expirada ou inexistente. Entre de novo.";
    QTest::newRow("change without the CSRF token") << "ADMIN" << "POST" << "/api/lotes?secretaria=2&tipo=SERVICOS"
                                                   << "" << false << 403
                                                   << "Pedido sem o código de segurança da sessão (X-CSRF-Token).";
    QTest::newRow("change from another origin") << "ADMIN" << "POST" << "/api/lotes?secretaria=2&tipo=SERVICOS"
                                                << "http://outro.exemplo" << true << 403
                                                << "Pedido de outra origem recusado.";
    QTest::newRow("login from another origin") << "" << "POST" << "/api/login" << "http://outro.exemplo" << false
                                               << 403 << "Pedido de outra origem recusado.";
    QTest::newRow("operator reads the audit trail") << "OPERA" << "GET" << "/api/auditoria.csv" << "" << false << 403
                                                    << "Somente um administrador pode consultar a auditoria.";
    QTest::newRow("a filter the report cannot apply")
        << "OPERA" << "GET" << "/api/relatorios/impostos-recolhidos.csv?de=01/03/2026&ate=31/03/2026&fornecedor=1" << ""
        << false << 400 << "O filtro fornecedor não se aplica ao relatório impostos-recolhidos.";
    QTest::newRow("administrator reads it") << "ADMIN" << "GET" << "/api/auditoria.csv" << "" << false << 200 << "";
}

void TstWeb::programsNameWhatIsWrongInTheirOptions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("web help") << "zelvarin-web" << QStringList{"--help"} << 0 << "uso: zelvarin-web" << QString();
    QTest::newRow("web version") << "zelvarin-web" << QStringList{"--version"} << 0 << "zelvarin-web " << QString();
    QTest::newRow("web without a port")
        << "zelvarin-web" << QStringList{} << 2 << QString() << "falta --porta N";
    QTest::newRow("web port twice") << "zelvarin-web" << QStringList{"--porta", "1", "--porta", "2"} << 2 << QString()
                                    << "a opção --porta foi dada mais de uma vez";
    QTest::newRow("web port not a number") << "zelvarin-web" << QStringList{"--porta", "oito"} << 2 << QString()
                                           << "--porta \"oito\": informe um número inteiro de 0 a 65535";
    QTest::newRow("web idle zero") << "zelvarin-web" << QStringList{"--porta", "0", "--inatividade", "0"} << 2
                                   << QString() << "--inatividade \"0\"";
    QTest::newRow("web unknown option") << "zelvarin-web" << QStringList{"--porto", "1"} << 2 << QString()
                                        << "opção desconhecida: --porto";
    QTest::newRow("web key without certificate")
        << "zelvarin-web" << QStringList{"--porta", "0", "--chave", "k.pem"} << 2 << QString()
        << "--certificado e --chave vão juntos";
    QTest::newRow("window help") << "zelvarin" << QStringList{"--help"} << 0 << "uso: zelvarin [--database" << QString();
    QTest::newRow("window version") << "zelvarin" << QStringList{"--version"} << 0 << "zelvarin " << QString();
    QTest::newRow("window unknown option") << "zelvarin" << QStringList{"--banco", "x"} << 2 << QString()
                                           << "opção desconhecida: --banco";
}

// Refused before anything is opened; help and version on stdout.
void TstWeb::programsNameWhatIsWrongInTheirOptions()
{
    QFETCH(QString, name);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess p;
    p.start(program(name), args);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), exitCode);
    const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), qPrintable(stdOut));
    QVERIFY2(err.isEmpty() ? stdErr.isEmpty() : stdErr.contains(err), qPrintable(stdErr));
}

// Refused before anything is read or stored.
void TstWeb::refusals()
{
    QFETCH(QString, user);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, origin);
    QFETCH(bool, withCsrf);
    QFETCH(int, status);
    QFETCH(QString, error);

    auto c = client(m_web->port);
    Session s;
    if (user == u"ADMIN")
        QCOMPARE(logIn(*c, "ADMIN", "admin", &s)->status, 200);
    else if (user == u"OPERA")
        QCOMPARE(logIn(*c, "OPERA", "senha-do-operador", &s)->status, 200);
    httplib::Headers headers;
    if (!s.cookie.empty())
        headers.emplace("Cookie", s.cookie);
    if (withCsrf)
        headers.emplace("X-CSRF-Token", s.csrf);
    if (!origin.isEmpty())
        headers.emplace("Origin", origin.toStdString());
    const std::string body = path == u"/api/login" ? R"({"usuario":"ADMIN","senha":"admin"})" : Batch;
    const httplib::Result r = method == u"GET"
        ? c->Get(path.toStdString(), headers)
        : c->Post(path.toStdString(), headers, body, path == u"/api/login" ? "application/json" : "text/csv");
    QVERIFY(r);
    QCOMPARE(r->status, status);
    if (!error.isEmpty())
        QCOMPARE(errorOf(r), error);
    QCOMPARE(Query(*m_t->db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 0);
}

namespace {
// A change to a register as the page sends it.
httplib::Result saveRecord(httplib::Client &c, const Session &s, const std::string &path, const QJsonObject &fields,
                           bool confirmed = false)
{
    const std::string body = QJsonDocument(QJsonObject{{"campos", fields}, {"confirmado", confirmed}})
                                 .toJson(QJsonDocument::Compact)
                                 .toStdString();
    return c.Post(path, httplib::Headers{{"Cookie", s.cookie}, {"X-CSRF-Token", s.csrf}}, body, "application/json");
}

QJsonObject newSupplier()
{
    return {{"NOME", "maria das dores"}, {"CPF", "111.444.777-35"}, {"RG", "12345"}, {"DEP", "2"}};
}

QJsonObject newService()
{
    return {{"Programa", "7"}, {"Fornecedor", "2"}, {"Secretaria", "2"}, {"Tipo", "SERVIÇOS"},
            {"Inss", "0"}, {"BaseInss", "0"}, {"Iss", "0"}, {"BaseIR", "0"}, {"Historico", "Poda de árvores"}};
}
} // namespace

void TstWeb::registryRefusals_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("fields");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");

    auto supplier = [](const char *field, const QJsonValue &value) {
        QJsonObject o = newSupplier();
        o.insert(QLatin1String(field), value);
        return o;
    };
    auto service = [](const char *field, const QJsonValue &value) {
        QJsonObject o = newService();
        o.insert(QLatin1String(field), value);
        return o;
    };
    const QString suppliers = QStringLiteral("/api/cadastros/fornecedores");
    const QString services = QStringLiteral("/api/cadastros/servicos");
    QTest::newRow("name left blank") << "OPERA" << suppliers << supplier("NOME", "  ") << 422
                                     << "Informe o nome do Fornecedor";
    QTest::newRow("CPF of marks only") << "OPERA" << suppliers << supplier("CPF", "___.___.___-__") << 422
                                       << "Informe o CPF do Fornecedor";
    QTest::newRow("CPF check digits") << "OPERA" << suppliers << supplier("CPF", "123.456.789-00") << 422
                                      << "O CPF do fornecedor informado não é válido: os dígitos verificadores de "
                                         "\"123.456.789-00\" não conferem";
    QTest::newRow("dependants not a number") << "OPERA" << suppliers << supplier("DEP", "dois") << 422
                                             << "Informe o número de dependentes do fornecedor";
    QTest::newRow("dependants below zero") << "OPERA" << suppliers << supplier("DEP", "-1") << 422
                                           << "O número de dependentes não pode ser menor que zero!";
    QTest::newRow("CPF of another supplier, not confirmed")
        << "OPERA" << suppliers << supplier("CPF", "529.982.247-25") << 409
        << "Este CPF já está cadastrado no fornecedor 000002 (JOÃO CONCEIÇÃO). Os pagamentos a ambos são somados no "
           "mês (INSS e IRRF) e no comprovante de rendimentos. O número de dependentes difere (000002 tem 0; este tem "
           "2): cada recibo usa o do cadastro pelo qual é emitido. Deixe-os iguais.";
    QTest::newRow("a date that is none") << "OPERA" << suppliers << supplier("Nascimento", "31/02/1980") << 422
                                         << "'31/02/1980' não é uma data válida";
    QTest::newRow("a service needs a supplier") << "OPERA" << services << service("Fornecedor", "") << 422
                                                << "Informe o fornecedor";
    QTest::newRow("a supplier not registered") << "OPERA" << services << service("Fornecedor", "99") << 422
                                               << "Fornecedor 000099 não cadastrado";
    QTest::newRow("a kind of receipt not known") << "OPERA" << services << service("Tipo", "FRETE") << 422
                                                 << "Informe o tipo (ALUGUEL DE IMÓVEIS, SERVIÇOS, TRANSPORTES, VIAGENS)";
    QTest::newRow("percentage above 100") << "ADMIN" << services << service("Iss", "150") << 422
                                          << "O percentual de ISS deve estar entre 0 e 100";
    QTest::newRow("ISS above 5 %") << "ADMIN" << services << service("Iss", "5,01") << 422
                                   << "ISS acima de 5 %: a alíquota máxima do ISS é 5 % (Lei Complementar 116/2003, art. 8º, II)";
    QTest::newRow("alimony without the CPF of who receives it")
        << "OPERA" << suppliers << supplier("PensaoPerc", "30") << 422 << "Informe o CPF do alimentando";
    QTest::newRow("operator sets the tax percentages")
        << "OPERA" << services << service("Iss", "5") << 403
        << "Somente um administrador pode alterar os percentuais de impostos dos cadastros. Um serviço novo de "
           "SERVIÇOS recebe INSS 11 %, base do INSS 100 %, ISS 0 % e base do IR 100 %; um administrador pode "
           "mudá-los depois.";
    // Once stored as such: a freight withholding neither INSS nor SEST/SENAT.
    QJsonObject zeroTransport = service("Tipo", "TRANSPORTES");
    QTest::newRow("operator's transport service with zero bases")
        << "OPERA" << services << zeroTransport << 403
        << "Somente um administrador pode alterar os percentuais de impostos dos cadastros. Um serviço novo de "
           "TRANSPORTES recebe INSS 11 %, base do INSS 20 %, ISS 0 % e base do IR 10 %; um administrador pode "
           "mudá-los depois.";
    QTest::newRow("a code not registered") << "OPERA" << suppliers + "/999999" << newSupplier() << 404
                                           << "Código 999999 não cadastrado.";
    QTest::newRow("without the CSRF token") << "" << suppliers << newSupplier() << 403
                                            << "Pedido sem o código de segurança da sessão (X-CSRF-Token).";
}

// Refused with the window's message; nothing stored, nothing in the trail.
void TstWeb::registryRefusals()
{
    QFETCH(QString, user);
    QFETCH(QString, path);
    QFETCH(QJsonObject, fields);
    QFETCH(int, status);
    QFETCH(QString, error);

    auto c = client(m_web->port);
    Session s;
    if (user == u"ADMIN" || user.isEmpty())
        QCOMPARE(logIn(*c, "ADMIN", "admin", &s)->status, 200);
    else
        QCOMPARE(logIn(*c, "OPERA", "senha-do-operador", &s)->status, 200);
    if (user.isEmpty())
        s.csrf.clear();
    const Database &db = *m_t->db;
    const int suppliers = Query(db, "SELECT count(*) FROM tbForn").scalar().toInt();
    const int services = Query(db, "SELECT count(*) FROM tbServicos").scalar().toInt();
    const httplib::Result r = saveRecord(*c, s, path.toStdString(), fields);
    QVERIFY(r);
    QVERIFY2(r->status == status, r->body.c_str());
    QCOMPARE(errorOf(r), error);
    QCOMPARE(Query(db, "SELECT count(*) FROM tbForn").scalar().toInt(), suppliers);
    QCOMPARE(Query(db, "SELECT count(*) FROM tbServicos").scalar().toInt(), services);
    QCOMPARE(Query(db, "SELECT count(*) FROM tbAuditoria WHERE lower(Tabela) IN ('tbforn', 'tbservicos')").scalar().toInt(), 0);
}

// A supplier stored once its warning is confirmed, then changed; a transport
// service with the law's bases: each with its line in the trail naming the
// user and the workstation, and read back as the window shows it.
void TstWeb::suppliersAndServicesStoredWithTheTrail()
{
    auto c = client(m_web->port);
    Session opera;
    QCOMPARE(logIn(*c, "OPERA", "senha-do-operador", &opera)->status, 200);
    const Database &db = *m_t->db;

    QJsonObject fields = newSupplier();
    fields.insert("CPF", "52998224725"); // JOÃO's: a warning, stored once confirmed
    fields.insert("Nascimento", "07/09/1980");
    httplib::Result r = saveRecord(*c, opera, "/api/cadastros/fornecedores", fields);
    QCOMPARE(r->status, 409);
    QVERIFY(QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object().value("aviso").toBool());
    r = saveRecord(*c, opera, "/api/cadastros/fornecedores", fields, true);
    QCOMPARE(r->status, 201);
    const QString code = QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object().value("codigo").toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{6}$")).match(code).hasMatch(), qPrintable(code));
    QVERIFY(code != u"000001" && code != u"000002");

    const httplib::Headers session{{"Cookie", opera.cookie}};
    r = c->Get("/api/cadastros/fornecedores/" + code.toStdString(), session);
    QCOMPARE(r->status, 200);
    QJsonObject stored = QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object();
    QCOMPARE(stored.value("NOME").toString(), QStringLiteral("MARIA DAS DORES"));
    QCOMPARE(stored.value("CPF").toString(), QStringLiteral("529.982.247-25"));
    QCOMPARE(stored.value("Nascimento").toString(), QStringLiteral("07/09/1980"));
    QCOMPARE(Query(db, QStringLiteral("SELECT CPF FROM tbForn WHERE CODIGO = '%1'").arg(code)).scalar().toString(),
             QStringLiteral("52998224725"));

    // Changed: only what was sent, the trail says from what to what.
    r = saveRecord(*c, opera, "/api/cadastros/fornecedores/" + code.toStdString(), {{"CIDADE", "Sobral"}}, true);
    QCOMPARE(r->status, 200);
    QCOMPARE(Query(db, QStringLiteral("SELECT CIDADE FROM tbForn WHERE CODIGO = '%1'").arg(code)).scalar().toString(),
             QStringLiteral("SOBRAL"));
    Query trail(db, QStringLiteral("SELECT Acao, Usuario, Estacao, Registro, Detalhe FROM tbAuditoria WHERE "
                                   "lower(Tabela) = 'tbforn' ORDER BY Cod"));
    trail.exec();
    QVERIFY(trail.next());
    QCOMPARE(trail.value(0).toString(), QStringLiteral("Registro incluído"));
    QCOMPARE(trail.value(1).toString(), QStringLiteral("OPERA"));
    QCOMPARE(trail.value(2).toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(trail.value(3).toString().trimmed(), code);
    QVERIFY(trail.next());
    QCOMPARE(trail.value(0).toString(), QStringLiteral("Registro alterado"));
    QVERIFY2(trail.value(4).toString().contains(u"SOBRAL"), qPrintable(trail.value(4).toString()));
    QVERIFY(!trail.next());

    // An operator changes a service as the page sends it, every field as
    // shown: the percentages sent back unchanged are no change of them.
    r = c->Get("/api/cadastros/servicos/3", session);
    QCOMPARE(r->status, 200);
    QJsonObject service3 = QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object();
    QCOMPARE(service3.value("Iss").toString(), QStringLiteral("5"));
    service3.insert("Setor", "NO SETOR DE PRAÇAS");
    r = saveRecord(*c, opera, "/api/cadastros/servicos/000003", service3);
    QVERIFY2(r->status == 200, r->body.c_str());
    QCOMPARE(Query(db, "SELECT Setor FROM tbServicos WHERE Doc = '000003'").scalar().toString(),
             QStringLiteral("NO SETOR DE PRAÇAS"));
    service3.insert("Iss", "4");
    QCOMPARE(saveRecord(*c, opera, "/api/cadastros/servicos/000003", service3)->status, 403);

    // An administrator's transport service: the bases the law sets.
    Session admin;
    QCOMPARE(logIn(*c, "ADMIN", "admin", &admin)->status, 200);
    QJsonObject service = newService();
    service.insert("Tipo", "TRANSPORTES");
    service.insert("Fornecedor", code);
    service.insert("Inss", "11");
    service.insert("BaseInss", "");
    service.insert("BaseIR", "");
    r = saveRecord(*c, admin, "/api/cadastros/servicos", service);
    QCOMPARE(r->status, 201);
    const QString doc = QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object().value("codigo").toString();
    Query row(db, QStringLiteral("SELECT Fornecedor, Inss, BaseInss, Tipo, BaseIR FROM tbServicos WHERE Doc = '%1'").arg(doc));
    row.exec();
    QVERIFY(row.next());
    QCOMPARE(row.value(0).toString().trimmed(), code);
    QCOMPARE(row.value(1).toDouble(), 11.0);
    QCOMPARE(row.value(2).toDouble(), 20.0);
    QCOMPARE(row.value(3).toString(), QStringLiteral("TRANSPORTES"));
    QCOMPARE(row.value(4).toDouble(), 10.0);
    QCOMPARE(Query(db, "SELECT count(*) FROM tbAuditoria WHERE lower(Tabela) = 'tbservicos' AND Usuario = 'ADMIN' AND "
                       "Estacao = '127.0.0.1'")
                 .scalar()
                 .toInt(),
             1);
}

// The page sends an operator's new service with its percentages blank: it
// takes its kind's (a freight withholds INSS on 20 % and IR on 10 %).
void TstWeb::operatorsNewServiceTakesItsKindsPercentages()
{
    auto c = client(m_web->port);
    Session opera;
    QCOMPARE(logIn(*c, "OPERA", "senha-do-operador", &opera)->status, 200);
    const httplib::Result form = c->Get("/api/cadastros/servicos/formulario", httplib::Headers{{"Cookie", opera.cookie}});
    QCOMPARE(form->status, 200);
    QVERIFY(!QJsonDocument::fromJson(QByteArray::fromStdString(form->body)).object().value("percentuais").toBool());
    for (const auto &[kind, inss, baseInss, baseIr] :
         {std::tuple{"TRANSPORTES", 11.0, 20.0, 10.0}, std::tuple{"VIAGENS", 11.0, 20.0, 60.0},
          std::tuple{"ALUGUEL DE IMÓVEIS", 0.0, 0.0, 0.0}}) {
        QJsonObject service = newService();
        service.insert("Tipo", QString::fromUtf8(kind));
        for (const char *column : {"Inss", "BaseInss", "Iss", "BaseIR"})
            service.insert(QLatin1String(column), "");
        const httplib::Result r = saveRecord(*c, opera, "/api/cadastros/servicos", service);
        QVERIFY2(r->status == 201, r->body.c_str());
        const QString doc = QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object().value("codigo").toString();
        Query row(*m_t->db, "SELECT Inss, BaseInss, Iss, BaseIR FROM tbServicos WHERE Doc = :d");
        row.bind("d", doc).exec();
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toDouble(), inss);
        QCOMPARE(row.value(1).toDouble(), baseInss);
        QCOMPARE(row.value(2).toDouble(), 0.0);
        QCOMPARE(row.value(3).toDouble(), baseIr);
    }
}

void TstWeb::sessionEndsWhenItsUserChanges_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    const QString changed = QStringLiteral("O usuário %1 foi alterado por um administrador (nome ou perfil). Entre de novo.");
    const QString deleted = QStringLiteral("O usuário %1 foi excluído. Sessão encerrada.");
    const char *const audit = "/api/auditoria.csv";
    const char *const batch = "/api/lotes?secretaria=2&tipo=SERVICOS";
    const char *const service = "/api/cadastros/servicos/000003";
    QTest::newRow("administrator, unchanged, reads the trail") << "CHEFE" << "" << "GET" << audit << 200 << "";
    QTest::newRow("administrator made an operator reads the trail")
        << "CHEFE" << "demoted" << "GET" << audit << 401 << changed.arg("CHEFE");
    QTest::newRow("administrator made an operator changes an ISS")
        << "CHEFE" << "demoted" << "POST" << service << 401 << changed.arg("CHEFE");
    QTest::newRow("administrator made an operator issues")
        << "CHEFE" << "demoted" << "POST" << batch << 401 << changed.arg("CHEFE");
    QTest::newRow("deleted administrator reads the trail")
        << "CHEFE" << "deleted" << "GET" << audit << 401 << deleted.arg("CHEFE");
    QTest::newRow("deleted operator issues") << "OPERA" << "deleted" << "POST" << batch << 401 << deleted.arg("OPERA");
    QTest::newRow("deleted operator reads a list")
        << "OPERA" << "deleted" << "GET" << "/api/secretarias" << 401 << deleted.arg("OPERA");
    QTest::newRow("renamed operator issues") << "OPERA" << "renamed" << "POST" << batch << 401 << changed.arg("OPERA");
    QTest::newRow("operator made an administrator reads the trail")
        << "OPERA" << "promoted" << "GET" << audit << 401 << changed.arg("OPERA");
}

// The session's user is read at every call: once another administrator has
// deleted, renamed or given another role to that user, the session is over,
// nothing of its call stored, and the next call finds no session either.
void TstWeb::sessionEndsWhenItsUserChanges()
{
    QFETCH(QString, user);
    QFETCH(QString, meanwhile);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, error);
    const Database &db = *m_t->db;
    UserStore::save(db, 0, "CHEFE", "senha-do-chefe", Role::Administrator);
    Access::setInitialPassword(db, "CHEFE", "senha-do-chefe");
    auto c = client(m_web->port);
    Session s;
    QCOMPARE(logIn(*c, qPrintable(user), user == u"CHEFE" ? "senha-do-chefe" : "senha-do-operador", &s)->status, 200);
    const httplib::Headers headers{{"Cookie", s.cookie}, {"X-CSRF-Token", s.csrf}};
    QCOMPARE(c->Get("/api/secretarias", headers)->status, 200);

    const int cod = Query(db, "SELECT Cod FROM tbuser WHERE Nome = :n").bind("n", user).scalar().toInt();
    const Role role = user == u"CHEFE" ? Role::Administrator : Role::Operator;
    if (meanwhile == u"demoted")
        UserStore::save(db, cod, user, {}, Role::Operator);
    else if (meanwhile == u"promoted")
        UserStore::save(db, cod, user, {}, Role::Administrator);
    else if (meanwhile == u"renamed")
        UserStore::save(db, cod, user + "X", {}, role);
    else if (meanwhile == u"deleted")
        UserStore::remove(db, cod);

    const int receipts = Query(db, "SELECT count(*) FROM tbRecibos").scalar().toInt();
    const int lines = Query(db, "SELECT count(*) FROM tbAuditoria").scalar().toInt();
    httplib::Result r = method == u"GET"
        ? c->Get(path.toStdString(), headers)
        : c->Post(path.toStdString(), headers,
                  path.contains(u"lotes") ? std::string(Batch)
                                          : QJsonDocument(QJsonObject{{"campos", QJsonObject{{"Iss", "9"}}}})
                                                .toJson(QJsonDocument::Compact)
                                                .toStdString(),
                  path.contains(u"lotes") ? "text/csv" : "application/json");
    QVERIFY(r);
    QVERIFY2(r->status == status, r->body.c_str());
    if (!error.isEmpty())
        QCOMPARE(errorOf(r), error);
    if (status != 401)
        return;
    QCOMPARE(c->Get("/api/secretarias", headers)->status, 401);
    QCOMPARE(Query(db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), receipts);
    QCOMPARE(Query(db, "SELECT count(*) FROM tbAuditoria").scalar().toInt(), lines);
    QCOMPARE(Query(db, "SELECT Iss FROM tbServicos WHERE Doc = '000003'").scalar().toDouble(), 5.0);
}

// The first ADMIN's password: the JSON login says it must be changed, every
// other call is refused until it is, and the page's own change does it.
void TstWeb::firstLoginChangesThePassword()
{
    const Database &db = *m_t->db;
    db.exec("UPDATE tbuser SET TrocarSenha = 1 WHERE Nome = 'ADMIN'"); // as a new database has it
    auto c = client(m_web->port);
    Session s;
    httplib::Result r = logIn(*c, "ADMIN", "admin", &s);
    QCOMPARE(r->status, 200);
    QVERIFY(QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object().value("trocarSenha").toBool());
    const httplib::Headers headers{{"Cookie", s.cookie}, {"X-CSRF-Token", s.csrf}};
    r = c->Get("/api/secretarias", headers);
    QCOMPARE(r->status, 403);
    QVERIFY(QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object().value("trocarSenha").toBool());
    QCOMPARE(c->Post("/api/lotes?secretaria=2&tipo=SERVICOS", headers, Batch, "text/csv")->status, 403);
    QCOMPARE(Query(db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 0);

    auto change = [&](const char *current, const char *next) {
        return c->Post("/api/senha", headers,
                       QJsonDocument(QJsonObject{{"atual", current}, {"nova", next}}).toJson(QJsonDocument::Compact).toStdString(),
                       "application/json");
    };
    QCOMPARE(c->Post("/api/senha", httplib::Headers{{"Cookie", s.cookie}}, "{}", "application/json")->status, 403); // no CSRF
    r = change("errada", "nova-senha-1");
    QCOMPARE(r->status, 403);
    QCOMPARE(errorOf(r), QStringLiteral("A senha atual não confere."));
    r = change("admin", "curta");
    QCOMPARE(r->status, 422);
    QCOMPARE(errorOf(r), QStringLiteral("A senha deve ter pelo menos 6 caracteres."));
    QCOMPARE(change("admin", "nova-senha-1")->status, 200);
    QCOMPARE(c->Get("/api/secretarias", headers)->status, 200);
    QCOMPARE(c->Get("/api/sessao", headers)->status, 200);
    QCOMPARE(Query(db, "SELECT count(*) FROM tbAuditoria WHERE Acao = 'Senha trocada' AND Estacao = '127.0.0.1'").scalar().toInt(), 1);

    QCOMPARE(logIn(*c, "ADMIN", "admin")->status, 401);
    r = logIn(*c, "ADMIN", "nova-senha-1");
    QCOMPARE(r->status, 200);
    QVERIFY(!QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object().value("trocarSenha").toBool());
    // Any user changes its own password from the page.
    Session opera;
    QCOMPARE(logIn(*c, "OPERA", "senha-do-operador", &opera)->status, 200);
    r = c->Post("/api/senha", httplib::Headers{{"Cookie", opera.cookie}, {"X-CSRF-Token", opera.csrf}},
                R"({"atual":"senha-do-operador","nova":"outra-do-operador"})", "application/json");
    QCOMPARE(r->status, 200);
    QCOMPARE(logIn(*c, "OPERA", "outra-do-operador")->status, 200);
}

namespace {
// An event's file with what depends on the moment it was made left out: the
// event's id (it carries the date and time) and the signature over it.
QByteArray withoutTheMoment(QByteArray xml)
{
    static const QRegularExpression id(QStringLiteral("ID\\d{34}"));
    static const QRegularExpression signed_(QStringLiteral("<(DigestValue|SignatureValue)>[^<]*</"));
    QString text = QString::fromUtf8(xml);
    text.replace(id, QStringLiteral("ID"));
    text.replace(signed_, QStringLiteral("<\\1></"));
    return text.toUtf8();
}
} // namespace

// Without the certificate the server refuses, saying why; with it, the ZIP
// holds the files the command line's "eventos" writes for the month, in its
// order, each the same but for the moment in its id and the signature.
void TstWeb::monthEventsAsTheCommandLinesInAZip()
{
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
        ? QStringLiteral("/usr/bin/python3")
        : QStandardPaths::findExecutable(QStringLiteral("python3"));
    QVERIFY2(!python.isEmpty(), "python3 is not installed");
    QVERIFY2(QFileInfo(schemaFolder()).isDir(), qPrintable(QStringLiteral("no schemas at ") + schemaFolder()));
    const Database &db = *m_t->db;
    db.exec("UPDATE tbSec SET CNPJ = '11.222.333/0001-81'");
    db.exec("UPDATE tbForn SET Nascimento = '1980-05-17'");
    auto c = client(m_web->port);
    Session s;
    QCOMPARE(logIn(*c, "OPERA", "senha-do-operador", &s)->status, 200);
    const httplib::Headers headers{{"Cookie", s.cookie}, {"X-CSRF-Token", s.csrf}};
    QCOMPARE(c->Post("/api/lotes?secretaria=2&tipo=SERVICOS", headers, Batch, "text/csv")->status, 201);
    httplib::Result r = c->Get("/api/eventos.zip?mes=03/2026", headers);
    QCOMPARE(r->status, 501);
    QVERIFY2(errorOf(r).contains(u"--certificado-eventos"), qPrintable(errorOf(r)));

    TestCertificate cert;
    QVERIFY2(cert.error.isEmpty(), qPrintable(cert.error));
    WebProcess signing;
    QVERIFY(signing.start(m_t->path, 0,
                          {"--certificado-eventos", cert.pfx(), "--senha-eventos-arquivo", cert.passwordFile(),
                           "--esquemas", schemaFolder()}));
    auto sc = client(signing.port);
    Session ss;
    QCOMPARE(logIn(*sc, "OPERA", "senha-do-operador", &ss)->status, 200);
    const httplib::Headers signingHeaders{{"Cookie", ss.cookie}};
    QCOMPARE(sc->Get("/api/eventos.zip?mes=02/2026", signingHeaders)->status, 404);
    r = sc->Get("/api/eventos.zip?mes=03/2026", signingHeaders);
    QVERIFY2(r->status == 200, r->body.c_str());
    QCOMPARE(QString::fromStdString(r->get_header_value("Content-Type")), QStringLiteral("application/zip"));
    QTemporaryDir dir;
    QFile zip(dir.filePath("eventos.zip"));
    QVERIFY(zip.open(QIODevice::WriteOnly));
    zip.write(r->body.data(), qint64(r->body.size()));
    zip.close();

    // Read back by another implementation: every CRC checked, then unpacked.
    const QString unpacked = dir.filePath(QStringLiteral("zip"));
    QProcess unzip;
    unzip.start(python, {"-c",
                         "import sys, zipfile\n"
                         "z = zipfile.ZipFile(sys.argv[1])\n"
                         "assert z.testzip() is None\n"
                         "z.extractall(sys.argv[2])\n"
                         "print('\\n'.join(z.namelist()))\n",
                         zip.fileName(), unpacked});
    QVERIFY(unzip.waitForFinished(60000));
    QVERIFY2(unzip.exitCode() == 0, unzip.readAllStandardError().constData());
    const QStringList names = QString::fromUtf8(unzip.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);

    // The command line starts from the same register of rubrics the server
    // started from: the server's export registered them.
    db.exec("DELETE FROM tbEventos WHERE Grupo = 'RUBRICA'");
    QProcess cli;
    const QString written = dir.filePath(QStringLiteral("cli"));
    cli.start(program(QStringLiteral("zelvarin-cli")),
              {"eventos", "--database", m_t->path, "--mes", "03/2026", "--certificado", cert.pfx(), "--senha-arquivo",
               cert.passwordFile(), "--saida", written, "--esquemas", schemaFolder()});
    QVERIFY(cli.waitForFinished(60000));
    QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
    QStringList expected = QDir(written).entryList(QDir::Files);
    QStringList sortedNames = names;
    sortedNames.sort();
    expected.sort();
    QCOMPARE(sortedNames, expected);
    // S-1200 and S-1210 for each of the two, after the S-1010 of the
    // program's twelve rubrics for their one employer.
    QCOMPARE(names.size(), 16);
    for (const QString &name : names) {
        QFile mine(QDir(unpacked).filePath(name));
        QFile theirs(QDir(written).filePath(name));
        QVERIFY(mine.open(QIODevice::ReadOnly) && theirs.open(QIODevice::ReadOnly));
        const QByteArray a = mine.readAll();
        const QByteArray b = theirs.readAll();
        QCOMPARE(a.size(), b.size());
        QCOMPARE(withoutTheMoment(a), withoutTheMoment(b));
        QCOMPARE(signatureProblems(QDir(unpacked).filePath(name), cert.certPem()), QString());
    }
}

void TstWeb::expiredSessionIsRefused()
{
    WebProcess shortIdle;
    QVERIFY(shortIdle.start(m_t->path, 1));
    auto c = client(shortIdle.port);
    Session s;
    QCOMPARE(logIn(*c, "ADMIN", "admin", &s)->status, 200);
    const httplib::Headers headers{{"Cookie", s.cookie}, {"X-CSRF-Token", s.csrf}};
    QCOMPARE(c->Get("/api/secretarias", headers)->status, 200);
    QTest::qWait(2500);
    const httplib::Result r = c->Post("/api/lotes?secretaria=2&tipo=SERVICOS", headers, Batch, "text/csv");
    QCOMPARE(r->status, 401);
    QCOMPARE(c->Get("/api/secretarias", headers)->status, 401); // gone, not revived
    QCOMPARE(Query(*m_t->db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 0);
}

// Given a certificate, the server speaks TLS only and the cookie is Secure.
void TstWeb::httpsWithASecureCookie()
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    QVERIFY2(!openssl.isEmpty(), "openssl is not installed (scripts/install-deps.sh installs it)");
    const QString cert = m_t->dir.filePath(QStringLiteral("web.pem"));
    const QString key = m_t->dir.filePath(QStringLiteral("web.key"));
    QProcess make;
    make.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                         "-keyout", key, "-out", cert});
    QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
    WebProcess secure;
    QVERIFY(secure.start(m_t->path, 0, {"--certificado", cert, "--chave", key, "--endereco", "127.0.0.1"}));

    httplib::SSLClient tls("127.0.0.1", secure.port);
    tls.enable_server_certificate_verification(false);
    const std::string body = R"({"usuario":"ADMIN","senha":"admin"})";
    httplib::Result r = tls.Post("/api/login", body, "application/json");
    QVERIFY(r);
    QCOMPARE(r->status, 200);
    const QString cookie = QString::fromStdString(r->get_header_value("Set-Cookie"));
    QVERIFY2(cookie.contains(u"; Secure") && cookie.contains(u"HttpOnly") && cookie.contains(u"SameSite=Strict"),
             qPrintable(cookie));
    // The same origin is the https one.
    r = tls.Post("/api/login", httplib::Headers{{"Origin", "http://127.0.0.1:" + std::to_string(secure.port)}}, body,
                 "application/json");
    QCOMPARE(r->status, 403);

    QCOMPARE(QString::fromStdString(r->get_header_value("Strict-Transport-Security")),
             QStringLiteral("max-age=31536000"));

    // In the clear on the same port: a page is sent to https, anything else
    // refused, and nobody logs in.
    httplib::Client plain("127.0.0.1", secure.port);
    plain.set_read_timeout(10, 0);
    r = plain.Get("/lote.html");
    QVERIFY(r);
    QCOMPARE(r->status, 301);
    QCOMPARE(QString::fromStdString(r->get_header_value("Location")),
             QStringLiteral("https://127.0.0.1:%1/lote.html").arg(secure.port));
    r = plain.Post("/api/login", body, "application/json");
    QVERIFY(r);
    QCOMPARE(r->status, 400);
    QVERIFY(r->get_header_value("Set-Cookie").empty());
}

// After the free failures a user is told to wait at that station, without
// the password being checked, while another user there logs in and the
// server keeps answering; every refusal is in the audit trail.
void TstWeb::wrongPasswordsAreThrottledWithoutStallingTheServer()
{
    auto c = client(m_web->port);
    Session s;
    QCOMPARE(logIn(*c, "ADMIN", "admin", &s)->status, 200);
    for (int i = 0; i < 4; ++i) {
        const httplib::Result r = logIn(*c, "ADMIN", "errada");
        QCOMPARE(r->status, 401);
        QCOMPARE(errorOf(r), QStringLiteral("Usuário ou senha inválidos."));
    }
    QCOMPARE(logIn(*c, "ADMIN", "errada")->status, 401); // the fifth starts the wait
    httplib::Result r = logIn(*c, "ADMIN", "admin");
    QCOMPARE(r->status, 429); // even the right password waits
    QVERIFY(std::stoi(r->get_header_value("Retry-After")) >= 1);
    QCOMPARE(logIn(*c, "OPERA", "senha-do-operador")->status, 200); // someone else at the same station
    QCOMPARE(logIn(*c, "ADMIN", "admin")->status, 429);               // which let nobody else in
    r = c->Get("/api/secretarias", httplib::Headers{{"Cookie", s.cookie}});
    QCOMPARE(r->status, 200);
    Query trail(*m_t->db, QStringLiteral("SELECT Usuario, Estacao FROM tbAuditoria WHERE Acao = 'Entrada recusada'"));
    trail.exec();
    int lines = 0;
    while (trail.next()) {
        ++lines;
        QCOMPARE(trail.value(0).toString(), QStringLiteral("ADMIN"));
        QCOMPARE(trail.value(1).toString(), QStringLiteral("127.0.0.1"));
    }
    QCOMPARE(lines, 6); // five checked, and the wait once
}

void TstWeb::forwardedAddressesOnlyFromTrustedProxies_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("forwarded");
    QTest::addColumn<QString>("station");

    const QString chain = QStringLiteral("198.51.100.7, 203.0.113.9");
    QTest::newRow("no proxy named: the peer") << QStringList() << chain << "127.0.0.1";
    QTest::newRow("another proxy named: the peer") << QStringList{"--proxy-confiavel", "10.1.1.1"} << chain
                                                   << "127.0.0.1";
    QTest::newRow("the peer is the proxy: the address it added")
        << QStringList{"--proxy-confiavel", "127.0.0.1"} << chain << "203.0.113.9";
    QTest::newRow("two proxies of ours: the address before them")
        << QStringList{"--proxy-confiavel", "::ffff:127.0.0.1,203.0.113.9"} << chain << "198.51.100.7";
    QTest::newRow("not an address: the proxy's own")
        << QStringList{"--proxy-confiavel", "127.0.0.1"} << "<script>" << "127.0.0.1";
}

// The workstation a refused login is recorded (and throttled) under.
void TstWeb::forwardedAddressesOnlyFromTrustedProxies()
{
    QFETCH(QStringList, options);
    QFETCH(QString, forwarded);
    QFETCH(QString, station);
    WebProcess web;
    QVERIFY(web.start(m_t->path, 0, options));
    auto c = client(web.port);
    const std::string body = R"({"usuario":"ADMIN","senha":"errada"})";
    const httplib::Headers headers{{"X-Forwarded-For", forwarded.toStdString()}};
    QCOMPARE(c->Post("/api/login", headers, body, "application/json")->status, 401);
    QCOMPARE(Query(*m_t->db, "SELECT Estacao FROM tbAuditoria WHERE Acao = 'Entrada recusada'").scalar().toString(),
             station);
}

void TstWeb::hostsTheServerDoesNotAnswerTo_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("status");

    QTest::newRow("its address") << QStringList() << "127.0.0.1:%1" << 200;
    QTest::newRow("localhost") << QStringList() << "LocalHost:%1" << 200;
    QTest::newRow("a name pointed at it by someone else") << QStringList() << "rebind.example:%1" << 421;
    QTest::newRow("a name it was given") << QStringList{"--nome-servidor", "recibos.prefeitura.local"}
                                         << "recibos.prefeitura.local" << 200;
    QTest::newRow("a name under one it was given") << QStringList{"--nome-servidor", "*.prefeitura.local"}
                                                   << "recibos.prefeitura.local:%1" << 200;
    QTest::newRow("two labels under it") << QStringList{"--nome-servidor", "*.prefeitura.local"}
                                         << "a.recibos.prefeitura.local" << 421;
}

// A page of another site whose name resolves to the server (DNS rebinding)
// sends its own name as Host and matches its own Origin: it gets no login,
// and no page.
void TstWeb::hostsTheServerDoesNotAnswerTo()
{
    QFETCH(QStringList, options);
    QFETCH(QString, host);
    QFETCH(int, status);
    WebProcess web;
    QVERIFY(web.start(m_t->path, 0, options));
    const std::string named = (host.contains(u"%1") ? host.arg(web.port) : host).toStdString();
    auto c = client(web.port);
    const httplib::Headers headers{{"Host", named}, {"Origin", "http://" + named}};
    const httplib::Result r = c->Post("/api/login", headers, R"({"usuario":"ADMIN","senha":"admin"})",
                                      "application/json");
    QVERIFY(r);
    QCOMPARE(r->status, status);
    QCOMPARE(r->get_header_value("Set-Cookie").empty(), status != 200);
    QCOMPARE(c->Get("/", httplib::Headers{{"Host", named}})->status, status);
}

// A failure of the database is told as such, with a number; the engine's
// message and the database's address are in the server's log only.
void TstWeb::serverFailuresKeepTheirDetailsInTheLog()
{
    WebProcess web;
    QVERIFY(web.start(m_t->path, 0, {}, true));
    auto c = client(web.port);
    Session s;
    QCOMPARE(logIn(*c, "ADMIN", "admin", &s)->status, 200);
    m_t->db->exec("DROP TABLE tbSec");
    const httplib::Result r = c->Get("/api/secretarias", httplib::Headers{{"Cookie", s.cookie}});
    QVERIFY(r);
    QCOMPARE(r->status, 500);
    const QString answer = QString::fromStdString(r->body);
    static const QRegularExpression number(QStringLiteral("ocorrência (\\d+)"));
    const QRegularExpressionMatch told = number.match(answer);
    QVERIFY2(told.hasMatch(), qPrintable(answer));
    for (const QString &secret : {m_t->path, QStringLiteral("tbsec"), QStringLiteral("SELECT")})
        QVERIFY2(!answer.contains(secret, Qt::CaseInsensitive), qPrintable(answer));
    QString log;
    for (int i = 0; i < 50 && !log.contains(u"tbsec", Qt::CaseInsensitive); ++i)
        log += web.log();
    QVERIFY2(log.contains(QStringLiteral("ocorrência ") + told.captured(1))
                 && log.contains(u"tbsec", Qt::CaseInsensitive),
             qPrintable(log));
}

// Many more logins at once than the server's threads: each is answered (in,
// or busy at once), none reset or left without an answer.
void TstWeb::manySimultaneousLoginsAreAllAnswered()
{
    constexpr int Logins = 240;
    std::vector<int> status(Logins, 0);
    std::vector<std::thread> clerks;
    for (int i = 0; i < Logins; ++i) {
        clerks.emplace_back([&, i] {
            auto c = client(m_web->port);
            c->set_connection_timeout(20, 0);
            c->set_read_timeout(20, 0);
            const httplib::Result r = logIn(*c, "OPERA", "senha-do-operador");
            status[std::size_t(i)] = r ? r->status : -int(r.error());
        });
    }
    for (std::thread &t : clerks)
        t.join();
    int in = 0;
    for (int st : status) {
        QVERIFY2(st == 200 || st == 503, qPrintable(QString::number(st)));
        in += st == 200;
    }
    QVERIFY(in > 0);
}

// The clerk's day in headless Chromium: wrong password, log in, a batch of
// two receipts picked by the supplier's name without accents, the PDF
// downloaded and read, "Impressos", a report. The same batch sent again is
// answered with its receipts, printed by default, and issued a second time
// only by the button that says so. The pages' pictures are kept in the build
// tree. Suppliers found by a name typed without accents.
void TstWeb::clerkDayInTheBrowser()
{
    QTemporaryDir downloads;
    QJsonObject result;
    if (!browse(m_web->port, downloads.path(), {}, &result))
        return;
    QCOMPARE(result.value("wrongPassword").toString(), QStringLiteral("Usuário ou senha inválidos."));
    QCOMPARE(result.value("codes").toString(), QStringLiteral("000001, 000002"));
    QCOMPARE(result.value("supplierFound").toString(), QStringLiteral("JOÃO CONCEIÇÃO"));
    QCOMPARE(result.value("supplierSaved").toString(), QStringLiteral("Fornecedor 000003 gravado."));
    QCOMPARE(result.value("supplierCreated").toString(), QStringLiteral("MÁRCIA ANTÔNIA"));
    QVERIFY(result.value("reports").toVariant().toStringList().contains(u"auditoria")); // an administrator's
    const QStringList named = result.value("repeatNames").toVariant().toStringList();
    QCOMPARE(named.size(), 2);
    for (const char *part : {"000001", "ANA LIMA", "3.000,00"})
        QVERIFY2(named.at(0).contains(QString::fromUtf8(part)), qPrintable(named.at(0)));
    for (const char *part : {"000002", "JOÃO CONCEIÇÃO", "1.000,00"})
        QVERIFY2(named.at(1).contains(QString::fromUtf8(part)), qPrintable(named.at(1)));
    QCOMPARE(result.value("repeatDefault").toString(), QStringLiteral("Imprimir os recibos já emitidos"));
    QVERIFY2(result.value("repeatPrinted").toString().contains(u"000001, 000002"),
             qPrintable(result.value("repeatPrinted").toString()));
    QCOMPARE(result.value("repeatListLeft").toString(), QStringLiteral("0"));
    QCOMPARE(result.value("issuedAgain").toString(), QStringLiteral("000003, 000004"));
    QCOMPARE(result.value("printedBeforeDownload").toBool(), false);
    QCOMPARE(result.value("waitingCodes").toVariant().toStringList(), (QStringList{"000003", "000004"}));
    QCOMPARE(result.value("waitingConfirmBeforeDownload").toBool(), false);
    QCOMPARE(result.value("waitingPrinted").toString(), QStringLiteral("Recibos impressos: 000003, 000004."));
    QCOMPARE(result.value("waitingLeft").toInt(), 0);
    const Database &db = *m_t->db;
    QCOMPARE(Query(db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 4);
    QCOMPARE(Query(db, "SELECT count(*) FROM tbAuditoria WHERE Acao = 'Lote emitido novamente'").scalar().toInt(), 1);
    QCOMPARE(Query(db, "SELECT count(*) FROM tbRecibos WHERE Imprimir = 1").scalar().toInt(), 0);
    QCOMPARE(Query(db, "SELECT CPF FROM tbForn WHERE CODIGO = '000003'").scalar().toString(),
             QStringLiteral("11144477735"));
    QCOMPARE(Query(db, "SELECT count(*) FROM tbAuditoria WHERE Acao = 'Registro incluído' AND Usuario = 'ADMIN' AND "
                       "Estacao = '127.0.0.1'")
                 .scalar()
                 .toInt(),
             1);

    QProcess text;
    text.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
               {"-layout", QDir(downloads.path()).filePath("recibos-000001.pdf"), "-"});
    QVERIFY(text.waitForFinished(30000));
    const QString receipts = QString::fromUtf8(text.readAllStandardOutput());
    for (const char *expected : {"ANA LIMA", "JOÃO CONCEIÇÃO", "3.000,00", "1.000,00", "000001", "000002"})
        QVERIFY2(receipts.contains(QString::fromUtf8(expected)), expected);

    QFile report(QDir(downloads.path()).filePath("servicos.csv"));
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(report.readAll());
    QVERIFY2(lines.contains(QStringLiteral("ANA LIMA")) && lines.contains(QStringLiteral("JOÃO CONCEIÇÃO")),
             qPrintable(lines));
}

namespace {
// Debian's own python3, where python3-selenium is installed (a python3
// earlier on the PATH may be another one).
QString systemPython()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStandardPaths::findExecutable(QStringLiteral("python3"));
}
} // namespace

// Runs clerkday.py against the server on `port`; false (the test skipped or
// failed) when it could not run or a step did not happen.
bool TstWeb::browse(int port, const QString &downloads, const QString &mode, QJsonObject *result)
{
    const QString python = systemPython();
    const QString driver = QStandardPaths::findExecutable(QStringLiteral("chromedriver"));
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (python.isEmpty() || driver.isEmpty() || chromium.isEmpty() || pdftotext.isEmpty()) {
        QTest::qSkip("chromium, chromium-driver, python3-selenium or poppler-utils is not installed "
                     "(scripts/install-deps.sh installs them)",
                     __FILE__, __LINE__);
        return false;
    }
    QProcess probe;
    probe.start(python, {"-c", "import selenium"});
    probe.waitForFinished();
    if (probe.exitCode() != 0) {
        QTest::qSkip("python3-selenium is not installed (scripts/install-deps.sh installs it)", __FILE__, __LINE__);
        return false;
    }
    const QString pictures = QDir(qEnvironmentVariable("ZELVARIN_BINARY_DIR"))
                                 .filePath(onServer() ? QStringLiteral("web-pictures/postgresql")
                                                      : QStringLiteral("web-pictures/sqlite"));
    QDir().mkpath(pictures);
    QProcess browser;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        env.remove(QLatin1String(proxy));
    env.insert(QStringLiteral("no_proxy"), QStringLiteral("127.0.0.1,localhost"));
    browser.setProcessEnvironment(env);
    browser.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args{QDir(sourceDir()).filePath(QStringLiteral("tests/web/clerkday.py")),
                     QStringLiteral("http://127.0.0.1:%1").arg(port), downloads, pictures};
    if (!mode.isEmpty())
        args << mode;
    browser.start(python, args);
    const bool finished = browser.waitForFinished(240000);
    const QByteArray said = browser.readAllStandardOutput();
    if (!QTest::qVerify(finished && browser.exitStatus() == QProcess::NormalExit && browser.exitCode() == 0,
                        "the browser's steps", said.constData(), __FILE__, __LINE__))
        return false;
    *result = QJsonDocument::fromJson(said.trimmed().split('\n').last()).object();
    return true;
}

// An operator's pages leave out what only an administrator may do (the audit
// trail among the reports, a service's tax percentages), and a session left
// idle past the limit sends the page back to the login, then to where it was.
void TstWeb::operatorPagesInTheBrowser()
{
    WebProcess shortIdle;
    QVERIFY(shortIdle.start(m_t->path, 3));
    QTemporaryDir downloads;
    QJsonObject result;
    if (!browse(shortIdle.port, downloads.path(), QStringLiteral("operator"), &result))
        return;
    const QStringList reports = result.value("reports").toVariant().toStringList();
    QVERIFY2(!reports.contains(u"auditoria") && reports.contains(u"servicos"), qPrintable(reports.join(u',')));
    QVERIFY(result.value("percentagesReadOnly").toBool());
    QVERIFY(result.value("percentagesNote").toBool());
    QCOMPARE(result.value("expired").toString(), QStringLiteral("Sessão expirada. Entre de novo."));
    QCOMPARE(result.value("back").toString(), QStringLiteral("cadastros.html"));
}

QTEST_GUILESS_MAIN(TstWeb)
#include "tst_web.moc"

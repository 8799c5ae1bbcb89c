// zelvarin-web beside zelvarin-cli, on SQLite and (beside a throwaway server)
// on PostgreSQL.
//
//   BM_FourClerks/*   four clerks at once, each issuing a 50-receipt batch
//                     through the JSON interface (POST /api/lotes, logged in
//                     beforehand), beside four `zelvarin-cli issue` processes
//                     doing the same at once: the floor. Each side has a
//                     database of its own; each round new batches (their
//                     competence names round and clerk); the receipts are
//                     counted afterwards (distinct codes). The server's
//                     peak memory is reported beside (web_server_peak_MB).
//   BM_FirstByte/*    time to the first byte of the login page, the batch
//                     page, its script, the department list, the services
//                     list and a two-receipt PDF, against a bare server of
//                     cpp-httplib answering the same page bytes from memory
//                     (pages only: the floor of a static answer).
//   BM_FirstByteBesideSlowClients
//                     the three pages' time to the first byte while twenty
//                     clients hold connections (ten sending a header line
//                     every 100 ms, ten connected and silent: more than the
//                     server's threads), beside the bare server's (the
//                     floor); quiet_ms is the same server without them and
//                     slow_ratio what they change (1: nothing).
//
// Rounds alternate the sides and each is reported at its fastest
// (rounds.h); time_ratio is ours / the floor.
//   scripts/with-postgres.sh ./build-bench/bench/bench_web

#include "issuingdata.h"
#include "rounds.h"

#include "data/database.h"
#include "data/dberror.h"
#include "data/query.h"
#include "shell/userstore.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int Clerks = 4;
constexpr int Lines = 50;

QString adminAddress()
{
    return qEnvironmentVariable("ZELVARIN_TEST_POSTGRES");
}

// A new database of either engine, gone at the end.
class Scratch
{
public:
    explicit Scratch(bool server) : m_dir(QDir::temp().filePath(QStringLiteral("zelvarin-bench-XXXXXX")))
    {
        if (!server) {
            m_location = m_dir.filePath(QStringLiteral("db.sqlite"));
        } else {
            static int serial = 0;
            m_name = QStringLiteral("zw_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
            Database::connect(adminAddress()).exec(QStringLiteral("CREATE DATABASE %1").arg(m_name));
            QUrl url(adminAddress());
            url.setPath(u'/' + m_name);
            m_location = url.toString();
        }
        m_db = std::make_unique<Database>(Database::create(m_location));
        seed(*m_db);
    }
    ~Scratch()
    {
        m_db.reset();
        if (m_name.isEmpty())
            return;
        try {
            Database::connect(adminAddress()).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        } catch (const DbError &) {
        }
    }
    QString location() const { return m_location; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    const Database &db() const { return *m_db; }

private:
    // One department, a supplier and a service for each line, the clerks.
    static void seed(const Database &db)
    {
        seedIssuing(db, Lines, 0);
        for (int clerk = 1; clerk <= Clerks; ++clerk) {
            UserStore::save(db, 0, QStringLiteral("CAIXA%1").arg(clerk), QStringLiteral("senha-%1").arg(clerk),
                            Role::Operator);
            // Their own passwords already: no change at the first login.
            Access::setInitialPassword(db, QStringLiteral("CAIXA%1").arg(clerk), QStringLiteral("senha-%1").arg(clerk));
        }
    }

    QTemporaryDir m_dir;
    QString m_location;
    QString m_name;
    std::unique_ptr<Database> m_db;
};

QByteArray batch(int round, int clerk)
{
    QByteArray out = "servico;valor;emissao;competencia\n";
    for (int i = 1; i <= Lines; ++i)
        out += QStringLiteral("%1;1.500,00;15/03/2024;REFERENTE A MARCO (RODADA %2, CAIXA %3)\n")
                   .arg(code(i)).arg(round).arg(clerk).toUtf8();
    return out;
}

// zelvarin-web on a free port, ended with the benchmark.
struct Web
{
    QProcess process;
    int port = 0;
    explicit Web(const QString &database)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(ZELVARIN_WEB),
                      {"--database", database, "--porta", "0", "--layouts",
                       QDir(QStringLiteral(ZELVARIN_SOURCE_DIR)).filePath(QStringLiteral("Relatrios"))});
        static const QRegularExpression ready(QStringLiteral("atendendo em http://127\\.0\\.0\\.1:(\\d+)/"));
        QByteArray said;
        while (process.waitForReadyRead(30000)) {
            said += process.readAllStandardOutput();
            if (const auto m = ready.match(QString::fromUtf8(said)); m.hasMatch()) {
                port = m.captured(1).toInt();
                return;
            }
        }
        throw DbError(QStringLiteral("zelvarin-web did not start"));
    }
    ~Web()
    {
        process.terminate();
        process.waitForFinished(10000);
    }
};

struct Clerk
{
    std::unique_ptr<httplib::Client> client;
    httplib::Headers headers;
};

Clerk logIn(int port, const QString &user, const QString &password)
{
    Clerk c;
    c.client = std::make_unique<httplib::Client>("127.0.0.1", port);
    c.client->set_read_timeout(300, 0);
    const std::string body = QJsonDocument(QJsonObject{{"usuario", user}, {"senha", password}})
                                 .toJson(QJsonDocument::Compact)
                                 .toStdString();
    const httplib::Result r = c.client->Post("/api/login", body, "application/json");
    if (!r || r->status != 200)
        throw DbError(QStringLiteral("login refused"));
    const std::string cookie = r->get_header_value("Set-Cookie");
    const QString csrf = QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object().value("csrf").toString();
    c.headers = {{"Cookie", cookie.substr(0, cookie.find(';'))}, {"X-CSRF-Token", csrf.toStdString()}};
    return c;
}

int stored(const Database &db)
{
    return Query(db, "SELECT count(DISTINCT Cod) FROM tbRecibos").scalar().toInt();
}

void BM_FourClerks(benchmark::State &state, bool server)
{
    if (server && adminAddress().isEmpty()) {
        state.SkipWithError("ZELVARIN_TEST_POSTGRES is not set: run beside a throwaway server with "
                            "scripts/with-postgres.sh ./build-bench/bench/bench_web");
        return;
    }
    try {
        Scratch cliSide(server);
        Scratch webSide(server);
        Web web(webSide.location());
        std::vector<Clerk> clerks;
        for (int i = 1; i <= Clerks; ++i)
            clerks.push_back(logIn(web.port, QStringLiteral("CAIXA%1").arg(i), QStringLiteral("senha-%1").arg(i)));
        int round = 0;
        QString failure;
        auto cli = [&]() -> double {
            QStringList files;
            for (int i = 1; i <= Clerks; ++i) {
                const QString path = cliSide.filePath(QStringLiteral("lote-%1-%2.csv").arg(round).arg(i));
                QFile f(path);
                f.open(QIODevice::WriteOnly);
                f.write(batch(round, i));
                files << path;
            }
            std::vector<std::unique_ptr<QProcess>> issuers;
            QElapsedTimer clock;
            clock.start();
            for (const QString &file : files) {
                auto p = std::make_unique<QProcess>();
                p->start(QStringLiteral(ZELVARIN_CLI), {"issue", "--database", cliSide.location(), "--kind", "SERVIÇOS",
                                                        "--department", "000101", "--csv", file});
                issuers.push_back(std::move(p));
            }
            for (auto &p : issuers) {
                p->waitForFinished(-1);
                if (p->exitCode() != 0)
                    failure = QString::fromUtf8(p->readAllStandardError());
            }
            return clock.nsecsElapsed() / 1e9;
        };
        auto ours = [&]() -> double {
            std::vector<QByteArray> bodies;
            for (int i = 1; i <= Clerks; ++i)
                bodies.push_back(batch(round, i));
            std::vector<std::thread> threads;
            std::vector<int> status(Clerks, 0);
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < Clerks; ++i)
                threads.emplace_back([&, i] {
                    const httplib::Result r = clerks[i].client->Post("/api/lotes?secretaria=101&tipo=SERVICOS",
                                                                     clerks[i].headers, bodies[i].toStdString(),
                                                                     "text/csv");
                    status[i] = r ? r->status : -1;
                });
            for (auto &t : threads)
                t.join();
            const double seconds = clock.nsecsElapsed() / 1e9;
            for (int s : status)
                if (s != 201)
                    failure = QStringLiteral("the interface answered %1").arg(s);
            return seconds;
        };
        Sides best;
        for (auto _ : state) {
            ++round;
            Measure f, o;
            if (round % 2 == 0) {
                f = runSide(cli);
                o = runSide(ours);
            } else {
                o = runSide(ours);
                f = runSide(cli);
            }
            state.SetIterationTime(o.seconds);
            keepBest(best.floor, f);
            keepBest(best.ours, o);
        }
        reportSides(state, best);
        // Both sides run in processes of their own: this one's memory says
        // nothing; the server's high-water mark does.
        for (const char *mine : {"peak_MB", "floor_MB", "mem_ratio"})
            state.counters.erase(mine);
        state.counters["web_server_peak_MB"] = peakMBOf(pid_t(web.process.processId()));
        const int expected = round * Clerks * Lines;
        if (!failure.isEmpty())
            state.SkipWithError(qPrintable(failure));
        else if (stored(cliSide.db()) != expected || stored(webSide.db()) != expected)
            state.SkipWithError(qPrintable(QStringLiteral("%1 and %2 receipts, %3 expected")
                                               .arg(stored(cliSide.db())).arg(stored(webSide.db())).arg(expected)));
        state.counters["web_receipts_per_s"] = Clerks * Lines / best.ours.seconds;
        state.counters["cli_receipts_per_s"] = Clerks * Lines / best.floor.seconds;
    } catch (const DbError &e) {
        state.SkipWithError(qPrintable(e.message() + u' ' + e.details()));
    }
}

BENCHMARK_CAPTURE(BM_FourClerks, sqlite, false)->Iterations(Rounds)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FourClerks, postgresql, true)->Iterations(Rounds)->UseManualTime()->Unit(benchmark::kMillisecond);

// Milliseconds to the first byte of the answer (its headers), fastest of
// `times`.
double firstByteMs(httplib::Client &client, const std::string &path, const httplib::Headers &headers, int times = 20)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < times; ++i) {
        QElapsedTimer clock;
        double first = 0;
        clock.start();
        client.Get(path, headers,
                   [&](const httplib::Response &) {
                       first = clock.nsecsElapsed() / 1e6;
                       return true;
                   },
                   [](const char *, size_t) { return true; });
        best = std::min(best, first);
    }
    return best;
}

void BM_FirstByte(benchmark::State &state, bool server)
{
    if (server && adminAddress().isEmpty()) {
        state.SkipWithError("ZELVARIN_TEST_POSTGRES is not set");
        return;
    }
    try {
        Scratch side(server);
        Web web(side.location());
        Clerk clerk = logIn(web.port, QStringLiteral("CAIXA1"), QStringLiteral("senha-1"));
        const httplib::Result issued =
            clerk.client->Post("/api/lotes?secretaria=101&tipo=SERVICOS", clerk.headers,
                               "servico;valor;emissao;competencia\n1;10,00;15/03/2024;REFERENTE A MARCO\n"
                               "2;10,00;15/03/2024;REFERENTE A MARCO\n",
                               "text/csv");
        if (!issued || issued->status != 201)
            throw DbError(QStringLiteral("the batch was not issued"));

        // The floor: the same page bytes from memory, by the same library.
        httplib::Server bare;
        bare.set_tcp_nodelay(true);
        for (const char *page : {"index.html", "lote.html", "app.js"}) {
            QFile f(QDir(QStringLiteral(ZELVARIN_SOURCE_DIR "/web")).filePath(QLatin1String(page)));
            f.open(QIODevice::ReadOnly);
            const std::string bytes = f.readAll().toStdString();
            const std::string type = QByteArray(page).endsWith(".js") ? "text/javascript" : "text/html";
            bare.Get(std::string("/") + page, [bytes, type](const httplib::Request &, httplib::Response &res) {
                res.set_content(bytes, type.c_str());
            });
        }
        const int barePort = bare.bind_to_any_port("127.0.0.1");
        std::thread serving([&] { bare.listen_after_bind(); });
        httplib::Client bareClient("127.0.0.1", barePort);

        double pagesOurs = 0, pagesFloor = 0;
        for (auto _ : state) {
            for (const char *page : {"/index.html", "/lote.html", "/app.js"}) {
                const double ours = firstByteMs(*clerk.client, page, clerk.headers);
                const double floor = firstByteMs(bareClient, page, {});
                state.counters[std::string(page + 1) + "_ms"] = ours;
                pagesOurs += ours;
                pagesFloor += floor;
            }
            state.counters["api_secretarias_ms"] = firstByteMs(*clerk.client, "/api/secretarias", clerk.headers);
            state.counters["api_servicos_ms"] =
                firstByteMs(*clerk.client, "/api/servicos?secretaria=101&tipo=SERVICOS", clerk.headers);
            state.counters["recibos_pdf_ms"] =
                firstByteMs(*clerk.client, "/api/recibos.pdf?codigos=000001,000002", clerk.headers, 5);
            state.SetIterationTime(pagesOurs / 1000.0);
        }
        state.counters["pages_ms"] = pagesOurs;
        state.counters["pages_floor_ms"] = pagesFloor;
        state.counters["time_ratio"] = pagesFloor > 0 ? pagesOurs / pagesFloor : 0;
        bare.stop();
        serving.join();
    } catch (const DbError &e) {
        state.SkipWithError(qPrintable(e.message() + u' ' + e.details()));
    }
}

BENCHMARK_CAPTURE(BM_FirstByte, sqlite, false)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstByte, postgresql, true)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Clients that hold connections to a server without finishing a request:
// half of them send a header line every 100 ms, half say nothing.
class SlowClients
{
public:
    SlowClients(int port, int count)
    {
        for (int i = 0; i < count; ++i) {
            const bool talking = i % 2 == 0;
            m_threads.emplace_back([this, port, talking] {
                const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_port = htons(quint16(port));
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
                    if (talking)
                        ::send(s, "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL);
                    while (!m_done) {
                        if (talking && ::send(s, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL) <= 0)
                            break;
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    }
                }
                ::close(s);
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // all connected and under way
    }
    ~SlowClients()
    {
        m_done = true;
        for (std::thread &t : m_threads)
            t.join();
    }

private:
    std::atomic<bool> m_done{false};
    std::vector<std::thread> m_threads;
};

void BM_FirstByteBesideSlowClients(benchmark::State &state)
{
    try {
        Scratch side(false);
        Web web(side.location());
        Clerk clerk = logIn(web.port, QStringLiteral("CAIXA1"), QStringLiteral("senha-1"));
        httplib::Server bare;
        bare.set_tcp_nodelay(true);
        for (const char *page : {"index.html", "lote.html", "app.js"}) {
            QFile f(QDir(QStringLiteral(ZELVARIN_SOURCE_DIR "/web")).filePath(QLatin1String(page)));
            f.open(QIODevice::ReadOnly);
            const std::string bytes = f.readAll().toStdString();
            const std::string type = QByteArray(page).endsWith(".js") ? "text/javascript" : "text/html";
            bare.Get(std::string("/") + page, [bytes, type](const httplib::Request &, httplib::Response &res) {
                res.set_content(bytes, type.c_str());
            });
        }
        const int barePort = bare.bind_to_any_port("127.0.0.1");
        std::thread serving([&] { bare.listen_after_bind(); });
        httplib::Client bareClient("127.0.0.1", barePort);
        auto pages = [](httplib::Client &client, const httplib::Headers &headers) {
            double ms = 0;
            for (const char *page : {"/index.html", "/lote.html", "/app.js"})
                ms += firstByteMs(client, page, headers);
            return ms;
        };
        double quiet = std::numeric_limits<double>::max();
        auto floor = [&]() -> double { return pages(bareClient, {}) / 1000.0; };
        auto ours = [&]() -> double {
            quiet = std::min(quiet, pages(*clerk.client, clerk.headers) / 1000.0);
            SlowClients slow(web.port, 20);
            return pages(*clerk.client, clerk.headers) / 1000.0;
        };
        const Sides best = alternate(state, floor, ours);
        for (const char *mine : {"peak_MB", "floor_MB", "mem_ratio"})
            state.counters.erase(mine);
        state.counters["slow_ms"] = best.ours.seconds * 1000;
        state.counters["quiet_ms"] = quiet * 1000;
        state.counters["floor_ms"] = best.floor.seconds * 1000;
        state.counters["slow_ratio"] = quiet > 0 ? best.ours.seconds / quiet : 0;
        bare.stop();
        serving.join();
    } catch (const DbError &e) {
        state.SkipWithError(qPrintable(e.message() + u' ' + e.details()));
    }
}

BENCHMARK(BM_FirstByteBesideSlowClients)->Iterations(Rounds)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

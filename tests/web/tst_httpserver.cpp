#include "web/httpserver.h"

#include <httplib.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A client written by hand, so it can be as slow, idle or wrong as wanted.
class RawClient
{
public:
    explicit RawClient(int port)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        // A server that stops reading without closing fails the send, not the test's time.
        const timeval wait{10, 0};
        ::setsockopt(m_socket, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    }
    ~RawClient() { ::close(m_socket); }
    bool connected() const { return m_connected; }
    // False once the server closed or reset the connection.
    bool send(const std::string &bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(m_socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += std::size_t(n);
        }
        return true;
    }
    // What arrives until the server closes, or nothing more comes for
    // `quiet` milliseconds.
    std::string receive(int quiet = 10000)
    {
        std::string got;
        char buffer[16384];
        pollfd p{m_socket, POLLIN, 0};
        while (::poll(&p, 1, quiet) > 0) {
            const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            got.append(buffer, std::size_t(n));
        }
        return got;
    }
    // Whether the server has closed its side (or reset) within `wait` ms.
    bool closedWithin(int wait)
    {
        pollfd p{m_socket, POLLIN, 0};
        char buffer[16384];
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < wait && ::poll(&p, 1, int(wait - clock.elapsed())) > 0) {
            const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, 0);
            if (n <= 0)
                return true;
            m_late.append(buffer, std::size_t(n));
        }
        return false;
    }
    const std::string &late() const { return m_late; }
    // Still open on the server's side, as far as can be seen now.
    bool open()
    {
        pollfd p{m_socket, POLLIN, 0};
        if (::poll(&p, 1, 0) == 0)
            return true;
        char byte;
        return ::recv(m_socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
    }

private:
    int m_socket = -1;
    bool m_connected = false;
    std::string m_late;
};

int statusOf(const std::string &answer)
{
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : 0;
}

// A server on a free loopback port with two workers, run on a thread of its
// own: "/" answers a page, "/eco" the size of the body it got, "/devagar"
// after a pause.
struct TestServer
{
    HttpServer server;
    int port = 0;
    std::thread serving;

    explicit TestServer(HttpServer::Limits limits, const QString &certificate = {}, const QString &key = {})
        : server(limits)
    {
        QString why;
        if (!certificate.isEmpty() && !server.useTls(certificate, key, &why))
            qFatal("TLS: %s", qPrintable(why));
        server.Get("/", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("<p>página</p>", "text/html; charset=utf-8");
        });
        server.Post("/eco", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content(std::to_string(req.body.size()), "text/plain");
        });
        server.Get("/devagar", [](const httplib::Request &, httplib::Response &res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            res.set_content("ok", "text/plain");
        });
        server.Get("/arquivo", [](const httplib::Request &, httplib::Response &res) {
            res.set_content_provider(300000, "application/octet-stream",
                                     [](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                                         const std::string piece(std::min<std::size_t>(length, 65536),
                                                                 char('a' + offset % 26));
                                         return sink.write(piece.data(), piece.size());
                                     });
        });
        server.setPlainOnTlsHandler([](const httplib::Request &req, httplib::Response &res) {
            res.status = 301;
            res.set_header("Location", "https://" + req.get_header_value("Host") + req.target);
        });
        port = server.bind(QStringLiteral("127.0.0.1"), 0, &why);
        if (port <= 0)
            qFatal("bind: %s", qPrintable(why));
        serving = std::thread([this] { server.run(); });
    }
    ~TestServer()
    {
        server.stop();
        serving.join();
    }
};

HttpServer::Limits smallLimits()
{
    HttpServer::Limits limits;
    limits.workers = 2;
    limits.connections = 64;
    limits.maxBody = 1024 * 1024;
    limits.request = std::chrono::seconds(20);
    limits.write = std::chrono::seconds(10);
    return limits;
}

const std::string Page = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// A certificate for 127.0.0.1 made by the openssl command.
bool makeCertificate(const QTemporaryDir &dir, QString *cert, QString *key)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return false;
    *cert = dir.filePath(QStringLiteral("web.pem"));
    *key = dir.filePath(QStringLiteral("web.key"));
    QProcess make;
    make.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                         "-keyout", *key, "-out", *cert});
    return make.waitForFinished(60000) && make.exitCode() == 0;
}

} // namespace

class TstHttpServer : public QObject
{
    Q_OBJECT

private slots:
    void slowClientsHoldNoWorker_data();
    void slowClientsHoldNoWorker();
    void aWholeRequestHasOneDeadline_data();
    void aWholeRequestHasOneDeadline();
    void framingAndLimits_data();
    void framingAndLimits();
    void chunkedBodyPastTheLimitIsNotReadWhole();
    void keptAliveAndPipelined();
    void manyClientsAtOnceAreAllAnswered();
    void tlsPortIdleAndPlainClients();
    void certificateProblemsNameTheFile_data();
    void certificateProblemsNameTheFile();
};

void TstHttpServer::slowClientsHoldNoWorker_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a header line every 200 ms") << "slow headers";
    QTest::newRow("connected, sending nothing") << "idle";
    QTest::newRow("a body a byte at a time") << "slow body";
}

// Ten clients, five times the workers, hold their connections slowly; a
// page is still answered long before their deadline (20 s) would free a
// worker, and they are still connected meanwhile.
void TstHttpServer::slowClientsHoldNoWorker()
{
    QFETCH(QString, kind);
    TestServer t(smallLimits());
    std::atomic<bool> done{false};
    std::vector<std::thread> slow;
    std::atomic<int> stillConnected{0};
    for (int i = 0; i < 10; ++i) {
        slow.emplace_back([&] {
            RawClient c(t.port);
            if (kind == u"slow headers") {
                c.send("GET / HTTP/1.1\r\n");
                for (int n = 0; !done && c.send("X-Slow-" + std::to_string(n) + ": 1\r\n"); ++n)
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
            } else if (kind == u"slow body") {
                c.send("POST /eco HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n");
                while (!done && c.send("x"))
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
            } else {
                while (!done)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (c.open())
                ++stillConnected;
        });
    }
    QTest::qWait(1000); // every slow client under way
    httplib::Client page("127.0.0.1", t.port);
    page.set_read_timeout(10, 0);
    const httplib::Result r = page.Get("/");
    done = true;
    for (std::thread &s : slow)
        s.join();
    QVERIFY(r);
    QCOMPARE(r->status, 200);
    QCOMPARE(QString::fromStdString(r->body), QStringLiteral("<p>página</p>"));
    QCOMPARE(stillConnected.load(), 10);
}

void TstHttpServer::aWholeRequestHasOneDeadline_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status"); // 0: closed without an answer
    QTest::newRow("headers trickling in") << "slow headers" << 408;
    QTest::newRow("a body trickling in") << "slow body" << 408;
    QTest::newRow("a connection that never speaks") << "idle" << 0;
}

// Each piece arrives well within any per-read timeout, yet the request as a
// whole is cut at its deadline (1 s here) and the connection closed.
void TstHttpServer::aWholeRequestHasOneDeadline()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    HttpServer::Limits limits = smallLimits();
    limits.request = std::chrono::seconds(1);
    TestServer t(limits);
    RawClient c(t.port);
    QVERIFY(c.connected());
    QElapsedTimer clock;
    clock.start();
    bool cut = false;
    if (kind == u"slow headers") {
        c.send("GET / HTTP/1.1\r\n");
        for (int n = 0; n < 100 && !cut; ++n)
            cut = !c.send("X-Slow: 1\r\n") || c.closedWithin(100);
    } else if (kind == u"slow body") {
        c.send("POST /eco HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\n");
        for (int n = 0; n < 100 && !cut; ++n)
            cut = !c.send("x") || c.closedWithin(100);
    } else {
        cut = c.closedWithin(10000);
    }
    QVERIFY2(cut, "the server kept the connection for 10 s");
    QCOMPARE(statusOf(c.late()), status);
    QVERIFY2(clock.elapsed() >= 900, "cut before its deadline");
}

void TstHttpServer::framingAndLimits_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body"); // of a 200

    const QByteArray post = "POST /eco HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    QTest::newRow("chunked within the limit")
        << post + "Transfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n3;ext=1\r\nfgh\r\n0\r\nTrailer: x\r\n\r\n" << 200
        << QByteArray("8");
    QTest::newRow("Content-Length past the limit, refused before the body")
        << post + "Content-Length: 2000000\r\n\r\n" << 413 << QByteArray();
    QTest::newRow("a chunk past the limit")
        << post + "Transfer-Encoding: chunked\r\n\r\n200000\r\n" << 413 << QByteArray();
    QTest::newRow("both Content-Length and chunked")
        << post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" << 400 << QByteArray();
    QTest::newRow("two different lengths")
        << post + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nabcdef" << 400 << QByteArray();
    QTest::newRow("an encoding other than chunked")
        << post + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n" << 501 << QByteArray();
    QTest::newRow("a chunk size that is not hexadecimal")
        << post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n" << 400 << QByteArray();
    QTest::newRow("a chunk longer than its size")
        << post + "Transfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n" << 400 << QByteArray();
    QTest::newRow("a folded header") << QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: 1\r\n 2\r\n\r\n")
                                     << 400 << QByteArray();
    QTest::newRow("headers past their limit")
        << "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + QByteArray(40000, 'a') + "\r\n\r\n" << 431 << QByteArray();
    QTest::newRow("another protocol version") << QByteArray("GET / HTTP/2.0\r\n\r\n") << 505 << QByteArray();
    QTest::newRow("100-continue past the limit gets no Continue")
        << post + "Content-Length: 5000000\r\nExpect: 100-continue\r\n\r\n" << 413 << QByteArray();
}

// Answered at once, and a refused request's connection closed.
void TstHttpServer::framingAndLimits()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    TestServer t(smallLimits());
    RawClient c(t.port);
    QVERIFY(c.send(request.toStdString()));
    const std::string answer = c.receive(status == 200 ? 200 : 10000);
    QCOMPARE(statusOf(answer), status);
    if (status == 200)
        QVERIFY2(answer.substr(answer.find("\r\n\r\n") + 4) == body.toStdString(), answer.c_str());
    else
        QVERIFY2(answer.find("Connection: close") != std::string::npos, answer.c_str());
}

// 200 MiB sent chunked to a server taking 1 MiB: refused with 413 once the
// limit passes, and the connection closed long before the rest is read.
void TstHttpServer::chunkedBodyPastTheLimitIsNotReadWhole()
{
    TestServer t(smallLimits());
    RawClient c(t.port);
    QVERIFY(c.send("POST /eco HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n"));
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
    std::size_t sent = 0;
    while (sent < 200u * 1024 * 1024 && c.send(chunk))
        sent += 0x10000;
    QVERIFY2(sent < 32u * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes went in").arg(sent)));
    c.closedWithin(10000);
    QCOMPARE(statusOf(c.late()), 413);
}

// Two requests in one write get two answers in order on the same
// connection; a download of a known size arrives whole; a HEAD has no body.
void TstHttpServer::keptAliveAndPipelined()
{
    TestServer t(smallLimits());
    RawClient c(t.port);
    QVERIFY(c.send("POST /eco HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\n\r\nabc"
                   "GET /arquivo HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                   "HEAD / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    const std::string answers = c.receive();
    const auto second = answers.find("HTTP/1.1", 1);
    QVERIFY(second != std::string::npos);
    const std::string first = answers.substr(0, second);
    QCOMPARE(statusOf(first), 200);
    QVERIFY2(first.find("Connection: keep-alive") != std::string::npos, first.c_str());
    QCOMPARE(first.substr(first.find("\r\n\r\n") + 4), std::string("3"));
    const std::string file = answers.substr(second);
    QVERIFY2(file.find("Content-Length: 300000") != std::string::npos, file.substr(0, 300).c_str());
    const auto third = file.rfind("HTTP/1.1 200");
    QVERIFY(third != std::string::npos && third > 0);
    QCOMPARE(third - (file.find("\r\n\r\n") + 4), std::size_t(300000));
    const std::string head = file.substr(third);
    QVERIFY2(head.find("Content-Length: 14") != std::string::npos, head.c_str()); // "<p>página</p>"
    QVERIFY2(head.size() == head.find("\r\n\r\n") + 4, head.c_str());
}

// Twice as many clients as the server holds connect at once, each asking
// for a page that takes a while: every one is answered, a page or a 503 at
// once, none reset or left waiting; then the server serves again, every
// connection let go.
void TstHttpServer::manyClientsAtOnceAreAllAnswered()
{
    HttpServer::Limits limits = smallLimits();
    limits.connections = 16;
    TestServer t(limits);
    const int Clients = 2 * limits.connections;
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < Clients; ++i)
        clients.push_back(std::make_unique<RawClient>(t.port));
    for (auto &c : clients)
        QVERIFY(c->send("GET /devagar HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    int pages = 0;
    int busy = 0;
    for (auto &c : clients) {
        const std::string answer = c->receive();
        const int status = statusOf(answer);
        QVERIFY2(status == 200 || status == 503, answer.c_str());
        (status == 200 ? pages : busy) += 1;
    }
    QVERIFY2(pages >= limits.connections && busy > 0, qPrintable(QStringLiteral("%1 pages, %2 busy").arg(pages).arg(busy)));
    clients.clear();
    httplib::Client after("127.0.0.1", t.port);
    after.set_read_timeout(10, 0);
    const httplib::Result r = after.Get("/");
    QVERIFY(r);
    QCOMPARE(r->status, 200);
    QTRY_COMPARE_WITH_TIMEOUT(t.server.openConnections(), 0, 10000); // every one let go
}

// On the TLS port: idle TCP connections hold no worker, a page is served
// in TLS meanwhile, and a request in the clear is answered (here with a
// redirect), not left hanging.
void TstHttpServer::tlsPortIdleAndPlainClients()
{
    QTemporaryDir dir;
    QString cert, key;
    QVERIFY2(makeCertificate(dir, &cert, &key), "openssl is not installed (scripts/install-deps.sh installs it)");
    TestServer t(smallLimits(), cert, key);
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 10; ++i)
        idle.push_back(std::make_unique<RawClient>(t.port));
    QTest::qWait(300);

    httplib::SSLClient tls("127.0.0.1", t.port);
    tls.enable_server_certificate_verification(false);
    tls.set_read_timeout(10, 0);
    const httplib::Result r = tls.Get("/");
    QVERIFY(r);
    QCOMPARE(r->status, 200);

    RawClient plain(t.port);
    QVERIFY(plain.send("GET /lote.html?x=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(t.port) + "\r\n\r\n"));
    const std::string answer = plain.receive();
    QCOMPARE(statusOf(answer), 301);
    QVERIFY2(answer.find("Location: https://127.0.0.1:" + std::to_string(t.port) + "/lote.html?x=1\r\n")
                 != std::string::npos,
             answer.c_str());
    for (auto &c : idle)
        QVERIFY(c->open());
}

QTEST_GUILESS_MAIN(TstHttpServer)
void TstHttpServer::certificateProblemsNameTheFile_data()
{
    QTest::addColumn<QString>("certificate"); // names in the folder of a made certificate
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("reason");
    QTest::newRow("key missing") << "web.pem" << "falta.key" << "não foi possível ler a chave %1/falta.key: o arquivo ou a pasta não existe";
    QTest::newRow("certificate missing") << "falta.pem" << "web.key" << "não foi possível ler o certificado %1/falta.pem: o arquivo ou a pasta não existe";
    QTest::newRow("key is not PEM") << "web.pem" << "texto.key" << "a chave %1/texto.key não é uma chave PEM sem senha válida";
    QTest::newRow("key of another certificate") << "web.pem" << "outra.key" << "a chave %1/outra.key não corresponde ao certificado %1/web.pem";
}

void TstHttpServer::certificateProblemsNameTheFile()
{
    QFETCH(QString, certificate);
    QFETCH(QString, key);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QTemporaryDir other;
    QString cert, made, otherCert, otherKey;
    QVERIFY2(makeCertificate(dir, &cert, &made), "openssl is not installed (scripts/install-deps.sh installs it)");
    QVERIFY(makeCertificate(other, &otherCert, &otherKey));
    QVERIFY(QFile::copy(otherKey, dir.filePath("outra.key")));
    QFile text(dir.filePath("texto.key"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("não é uma chave\n");
    text.close();
    HttpServer server(smallLimits());
    QString why;
    QVERIFY(!server.useTls(dir.filePath(certificate), dir.filePath(key), &why));
    QVERIFY2(why.startsWith(reason.arg(dir.path())), qPrintable(why));
}

#include "tst_httpserver.moc"

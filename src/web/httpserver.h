#pragma once

#include <httplib.h>

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

class HttpConnection;
typedef struct ssl_ctx_st SSL_CTX;

// The web program's HTTP/1.1 server (with TLS over OpenSSL). Its handlers
// take cpp-httplib's Request and Response, but the connections are its own:
// one thread holds every connection while its request arrives (the TLS
// handshake, the headers and the body, all under one deadline and the size
// limit, chunked or not), and only a whole request goes to a worker, so slow
// or idle clients hold no worker. Past the connections it may hold, a new
// one is answered 503 at once. A worker writes the answer; a connection kept
// alive goes back to the loop until its next request.
class HttpServer
{
public:
    using Clock = std::chrono::steady_clock;
    struct Limits
    {
        int workers = 8;
        int connections = 256; // held at once; also the listen queue
        std::size_t maxBody = 16 * 1024 * 1024;
        std::size_t maxHead = 32 * 1024;
        // A whole request: from a new connection's start, or from the first
        // byte of a request on a kept-alive one, to the last byte of its body.
        std::chrono::milliseconds request{30000};
        // Each wait for a client that does not read the answer.
        std::chrono::milliseconds write{30000};
        // A kept-alive connection with no request.
        std::chrono::milliseconds keepAlive{5000};
        int requestsPerConnection = 1000;
    };
    using Handler = std::function<void(const httplib::Request &, httplib::Response &)>;
    using ExceptionHandler = std::function<void(const httplib::Request &, httplib::Response &, std::exception_ptr)>;
    // Runs before routing; false when it answered the request itself.
    using Guard = std::function<bool(const httplib::Request &, httplib::Response &)>;

    explicit HttpServer(Limits limits);
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // Answers in TLS with this certificate chain and key (PEM); false with
    // the reason.
    bool useTls(const QString &certificate, const QString &key, QString *why);
    bool tls() const { return m_tls != nullptr; }

    // Routes, as the library spells them: the pattern matches the whole path
    // (its groups in Request::matches). HEAD is answered by GET's routes.
    void Get(const std::string &pattern, Handler handler);
    void Post(const std::string &pattern, Handler handler);
    void setGuard(Guard guard) { m_guard = std::move(guard); }
    // Called for an answer of 400 or more, to word it.
    void setErrorHandler(Handler handler) { m_errorHandler = std::move(handler); }
    void setExceptionHandler(ExceptionHandler handler) { m_exceptionHandler = std::move(handler); }
    // Called last for every answer (its headers).
    void setPostRoutingHandler(Handler handler) { m_postRouting = std::move(handler); }
    // A request that arrived in the clear on the TLS port: its answer (a
    // redirect to https, or a refusal); the connection is closed after it.
    void setPlainOnTlsHandler(Handler handler) { m_plainOnTls = std::move(handler); }

    // Binds and listens; the port (a free one for 0), or -1 with the reason.
    int bind(const QString &address, int port, QString *why);
    // Serves until stop().
    void run();
    // Safe from a signal handler.
    void stop();

    // Connections held now (tests and the benchmark look).
    int openConnections() const { return m_open.load(); }

private:
    struct Route
    {
        std::string method;
        std::regex pattern;
        Handler handler;
    };
    struct Held
    {
        std::unique_ptr<HttpConnection> connection;
        bool waitWrite = false;
        bool timing = false; // its request has started: the deadline runs from then
    };
    void accept();
    void admit(int socket);
    // What to do with a connection after advance(); false when it left the loop.
    bool settle(Held &held, int step);
    void refuse(std::unique_ptr<HttpConnection> connection, int status);
    void work();
    void serve(HttpConnection &connection, bool plainOnTls, bool *keepAlive);
    void dispatch(httplib::Request &req, httplib::Response &res);
    bool send(HttpConnection &connection, const httplib::Request &req, httplib::Response &res, bool keepAlive);
    void closeConnection(std::unique_ptr<HttpConnection> connection);
    void wake();

    Limits m_limits;
    SSL_CTX *m_tls = nullptr;
    std::vector<Route> m_routes;
    Guard m_guard;
    Handler m_errorHandler;
    ExceptionHandler m_exceptionHandler;
    Handler m_postRouting;
    Handler m_plainOnTls;

    int m_listener = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_open{0};
    std::vector<Held> m_held;    // the loop's own
    std::vector<Held> m_refused; // answered and being closed, joining m_held

    // Whole requests waiting for a worker, and connections handed back.
    struct Job
    {
        std::unique_ptr<HttpConnection> connection;
        bool plainOnTls = false;
    };
    std::mutex m_mutex;
    std::condition_variable m_wakeWorkers;
    std::deque<Job> m_jobs;
    std::vector<std::unique_ptr<HttpConnection>> m_returned;
    std::vector<std::thread> m_workers;
};

#include "web/httpserver.h"

#include "data/systemreason.h"

#include <QFile>

#include "web/httpconnection.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long a refused connection is read from and dropped before closing.
constexpr std::chrono::milliseconds Linger{2000};

const char *reasonOf(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    case 507: return "Insufficient Storage";
    default: return status < 400 ? "OK" : "Error";
    }
}

// An answer the loop gives on its own, before any handler: the connection
// is closed after it.
std::string refusalAnswer(int status)
{
    const char *message = "Pedido malformado.";
    switch (status) {
    case 408: message = "O pedido não chegou inteiro a tempo."; break;
    case 413: message = "O pedido é grande demais."; break;
    case 414: message = "O endereço pedido é longo demais."; break;
    case 431: message = "Os cabeçalhos do pedido são grandes demais."; break;
    case 501: message = "Pedido não suportado por este servidor."; break;
    case 503: message = "Servidor ocupado: conexões demais ao mesmo tempo. Tente de novo em instantes."; break;
    case 505: message = "Versão de HTTP não suportada."; break;
    default: break;
    }
    const std::string body = std::string("{\"erro\":\"") + message + "\"}";
    std::string answer = "HTTP/1.1 " + std::to_string(status) + ' ' + reasonOf(status) + "\r\n";
    answer += "Content-Type: application/json; charset=utf-8\r\n"
              "X-Content-Type-Options: nosniff\r\n"
              "Cache-Control: no-store\r\n";
    if (status == 503)
        answer += "Retry-After: 1\r\n";
    answer += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return answer;
}

bool keepsAlive(const httplib::Request &req)
{
    std::string connection = req.get_header_value("Connection");
    std::transform(connection.begin(), connection.end(), connection.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (connection.find("close") != std::string::npos)
        return false;
    return req.version == "HTTP/1.1" || connection.find("keep-alive") != std::string::npos;
}

std::string hex(std::size_t n)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%zx", n);
    return buffer;
}

} // namespace

HttpServer::HttpServer(Limits limits) : m_limits(limits)
{
    // A client gone mid-answer is an error on the write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
        m_wakeRead = ends[0];
        m_wakeWrite = ends[1];
    }
}

HttpServer::~HttpServer()
{
    stop();
    for (std::thread &t : m_workers) {
        if (t.joinable())
            t.join();
    }
    m_held.clear();
    m_jobs.clear();
    m_returned.clear();
    if (m_listener >= 0)
        ::close(m_listener);
    if (m_wakeRead >= 0)
        ::close(m_wakeRead);
    if (m_wakeWrite >= 0)
        ::close(m_wakeWrite);
    if (m_tls)
        SSL_CTX_free(m_tls);
}

bool HttpServer::useTls(const QString &certificate, const QString &key, QString *why)
{
    SSL_CTX *context = SSL_CTX_new(TLS_server_method());
    if (!context) {
        *why = QStringLiteral("OpenSSL não iniciou");
        return false;
    }
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_options(context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Each file named with what is wrong with it: missing, unreadable by the
    // service's user, not PEM, or a key that does not match.
    auto fail = [&](const QString &what) {
        char text[256] = {};
        if (const unsigned long code = ERR_get_error())
            ERR_error_string_n(code, text, sizeof text);
        *why = text[0] ? QStringLiteral("%1 (%2)").arg(what, QString::fromLatin1(text)) : what;
        SSL_CTX_free(context);
        return false;
    };
    auto readable = [&](const QString &path, const char *name) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            return true;
        fail(QStringLiteral("não foi possível ler %1 %2: %3")
                 .arg(QLatin1String(name), path, systemReason(file.errorString())));
        return false;
    };
    if (!readable(certificate, "o certificado") || !readable(key, "a chave"))
        return false;
    ERR_clear_error();
    if (SSL_CTX_use_certificate_chain_file(context, certificate.toLocal8Bit().constData()) != 1)
        return fail(QStringLiteral("o certificado %1 não é um certificado PEM válido").arg(certificate));
    if (SSL_CTX_use_PrivateKey_file(context, key.toLocal8Bit().constData(), SSL_FILETYPE_PEM) != 1) {
        if (ERR_GET_REASON(ERR_peek_last_error()) == X509_R_KEY_VALUES_MISMATCH)
            return fail(QStringLiteral("a chave %1 não corresponde ao certificado %2").arg(key, certificate));
        return fail(QStringLiteral("a chave %1 não é uma chave PEM sem senha válida").arg(key));
    }
    if (SSL_CTX_check_private_key(context) != 1)
        return fail(QStringLiteral("a chave %1 não corresponde ao certificado %2").arg(key, certificate));
    if (m_tls)
        SSL_CTX_free(m_tls);
    m_tls = context;
    return true;
}

void HttpServer::Get(const std::string &pattern, Handler handler)
{
    m_routes.push_back(Route{"GET", std::regex(pattern), std::move(handler)});
}

void HttpServer::Post(const std::string &pattern, Handler handler)
{
    m_routes.push_back(Route{"POST", std::regex(pattern), std::move(handler)});
}

int HttpServer::bind(const QString &address, int port, QString *why)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const std::string host = address.toStdString();
    const int problem = ::getaddrinfo(host.empty() ? nullptr : host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (problem != 0) {
        *why = QStringLiteral("endereço %1: %2").arg(address, QString::fromLocal8Bit(gai_strerror(problem)));
        return -1;
    }
    int error = 0;
    for (addrinfo *a = found; a; a = a->ai_next) {
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0) {
            error = errno;
            continue;
        }
        const int yes = 1;
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // The listen queue holds as many as the server would: a burst of
        // clients waits there instead of being reset.
        if (::bind(s, a->ai_addr, a->ai_addrlen) == 0 && ::listen(s, std::max(16, m_limits.connections)) == 0) {
            m_listener = s;
            break;
        }
        error = errno;
        ::close(s);
    }
    ::freeaddrinfo(found);
    if (m_listener < 0) {
        *why = QStringLiteral("não foi possível usar a porta %1 em %2 (%3)")
                   .arg(port)
                   .arg(address, QString::fromLocal8Bit(std::strerror(error)));
        return -1;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&bound), &length);
    if (bound.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
}

void HttpServer::stop()
{
    m_stopping.store(true);
    if (m_wakeWrite >= 0) {
        const char byte = 's';
        [[maybe_unused]] const ssize_t n = ::write(m_wakeWrite, &byte, 1);
    }
}

void HttpServer::wake()
{
    const char byte = 'w';
    [[maybe_unused]] const ssize_t n = ::write(m_wakeWrite, &byte, 1);
}

void HttpServer::run()
{
    for (int i = 0; i < std::max(1, m_limits.workers); ++i)
        m_workers.emplace_back([this] { work(); });
    std::vector<pollfd> polled;
    while (!m_stopping.load()) {
        polled.clear();
        polled.push_back({m_wakeRead, POLLIN, 0});
        polled.push_back({m_listener, POLLIN, 0});
        auto nearest = Clock::time_point::max();
        for (const Held &held : m_held) {
            polled.push_back({held.connection->socket(), short(held.waitWrite ? POLLOUT : POLLIN), 0});
            nearest = std::min(nearest, held.connection->deadline);
        }
        int timeout = -1;
        if (nearest != Clock::time_point::max()) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nearest - Clock::now()).count();
            timeout = int(std::clamp<long long>(wait, 0, 60000));
        }
        if (::poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR)
            break;
        if (m_stopping.load())
            break;

        const Clock::time_point now = Clock::now();
        std::vector<Held> kept;
        kept.reserve(m_held.size() + 8);
        for (std::size_t i = 0; i < m_held.size(); ++i) {
            Held &held = m_held[i];
            if (polled[i + 2].revents != 0) {
                if (settle(held, int(held.connection->advance())))
                    kept.push_back(std::move(held));
                continue;
            }
            if (now < held.connection->deadline) {
                kept.push_back(std::move(held));
                continue;
            }
            // Out of time: a request under way is told so; an idle
            // connection, or one being closed, just ends.
            if (held.connection->started() && !held.connection->closing())
                refuse(std::move(held.connection), 408);
            else
                closeConnection(std::move(held.connection));
        }
        m_held = std::move(kept);
        for (Held &refused : m_refused)
            m_held.push_back(std::move(refused));
        m_refused.clear();

        if (polled[0].revents != 0) {
            char drained[64];
            while (::read(m_wakeRead, drained, sizeof drained) > 0) {
            }
            std::vector<std::unique_ptr<HttpConnection>> back;
            {
                std::lock_guard lock(m_mutex);
                back.swap(m_returned);
            }
            for (auto &connection : back) {
                Held held{std::move(connection)};
                held.connection->deadline = Clock::now() + m_limits.keepAlive;
                // A next request may have come with the last one.
                if (settle(held, int(held.connection->advance())))
                    m_held.push_back(std::move(held));
            }
        }
        if (polled[1].revents != 0)
            accept();
        for (Held &refused : m_refused)
            m_held.push_back(std::move(refused));
        m_refused.clear();
    }

    ::close(m_listener);
    m_listener = -1;
    m_stopping.store(true);
    m_wakeWorkers.notify_all();
    for (std::thread &t : m_workers)
        t.join();
    m_workers.clear();
    m_held.clear();
    std::lock_guard lock(m_mutex);
    m_jobs.clear();
    m_returned.clear();
}

void HttpServer::accept()
{
    for (;;) {
        const int s = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (s < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Out of descriptors: the rest wait in the queue, and the loop
            // does not spin on a listener that stays readable meanwhile.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return; // none left (EAGAIN)
        }
        admit(s);
    }
}

void HttpServer::admit(int socket)
{
    HttpRequestParser::Limits limits;
    limits.maxBody = m_limits.maxBody;
    limits.maxHead = m_limits.maxHead;
    if (m_open.load() >= m_limits.connections) {
        // Past what the server holds: told at once, and what the client
        // still sends read and dropped for a moment so that it reads the
        // answer instead of a reset. In TLS nothing can be said before a
        // handshake, and past twice as many nothing is said at all: the
        // connection is only closed.
        if (m_tls || m_open.load() >= 2 * m_limits.connections) {
            ::close(socket);
            return;
        }
        ++m_open;
        refuse(std::make_unique<HttpConnection>(socket, nullptr, limits), 503);
        return;
    }
    ++m_open;
    Held held{std::make_unique<HttpConnection>(socket, m_tls, limits)};
    held.timing = true; // the first request's time runs from the connection's start
    held.connection->deadline = Clock::now() + m_limits.request;
    m_held.push_back(std::move(held));
}

bool HttpServer::settle(Held &held, int stepValue)
{
    using Step = HttpConnection::Step;
    HttpConnection &connection = *held.connection;
    const auto step = Step(stepValue);
    if (connection.closing() && step != Step::Closed) {
        held.waitWrite = false;
        return true;
    }
    switch (step) {
    case Step::WaitRead:
    case Step::WaitWrite:
        held.waitWrite = step == Step::WaitWrite;
        if (!held.timing && connection.started()) {
            held.timing = true;
            connection.deadline = Clock::now() + m_limits.request;
        }
        return true;
    case Step::Ready:
    case Step::PlainOnTls: {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(Job{std::move(held.connection), step == Step::PlainOnTls});
        }
        m_wakeWorkers.notify_one();
        return false;
    }
    case Step::Refused:
        refuse(std::move(held.connection), connection.refusal());
        return false;
    case Step::Closed:
        closeConnection(std::move(held.connection));
        return false;
    }
    return false;
}

void HttpServer::refuse(std::unique_ptr<HttpConnection> connection, int status)
{
    connection->writeNow(refusalAnswer(status));
    connection->close();
    Held held{std::move(connection)};
    held.connection->deadline = Clock::now() + Linger;
    m_refused.push_back(std::move(held));
}

void HttpServer::closeConnection(std::unique_ptr<HttpConnection> connection)
{
    if (!connection)
        return;
    connection.reset();
    --m_open;
}

void HttpServer::work()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wakeWorkers.wait(lock, [this] { return m_stopping.load() || !m_jobs.empty(); });
            if (m_stopping.load())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        bool keepAlive = false;
        serve(*job.connection, job.plainOnTls, &keepAlive);
        if (keepAlive && !m_stopping.load()) {
            {
                std::lock_guard lock(m_mutex);
                m_returned.push_back(std::move(job.connection));
            }
            wake();
        } else {
            closeConnection(std::move(job.connection));
        }
    }
}

void HttpServer::serve(HttpConnection &connection, bool plainOnTls, bool *keepAlive)
{
    httplib::Request req = connection.request();
    httplib::Response res;
    const bool again = !plainOnTls && keepsAlive(req) && ++connection.answered < m_limits.requestsPerConnection;
    if (plainOnTls) {
        res.status = 400;
        if (m_plainOnTls)
            m_plainOnTls(req, res);
        if (m_postRouting)
            m_postRouting(req, res);
    } else {
        dispatch(req, res);
    }
    *keepAlive = send(connection, req, res, again) && again;
}

void HttpServer::dispatch(httplib::Request &req, httplib::Response &res)
{
    try {
        if (!m_guard || m_guard(req, res)) {
            const std::string method = req.method == "HEAD" ? std::string("GET") : req.method;
            bool routed = false;
            for (const Route &route : m_routes) {
                if (route.method == method && std::regex_match(req.path, req.matches, route.pattern)) {
                    route.handler(req, res);
                    routed = true;
                    break;
                }
            }
            if (!routed)
                res.status = 404;
        }
    } catch (...) {
        res = httplib::Response();
        res.status = 500;
        if (m_exceptionHandler) {
            try {
                m_exceptionHandler(req, res, std::current_exception());
            } catch (...) {
                res.status = 500;
            }
        }
    }
    if (res.status == -1)
        res.status = 200;
    if (res.status >= 400 && m_errorHandler)
        m_errorHandler(req, res);
    if (m_postRouting)
        m_postRouting(req, res);
}

bool HttpServer::send(HttpConnection &connection, const httplib::Request &req, httplib::Response &res, bool keepAlive)
{
    const bool provided = static_cast<bool>(res.content_provider_);
    // A provider without a length streams in chunks (HTTP/1.0: until the
    // connection closes).
    const bool streamed = provided && (res.is_chunked_content_provider_ || res.content_length_ == 0);
    const bool chunked = streamed && req.version == "HTTP/1.1";
    if (streamed && !chunked)
        keepAlive = false;
    std::string head = "HTTP/1.1 " + std::to_string(res.status) + ' ' + reasonOf(res.status) + "\r\n";
    for (const auto &[name, value] : res.headers) {
        static const httplib::detail::ci less;
        const auto is = [&](const char *other) { return !less(name, other) && !less(other, name); };
        if (is("Content-Length") || is("Transfer-Encoding") || is("Connection"))
            continue;
        head += name + ": " + value + "\r\n";
    }
    if (chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else if (!streamed)
        head += "Content-Length: " + std::to_string(provided ? res.content_length_ : res.body.size()) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    const bool bodyless = req.method == "HEAD";
    if (!provided) {
        if (!bodyless)
            head += res.body;
        return connection.write(head, m_limits.write);
    }
    if (!connection.write(head, m_limits.write))
        return false;
    if (bodyless)
        return true;

    bool ok = true;
    bool finished = false;
    std::size_t offset = 0;
    httplib::DataSink sink;
    sink.write = [&](const char *data, std::size_t size) {
        if (!ok)
            return false;
        if (chunked && size > 0)
            ok = connection.write(hex(size) + "\r\n", m_limits.write) && connection.write({data, size}, m_limits.write)
                && connection.write("\r\n", m_limits.write);
        else
            ok = connection.write({data, size}, m_limits.write);
        offset += size;
        return ok;
    };
    sink.is_writable = [&] { return ok; };
    sink.done = [&] { finished = true; };
    if (!streamed) {
        while (ok && offset < res.content_length_) {
            const std::size_t before = offset;
            if (!res.content_provider_(offset, res.content_length_ - offset, sink) || offset == before)
                return false;
        }
    } else {
        while (ok && !finished) {
            const std::size_t before = offset;
            if (!res.content_provider_(offset, 0, sink) || (offset == before && !finished))
                return false;
        }
        if (ok && chunked)
            ok = connection.write("0\r\n\r\n", m_limits.write);
    }
    res.content_provider_success_ = ok;
    return ok;
}

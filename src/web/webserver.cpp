#include "web/webserver.h"

#include "data/database.h"
#include "data/dberror.h"
#include "layout/layouterror.h"
#include "web/registryapi.h"
#include "web/webapi.h"
#include "web/webreply.h"

#include <httplib.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const char *const CookieName = "zelvarin_sessao";

QString header(const httplib::Request &req, const char *name)
{
    return QString::fromStdString(req.get_header_value(name)).trimmed();
}

bool isLoopback(const QString &address)
{
    return address.startsWith(u"127.") || address == u"::1" || address.startsWith(u"::ffff:127.")
        || address == u"localhost";
}

// Headers of every answer: no framing, no sniffing, scripts and styles from
// the program only.
void securityHeaders(httplib::Response &res)
{
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Referrer-Policy", "same-origin");
    res.set_header("Content-Security-Policy",
                   "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'; form-action 'self'; "
                   "base-uri 'none'");
}

const char *contentTypeOf(const QString &file)
{
    if (file.endsWith(u".html"))
        return "text/html; charset=utf-8";
    if (file.endsWith(u".js"))
        return "text/javascript; charset=utf-8";
    if (file.endsWith(u".css"))
        return "text/css; charset=utf-8";
    if (file.endsWith(u".svg"))
        return "image/svg+xml";
    return "application/octet-stream";
}

} // namespace

WebServer::WebServer(WebOptions options) : m_options(std::move(options)), m_sessions(m_options.idle)
{
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    if (https())
        m_server = std::make_unique<httplib::SSLServer>(m_options.certificate.toLocal8Bit().constData(),
                                                        m_options.key.toLocal8Bit().constData());
    else
#endif
        m_server = std::make_unique<httplib::Server>();
    const int threads = std::max(4, m_options.threads);
    m_server->new_task_queue = [threads] { return new httplib::ThreadPool(std::size_t(threads)); };
    // Every reply without delay: a keep-alive answer otherwise waits for the
    // client's acknowledgement of the one before.
    m_server->set_tcp_nodelay(true);
    m_server->set_payload_max_length(m_options.maxBody);
    m_server->set_read_timeout(m_options.timeoutSeconds, 0);
    m_server->set_write_timeout(m_options.timeoutSeconds, 0);
    m_server->set_keep_alive_timeout(5);
    m_server->set_keep_alive_max_count(1000);
    const QString database = m_options.database;
    // A quarter of the threads may wait for a login; the rest keep working.
    m_logins = std::make_unique<LoginQueue>(
        [database] { return std::make_unique<Database>(Database::openExisting(database)); },
        std::max(1, threads / 4));
    m_server->set_post_routing_handler([](const httplib::Request &req, httplib::Response &res) {
        securityHeaders(res);
        if (req.path.rfind("/api/", 0) == 0)
            res.set_header("Cache-Control", "no-store");
    });
    m_server->set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
        WebReply::error(res, 500, DbError::GeneralMessage);
    });
    m_server->set_error_handler([](const httplib::Request &req, httplib::Response &res) {
        if (res.status == 404 && req.path.rfind("/api/", 0) == 0 && res.body.empty())
            WebReply::error(res, 404, QStringLiteral("Endereço desconhecido."));
        else if (res.status == 413)
            WebReply::error(res, 413, QStringLiteral("O pedido é grande demais."));
    });
    routes();
    pages();
}

WebServer::~WebServer() = default;

bool WebServer::bind(QString *why)
{
    if (https() && !m_server->is_valid()) {
        *why = QStringLiteral("não foi possível ler o certificado ou a chave");
        return false;
    }
    QString address = m_options.address;
    if (address.isEmpty())
        address = https() ? QStringLiteral("0.0.0.0") : QStringLiteral("127.0.0.1");
    if (!https() && !isLoopback(address)) {
        *why = QStringLiteral("sem --certificado, o programa atende só em 127.0.0.1 (atrás de um proxy reverso)");
        return false;
    }
    const std::string host = address.toStdString();
    if (m_options.port == 0) {
        m_port = m_server->bind_to_any_port(host);
    } else {
        m_port = m_server->bind_to_port(host, m_options.port) ? m_options.port : -1;
    }
    if (m_port <= 0) {
        *why = QStringLiteral("não foi possível usar a porta %1 em %2").arg(m_options.port).arg(address);
        return false;
    }
    return true;
}

void WebServer::run()
{
    m_server->listen_after_bind();
}

void WebServer::stop()
{
    m_server->stop();
}

Database &WebServer::threadDatabase()
{
    // Opened by the thread that uses it, kept until the thread ends.
    thread_local std::unique_ptr<Database> db;
    if (!db)
        db = std::make_unique<Database>(Database::openExisting(m_options.database));
    return *db;
}

QString WebServer::stationOf(const httplib::Request &req) const
{
    const QString peer = QString::fromStdString(req.remote_addr);
    if (!https() && isLoopback(peer)) {
        const QStringList forwarded = header(req, "X-Forwarded-For").split(u',', Qt::SkipEmptyParts);
        if (!forwarded.isEmpty())
            return forwarded.last().trimmed(); // what the proxy itself added
    }
    return peer;
}

bool WebServer::sameOrigin(const httplib::Request &req) const
{
    const QString origin = header(req, "Origin");
    if (!origin.isEmpty()) {
        QString scheme = https() ? QStringLiteral("https") : QStringLiteral("http");
        if (!https() && isLoopback(QString::fromStdString(req.remote_addr)) && !header(req, "X-Forwarded-Proto").isEmpty())
            scheme = header(req, "X-Forwarded-Proto");
        return origin == scheme + QStringLiteral("://") + header(req, "Host");
    }
    // A browser too old to send Origin still says where the request came from.
    const QString site = header(req, "Sec-Fetch-Site");
    return site.isEmpty() || site == u"same-origin" || site == u"none";
}

QByteArray WebServer::sessionToken(const httplib::Request &req) const
{
    const QString cookies = header(req, "Cookie");
    for (const QString &cookie : cookies.split(u';', Qt::SkipEmptyParts)) {
        const QString c = cookie.trimmed();
        const qsizetype eq = c.indexOf(u'=');
        if (eq > 0 && c.left(eq) == QLatin1String(CookieName))
            return c.mid(eq + 1).toLatin1();
    }
    return {};
}

std::string WebServer::sessionCookie(const QByteArray &token, bool clear) const
{
    QByteArray cookie = QByteArray(CookieName) + '=' + token + "; Path=/; HttpOnly; SameSite=Strict";
    if (https())
        cookie += "; Secure";
    if (clear)
        cookie += "; Max-Age=0";
    return cookie.toStdString();
}

void WebServer::route(const char *method, const char *pattern, Kind kind, Access::Action action, Handler handler)
{
    auto gate = [this, kind, action, handler](const httplib::Request &req, httplib::Response &res) {
        if (kind == Kind::Change && !sameOrigin(req)) {
            WebReply::error(res, 403, QStringLiteral("Pedido de outra origem recusado."));
            return;
        }
        const std::optional<SessionStore::Session> session = m_sessions.touch(sessionToken(req));
        if (!session) {
            WebReply::error(res, 401, QStringLiteral("Sessão expirada ou inexistente. Entre de novo."));
            return;
        }
        if (kind == Kind::Change
            && !SessionStore::sameToken(QByteArray::fromStdString(req.get_header_value("X-CSRF-Token")), session->csrf)) {
            WebReply::error(res, 403, QStringLiteral("Pedido sem o código de segurança da sessão (X-CSRF-Token)."));
            return;
        }
        if (!Access::allows(session->role, action)) {
            WebReply::error(res, 403, Access::refusal(action));
            return;
        }
        try {
            Database &db = threadDatabase();
            const QString station = stationOf(req);
            db.setUser(session->user, session->role, station);
            Call call{req, res, db, *session, station};
            handler(call);
        } catch (const DbError &e) {
            WebReply::error(res, e.kind() == DbError::Kind::Busy ? 503 : 500, e.message(),
                            {{QStringLiteral("detalhes"), e.details()}});
        } catch (const LayoutError &e) {
            WebReply::error(res, 500, e.message());
        }
    };
    if (qstrcmp(method, "GET") == 0)
        m_server->Get(pattern, gate);
    else
        m_server->Post(pattern, gate);
}

void WebServer::logIn(const httplib::Request &req, httplib::Response &res)
{
    if (!sameOrigin(req)) {
        WebReply::error(res, 403, QStringLiteral("Pedido de outra origem recusado."));
        return;
    }
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
    const QString name = body.value(QStringLiteral("usuario")).toString();
    const QString password = body.value(QStringLiteral("senha")).toString();
    const LoginQueue::Answer answer = m_logins->logIn(stationOf(req), name, password);
    using Outcome = LoginQueue::Answer::Kind;
    switch (answer.kind) {
    case Outcome::LoggedIn: {
        const QString user = answer.login.name.trimmed().toUpper();
        const SessionStore::Opened opened = m_sessions.open(user, answer.login.role);
        res.set_header("Set-Cookie", sessionCookie(opened.token, false));
        WebReply::json(res, 200,
                       QJsonObject{{QStringLiteral("csrf"), QString::fromLatin1(opened.csrf)},
                                   {QStringLiteral("usuario"), user},
                                   {QStringLiteral("perfil"), Access::roleName(answer.login.role)},
                                   {QStringLiteral("inatividade"), qint64(m_sessions.idle().count())}});
        return;
    }
    case Outcome::Refused:
        WebReply::error(res, 401, QStringLiteral("Usuário ou senha inválidos."));
        return;
    case Outcome::Throttled:
        res.set_header("Retry-After", std::to_string(answer.retryAfterSeconds));
        WebReply::error(res, 429,
                        QStringLiteral("Muitas tentativas erradas. Aguarde %1 s e tente de novo.")
                            .arg(answer.retryAfterSeconds));
        return;
    case Outcome::Busy:
        res.set_header("Retry-After", "1");
        WebReply::error(res, 503, QStringLiteral("Muitas entradas ao mesmo tempo. Tente de novo em instantes."));
        return;
    case Outcome::Failed:
        WebReply::error(res, 500, answer.error);
        return;
    }
}

void WebServer::logOut(const httplib::Request &req, httplib::Response &res)
{
    if (!sameOrigin(req)) {
        WebReply::error(res, 403, QStringLiteral("Pedido de outra origem recusado."));
        return;
    }
    const QByteArray token = sessionToken(req);
    const std::optional<SessionStore::Session> session = m_sessions.touch(token);
    if (session && !SessionStore::sameToken(QByteArray::fromStdString(req.get_header_value("X-CSRF-Token")), session->csrf)) {
        WebReply::error(res, 403, QStringLiteral("Pedido sem o código de segurança da sessão (X-CSRF-Token)."));
        return;
    }
    m_sessions.close(token);
    res.set_header("Set-Cookie", sessionCookie({}, true));
    WebReply::json(res, 200, QJsonObject{});
}

// The page opened again (a reload) takes its CSRF token from here.
void WebServer::currentSession(const httplib::Request &req, httplib::Response &res)
{
    const std::optional<SessionStore::Session> session = m_sessions.touch(sessionToken(req));
    if (!session) {
        WebReply::error(res, 401, QStringLiteral("Sessão expirada ou inexistente. Entre de novo."));
        return;
    }
    WebReply::json(res, 200,
                   QJsonObject{{QStringLiteral("csrf"), QString::fromLatin1(session->csrf)},
                               {QStringLiteral("usuario"), session->user},
                               {QStringLiteral("perfil"), Access::roleName(session->role)},
                               {QStringLiteral("inatividade"), qint64(m_sessions.idle().count())}});
}

void WebServer::routes()
{
    using A = Access::Action;
    m_server->Post("/api/login", [this](const httplib::Request &req, httplib::Response &res) { logIn(req, res); });
    m_server->Post("/api/logout", [this](const httplib::Request &req, httplib::Response &res) { logOut(req, res); });
    m_server->Get("/api/sessao",
                  [this](const httplib::Request &req, httplib::Response &res) { currentSession(req, res); });

    const QString layouts = m_options.layouts;
    route("GET", "/api/secretarias", Kind::Read, A::Issue, WebApi::departments);
    route("GET", "/api/servicos", Kind::Read, A::Issue, WebApi::services);
    route("POST", "/api/lotes", Kind::Change, A::Issue, WebApi::issueBatch);
    route("GET", "/api/recibos", Kind::Read, A::Reprint, WebApi::receipts);
    route("GET", "/api/recibos\\.pdf", Kind::Read, A::Issue,
          [layouts](Call &call) { WebApi::receiptsPdf(call, layouts); });
    route("POST", "/api/recibos/impressos", Kind::Change, A::Issue, WebApi::markPrinted);
    route("POST", "/api/recibos/reimpressos", Kind::Change, A::Reprint, WebApi::markReprinted);
    route("GET", "/api/relatorios/([a-z-]+)\\.(pdf|csv)", Kind::Read, A::PrintReports,
          [layouts](Call &call) { WebApi::report(call, layouts); });
    route("GET", "/api/cadastros/(fornecedores|servicos)", Kind::Read, A::EditRegistries, WebApi::registry);
    route("GET", "/api/cadastros/(fornecedores|servicos)/formulario", Kind::Read, A::EditRegistries,
          RegistryApi::form);
    route("GET", "/api/cadastros/(fornecedores|servicos)/(\\d{1,6})", Kind::Read, A::EditRegistries,
          RegistryApi::record);
    route("POST", "/api/cadastros/(fornecedores|servicos)(?:/(\\d{1,6}))?", Kind::Change, A::EditRegistries,
          RegistryApi::save);
    route("GET", "/api/eventos\\.zip", Kind::Read, A::PrintReports,
          [this](Call &call) { WebApi::monthEvents(call, m_options); });
    route("GET", "/api/auditoria\\.csv", Kind::Read, A::ReadAudit, WebApi::auditCsv);
}

void WebServer::pages()
{
    m_server->Get("/(|[a-z]+\\.(html|js|css|svg))", [](const httplib::Request &req, httplib::Response &res) {
        QString name = QString::fromStdString(req.matches[1]);
        if (name.isEmpty())
            name = QStringLiteral("index.html");
        QFile file(QStringLiteral(":/web/") + name);
        if (!file.open(QIODevice::ReadOnly)) {
            res.status = 404;
            res.set_content("Página não encontrada.", "text/plain; charset=utf-8");
            return;
        }
        const QByteArray content = file.readAll();
        res.set_content(content.constData(), std::size_t(content.size()), contentTypeOf(name));
    });
}

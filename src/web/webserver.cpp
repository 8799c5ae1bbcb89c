#include "web/webserver.h"

#include "data/database.h"
#include "data/inputerror.h"
#include "data/dberror.h"
#include "layout/layouterror.h"
#include "web/httpserver.h"
#include "web/registryapi.h"
#include "web/webapi.h"
#include "web/webreply.h"

#include <httplib.h>

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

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

// The names in a PEM certificate: its DNS and IP subject alternative names,
// and its common name.
QStringList certificateNames(const QString &path)
{
    QStringList names;
    FILE *file = std::fopen(path.toLocal8Bit().constData(), "r");
    if (!file)
        return names;
    X509 *certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (!certificate)
        return names;
    auto *alternatives =
        static_cast<GENERAL_NAMES *>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
    for (int i = 0; alternatives && i < sk_GENERAL_NAME_num(alternatives); ++i) {
        const GENERAL_NAME *name = sk_GENERAL_NAME_value(alternatives, i);
        if (name->type == GEN_DNS) {
            names << QString::fromLatin1(reinterpret_cast<const char *>(ASN1_STRING_get0_data(name->d.dNSName)),
                                         ASN1_STRING_length(name->d.dNSName));
        } else if (name->type == GEN_IPADD) {
            const int size = ASN1_STRING_length(name->d.iPAddress);
            char shown[INET6_ADDRSTRLEN] = {};
            if ((size == 4 || size == 16)
                && inet_ntop(size == 4 ? AF_INET : AF_INET6, ASN1_STRING_get0_data(name->d.iPAddress), shown,
                             sizeof shown))
                names << QString::fromLatin1(shown);
        }
    }
    GENERAL_NAMES_free(alternatives);
    char common[256] = {};
    if (X509_NAME_get_text_by_NID(X509_get_subject_name(certificate), NID_commonName, common, sizeof common) > 0)
        names << QString::fromUtf8(common);
    X509_free(certificate);
    return names;
}

// This computer's addresses and name, for a server listening on all of them.
QStringList localNames()
{
    QStringList names;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs *a = list; a; a = a->ifa_next) {
            if (!a->ifa_addr || (a->ifa_addr->sa_family != AF_INET && a->ifa_addr->sa_family != AF_INET6))
                continue;
            char shown[INET6_ADDRSTRLEN] = {};
            const void *bytes = a->ifa_addr->sa_family == AF_INET
                ? static_cast<const void *>(&reinterpret_cast<const sockaddr_in *>(a->ifa_addr)->sin_addr)
                : static_cast<const void *>(&reinterpret_cast<const sockaddr_in6 *>(a->ifa_addr)->sin6_addr);
            if (inet_ntop(a->ifa_addr->sa_family, bytes, shown, sizeof shown))
                names << QString::fromLatin1(shown);
        }
        freeifaddrs(list);
    }
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0 && host[0])
        names << QString::fromLocal8Bit(host);
    return names;
}

// The name in a Host header, without its port or an IPv6 address's brackets.
QString hostName(const QString &host)
{
    if (host.startsWith(u'[')) {
        const qsizetype end = host.indexOf(u']');
        return end > 0 ? host.mid(1, end - 1).toLower() : QString();
    }
    const qsizetype colon = host.indexOf(u':');
    return (colon >= 0 ? host.left(colon) : host).toLower();
}

bool isWildcard(const QString &address)
{
    return address == u"0.0.0.0" || address == u"::" || address.isEmpty();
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

QString WebServer::canonicalAddress(const QString &text)
{
    const QByteArray typed = text.trimmed().toLatin1();
    unsigned char bytes[16];
    char shown[INET6_ADDRSTRLEN] = {};
    if (inet_pton(AF_INET, typed.constData(), bytes) == 1)
        return QString::fromLatin1(inet_ntop(AF_INET, bytes, shown, sizeof shown));
    if (inet_pton(AF_INET6, typed.constData(), bytes) != 1)
        return {};
    const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(bytes, mapped, sizeof mapped) == 0)
        return QString::fromLatin1(inet_ntop(AF_INET, bytes + 12, shown, sizeof shown));
    return QString::fromLatin1(inet_ntop(AF_INET6, bytes, shown, sizeof shown));
}

WebServer::WebServer(WebOptions options) : m_options(std::move(options)), m_sessions(m_options.idle)
{
    for (QString &proxy : m_options.trustedProxies)
        proxy = canonicalAddress(proxy);
    const int threads = std::max(4, m_options.threads);
    HttpServer::Limits limits;
    limits.workers = threads;
    limits.connections = m_options.connections();
    limits.maxBody = m_options.maxBody;
    limits.request = std::chrono::seconds(m_options.timeoutSeconds);
    limits.write = std::chrono::seconds(m_options.timeoutSeconds);
    limits.keepAlive = std::chrono::seconds(5);
    m_server = std::make_unique<HttpServer>(limits);
    const QString database = m_options.database;
    // A quarter of the threads may wait for a login; the rest keep working.
    m_logins = std::make_unique<LoginQueue>(
        [database] { return std::make_unique<Database>(Database::openExisting(database)); },
        std::max(1, threads / 4));
    // A request naming another server is refused before anything else: a
    // page of another site whose name was pointed at this address (DNS
    // rebinding) must not reach the interface.
    m_server->setGuard([this](const httplib::Request &req, httplib::Response &res) {
        if (knownHost(req))
            return true;
        log(QStringLiteral("pedido de %1 para o nome desconhecido '%2' recusado (--nome-servidor)")
                .arg(QString::fromStdString(req.remote_addr), header(req, "Host").left(200)));
        WebReply::error(res, 421,
                        QStringLiteral("Este servidor não atende por este nome. Use o endereço do Zelvarin que o "
                                       "escritório configurou."));
        return false;
    });
    // A browser that typed http:// for the TLS port is sent to https://;
    // anything but a page is refused, its content having crossed in the clear.
    m_server->setPlainOnTlsHandler([this](const httplib::Request &req, httplib::Response &res) {
        if (!knownHost(req)) {
            WebReply::error(res, 421, QStringLiteral("Este servidor não atende por este nome."));
        } else if (req.method == "GET" || req.method == "HEAD") {
            res.status = 301;
            res.set_header("Location", "https://" + req.get_header_value("Host") + req.target);
            res.set_content("Use https://", "text/plain; charset=utf-8");
        } else {
            WebReply::error(res, 400, QStringLiteral("Este servidor atende só em HTTPS: use https://."));
        }
    });
    m_server->setPostRoutingHandler([this](const httplib::Request &req, httplib::Response &res) {
        securityHeaders(res);
        if (https())
            res.set_header("Strict-Transport-Security", "max-age=31536000");
        if (req.path.rfind("/api/", 0) == 0)
            res.set_header("Cache-Control", "no-store");
    });
    m_server->setExceptionHandler([this](const httplib::Request &req, httplib::Response &res, std::exception_ptr ep) {
        QString what = QStringLiteral("exceção desconhecida");
        try {
            if (ep)
                std::rethrow_exception(ep);
        } catch (const std::exception &e) {
            what = QString::fromLocal8Bit(e.what());
        } catch (...) {
        }
        failed(req, res, DbError::GeneralMessage, what);
    });
    m_server->setErrorHandler([](const httplib::Request &req, httplib::Response &res) {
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
    if (https() && !m_server->useTls(m_options.certificate, m_options.key, why))
        return false;
    QString address = m_options.address;
    if (address.isEmpty())
        address = https() ? QStringLiteral("0.0.0.0") : QStringLiteral("127.0.0.1");
    if (!https() && !isLoopback(address)) {
        *why = QStringLiteral("sem --certificado, o programa atende só em 127.0.0.1 (atrás de um proxy reverso)");
        return false;
    }
    m_port = m_server->bind(address, m_options.port, why);
    if (m_port <= 0)
        return false;
    // The names the Host header may give: the address listened on (every
    // one of this computer's, for all of them), localhost, the
    // certificate's names and those given.
    QStringList names{QStringLiteral("localhost"), QStringLiteral("127.0.0.1"), QStringLiteral("::1")};
    if (isWildcard(address))
        names += localNames();
    else
        names << address;
    if (https())
        names += certificateNames(m_options.certificate);
    for (const QString &name : std::as_const(m_options.serverNames)) {
        const QString literal = canonicalAddress(name);
        names << (literal.isEmpty() ? hostName(name.trimmed()) : literal);
    }
    m_hostNames.clear();
    for (const QString &name : std::as_const(names)) {
        const QString n = name.trimmed().toLower();
        if (!n.isEmpty() && !m_hostNames.contains(n))
            m_hostNames << n;
    }
    return true;
}

void WebServer::run()
{
    m_server->run();
}

void WebServer::stop()
{
    m_server->stop();
}

bool WebServer::knownHost(const httplib::Request &req) const
{
    QString name = hostName(header(req, "Host"));
    if (name.isEmpty())
        return false;
    if (const QString address = canonicalAddress(name); !address.isEmpty())
        name = address;
    for (const QString &known : m_hostNames) {
        if (known == name)
            return true;
        // "*.prefeitura.local" stands for one more label, as in a certificate.
        if (known.startsWith(u"*.") && name.endsWith(QStringView(known).mid(1))) {
            const QStringView label = QStringView(name).chopped(known.size() - 1);
            if (!label.isEmpty() && !label.contains(u'.'))
                return true;
        }
    }
    return false;
}

void WebServer::log(const QString &text)
{
    static std::mutex writing;
    const QByteArray line = (QStringLiteral("zelvarin-web: ")
                             + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + text
                             + u'\n')
                                .toLocal8Bit();
    std::lock_guard lock(writing);
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
}

void WebServer::failed(const httplib::Request &req, httplib::Response &res, const QString &answer,
                       const QString &details) const
{
    static std::atomic<int> occurrences{0};
    const int number = ++occurrences;
    log(QStringLiteral("ocorrência %1: %2 %3 de %4: %5")
            .arg(number)
            .arg(QString::fromStdString(req.method), QString::fromStdString(req.path), stationOf(req), details));
    WebReply::error(res, 500,
                    answer + QStringLiteral(" (ocorrência %1 no registro do servidor)").arg(number));
}

Database &WebServer::threadDatabase()
{
    // Opened by the thread that uses it, kept until the thread ends.
    thread_local std::unique_ptr<Database> db;
    if (!db)
        db = std::make_unique<Database>(Database::openExisting(m_options.database));
    return *db;
}

bool WebServer::fromTrustedProxy(const httplib::Request &req) const
{
    if (m_options.trustedProxies.isEmpty())
        return false;
    return m_options.trustedProxies.contains(canonicalAddress(QString::fromStdString(req.remote_addr)));
}

QString WebServer::stationOf(const httplib::Request &req) const
{
    const QString peer = QString::fromStdString(req.remote_addr);
    if (!fromTrustedProxy(req))
        return peer;
    // The proxy added its client's address last; a proxy of ours before it
    // may have added its own.
    QStringList forwarded;
    for (std::size_t i = 0; i < req.get_header_value_count("X-Forwarded-For"); ++i)
        forwarded += QString::fromStdString(req.get_header_value("X-Forwarded-For", i)).split(u',', Qt::SkipEmptyParts);
    for (qsizetype i = forwarded.size() - 1; i >= 0; --i) {
        const QString address = canonicalAddress(forwarded.at(i));
        if (address.isEmpty())
            break; // not an address: what came before it cannot be believed
        if (!m_options.trustedProxies.contains(address) || i == 0)
            return address;
    }
    return peer;
}

bool WebServer::sameOrigin(const httplib::Request &req) const
{
    const QString origin = header(req, "Origin");
    if (!origin.isEmpty()) {
        QString scheme = https() ? QStringLiteral("https") : QStringLiteral("http");
        if (fromTrustedProxy(req) && !header(req, "X-Forwarded-Proto").isEmpty())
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
        const QByteArray token = sessionToken(req);
        const std::optional<SessionStore::Session> session = m_sessions.touch(token);
        if (!session) {
            WebReply::error(res, 401, QStringLiteral("Sessão expirada ou inexistente. Entre de novo."));
            return;
        }
        if (kind != Kind::Read
            && !SessionStore::sameToken(QByteArray::fromStdString(req.get_header_value("X-CSRF-Token")), session->csrf)) {
            WebReply::error(res, 403, QStringLiteral("Pedido sem o código de segurança da sessão (X-CSRF-Token)."));
            return;
        }
        try {
            Database &db = threadDatabase();
            const QString station = stationOf(req);
            db.setUser(session->user, session->role, station, session->account);
            // The user as stored now: a session whose user was deleted,
            // renamed or given another role since the login is over (every
            // change reads the row again in its own transaction as well).
            if (!session->account.isNull()) {
                const Access::Account now = Access::account(db, session->account);
                if (!now.exists || now.name.compare(session->user, Qt::CaseInsensitive) != 0 || now.role != session->role) {
                    m_sessions.close(token);
                    res.set_header("Set-Cookie", sessionCookie({}, true));
                    WebReply::error(res, 401,
                                    now.exists ? QStringLiteral("O usuário %1 foi alterado por um administrador "
                                                                "(nome ou perfil). Entre de novo.")
                                                     .arg(session->user)
                                               : QStringLiteral("O usuário %1 foi excluído. Sessão encerrada.")
                                                     .arg(session->user));
                    return;
                }
                if (now.mustChangePassword && kind != Kind::OwnPassword) {
                    WebReply::error(res, 403, QStringLiteral("Troque a senha antes de continuar."),
                                    QJsonObject{{QStringLiteral("trocarSenha"), true}});
                    return;
                }
            }
            if (!Access::allows(session->role, action)) {
                WebReply::error(res, 403, Access::refusal(action));
                return;
            }
            Call call{req, res, db, *session, station, &m_sessions, token};
            handler(call);
            if (kind == Kind::OwnPassword && res.status == 200)
                m_sessions.passwordChanged(token);
        } catch (const AccessRefused &e) {
            WebReply::error(res, 403, e.message());
        } catch (const InputError &e) {
            WebReply::error(res, 422, e.message());
        } catch (const DbError &e) {
            // The engine's text and the database's address go to the log.
            if (e.kind() == DbError::Kind::Busy)
                WebReply::error(res, 503, DbError::BusyMessage);
            else if (e.kind() == DbError::Kind::Refused)
                WebReply::error(res, 403, e.message());
            else
                failed(req, res, DbError::GeneralMessage, e.message() + u' ' + e.details());
        } catch (const LayoutError &e) {
            failed(req, res, QStringLiteral("Não foi possível montar o documento."), e.message());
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
    if (answer.kind != Outcome::Failed && !answer.error.isEmpty())
        log(answer.error);
    switch (answer.kind) {
    case Outcome::LoggedIn: {
        const QString user = answer.login.name.trimmed().toUpper();
        const SessionStore::Opened opened =
            m_sessions.open(user, answer.login.role, answer.login.cod, answer.login.mustChangePassword);
        res.set_header("Set-Cookie", sessionCookie(opened.token, false));
        WebReply::json(res, 200,
                       QJsonObject{{QStringLiteral("csrf"), QString::fromLatin1(opened.csrf)},
                                   {QStringLiteral("usuario"), user},
                                   {QStringLiteral("perfil"), Access::roleName(answer.login.role)},
                                   {QStringLiteral("trocarSenha"), answer.login.mustChangePassword},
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
        failed(req, res, DbError::GeneralMessage, answer.error);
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
                               {QStringLiteral("trocarSenha"), session->mustChangePassword},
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
    route("GET", "/api/recibos/a-imprimir", Kind::Read, A::Issue, WebApi::waitingReceipts);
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
    route("POST", "/api/senha", Kind::OwnPassword, A::Issue, WebApi::changeOwnPassword);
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

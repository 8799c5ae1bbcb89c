#pragma once

#include "data/access.h"
#include "web/loginqueue.h"
#include "web/sessionstore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

class Database;
class HttpServer;

struct WebOptions
{
    QString database;    // a file or a server address
    QString address;     // where to listen; plain HTTP only on 127.0.0.1
    int port = 0;        // 0: a free one
    QString certificate; // PEM; HTTPS when given, with the key
    QString key;
    QString layouts;     // the layout folder
    // The month's events: the A1 certificate that signs them and its
    // password (none: they are refused), the schemas' folder (none: the
    // database's setting, then "esquemas" beside the program).
    QString eventCertificate;
    QByteArray eventPassword;
    QString schemas;
    int threads = 8;     // one connection to the database each
    std::chrono::seconds idle{30 * 60};
    std::size_t maxBody = 16 * 1024 * 1024;
    // A whole request (headers and body) must arrive in this time; an
    // answer the client does not read waits as long each time.
    int timeoutSeconds = 30;
    // Reverse proxies whose X-Forwarded-For and X-Forwarded-Proto are
    // believed (their addresses); nobody else's are.
    QStringList trustedProxies;
    // Names the server answers to besides its own address, localhost and
    // the certificate's names (the Host header is checked against them).
    QStringList serverNames;

    // Browsers' connections held at once (and the listen queue): past them
    // a new one is answered 503 at once.
    int connections() const { return std::max(64, 32 * threads); }
};

// zelvarin-web's server: the pages, and the JSON interface they use (see
// docs/web.md). Each of its threads works on a database connection of its
// own (Qt's connections belong to the thread that opened them); logins wait
// in a queue of their own.
class WebServer
{
public:
    explicit WebServer(WebOptions options);
    ~WebServer();

    // Binds the port; false with the reason.
    bool bind(QString *why);
    int port() const { return m_port; }
    bool https() const { return !m_options.certificate.isEmpty(); }
    // Serves until stop().
    void run();
    void stop();

    // What a request handed to a route gets: its database connection, set
    // to the session's user and the workstation's address.
    struct Call
    {
        const httplib::Request &req;
        httplib::Response &res;
        Database &db;
        SessionStore::Session session;
        QString station;
        SessionStore *sessions = nullptr;
        QByteArray token;
    };
    using Handler = std::function<void(Call &)>;

    // The address the audit trail records for the request: the peer's, or
    // behind a trusted reverse proxy the one it forwarded.
    QString stationOf(const httplib::Request &req) const;
    // Whether the Host header names this server.
    bool knownHost(const httplib::Request &req) const;
    // An address written one way ("::ffff:10.0.0.1" is 10.0.0.1, "::0001"
    // is ::1); empty when the text is none.
    static QString canonicalAddress(const QString &text);
    // Writes a line to the server's log (standard error), with the time.
    static void log(const QString &text);

private:
    // OwnPassword: a change allowed while the password must be changed.
    enum class Kind { Read, Change, OwnPassword };
    void routes();
    void route(const char *method, const char *pattern, Kind kind, Access::Action action, Handler handler);
    void pages();
    void logIn(const httplib::Request &req, httplib::Response &res);
    void logOut(const httplib::Request &req, httplib::Response &res);
    void currentSession(const httplib::Request &req, httplib::Response &res);
    bool sameOrigin(const httplib::Request &req) const;
    bool fromTrustedProxy(const httplib::Request &req) const;
    // A failure whose details are for the log only: logged under a number
    // the answer gives.
    void failed(const httplib::Request &req, httplib::Response &res, const QString &answer, const QString &details) const;
    QByteArray sessionToken(const httplib::Request &req) const;
    std::string sessionCookie(const QByteArray &token, bool clear) const;
    Database &threadDatabase();

    WebOptions m_options;
    std::unique_ptr<HttpServer> m_server;
    QStringList m_hostNames; // lower case; "*." ones stand for one label
    SessionStore m_sessions;
    std::unique_ptr<LoginQueue> m_logins;
    int m_port = 0;
};

#pragma once

#include "data/access.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QStringList>

#include <chrono>
#include <mutex>
#include <optional>

// The web program's sessions, kept in memory: a random token in the browser's
// cookie names a user, a role and the CSRF token every change must carry. A
// session unused for longer than the idle time is gone.
class SessionStore
{
public:
    using Clock = std::chrono::steady_clock;

    struct Session
    {
        QString user;
        Role role = Role::Operator;
        QByteArray csrf;
        Clock::time_point lastSeen;
        QVariant account; // the user's row (Cod), read again at every call
        // Until the user changes the password given by someone else, every
        // call but the change is refused.
        bool mustChangePassword = false;
    };

    explicit SessionStore(std::chrono::seconds idle) : m_idle(idle) {}

    struct Opened
    {
        QByteArray token;
        QByteArray csrf;
    };
    Opened open(const QString &user, Role role, const QVariant &account = {}, bool mustChangePassword = false,
                Clock::time_point now = Clock::now());
    // The session's password was changed: it may go on.
    void passwordChanged(const QByteArray &token);
    // The session of `token`, its idle time started again; nothing when the
    // token is unknown or the session expired (it is forgotten then).
    std::optional<Session> touch(const QByteArray &token, Clock::time_point now = Clock::now());
    void close(const QByteArray &token);

    // The receipts whose PDF this session was served whole: the first print
    // of waiting receipts (confirmed afterwards as printed) or a reprint
    // (whose audit line was written as it was served).
    enum class Served { Print, Reprint };
    void noteServed(const QByteArray &token, Served kind, const QStringList &codes);
    // Those of `codes` this session was not served as `kind`; the others are
    // forgotten (each confirms once).
    QStringList takeServed(const QByteArray &token, Served kind, const QStringList &codes);
    std::chrono::seconds idle() const { return m_idle; }

    // 32 random bytes from the system's source, base64url.
    static QByteArray randomToken();
    // Compares in a time that does not depend on where they differ.
    static bool sameToken(const QByteArray &a, const QByteArray &b);

private:
    void dropExpired(Clock::time_point now);

    std::mutex m_mutex;
    QHash<QByteArray, Session> m_sessions;
    QHash<QByteArray, QSet<QString>> m_printed, m_reprinted; // by token
    std::chrono::seconds m_idle;
    Clock::time_point m_lastSweep;
};

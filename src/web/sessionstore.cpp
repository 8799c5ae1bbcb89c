#include "web/sessionstore.h"

#include <QRandomGenerator>

QByteArray SessionStore::randomToken()
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

bool SessionStore::sameToken(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size() || a.isEmpty())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

SessionStore::Opened SessionStore::open(const QString &user, Role role, const QVariant &account,
                                        bool mustChangePassword, Clock::time_point now)
{
    Opened opened{randomToken(), randomToken()};
    std::lock_guard lock(m_mutex);
    dropExpired(now);
    m_sessions.insert(opened.token, Session{user, role, opened.csrf, now, account, mustChangePassword});
    return opened;
}

void SessionStore::passwordChanged(const QByteArray &token)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_sessions.find(token);
    if (found != m_sessions.end())
        found->mustChangePassword = false;
}

std::optional<SessionStore::Session> SessionStore::touch(const QByteArray &token, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_sessions.find(token);
    if (found == m_sessions.end())
        return std::nullopt;
    if (now - found->lastSeen > m_idle) {
        m_sessions.erase(found);
        return std::nullopt;
    }
    found->lastSeen = now;
    return *found;
}

void SessionStore::close(const QByteArray &token)
{
    std::lock_guard lock(m_mutex);
    m_sessions.remove(token);
    m_printed.remove(token);
    m_reprinted.remove(token);
}

void SessionStore::noteServed(const QByteArray &token, Served kind, const QStringList &codes)
{
    std::lock_guard lock(m_mutex);
    if (!m_sessions.contains(token))
        return;
    QSet<QString> &served = (kind == Served::Print ? m_printed : m_reprinted)[token];
    for (const QString &code : codes)
        served.insert(code);
}

QStringList SessionStore::takeServed(const QByteArray &token, Served kind, const QStringList &codes)
{
    std::lock_guard lock(m_mutex);
    QHash<QByteArray, QSet<QString>> &all = kind == Served::Print ? m_printed : m_reprinted;
    QStringList notServed;
    auto found = all.find(token);
    for (const QString &code : codes) {
        if (found == all.end() || !found->remove(code))
            notServed << code;
    }
    return notServed;
}

void SessionStore::dropExpired(Clock::time_point now)
{
    // Sessions left open (a browser closed without leaving) go once a minute.
    if (now - m_lastSweep < std::chrono::minutes(1))
        return;
    m_lastSweep = now;
    for (auto it = m_sessions.begin(); it != m_sessions.end();)
        it = now - it->lastSeen > m_idle ? m_sessions.erase(it) : std::next(it);
    for (auto *served : {&m_printed, &m_reprinted}) {
        for (auto it = served->begin(); it != served->end();)
            it = m_sessions.contains(it.key()) ? std::next(it) : served->erase(it);
    }
}

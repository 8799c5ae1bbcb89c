#pragma once

#include "shell/userauth.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

// Logins checked on a thread and a connection of their own, so that the cost
// of a password's hash (the same for a wrong one) never takes the server's
// threads: at most `maxWaiting` logins wait their turn, the next one is told
// to try again. A workstation that failed LoginThrottle::FreeFailures times
// in a row is refused without a check until its wait is over.
class LoginQueue
{
public:
    using Clock = std::chrono::steady_clock;
    // Opens the queue's own connection, on its thread.
    using Opener = std::function<std::unique_ptr<class Database>()>;

    LoginQueue(Opener opener, int maxWaiting);
    ~LoginQueue();
    LoginQueue(const LoginQueue &) = delete;
    LoginQueue &operator=(const LoginQueue &) = delete;

    struct Answer
    {
        enum class Kind { LoggedIn, Refused, Throttled, Busy, Failed } kind = Kind::Refused;
        Login login;
        int retryAfterSeconds = 0;
        QString error; // Failed: the database's message
    };
    // Blocks the caller until its turn is over (or answers at once when
    // throttled or full).
    Answer logIn(const QString &station, const QString &name, const QString &password,
                 Clock::time_point now = Clock::now());

private:
    struct Job
    {
        QString name;
        QString password;
        std::promise<Answer> answer;
    };
    struct Station
    {
        LoginThrottle throttle;
        Clock::time_point blockedUntil;
    };
    void run();

    Opener m_opener;
    int m_maxWaiting;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    QHash<QString, Station> m_stations;
    bool m_stopping = false;
    std::thread m_thread;
};

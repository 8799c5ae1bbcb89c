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
// to try again. Failures are counted per workstation and user: after
// LoginThrottle::FreeFailures in a row, that user is refused at that
// workstation without a check until the wait is over, whoever else logs in
// there meanwhile. Every refusal goes to the audit trail (the name typed, the
// workstation, the time); a refusal without a check, once per wait.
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
        // Failed: the database's message and details, for the server's log
        // (also when only the refusal's audit line could not be written).
        QString error;
    };
    // Blocks the caller until its turn is over (or answers at once when
    // throttled or full).
    Answer logIn(const QString &station, const QString &name, const QString &password,
                 Clock::time_point now = Clock::now());

    // Failures forgotten after this long without another one.
    static constexpr std::chrono::minutes Forget{15};

private:
    struct Job
    {
        QString station;
        QString name;
        QString password;
        // A refusal to record without a check (the throttle's), not a login.
        QString recordOnly;
        std::promise<Answer> answer;
    };
    struct Attempts
    {
        LoginThrottle throttle;
        Clock::time_point blockedUntil;
        Clock::time_point lastFailure;
        bool waitRecorded = false;
    };
    void run();
    void forgetOld(Clock::time_point now);

    Opener m_opener;
    int m_maxWaiting;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    QHash<QString, Attempts> m_attempts; // by workstation and user
    bool m_stopping = false;
    std::thread m_thread;
};

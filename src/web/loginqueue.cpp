#include "web/loginqueue.h"

#include "data/database.h"
#include "data/dberror.h"

LoginQueue::LoginQueue(Opener opener, int maxWaiting)
    : m_opener(std::move(opener)), m_maxWaiting(maxWaiting), m_thread([this] { run(); })
{
}

LoginQueue::~LoginQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

LoginQueue::Answer LoginQueue::logIn(const QString &station, const QString &name, const QString &password,
                                     Clock::time_point now)
{
    std::future<Answer> pending;
    {
        std::lock_guard lock(m_mutex);
        const auto known = m_stations.constFind(station);
        if (known != m_stations.cend() && known->blockedUntil > now) {
            Answer a;
            a.kind = Answer::Kind::Throttled;
            a.retryAfterSeconds =
                int(std::chrono::ceil<std::chrono::seconds>(known->blockedUntil - now).count());
            return a;
        }
        if (int(m_jobs.size()) >= m_maxWaiting) {
            Answer a;
            a.kind = Answer::Kind::Busy;
            a.retryAfterSeconds = 1;
            return a;
        }
        m_jobs.push_back(Job{name, password, {}});
        pending = m_jobs.back().answer.get_future();
    }
    m_wake.notify_one();
    Answer answer = pending.get();

    std::lock_guard lock(m_mutex);
    if (answer.kind == Answer::Kind::LoggedIn) {
        m_stations.remove(station);
    } else if (answer.kind == Answer::Kind::Refused) {
        Station &s = m_stations[station];
        const int waitMs = s.throttle.failed();
        s.blockedUntil = Clock::now() + std::chrono::milliseconds(waitMs);
        answer.retryAfterSeconds = (waitMs + 999) / 1000;
    }
    return answer;
}

void LoginQueue::run()
{
    std::unique_ptr<Database> db;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        Answer answer;
        try {
            if (!db)
                db = m_opener();
            answer.login = ::logIn(*db, job.name, job.password);
            answer.kind = answer.login.result == LoginResult::Ok ? Answer::Kind::LoggedIn : Answer::Kind::Refused;
        } catch (const DbError &e) {
            answer.kind = Answer::Kind::Failed;
            answer.error = e.message();
        }
        job.answer.set_value(std::move(answer));
    }
}

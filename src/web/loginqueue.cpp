#include "web/loginqueue.h"

#include "data/audit.h"
#include "data/database.h"
#include "data/dberror.h"

namespace {

// The name as the trail's Usuario column holds it.
QString typedName(const QString &name)
{
    return name.trimmed().toUpper().left(40);
}

QString keyOf(const QString &station, const QString &name)
{
    return station + QChar(0x1f) + typedName(name);
}

} // namespace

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

void LoginQueue::forgetOld(Clock::time_point now)
{
    for (auto i = m_attempts.begin(); i != m_attempts.end();) {
        if (i->lastFailure + Forget < now && i->blockedUntil < now)
            i = m_attempts.erase(i);
        else
            ++i;
    }
}

LoginQueue::Answer LoginQueue::logIn(const QString &station, const QString &name, const QString &password,
                                     Clock::time_point now)
{
    const QString key = keyOf(station, name);
    std::future<Answer> pending;
    {
        std::lock_guard lock(m_mutex);
        const auto known = m_attempts.find(key);
        if (known != m_attempts.end() && known->blockedUntil > now) {
            Answer a;
            a.kind = Answer::Kind::Throttled;
            a.retryAfterSeconds = int(std::chrono::ceil<std::chrono::seconds>(known->blockedUntil - now).count());
            if (!std::exchange(known->waitRecorded, true)) {
                m_jobs.push_back(Job{station, name, {},
                                     QStringLiteral("Recusada sem conferir a senha: erros demais seguidos (espera de %1 s).")
                                         .arg(a.retryAfterSeconds),
                                     {}});
                m_wake.notify_one();
            }
            return a;
        }
        const auto checks = std::count_if(m_jobs.cbegin(), m_jobs.cend(), [](const Job &j) { return j.recordOnly.isEmpty(); });
        if (checks >= m_maxWaiting) {
            Answer a;
            a.kind = Answer::Kind::Busy;
            a.retryAfterSeconds = 1;
            return a;
        }
        m_jobs.push_back(Job{station, name, password, {}, {}});
        pending = m_jobs.back().answer.get_future();
    }
    m_wake.notify_one();
    Answer answer = pending.get();

    std::lock_guard lock(m_mutex);
    if (answer.kind == Answer::Kind::LoggedIn) {
        m_attempts.remove(key); // this user's count at this workstation only
    } else if (answer.kind == Answer::Kind::Refused) {
        if (m_attempts.size() > 1000)
            forgetOld(Clock::now());
        Attempts &a = m_attempts[key];
        if (a.lastFailure + Forget < Clock::now())
            a.throttle.succeeded(); // quiet for long enough: counted from the start
        const int waitMs = a.throttle.failed();
        a.lastFailure = Clock::now();
        a.blockedUntil = a.lastFailure + std::chrono::milliseconds(waitMs);
        a.waitRecorded = false;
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
        QString refusal = job.recordOnly;
        try {
            if (!db)
                db = m_opener();
            if (refusal.isEmpty()) {
                answer.login = ::logIn(*db, job.name, job.password);
                answer.kind = answer.login.result == LoginResult::Ok ? Answer::Kind::LoggedIn : Answer::Kind::Refused;
                if (answer.kind == Answer::Kind::Refused)
                    refusal = QStringLiteral("Usuário ou senha inválidos.");
            }
        } catch (const DbError &e) {
            answer.kind = Answer::Kind::Failed;
            answer.error = e.message() + u' ' + e.details();
        }
        if (!refusal.isEmpty() && db) {
            try {
                const QString name = typedName(job.name);
                db->setUser(name, Role::Operator, job.station);
                Audit::record(*db, Audit::LoginRefused, QStringLiteral("tbuser"), name, refusal);
            } catch (const DbError &e) {
                answer.error = QStringLiteral("a entrada recusada não foi gravada na auditoria: ") + e.message() + u' '
                    + e.details();
            }
        }
        if (job.recordOnly.isEmpty())
            job.answer.set_value(std::move(answer));
    }
}

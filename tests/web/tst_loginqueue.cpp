#include "data/database.h"
#include "support/testsupport.h"
#include "web/loginqueue.h"

#include <QTest>

#include <atomic>
#include <future>
#include <thread>

// The login queue, its connection held up on purpose: how many callers can
// wait on it, and who is told at once.
class TstLoginQueue : public QObject
{
    Q_OBJECT

private slots:
    void aFullQueueAnswersAtOnce();
    void aThrottledStationIsNotChecked();
};

// One login being checked and one waiting fill a queue of one: the third
// caller is told the server is busy without waiting, so wrong passwords
// cannot hold more of the server's threads than that.
void TstLoginQueue::aFullQueueAnswersAtOnce()
{
    TempDatabase t;
    std::promise<void> opening;
    std::shared_future<void> release = opening.get_future().share();
    std::promise<void> reached;
    std::atomic<int> opened{0};
    LoginQueue queue(
        [&, release] {
            if (opened++ == 0)
                reached.set_value();
            release.wait(); // the queue's thread holds here until told
            return std::make_unique<Database>(Database::openExisting(t.path));
        },
        1);
    using Kind = LoginQueue::Answer::Kind;
    std::future<LoginQueue::Answer> first =
        std::async(std::launch::async, [&] { return queue.logIn("10.0.0.1", "ADMIN", "admin"); });
    reached.get_future().wait(); // the first is being checked
    // Two more: one takes the only place in the queue, the other is told
    // at once, while the first is still held.
    std::future<LoginQueue::Answer> second =
        std::async(std::launch::async, [&] { return queue.logIn("10.0.0.2", "ADMIN", "errada"); });
    std::future<LoginQueue::Answer> third =
        std::async(std::launch::async, [&] { return queue.logIn("10.0.0.3", "ADMIN", "errada"); });
    // Whatever happens below, the queue's thread is let go before the
    // callers are waited for.
    struct Release
    {
        std::promise<void> &opening;
        bool done = false;
        void now()
        {
            if (!std::exchange(done, true))
                opening.set_value();
        }
        ~Release() { now(); }
    } letGo{opening};
    const auto ready = [](std::future<LoginQueue::Answer> &f) {
        return f.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready;
    };
    for (int i = 0; i < 3000 && !ready(second) && !ready(third); ++i) {
    }
    QVERIFY2(ready(second) != ready(third), "exactly one of the two was answered while the queue was held");
    std::future<LoginQueue::Answer> &told = ready(second) ? second : third;
    std::future<LoginQueue::Answer> &queued = ready(second) ? third : second;
    const LoginQueue::Answer busy = told.get();
    QCOMPARE(busy.kind, Kind::Busy);
    QCOMPARE(busy.retryAfterSeconds, 1);
    letGo.now();
    QCOMPARE(first.get().kind, Kind::LoggedIn);
    QCOMPARE(queued.get().kind, Kind::Refused);
}

void TstLoginQueue::aThrottledStationIsNotChecked()
{
    TempDatabase t;
    LoginQueue queue(
        [&] { return std::make_unique<Database>(Database::openExisting(t.path)); }, 4);
    using Kind = LoginQueue::Answer::Kind;
    for (int i = 0; i < LoginThrottle::FreeFailures; ++i)
        QCOMPARE(queue.logIn("10.0.0.9", "ADMIN", "errada").kind, Kind::Refused);
    const LoginQueue::Answer fifth = queue.logIn("10.0.0.9", "ADMIN", "errada");
    QCOMPARE(fifth.kind, Kind::Refused);
    QCOMPARE(fifth.retryAfterSeconds, LoginThrottle::FirstWaitMs / 1000);
    const LoginQueue::Answer waiting = queue.logIn("10.0.0.9", "ADMIN", "admin");
    QCOMPARE(waiting.kind, Kind::Throttled);
    QVERIFY(waiting.retryAfterSeconds >= 1 && waiting.retryAfterSeconds <= LoginThrottle::FirstWaitMs / 1000);
    // Another station logs in meanwhile.
    QCOMPARE(queue.logIn("10.0.0.10", "ADMIN", "admin").kind, Kind::LoggedIn);
}

QTEST_GUILESS_MAIN(TstLoginQueue)
#include "tst_loginqueue.moc"

#include "data/audit.h"
#include "data/database.h"
#include "data/query.h"
#include "shell/userstore.h"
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
    void throttledPerStationAndUser_data();
    void throttledPerStationAndUser();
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

void TstLoginQueue::throttledPerStationAndUser_data()
{
    // Attempts in order, "station user password outcome", the outcome one of
    // ok (logged in), no (refused after a check), wait (refused unchecked);
    // then the refusals the audit trail holds.
    QTest::addColumn<QStringList>("attempts");
    QTest::addColumn<int>("refusalsInTheTrail");

    const QStringList fourWrong(4, QStringLiteral("A ADMIN errada no"));
    QTest::newRow("the fifth failure makes that user wait at that station")
        << fourWrong + QStringList{"A ADMIN errada no", "A ADMIN admin wait", "A ADMIN admin wait"} << 6;
    QTest::newRow("another user's login there resets nothing")
        << fourWrong + QStringList{"A ADMIN errada no", "A OPERA senha-do-operador ok", "A ADMIN admin wait"} << 6;
    QTest::newRow("another user there is not held")
        << fourWrong + QStringList{"A ADMIN errada no", "A OPERA errada no", "A OPERA senha-do-operador ok"} << 6;
    QTest::newRow("another station is not held")
        << fourWrong + QStringList{"A ADMIN errada no", "B ADMIN admin ok"} << 5;
    QTest::newRow("the name in any case is the same user")
        << QStringList(5, QStringLiteral("A admin errada no")) + QStringList{"A Admin admin wait"} << 6;
    QTest::newRow("the user's own login starts the count over")
        << fourWrong + QStringList{"A ADMIN admin ok"} + fourWrong + QStringList{"A ADMIN admin ok"} << 8;
}

// Failures counted per workstation and user; every refusal in the trail
// with the name typed and the workstation, an unchecked one once per wait.
void TstLoginQueue::throttledPerStationAndUser()
{
    QFETCH(QStringList, attempts);
    QFETCH(int, refusalsInTheTrail);
    TempDatabase t;
    UserStore::save(*t.db, 0, QStringLiteral("OPERA"), QStringLiteral("senha-do-operador"), Role::Operator);
    Access::setInitialPassword(*t.db, QStringLiteral("OPERA"), QStringLiteral("senha-do-operador"));
    using Kind = LoginQueue::Answer::Kind;
    const QHash<QString, Kind> outcomes{{"ok", Kind::LoggedIn}, {"no", Kind::Refused}, {"wait", Kind::Throttled}};
    {
        LoginQueue queue([&] { return std::make_unique<Database>(Database::openExisting(t.path)); }, 4);
        for (const QString &attempt : attempts) {
            const QStringList a = attempt.split(u' ');
            const QString station = a[0] == u"A" ? QStringLiteral("10.0.0.1") : QStringLiteral("10.0.0.2");
            const LoginQueue::Answer answer = queue.logIn(station, a[1], a[2]);
            QVERIFY2(answer.kind == outcomes.value(a[3]), qPrintable(attempt));
            if (answer.kind == Kind::Throttled)
                QVERIFY(answer.retryAfterSeconds >= 1 && answer.retryAfterSeconds <= LoginThrottle::FirstWaitMs / 1000);
        }
    } // every line written before the queue's thread ends
    Query trail(*t.db, QStringLiteral("SELECT Usuario, Estacao, Tabela, Quando, Detalhe FROM tbAuditoria WHERE Acao = "
                                      "'%1' ORDER BY Cod").arg(Audit::LoginRefused));
    trail.exec();
    int lines = 0;
    while (trail.next()) {
        ++lines;
        QVERIFY2(trail.value(0).toString() == u"ADMIN" || trail.value(0).toString() == u"OPERA",
                 qPrintable(trail.value(0).toString()));
        QVERIFY(trail.value(1).toString().startsWith(u"10.0.0."));
        QCOMPARE(trail.value(2).toString(), QStringLiteral("tbuser"));
        QVERIFY(!trail.value(3).isNull());
    }
    QCOMPARE(lines, refusalsInTheTrail);
}

QTEST_GUILESS_MAIN(TstLoginQueue)
#include "tst_loginqueue.moc"

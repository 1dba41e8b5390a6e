#include "orvane_edit/signal_wait.h"
#include "testing/await.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <QTimer>

using orvane::edit::untilSignal;

namespace {

class Job : public QObject {
    Q_OBJECT
signals:
    void answered(QString answer);
    void ended();
};

QCoro::Task<std::optional<QString>> answerOf(Job* job) {
    auto answered = untilSignal(job, &Job::answered);
    co_return co_await answered;
}

QCoro::Task<bool> endOf(Job* job) {
    auto ended = untilSignal(job, &Job::ended);
    co_return co_await ended;
}

} // namespace

class SignalWaitTest : public QObject {
    Q_OBJECT
private slots:
    // The waiter gets the argument when the signal comes, and nothing (not a hang) when the
    // sender dies first; the same for a signal without arguments.
    void completesOnTheSignalOrOnTheSendersEnd() {
        auto job = std::make_unique<Job>();
        QTimer::singleShot(0, job.get(), [&] { emit job->answered(QStringLiteral("yes")); });
        QCOMPARE(orvane::testing::await(answerOf(job.get())), std::optional<QString>("yes"));

        QTimer::singleShot(0, job.get(), [&] { emit job->ended(); });
        QVERIFY(orvane::testing::await(endOf(job.get())));

        auto* dying = new Job;
        QTimer::singleShot(0, [dying] { delete dying; });
        QCOMPARE(orvane::testing::await(answerOf(dying)), std::nullopt);

        dying = new Job;
        QTimer::singleShot(0, [dying] { delete dying; });
        QVERIFY(!orvane::testing::await(endOf(dying)));
    }

    // A signal emitted just before the sender is deleted (the result of a closing page, then
    // its deletion) still reaches the waiter when the deletion comes after it in the queue.
    void aResultQueuedBeforeTheDeletionIsKept() {
        auto* job = new Job;
        QTimer::singleShot(0, job, [job] {
            emit job->answered(QStringLiteral("kept"));
            job->deleteLater();
        });
        QCOMPARE(orvane::testing::await(answerOf(job)), std::optional<QString>("kept"));
    }
};

QTEST_GUILESS_MAIN(SignalWaitTest)
#include "signal_wait_test.moc"

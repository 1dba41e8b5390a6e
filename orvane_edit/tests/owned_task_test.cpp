/*
 * Checks startOwned by running a 20 ms task that gives 7 or throws, with its owner kept or deleted
 * during the wait. A message handler collects the log lines of the test's own category, and a
 * slower marker task tells when to compare them and the delivered value.
 */
#include "orvane_edit/owned_task.h"
#include "testing/await.h"

#include <QCoro/QCoroTimer>
#include <QTest>
#include <QTimer>
#include <stdexcept>

using namespace orvane::edit;
using orvane::testing::spinUntil;
using namespace std::chrono_literals;

Q_LOGGING_CATEGORY(lcTaskTest, "tasks.test")

namespace {

QStringList logged;

void keepLine(QtMsgType, const QMessageLogContext& context, const QString& text) {
    // Other categories are dropped, so a stray Qt message can't upset the exact comparison of
    // lines.
    if (QLatin1String(context.category) == QLatin1String("tasks.test"))
        logged << text;
}

QCoro::Task<int> later(bool fails) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(20ms);
    co_await timer;
    if (fails)
        throw std::runtime_error("the disk is full");
    co_return 7;
}

} // namespace

class OwnedTaskTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        logged.clear();
        qInstallMessageHandler(keepLine);
    }
    void cleanup() { qInstallMessageHandler(nullptr); }

    // A failure is one line with the operation's prefix, whoever owns the task; what follows
    // the task runs only while its owner is there.
    void endsAsItsOwnerAllows_data() {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("ownerGoes");
        QTest::addColumn<int>("delivered");
        QTest::newRow("done, owner there") << false << false << 7;
        QTest::newRow("done, owner gone") << false << true << 0;
        QTest::newRow("failed, owner there") << true << false << 0;
        QTest::newRow("failed, owner gone") << true << true << 0;
    }
    void endsAsItsOwnerAllows() {
        QFETCH(bool, fails);
        QFETCH(bool, ownerGoes);
        QFETCH(int, delivered);
        auto* owner = new QObject;
        // Stays 0 unless `then` runs, which is why the rows without a delivery expect 0.
        int got = 0;
        bool ended = false;
        startOwned<int>(owner, lcTaskTest(), "test load", later(fails), [&](int v) { got = v; });
        // The end, seen from outside: a second task started after it ends after it.
        startOwned(nullptr, lcTaskTest(), "marker", [](bool& flag) -> QCoro::Task<> {
            // The flag is a parameter, not a capture: the lambda object is gone once this
            // statement ends, while the coroutine still writes the flag after its wait.
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(60ms);
            co_await timer;
            flag = true;
        }(ended));
        // No event has been handled yet, so the task is still in its 20 ms wait when the owner
        // goes.
        if (ownerGoes)
            delete owner;
        QVERIFY(spinUntil([&] { return ended; }, 5000));
        QCOMPARE(got, delivered);
        QCOMPARE(logged, fails ? QStringList{QStringLiteral("test load: the disk is full")}
                               : QStringList{});
        if (!ownerGoes)
            delete owner;
    }
};

QTEST_GUILESS_MAIN(OwnedTaskTest)
#include "owned_task_test.moc"

/*
 * Checks the undo history with plain numbers as entries. push and start return the entries they
 * throw away, so the tests can compare what was dropped as well as what is left.
 */
#include "orvane_edit/edit_history.h"

#include <QTest>

using orvane::edit::EditHistory;

namespace {
std::vector<int> list(const EditHistory<int>& h) {
    return {h.entries().begin(), h.entries().end()};
}
} // namespace

class EditHistoryTest : public QObject {
    Q_OBJECT
private slots:
    void pushDropsTheRedoTailThenTheOldest() {
        EditHistory<int> h(3);
        QVERIFY(!h.canUndo() && !h.canRedo());
        h.start(0);
        QVERIFY(h.push(1).empty());
        QVERIFY(h.push(2).empty());
        // The limit of 3 counts the starting entry too: 0, 1, 2, 3 is one too many.
        QCOMPARE(h.push(3), std::vector<int>{0}); // past the limit: the oldest goes
        QCOMPARE(list(h), (std::vector<int>{1, 2, 3}));
        QVERIFY(h.undo() && h.undo());
        QVERIFY(!h.undo());
        QCOMPARE(h.current(), 1);
        QCOMPARE(h.next(), 2);
        // A new entry after two undos drops the redo tail, newest first.
        QCOMPARE(h.push(9), (std::vector<int>{3, 2}));
        QCOMPARE(list(h), (std::vector<int>{1, 9}));
        QVERIFY(!h.canRedo());
        QCOMPARE(h.previous(), 1);
    }

    void startHandsBackEverything() {
        EditHistory<int> h(5);
        h.start(1);
        h.push(2);
        // Oldest first here, where push lists a dropped redo tail newest first.
        QCOMPARE(h.start(7), (std::vector<int>{1, 2}));
        QCOMPARE(h.size(), std::size_t(1));
        QCOMPARE(h.current(), 7);
    }

    void aThousandStepsKeepTheNewest() {
        EditHistory<int> h(1000);
        h.start(0);
        std::size_t dropped = 0;
        for (int i = 1; i <= 1500; ++i)
            dropped += h.push(i).size();
        // 1500 pushes and the starting 0 make 1501 entries; 1000 stay, so 0 to 500 are dropped.
        QCOMPARE(dropped, std::size_t(501));
        QCOMPARE(h.entries().front(), 501);
        QCOMPARE(h.index(), std::size_t(999));
        QVERIFY(h.contains(1500) && !h.contains(500));
    }
};

QTEST_GUILESS_MAIN(EditHistoryTest)
#include "edit_history_test.moc"

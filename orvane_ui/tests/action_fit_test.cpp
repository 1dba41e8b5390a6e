/*
 * Checks how bar actions move into a menu when room runs short. The data rows test fitActions()
 * with bare numbers, the next test covers where withHints() puts its action, and the last one
 * drives a real OrvaneAppBar through a resize.
 */
#include "orvane_ui/action_fit.h"
#include "orvane_ui/app_bar.h"

#include <QApplication>
#include <QTest>

using namespace orvane::ui;

// QTest keeps row values as metatypes, so the vector columns need these declarations.
Q_DECLARE_METATYPE(std::vector<FitItem>)
Q_DECLARE_METATYPE(std::vector<int>)

namespace {
// The rows expect items with true to be able to move into the menu, and items with false to stay
// in the bar.
const FitItem action{true, 48};
const FitItem control{false, 48};
} // namespace

class ActionFitTest : public QObject {
    Q_OBJECT

private slots:
    void fitting_data() {
        QTest::addColumn<std::vector<FitItem>>("items");
        QTest::addColumn<double>("room");
        QTest::addColumn<std::vector<int>>("shown");
        QTest::addColumn<std::vector<int>>("overflow");
        QTest::addColumn<int>("menuAt"); // -1: no menu

        // Three actions need 3 * 48 = 144. One pixel less calls for a menu, and the expected
        // results fit a menu 48 px wide: one action and the menu take 96, so 96 still keeps the
        // first action and 95 keeps none.
        const std::vector<FitItem> three{action, action, action};
        QTest::newRow("three actions, room 144: all stay")
            << three << 144.0 << std::vector<int>{0, 1, 2} << std::vector<int>{} << -1;
        QTest::newRow("room 143: first stays, menu after it")
            << three << 143.0 << std::vector<int>{0} << std::vector<int>{1, 2} << 1;
        QTest::newRow("room 96: first still stays")
            << three << 96.0 << std::vector<int>{0} << std::vector<int>{1, 2} << 1;
        QTest::newRow("room 95: all in the menu")
            << three << 95.0 << std::vector<int>{} << std::vector<int>{0, 1, 2} << 0;
        // 150 px, back and forward on, "Done" then the hints action.
        QTest::newRow("confirm stays, hints overflow after it")
            << std::vector<FitItem>{control, action} << actionRoom(150, true) << std::vector<int>{0}
            << std::vector<int>{1} << 1;
        QTest::newRow("600 px, nav on, one action and hints: all fit")
            << std::vector<FitItem>{action, action} << actionRoom(600, true)
            << std::vector<int>{0, 1} << std::vector<int>{} << -1;
        // The items add up to 152, over the 150 of room. The controls take 56 and a 48 px menu
        // brings that to 104; the 46 left cannot hold an action, so both go. The menu comes at 0,
        // ahead of the two controls.
        QTest::newRow("once one overflows, later ones do too, controls stay")
            << std::vector<FitItem>{action, action, control, FitItem{false, 8}} << 150.0
            << std::vector<int>{2, 3} << std::vector<int>{0, 1} << 0;
    }
    void fitting() {
        QFETCH(std::vector<FitItem>, items);
        QFETCH(double, room);
        QFETCH(std::vector<int>, shown);
        QFETCH(std::vector<int>, overflow);
        QFETCH(int, menuAt);
        const FitResult r = fitActions(items, room);
        QCOMPARE(r.shown, shown);
        QCOMPARE(r.overflow, overflow);
        QCOMPARE(r.menuAt.value_or(-1), menuAt);
    }

    void hintsGoAfterTheLastBarAction() {
        std::vector<BarItem> items;
        items.push_back(BarAction{Icon::save, "Save", {}});
        items.push_back(FixedSpace{8});
        auto labelled = OrvaneAppBar::withHints(items, {});
        // Index 1 lies between "Save" and the space: the hints action follows the last action, not
        // the end of the list. With no action in the list it goes to the end, and a list that
        // already has it does not grow.
        QCOMPARE(std::get<BarAction>(labelled[1]).label, QString("Show hints"));
        auto plain = OrvaneAppBar::withHints({FixedSpace{8}}, {});
        QCOMPARE(std::get<BarAction>(plain.back()).label, QString("Show hints"));
        QCOMPARE(OrvaneAppBar::withHints(labelled, {}).size(), labelled.size());
    }

    // The bar itself refits on every resize.
    void barMovesActionsIntoMoreAsItNarrows() {
        std::vector<BarItem> items;
        auto* done = new QWidget;
        done->setAccessibleName("Done");
        items.push_back(done);
        OrvaneAppBar bar("Page", true, items);
        bar.resize(600, 56);
        bar.show();
        QCOMPARE(bar.shownLabels(), QStringList({"Done", "Show hints"}));
        // No events are processed between the resize and the comparison, so the bar has to refit
        // within the resize itself.
        bar.resize(150, 56);
        QCOMPARE(bar.shownLabels(), QStringList({"Done", "More"}));
        QCOMPARE(bar.menuLabels(), QStringList({"Show hints"}));
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included here for its
// slots to be built.
QTEST_MAIN(ActionFitTest)
#include "action_fit_test.moc"

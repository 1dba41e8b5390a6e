/*
 * Runs the hints over real widgets in a shown window. One page mixes controls that a user can see
 * with ones that are hidden, faded, too thin, doubled or scrolled away, and the tests compare what
 * OrvaneHints::find returns with the visible ones in reading order. Others open the hints with
 * OrvaneHints::show, close them in three ways, and check that the awaiting coroutine resumes. The
 * event loop must run after the page is pushed, because the page scrolls its list from a timer.
 */
#include "modal_testing.h"
#include "orvane_ui/app_bar.h"
#include "orvane_ui/dialogs.h"
#include "orvane_ui/hints.h"
#include "orvane_ui/notification_bar.h"
#include "orvane_ui/typography.h"

#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace orvane::ui;
using namespace orvane::ui::testing;

namespace {

QPushButton* button(const QString& tip, QWidget* parent, QLayout* layout) {
    auto* b = new QPushButton(tip, parent);
    b->setToolTip(tip);
    layout->addWidget(b);
    return b;
}

// A page with one control of each kind that must or must not be found.
QWidget* mixedPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(new OrvaneAppBar("Mixed", true, {}));
    button("Play", page, column);
    // Hidden explicitly, so showing the page later does not show it along with the other children.
    button("Hidden", page, column)->hide();
    auto* faded = new QWidget(page);
    auto* fadedLayout = new QVBoxLayout(faded);
    button("Faded", faded, fadedLayout);
    // The effect sits on the parent, so the button still reports itself visible; only looking at
    // its ancestors reveals that it is not drawn.
    auto* zero = new QGraphicsOpacityEffect(faded);
    zero->setOpacity(0);
    faded->setGraphicsEffect(zero);
    column->addWidget(faded);
    auto* thin = new QWidget(page);
    thin->setToolTip("Thin");
    thin->setFixedSize(1, 40);
    column->addWidget(thin);
    // One control drawn by two widgets that both carry its tooltip.
    auto* outer = new QWidget(page);
    outer->setToolTip("Record");
    outer->setFixedSize(60, 40);
    auto* inner = new QToolButton(outer);
    inner->setToolTip("Record");
    // Inset by 1 px on each side, the inner button has the same centre as the outer widget, (30,
    // 20), so the pair must count as one control.
    inner->setGeometry(1, 1, 58, 38);
    column->addWidget(outer);
    button("Record", page, column); // the same text further away: another control
    // A list scrolled so that its first button is out of sight.
    auto* area = new QScrollArea(page);
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    button("Scrolled away", content, contentLayout);
    for (int i = 0; i < 20; ++i)
        contentLayout->addSpacing(30);
    button("In the list", content, contentLayout);
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setFixedHeight(120);
    column->addWidget(area);
    // The scroll range is not known until the list has been laid out, so an immediate setValue
    // would be clamped to the old range. Once it is known, 1000 is clamped to the end of the list.
    // With the area as context, the call is dropped if the area is deleted first.
    QTimer::singleShot(0, area, [area] { area->verticalScrollBar()->setValue(1000); });
    return page;
}

QStringList labels(const std::vector<hints::Hint>& found) {
    QStringList out;
    for (const hints::Hint& h : found)
        out << h.label;
    return out;
}

} // namespace

class HintsTest : public QObject {
    Q_OBJECT

private slots:
    void findsOnlyWhatCanBeSeen() {
        Window w;
        w.frame.navigator()->pushRoute(mixedPage);
        QWidget* page = w.frame.navigator()->topPage();
        // Gives the layout and the list's scroll timer time to run; before that "Scrolled away"
        // would still be in sight.
        QTest::qWait(50);
        const QStringList found = labels(OrvaneHints::find(page));
        // Reading order: the bar left to right, then down the page.
        QCOMPARE(found, QStringList({"Back", "Forward", "Show hints", "Play", "Record", "Record",
                                     "In the list"}));

        // Under a dialog, nothing on the page counts as seen.
        ModalEntry::setAnimationsEnabled(false);
        auto answer = start(orvaneConfirm(page, "Delete?", "It is gone for good."));
        QVERIFY(w.top());
        QVERIFY(OrvaneHints::find(page).empty());
        w.top()->dismiss();
    }

    void showOpensAndCloses_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("tap outside the callouts") << "tap";
        QTest::newRow("tap the closing pill") << "pill";
    }
    void showOpensAndCloses() {
        QFETCH(QString, how);
        Window w;
        w.frame.navigator()->pushRoute(mixedPage);
        QWidget* page = w.frame.navigator()->topPage();
        auto* bar = page->findChild<OrvaneAppBar*>();
        QTest::qWait(50);
        // The tap case needs to know where a callout is drawn. This matches the screen only while
        // the shown hints use the same window size and the same two fonts.
        const hints::Layout laid =
            hints::layoutAll(OrvaneHints::find(page), QSizeF(w.frame.size()), {},
                             Typography::font(TextRole::titleMedium, 700),
                             Typography::font(TextRole::bodyMedium, 600));
        bool closed = false;
        // The pointers are parameters, not captures: parameters are copied into the coroutine,
        // while the captures of this temporary lambda would be gone by the time it resumes.
        [](QWidget* bar, bool* closed) -> QCoro::Task<> {
            co_await OrvaneHints::show(bar);
            *closed = true;
        }(bar, &closed);
        QWidget* shown = OrvaneHints::shownOver(page);
        QVERIFY(shown);
        QCOMPARE(shown->accessibleName(), QString("Close hints"));
        // Takes the first direct child, so the order of the overlay's children matters here.
        QWidget* view = shown->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)[0];
        QCOMPARE(QApplication::focusWidget(), view);
        if (how == "escape") {
            Window::key(Qt::Key_Escape);
        } else if (how == "tap") {
            // A tapped callout comes to the front and the hints stay.
            QVERIFY(laid.placed[0].callout);
            QTest::mouseClick(view, Qt::LeftButton, {}, laid.placed[0].callout->center().toPoint());
            // Leaves time for a wrongly started closing to finish, so that the next check would
            // notice it.
            QTest::qWait(200);
            QVERIFY(OrvaneHints::shownOver(page));
            // Callouts keep 8 px from the right edge, so a point 3 px from it cannot hit one.
            QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() - 3, 200));
        } else {
            QTest::mouseClick(view->findChild<QAbstractButton*>(), Qt::LeftButton);
        }
        QVERIFY(QTest::qWaitFor([&] { return closed; }, 2000));
        QVERIFY(!OrvaneHints::shownOver(page));
    }

    void aScreenWithoutTooltipsSaysSo() {
        Window w;
        auto* page = w.frame.navigator()->topPage();
        auto* plain = new QPushButton("No tip", page);
        // A child added to a page that is already visible stays hidden until it is shown.
        plain->show();
        OrvaneHints::show(plain);
        QVERIFY(!OrvaneHints::shownOver(page));
        QCOMPARE(NotificationBar::shownText(), QString("No hints on this screen."));
    }
};

QTEST_MAIN(HintsTest)
#include "hints_test.moc"

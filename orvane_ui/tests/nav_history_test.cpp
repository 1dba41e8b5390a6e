/*
 * Drives a real AppFrame through pushes, pops, Back and Forward, then checks which page is on top,
 * how many pages Forward still holds and what an awaited push returns. Pages are recognised by
 * object name, and come from builders because Forward makes a page anew rather than keeping the
 * old one. The history is one shared instance that outlives the frame, so it is emptied before a
 * new frame opens with "home" at the bottom. Some steps run the event loop before checking, to let
 * pending work finish.
 */
#include "orvane_ui/app_frame.h"
#include "orvane_ui/fold_card.h"
#include "orvane_ui/nav_history.h"
#include "orvane_ui/navigator.h"
#include "testing/await.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace orvane::ui;

namespace {

// The object name is what top() reads back. The NavButtons child is named too, so that tests can
// find it on whichever page is on top.
QWidget* pageNamed(const QString& name) {
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* buttons = new NavButtons(page);
    buttons->setObjectName("buttons");
    return page;
}

// The lambda holds its own copy of the name, since Forward can run the builder again long after
// this call has returned.
PageBuilder builder(const QString& name) {
    return [name] { return pageNamed(name); };
}

// A page with one of each kind of control that takes the focus and uses the arrow keys or the
// mouse for itself, each named for the table.
QWidget* pageOfControls(const QString& name) {
    // The NavButtons made by pageNamed are not in the column below, so the 60 px top margin leaves
    // room for them.
    QWidget* page = pageNamed(name);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 60, 0, 0);
    // The kind becomes the object name, replacing any the widget had. It must match the strings in
    // historyFromEveryFocusPosition_data, or findChild returns null there.
    auto add = [column](QWidget* w, const char* kind) {
        w->setObjectName(kind);
        column->addWidget(w);
    };
    add(new QRadioButton("One"), "radio button");
    // Radio buttons under one parent form a group, so this second one gives the arrow keys
    // somewhere to move.
    add(new QRadioButton("Two"), "second radio button");
    auto* fold = new OrvaneFoldCard("test.history", Icon::settings, "Fold", new QLabel("inside"));
    column->addWidget(fold);
    // The header is named, not the card, because it is the part that the focus test looks up and
    // gives the focus to.
    fold->header()->setObjectName("fold header");
    add(new QSlider(Qt::Horizontal), "slider");
    add(new QLineEdit("words"), "text field");
    auto* list = new QListWidget;
    list->addItems(QStringList() << "a"
                                 << "b");
    add(list, "list");
    auto* combo = new QComboBox;
    combo->addItems(QStringList() << "a"
                                  << "b");
    add(combo, "choice");
    auto* tool = new QToolButton;
    tool->setText("Tool");
    add(tool, "tool button");
    return page;
}

} // namespace

// Qt Test calls init and cleanup around each data row as well as each plain test, so every row
// starts with a new frame and an empty forward list.
class NavHistoryTest : public QObject {
    Q_OBJECT
    std::unique_ptr<AppFrame> frame;
    // Belongs to the frame and dangles once that is reset; init sets it again.
    Navigator* nav = nullptr;

    QString top() const { return nav->topPage()->objectName(); }
    // Runs the event loop for about a millisecond, so that work queued by a push or pop is done
    // before the checks.
    static void settle() { QTest::qWait(1); }

private slots:
    void init() {
        NavHistory::instance().clear();
        frame = std::make_unique<AppFrame>();
        frame->resize(400, 300);
        frame->show();
        nav = frame->navigator();
        nav->pushRoute(builder("home"), {"/"}, RouteKind::other);
    }
    // Harmless after a test that has already reset the frame itself.
    void cleanup() { frame.reset(); }

    void backThenForwardOpensAFreshPage() {
        nav->pushRoute(builder("A"));
        QWidget* firstB = nav->pushRoute(builder("B"))->page();
        nav->pop(nav->topPage());
        settle();
        QCOMPARE(top(), QString("A"));
        auto* buttons = nav->topPage()->findChild<NavButtons*>("buttons");
        QVERIFY(buttons->backButton()->isEnabled());
        QVERIFY(buttons->forwardButton()->isEnabled());
        NavHistory::instance().forward(nav->topPage());
        settle();
        QCOMPARE(top(), QString("B"));
        QVERIFY(nav->topPage() != firstB);
        // Going forward takes the entry off the list: popping B had put one there, and reopening
        // it leaves none, so the new B's Forward button is off.
        QCOMPARE(NavHistory::instance().forwardCount(), 0);
        QVERIFY(!nav->topPage()->findChild<NavButtons*>("buttons")->forwardButton()->isEnabled());
    }

    // Back and Forward from the keys and the mouse's side buttons, as in a browser.
    void theKeysAndTheMouseGoBackAndForward_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("Alt and the arrows") << "alt";
        QTest::newRow("the keyboard's own keys") << "keys";
        QTest::newRow("the mouse's side buttons") << "mouse";
    }
    void theKeysAndTheMouseGoBackAndForward() {
        QFETCH(QString, way);
        nav->pushRoute(builder("A"));
        nav->pushRoute(builder("B"));
        settle();
        const auto go = [&](bool ahead) {
            if (way == "alt")
                QTest::keyClick(frame.get(), ahead ? Qt::Key_Right : Qt::Key_Left, Qt::AltModifier);
            else if (way == "keys")
                QTest::keyClick(frame.get(), ahead ? Qt::Key_Forward : Qt::Key_Back);
            else
                QTest::mouseClick(frame.get(), ahead ? Qt::ForwardButton : Qt::BackButton);
            // The condition is never true, so this waits out its whole limit. The step with
            // nothing ahead changes nothing that could be waited for instead.
            orvane::testing::spinUntil([] { return false; }, 50);
        };
        go(false);
        QCOMPARE(top(), QString("A"));
        go(true);
        QCOMPARE(top(), QString("B"));
        // Nothing ahead: Forward does nothing.
        go(true);
        QCOMPARE(top(), QString("B"));
    }

    // Back and Forward wherever the focus is: on a control that uses the arrows itself (radio
    // buttons, fold headers, sliders, lists, text), by the keys through the window as the
    // system gives them, and by the mouse's side buttons over the control.
    void historyFromEveryFocusPosition_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("way");
        // Seven controls by three ways gives 21 rows.
        const char* controls[] = {"radio button", "fold header", "slider",     "text field",
                                  "list",         "choice",      "tool button"};
        for (const char* control : controls)
            for (const char* way : {"alt", "keys", "mouse"})
                QTest::newRow(QByteArray(control).append(", ").append(way).constData())
                    << control << way;
    }
    void historyFromEveryFocusPosition() {
        QFETCH(QString, control);
        QFETCH(QString, way);
        // A widget gets the keyboard focus only in the active window, so the hasFocus check below
        // depends on this.
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        nav->pushRoute([] { return pageOfControls("A"); });
        nav->pushRoute([] { return pageOfControls("B"); });
        settle();
        // The control is looked up on each call because the top page changes: first it is the one
        // on B, then the one on A.
        const auto focusAndGo = [&](bool ahead) {
            auto* target = nav->topPage()->findChild<QWidget*>(control);
            QVERIFY(target);
            target->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY_WITH_TIMEOUT(target->hasFocus(), 1000);
            if (way == "alt")
                QTest::keyClick(frame->windowHandle(), ahead ? Qt::Key_Right : Qt::Key_Left,
                                Qt::AltModifier);
            else if (way == "keys")
                QTest::keyClick(frame->windowHandle(), ahead ? Qt::Key_Forward : Qt::Key_Back);
            else
                QTest::mouseClick(target, ahead ? Qt::ForwardButton : Qt::BackButton, {},
                                  QPoint(4, 4));
            orvane::testing::spinUntil([] { return false; }, 50);
        };
        focusAndGo(false);
        QCOMPARE(top(), QString("A"));
        focusAndGo(true);
        QCOMPARE(top(), QString("B"));
    }

    // A page that keeps its work (unsaved, it asks) keeps the window open; another lets it go.
    void ctrlQClosesTheWindowWhenThePageAgrees() {
        struct Keeping : Page {
            bool agrees = false;
            int asked = 0;
            QCoro::Task<bool> mayLeave() override {
                ++asked;
                co_return agrees;
            }
        };
        // The test keeps this pointer to read and change the page. The builder returns this same
        // object each time, so it suits a single showing and must not be reopened by Forward.
        auto* keeping = new Keeping;
        nav->pushRoute([keeping] { return keeping; });
        settle();
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        QTest::keyClick(frame->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
        // mayLeave is a coroutine, so the event loop runs before its outcome is checked.
        settle();
        QCOMPARE(keeping->asked, 1);
        QVERIFY(frame->isVisible());
        keeping->agrees = true;
        QTest::keyClick(frame->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
        settle();
        QVERIFY(!frame->isVisible());
    }

    // A page with no mayLeave of its own does not hold the window back; it is already hidden when
    // keyClick returns.
    void ctrlQClosesTheWindow() {
        nav->pushRoute(builder("A"));
        settle();
        QVERIFY(frame->isVisible());
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        // Through the window, as the system gives keys: shortcuts are matched there.
        QTest::keyClick(frame->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!frame->isVisible());
    }

    // Popping B leaves it on the forward list, and pushing C from A with the default kind does not
    // clear it. Forward then puts a new B on top of C.
    void openingAnotherPageKeepsTheForwardList() {
        nav->pushRoute(builder("A"));
        nav->pushRoute(builder("B"));
        nav->pop(nav->topPage());
        nav->pushRoute(builder("C"));
        settle();
        QVERIFY(nav->topPage()->findChild<NavButtons*>("buttons")->forwardButton()->isEnabled());
        NavHistory::instance().forward(nav->topPage());
        QCOMPARE(top(), QString("B"));
        QCOMPARE(nav->depth(), 4); // home, A, C, B
    }

    // A pop that carries a value counts as finished work, unlike the plain pops elsewhere that
    // leave an entry for Forward.
    void aPageLeftWithAResultIsNotOfferedAgain() {
        nav->pushRoute(builder("Editor"));
        nav->pop(nav->topPage(), QVariant("/tmp/saved.mp4"));
        settle();
        QCOMPARE(NavHistory::instance().forwardCount(), 0);
    }

    // Pushing RouteKind::other drops the entry for A, and popping that page adds none of its own,
    // so the count goes from 1 to 0 and stays there.
    void anotherKindOfPageEmptiesTheList() {
        nav->pushRoute(builder("A"));
        nav->pop(nav->topPage());
        QCOMPARE(NavHistory::instance().forwardCount(), 1);
        nav->pushRoute(builder("Special"), {}, RouteKind::other);
        nav->pop(nav->topPage());
        QCOMPARE(NavHistory::instance().forwardCount(), 0);
    }

    // Home -> editor -> Back -> Settings -> Forward must not bring back an editor whose result
    // nobody waits for any more; opening an editor also starts with Forward off.
    void anEditorIsNeverMadeAgainByForward() {
        nav->pushRoute(builder("Settings"));
        nav->pop(nav->topPage());
        QCOMPARE(NavHistory::instance().forwardCount(), 1);
        // RouteKind::result empties the list on opening. The plain pop below adds no entry either,
        // so after Settings is opened and left again the count is 1, not 2.
        nav->pushRoute(builder("Editor"), {}, RouteKind::result);
        settle();
        QCOMPARE(NavHistory::instance().forwardCount(), 0);
        QVERIFY(!NavHistory::instance().canForward(nav->topPage()));
        nav->pop(nav->topPage());
        nav->pushRoute(builder("Settings"));
        nav->pop(nav->topPage());
        QCOMPARE(NavHistory::instance().forwardCount(), 1);
        NavHistory::instance().forward(nav->topPage());
        QCOMPARE(nav->topPage()->objectName(), QString("Settings"));
        // Leaving Settings lists it again, so the next Forward reopens it. A depth of 2 is home
        // and Settings, with no editor between or above them.
        nav->pop(nav->topPage());
        NavHistory::instance().forward(nav->topPage());
        QCOMPARE(nav->depth(), 2);
        QCOMPARE(nav->topPage()->objectName(), QString("Settings"));
    }

    void pushDeliversTheResultAndBackGivesNothing() {
        // Starts with a value that neither outcome gives, so a result that was never written
        // cannot pass for a delivered one.
        std::optional<QVariant> result{QVariant(1)};
        bool done = false;
        // A coroutine lambda reads its captures through the lambda object, so it is kept in a
        // named variable that outlives the wait. Calling it runs at once up to the co_await, which
        // is why "Ask" is already on top on the next line, and dropping the returned task does not
        // stop it.
        auto task = [&]() -> QCoro::Task<> {
            result = co_await nav->push(builder("Ask"));
            done = true;
        };
        task();
        nav->pop(nav->topPage(), QVariant("picked"));
        QVERIFY(orvane::testing::spinUntil([&] { return done; }));
        QCOMPARE(result->toString(), QString("picked"));
        // Must be cleared before the second run, or spinUntil would return at once and the check
        // would read "picked" from the first.
        done = false;
        task();
        NavHistory::back(nav->topPage());
        QVERIFY(orvane::testing::spinUntil([&] { return done; }));
        QVERIFY(!result.has_value());
    }

    // The window closing while a page waits for its answer: the waiting flow ends with nothing
    // rather than staying suspended for ever.
    void aWindowClosedUnderAPageEndsItsWaitWithNothing() {
        std::optional<QVariant> result{QVariant(1)};
        bool done = false;
        auto task = [&]() -> QCoro::Task<> {
            result = co_await nav->push(builder("Ask"));
            done = true;
        };
        task();
        // Destroys the navigator while the coroutine is suspended in its push, so nav must not be
        // used after this.
        frame.reset();
        QVERIFY(orvane::testing::spinUntil([&] { return done; }));
        QVERIFY(!result.has_value());
    }

    // Home is the bottom page, with nothing beneath it to return to; one push on top is enough to
    // allow Back.
    void homeCannotGoBack() {
        QVERIFY(!NavHistory::canBack(nav->topPage()));
        nav->pushRoute(builder("A"));
        QVERIFY(NavHistory::canBack(nav->topPage()));
    }
};

// Supplies a main that creates the QApplication the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(NavHistoryTest)
#include "nav_history_test.moc"

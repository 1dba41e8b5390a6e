/*
 * Checks which scroll bars an area gets once AppScrollBehavior is installed for the application:
 * thin, visible ones by default, none inside a marked panel or a menu.
 */
#include "orvane_ui/scrollbars.h"

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace orvane::ui;

class ScrollbarsTest : public QObject {
    Q_OBJECT

    static QScrollArea* tallArea(QWidget* parent) {
        // The content is ten times the area's size both ways, so both bars have something to
        // scroll.
        auto* area = new QScrollArea(parent);
        auto* content = new QWidget;
        content->setMinimumSize(2000, 2000);
        area->setWidget(content);
        area->resize(200, 200);
        return area;
    }

private slots:
    void initTestCase() { AppScrollBehavior::install(); }

    void everyAreaGetsTheThinAlwaysShownBars() {
        QWidget page;
        QScrollArea* area = tallArea(&page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(area->verticalScrollBar()->isVisible());
        QCOMPARE(area->verticalScrollBar()->width(), 8);
        QCOMPARE(area->horizontalScrollBar()->height(), 4);
    }

    void barlessAreasShowNone() {
        QWidget page;
        auto* panel = new QWidget(&page);
        // The mark sits on the parent, not on the area, so isBarless() has to look up through the
        // ancestors.
        NoScrollbars::mark(panel);
        QScrollArea* area = tallArea(panel);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(AppScrollBehavior::isBarless(area));
        QVERIFY(!area->verticalScrollBar()->isVisible());

        // This menu is neither marked nor shown: being inside a QMenu is enough.
        QMenu popup;
        QScrollArea* inPopup = tallArea(&popup);
        QVERIFY(AppScrollBehavior::isBarless(inPopup));
    }
};

QTEST_MAIN(ScrollbarsTest)
#include "scrollbars_test.moc"

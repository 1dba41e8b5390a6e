#include "orvane_ui/accessibility.h"
#include "orvane_ui/fold_card.h"
#include "orvane_ui/look.h"
#include "orvane_ui/theme.h"

#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace orvane::ui;

class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Theme::instance().install(); }

    // A fold header reads as a button named by its title that says whether it is open, and a
    // screen reader's press opens and closes it; a card reads as a button and its press taps it.
    void handDrawnButtonsReadAsButtons() {
        OrvaneFoldCard fold("test.a11y", Icon::settings, "Text size", new QLabel("inside"));
        fold.show();
        QAccessibleInterface* header = QAccessible::queryAccessibleInterface(fold.header());
        QCOMPARE(header->role(), QAccessible::Button);
        QCOMPARE(header->text(QAccessible::Name), QString("Text size"));
        QVERIFY(header->state().expandable);
        const bool wasOpen = fold.isOpen();
        QCOMPARE(bool(header->state().expanded), wasOpen);
        header->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(fold.isOpen(), !wasOpen);
        QCOMPARE(bool(header->state().expanded), !wasOpen);
        QCOMPARE(bool(header->state().collapsed), wasOpen);

        OrvaneCard card;
        card.setAccessibleName("Edit a video");
        card.show();
        QSignalSpy tapped(&card, &OrvaneCard::tapped);
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&card);
        QCOMPARE(node->role(), QAccessible::Button);
        QCOMPARE(node->text(QAccessible::Name), QString("Edit a video"));
        node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(tapped.count(), 1);
    }

    // A control with only a hint is named by it and follows it; one with its own name keeps it.
    void controlsAreNamedByTheirHints() {
        QToolButton play;
        play.setToolTip("Play");
        QCOMPARE(play.accessibleName(), QString("Play"));
        play.setToolTip("Pause");
        QCOMPARE(play.accessibleName(), QString("Pause"));
        QToolButton named;
        named.setAccessibleName("Zoom in");
        named.setToolTip("Show more of the sound");
        QCOMPARE(named.accessibleName(), QString("Zoom in"));
    }

    // A hand-drawn slider gives its position, its ends and its words.
    void positionsAreValuesWithTheirWords() {
        QWidget bar;
        setAccessibleRole(&bar, QAccessible::Slider);
        setAccessibleValue(&bar, 1500, 0, 10000, "Play line at 0:01.5 of 0:10.0");
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&bar);
        QCOMPARE(node->role(), QAccessible::Slider);
        QAccessibleValueInterface* value = node->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toDouble(), 1500.0);
        QCOMPARE(value->minimumValue().toDouble(), 0.0);
        QCOMPARE(value->maximumValue().toDouble(), 10000.0);
        QCOMPARE(node->text(QAccessible::Value), QString("Play line at 0:01.5 of 0:10.0"));
        setAccessibleValue(&bar, 2000, 0, 10000, "Play line at 0:02.0 of 0:10.0");
        QCOMPARE(value->currentValue().toDouble(), 2000.0);
        QCOMPARE(node->text(QAccessible::Value), QString("Play line at 0:02.0 of 0:10.0"));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"

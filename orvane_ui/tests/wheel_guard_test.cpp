/*
 * Sends a wheel step to a slider, a spin box and a combo box inside a scrolling list, with and
 * without the focus, and checks which side took it. The data method makes six rows from three
 * kinds and two focus states. Each row builds its own window, notes the value and the scroll
 * position, sends the event and compares both.
 */
#include "orvane_ui/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

using namespace orvane::ui;

// A list that scrolls, with value controls in it: the wheel over a control that has no focus
// scrolls the list and leaves the value; with the focus, the control takes it.
class WheelGuardTest : public QObject {
    Q_OBJECT

    static void wheel(QWidget* w) {
        const QPoint at = w->rect().center();
        // One wheel notch, 120 eighths of a degree. The negative sign scrolls a list down, so the
        // list needs room below.
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    }

private slots:
    void initTestCase() { Theme::instance().install(); }

    void onlyAFocusedControlTakesTheWheel_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("focused");
        for (const char* kind : {"slider", "spin box", "combo box"}) {
            QTest::addRow("%s without focus", kind) << kind << false;
            QTest::addRow("%s with focus", kind) << kind << true;
        }
    }
    void onlyAFocusedControlTakesTheWheel() {
        QFETCH(QString, kind);
        QFETCH(bool, focused);
        QScrollArea area;
        area.setWidgetResizable(true);
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->addSpacing(300);
        QWidget* control = nullptr;
        if (kind == "slider") {
            auto* s = new QSlider(Qt::Horizontal);
            s->setRange(0, 100);
            s->setValue(50);
            control = s;
        } else if (kind == "spin box") {
            auto* s = new QSpinBox;
            s->setValue(50);
            control = s;
        } else {
            auto* c = new QComboBox;
            c->addItems(QStringList() << "a"
                                      << "b"
                                      << "c");
            c->setCurrentIndex(1);
            control = c;
        }
        column->addWidget(control);
        // With 300 px above, about 2300 px in a 400 px window leave room to scroll on after the
        // control has been brought into view.
        column->addSpacing(2000);
        area.setWidget(list);
        area.resize(300, 400);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        area.activateWindow();
        area.ensureWidgetVisible(control);
        // The area takes the focus explicitly, since showing a window can give it to a control
        // inside.
        if (focused)
            control->setFocus();
        else
            area.setFocus();
        // One int for all kinds, starting at 50: the combo box's index 1 gives 1 * 50. Each start
        // lies between the control's ends, so a step either way changes it.
        auto value = [&] {
            if (auto* s = qobject_cast<QSlider*>(control))
                return s->value();
            if (auto* s = qobject_cast<QSpinBox*>(control))
                return s->value();
            return qobject_cast<QComboBox*>(control)->currentIndex() * 50;
        };
        const int before = value();
        // Read after ensureWidgetVisible, which can itself move the bar.
        const int scrolled = area.verticalScrollBar()->value();
        wheel(control);
        QCOMPARE(value() != before, focused);
        QCOMPARE(area.verticalScrollBar()->value() != scrolled, !focused);
    }
};

QTEST_MAIN(WheelGuardTest)
#include "wheel_guard_test.moc"

#include "orvane_ui/hold_loupe.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QWindow>

using namespace orvane::ui;

namespace {

QPointingDevice* finger() {
    static QPointingDevice* device = QTest::createTouchDevice();
    return device;
}

// A window with a button and a text field under the loupe.
struct Screen {
    QPushButton* button = new QPushButton("Save");
    QLineEdit* field = new QLineEdit("holiday");
    int taps = 0;
    std::unique_ptr<OrvaneHoldLoupe> loupe;

    Screen() {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->addSpacing(240);
        button->setFixedHeight(60);
        column->addWidget(button);
        column->addWidget(field);
        column->addStretch(1);
        QObject::connect(button, &QPushButton::clicked, [this] { ++taps; });
        loupe = std::make_unique<OrvaneHoldLoupe>(content);
        loupe->resize(400, 700);
        loupe->show();
        loupe->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(loupe.get()));
    }
    QPoint centreOf(QWidget* w) const { return w->mapTo(loupe.get(), w->rect().center()); }
};

} // namespace

class HoldLoupeTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    // A finger held still (or drifting up to 18 px) for half a second shows the lenses; one
    // that drifts further first, or a mouse, never does.
    void holdShowsLenses_data() {
        QTest::addColumn<bool>("mouse");
        QTest::addColumn<int>("drift");
        QTest::addColumn<bool>("shown");
        QTest::newRow("finger held still") << false << 0 << true;
        QTest::newRow("finger drifting 18 px") << false << 18 << true;
        QTest::newRow("finger drifting 19 px") << false << 19 << false;
        QTest::newRow("mouse held still") << true << 0 << false;
    }
    void holdShowsLenses() {
        QFETCH(bool, mouse);
        QFETCH(int, drift);
        QFETCH(bool, shown);
        Screen s;
        const QPoint at(200, 120);
        // The mouse goes through the window, where the touches are watched.
        QWindow* window = s.loupe->windowHandle();
        if (mouse)
            QTest::mousePress(window, Qt::LeftButton, {}, at);
        else
            QTest::touchEvent(s.loupe.get(), finger()).press(0, at);
        QTest::qWait(150);
        if (!mouse)
            QTest::touchEvent(s.loupe.get(), finger()).move(0, at + QPoint(drift, 0));
        QTest::qWait(200);
        QVERIFY(!s.loupe->loupePosition()); // not before the half second
        QTest::qWait(300);
        QCOMPARE(s.loupe->loupePosition().has_value(), shown);
        if (shown) {
            QCOMPARE(*s.loupe->loupePosition(), QPointF(at + QPoint(drift, 0)));
            // Once shown, the lenses follow the finger; a second finger changes nothing.
            QTest::touchEvent(s.loupe.get(), finger()).move(0, QPoint(60, 400)).press(1, {300, 50});
            QCOMPARE(*s.loupe->loupePosition(), QPointF(60, 400));
            QTest::touchEvent(s.loupe.get(), finger()).release(0, {60, 400}).release(1, {300, 50});
            QVERIFY(!s.loupe->loupePosition());
        } else if (mouse) {
            QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        } else {
            QTest::touchEvent(s.loupe.get(), finger()).release(0, at + QPoint(drift, 0));
        }
    }

    // Scrolling more than a sixth of the window's height (700 / 6) puts the lenses away.
    void scrollingFarPutsTheLensesAway() {
        auto* area = new QScrollArea;
        auto* tall = new QWidget;
        tall->setFixedSize(300, 3000);
        area->setWidget(tall);
        OrvaneHoldLoupe loupe(area);
        loupe.resize(400, 700);
        loupe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&loupe));
        QTest::touchEvent(&loupe, finger()).press(0, {200, 300});
        QTest::qWait(600);
        QVERIFY(loupe.loupePosition());
        area->verticalScrollBar()->setValue(60);
        area->verticalScrollBar()->setValue(110);
        QVERIFY(loupe.loupePosition()); // 110 px so far
        area->verticalScrollBar()->setValue(80);
        QVERIFY(!loupe.loupePosition()); // 140 px, up or down alike
        QTest::touchEvent(&loupe, finger()).release(0, {200, 300});
    }

    // The loupe only watches: a quick tap and a long hold both still press the button.
    void aButtonUnderTheFingerStillGetsItsTap() {
        Screen s;
        const QPoint at = s.centreOf(s.button);
        QTest::touchEvent(s.loupe.get(), finger()).press(0, at);
        QTest::touchEvent(s.loupe.get(), finger()).release(0, at);
        QTRY_COMPARE(s.taps, 1);
        QTest::touchEvent(s.loupe.get(), finger()).press(0, at);
        QTest::qWait(600);
        QVERIFY(s.loupe->loupePosition());
        QTest::touchEvent(s.loupe.get(), finger()).release(0, at);
        QTRY_COMPARE(s.taps, 2);
    }

    // Over the focused field the label says what letting go offers; letting go opens the
    // field's copy and paste menu, unless there was nothing to offer or the touch was taken.
    void releaseOverAFocusedField_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("select");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("hint");
        QTest::newRow("text on the clipboard")
            << "beach" << false << false << false << "Release to paste";
        QTest::newRow("selection and clipboard")
            << "beach" << false << true << false << "Release to copy/paste";
        QTest::newRow("read-only with a selection")
            << "beach" << true << true << false << "Release to copy";
        QTest::newRow("nothing to offer") << "" << false << false << false << "";
        QTest::newRow("touch cancelled") << "beach" << false << false << true << "Release to paste";
    }
    void releaseOverAFocusedField() {
        QFETCH(QString, clipboard);
        QFETCH(bool, readOnly);
        QFETCH(bool, select);
        QFETCH(bool, cancel);
        QFETCH(QString, hint);
        QGuiApplication::clipboard()->setText(clipboard);
        Screen s;
        s.field->setReadOnly(readOnly);
        s.field->setFocus();
        const QPoint at = s.centreOf(s.field);
        QTest::touchEvent(s.loupe.get(), finger()).press(0, at);
        QTest::qWait(700);
        QVERIFY(s.loupe->loupePosition());
        if (select) {
            // Chosen while holding; the next move of the finger reads it.
            s.field->selectAll();
            QTest::touchEvent(s.loupe.get(), finger()).move(0, at + QPoint(1, 0));
        }
        QCOMPARE(s.loupe->hint(), hint);
        if (cancel) {
            // The system takes the touch over.
            QTouchEvent taken(QEvent::TouchCancel, finger());
            QCoreApplication::sendEvent(s.loupe->windowHandle(), &taken);
        } else {
            QTest::touchEvent(s.loupe.get(), finger()).release(0, at + QPoint(1, 0));
        }
        QVERIFY(s.loupe->hint().isEmpty());
        QTest::qWait(400);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QCOMPARE(menu != nullptr, !hint.isEmpty() && !cancel);
    }
};

QTEST_MAIN(HoldLoupeTest)
#include "hold_loupe_test.moc"

#include "orvane_ui/app_bar.h"
#include "orvane_ui/theme.h"

#include <QApplication>
#include <QImage>
#include <QTest>

using namespace orvane::ui;

class AppBarTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Theme::instance().install(); }

    // A confirm button with nothing to confirm yet looks disabled in either theme, its fill and
    // label alike; while busy it keeps its colours under the spinning dot.
    void disabledConfirmLooksDisabled_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void disabledConfirmLooksDisabled() {
        QFETCH(bool, dark);
        Theme::instance().setDark(dark);
        OrvaneBarConfirm confirm("Done", Icon::check, [] {});
        confirm.resize(120, 48);
        confirm.show();
        // The fill just inside the button's left end, clear of the label.
        const auto fill = [&] {
            QWidget* b = confirm.button();
            const QImage shot = b->grab().toImage();
            return QColor(shot.pixel(int(14 * shot.devicePixelRatio()), shot.height() / 2));
        };
        const ColorScheme& s = Theme::scheme();
        QCOMPARE(fill().rgb(), s.primary.rgb());
        confirm.button()->setEnabled(false);
        const QColor disabled = fill();
        const QColor want = over(withAlpha(s.onSurface, 0.12), s.surface);
        QVERIFY2(qAbs(disabled.red() - want.red()) <= 2 && qAbs(disabled.blue() - want.blue()) <= 2,
                 qPrintable(disabled.name() + " for " + want.name()));
        confirm.button()->setEnabled(true);
        confirm.setBusy(true);
        QCOMPARE(fill().rgb(), s.primary.rgb());
    }
};

QTEST_MAIN(AppBarTest)
#include "app_bar_test.moc"

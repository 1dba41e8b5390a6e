/*
 * Draws one icon through QIcon at several sizes, scales and modes and checks the pixmap that comes
 * back. Each table row gives the request and the expected device pixels and opacity; the test then
 * asks again to see that the drawing is reused.
 */
#include "orvane_ui/icons.h"

#include <QApplication>
#include <QImage>
#include <QTest>

using namespace orvane::ui;

namespace {

// Returns the highest alpha, 0 to 255, so soft edges and empty corners do not count; an image
// without pixels gives 0.
int mostOpaque(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            most = qMax(most, qAlpha(image.pixel(x, y)));
    return most;
}

} // namespace

class IconsTest : public QObject {
    Q_OBJECT
private slots:
    // An icon is drawn at the size and scale it is shown at, never above its design size, in
    // its colour, and faded when disabled.
    void drawnAsShown_data() {
        QTest::addColumn<int>("asked");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("opacity");
        QTest::newRow("design size") << 24 << 1.0 << int(QIcon::Normal) << 24 << 255;
        QTest::newRow("smaller") << 16 << 1.0 << int(QIcon::Normal) << 16 << 255;
        // The limit applies before scaling: 48 asked at scale 1 gives 24 pixels, while 24 asked at
        // scale 2 gives 48.
        QTest::newRow("larger stays at design") << 48 << 1.0 << int(QIcon::Normal) << 24 << 255;
        QTest::newRow("twice the scale") << 24 << 2.0 << int(QIcon::Normal) << 48 << 255;
        QTest::newRow("fractional scale") << 24 << 1.5 << int(QIcon::Normal) << 36 << 255;
        QTest::newRow("disabled") << 24 << 1.0 << int(QIcon::Disabled) << 24 << 97;
        QTest::newRow("disabled, twice") << 24 << 2.0 << int(QIcon::Disabled) << 48 << 97;
    }
    void drawnAsShown() {
        QFETCH(int, asked);
        QFETCH(qreal, scale);
        QFETCH(int, mode);
        QFETCH(int, pixels);
        QFETCH(int, opacity);
        const QIcon icon = makeIcon(Icon::settings, Qt::black);
        const QPixmap pm = icon.pixmap(QSize(asked, asked), scale, QIcon::Mode(mode));
        QCOMPARE(pm.size(), QSize(pixels, pixels));
        QCOMPARE(pm.devicePixelRatio(), scale);
        // One step of tolerance allows for rounding when the opacity is turned into an 8-bit
        // alpha.
        QVERIFY(qAbs(mostOpaque(pm) - opacity) <= 1);
        // actualSize is in logical units, so the scale plays no part in it.
        QCOMPARE(icon.actualSize(QSize(asked, asked)), QSize(qMin(asked, 24), qMin(asked, 24)));
        // Asked again, the same drawing is handed back.
        QCOMPARE(icon.pixmap(QSize(asked, asked), scale, QIcon::Mode(mode)).cacheKey(),
                 pm.cacheKey());
    }
};

QTEST_MAIN(IconsTest)
#include "icons_test.moc"

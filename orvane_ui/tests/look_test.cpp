#include "orvane_ui/look.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace orvane::ui;

namespace {

// A bevel laid on the theme's background at `scale`: straight from paintBevel, or through the
// kept drawing.
QImage bevelOn(const AppTheme& theme, QSize size, qreal scale, bool kept) {
    QImage image((QSizeF(size) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(theme.scheme.surface);
    QPainter p(&image);
    if (kept)
        p.drawPixmap(QPoint(), keptBevel(size, 16, theme, scale));
    else
        paintBevel(p, QRectF(QPointF(), QSizeF(size)).marginsRemoved(bevelShadowMargins), 16,
                   theme);
    return image;
}

int largestDifference(const QImage& a, const QImage& b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)),
                             qAbs(qBlue(p) - qBlue(q))});
        }
    return most;
}

} // namespace

class LookTest : public QObject {
    Q_OBJECT
private slots:
    // A kept bevel looks like the one painted in place, on either theme and scale, and each
    // look is drawn once.
    void keptBevelLooksPaintedInPlace_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("light card") << false << QSize(600, 96) << 1.0;
        QTest::newRow("dark card") << true << QSize(600, 96) << 1.0;
        QTest::newRow("light, twice the scale") << false << QSize(300, 80) << 2.0;
        QTest::newRow("dark, fractional scale") << true << QSize(300, 80) << 1.5;
    }
    void keptBevelLooksPaintedInPlace() {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        QFETCH(qreal, scale);
        const AppTheme theme = dark ? AppTheme::darkTheme() : AppTheme::light();
        const QImage painted = bevelOn(theme, size, scale, false);
        const QImage kept = bevelOn(theme, size, scale, true);
        QCOMPARE(kept.size(), painted.size());
        // The faint shadow rings blended onto a clear drawing first round apart from the same
        // rings blended onto the background: two levels of 255 at most, nothing to see.
        QVERIFY(largestDifference(kept, painted) <= 2);
        QCOMPARE(keptBevel(size, 16, theme, scale).cacheKey(),
                 keptBevel(size, 16, theme, scale).cacheKey());
    }

    // A drawing is kept for one look only: another theme, size, corner or scale draws anew, and
    // a bevel too large to keep is left to be painted in place.
    void keptBevelFollowsItsLook() {
        const AppTheme light = AppTheme::light();
        const qint64 card = keptBevel(QSize(400, 90), 16, light, 1).cacheKey();
        QVERIFY(keptBevel(QSize(400, 90), 16, AppTheme::darkTheme(), 1).cacheKey() != card);
        QVERIFY(keptBevel(QSize(400, 91), 16, light, 1).cacheKey() != card);
        QVERIFY(keptBevel(QSize(400, 90), 12, light, 1).cacheKey() != card);
        QVERIFY(keptBevel(QSize(400, 90), 16, light, 2).cacheKey() != card);
        QCOMPARE(keptBevel(QSize(400, 90), 16, light, 1).cacheKey(), card);
        QVERIFY(keptBevel(QSize(2000, 1200), 16, light, 1).isNull());
        QVERIFY(keptBevel(QSize(0, 90), 16, light, 1).isNull());
    }
};

QTEST_MAIN(LookTest)
#include "look_test.moc"

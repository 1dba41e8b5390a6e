/*
 * Checks the rules for cropping a picture, with rectangles given as fractions of the picture and
 * pointers and drags in pixels. The first half covers the crop page: picking a grip, dragging it
 * and drawing the box. The second half covers the overlay, which first fits the picture by its
 * aspect into a larger area and then places handles on the corners. The two follow different
 * limits: a smallest side of 0.1 against 0.05, the first matching corner against the last, and
 * only the page can move the whole rectangle.
 */
#include "orvane_edit/crop_rules.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

using namespace orvane::edit;

// Lets QTest carry these types in data columns and hand them back through QFETCH.
Q_DECLARE_METATYPE(orvane::edit::CropRect)
Q_DECLARE_METATYPE(std::optional<orvane::edit::CropGrip>)

namespace {

constexpr double kEps = 1e-9;

// Fractions made by dividing pixels are rarely exact in binary, so edges are compared within kEps.
bool same(const CropRect& a, const CropRect& b) {
    return std::abs(a.left - b.left) < kEps && std::abs(a.top - b.top) < kEps &&
           std::abs(a.right - b.right) < kEps && std::abs(a.bottom - b.bottom) < kEps;
}

QByteArray text(const CropRect& r) {
    return QByteArray("(") + QByteArray::number(r.left) + ", " + QByteArray::number(r.top) + ", " +
           QByteArray::number(r.right) + ", " + QByteArray::number(r.bottom) + ")";
}

// A macro, not a function, so that a failure reports the calling line and leaves the calling test.
#define COMPARE_CROP(actual, expected)                                                             \
    QVERIFY2(same(actual, expected), text(actual) + " instead of " + text(expected))

// The data row's << keeps the type it is given, so a bare CropGrip would not match a column of
// std::optional<CropGrip>.
std::optional<CropGrip> grip(CropGrip g) {
    return g;
}
const std::optional<CropGrip> none;

// Allows for rounding in the blending; alpha is not compared, as these pictures are opaque.
bool near(QColor a, QColor b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// A plain blue picture with the crop drawn over it.
QImage drawn(QSize size, const std::function<void(QPainter&)>& paint) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    QPainter painter(&image);
    paint(painter);
    return image;
}

const QColor blue(0, 0, 255);
// Black leaves 46 % of the blue: 255 * 0.46 is about 117.
const QColor dimmedBlue(0, 0, 117); // black at 54 % over it

} // namespace

class CropRulesTest : public QObject {
    Q_OBJECT

private slots:
    // The page's box is 400 x 200; the default crop lies at (40, 20)-(360, 180) in it.
    void pickingTheGrip_data() {
        QTest::addColumn<CropRect>("crop");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<std::optional<CropGrip>>("expected");
        const CropRect d = defaultCrop;
        QTest::newRow("on the top-left corner") << d << QPointF(40, 20) << grip(CropGrip::topLeft);
        QTest::newRow("36 from it") << d << QPointF(76, 20) << grip(CropGrip::topLeft);
        // 30 across and 20 down from the corner is 36.06, just out of reach, so the inside of the
        // rectangle decides.
        QTest::newRow("just past 36 from it, inside")
            << d << QPointF(70, 40) << grip(CropGrip::move);
        QTest::newRow("outside near the top-right")
            << d << QPointF(380, 5) << grip(CropGrip::topRight);
        QTest::newRow("bottom-left") << d << QPointF(30, 190) << grip(CropGrip::bottomLeft);
        QTest::newRow("bottom-right") << d << QPointF(350, 170) << grip(CropGrip::bottomRight);
        QTest::newRow("middle") << d << QPointF(200, 100) << grip(CropGrip::move);
        QTest::newRow("8 outside the left edge") << d << QPointF(32, 100) << grip(CropGrip::move);
        // Both corners on this side are over 80 away, so only the margin around the edge counts,
        // and it ends before 9.
        QTest::newRow("9 outside the left edge") << d << QPointF(31, 100) << none;
        QTest::newRow("9 above the top edge") << d << QPointF(200, 11) << none;
        QTest::newRow("far outside, far from the corners") << d << QPointF(395, 100) << none;
        // A rectangle of 20 x 10 px: every corner is within reach of its middle.
        const CropRect tiny{0.5, 0.5, 0.55, 0.55};
        // The point is 1.4 from the bottom-right corner and 21 from the top-left one, yet the
        // top-left wins: order decides between corners in reach, not distance.
        QTest::newRow("tiny: top-left wins over nearer corners")
            << tiny << QPointF(219, 109) << grip(CropGrip::topLeft);
        // 40 x 4 px: the top-left is out of reach, top-right and bottom-right are not.
        const CropRect flat{0.5, 0.5, 0.6, 0.52};
        // Out of reach of the top-left at 50, the point is 10.8 from the top-right and 10 from the
        // bottom-right, so the order decides again.
        QTest::newRow("flat: top-right wins over the nearer bottom-right")
            << flat << QPointF(250, 104) << grip(CropGrip::topRight);
    }
    void pickingTheGrip() {
        QFETCH(CropRect, crop);
        QFETCH(QPointF, at);
        QFETCH(std::optional<CropGrip>, expected);
        QCOMPARE(pickCropGrip(crop, QSizeF(400, 200), at), expected);
    }

    // The box is 400 x 200, so 40 px across is 0.1 and 20 px down is 0.1.
    void draggingKeepsItsLimits_data() {
        QTest::addColumn<CropRect>("crop");
        QTest::addColumn<CropGrip>("grip");
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<CropRect>("expected");
        const CropRect d = defaultCrop;
        QTest::newRow("move") << d << CropGrip::move << QPointF(40, -10)
                              << CropRect{0.2, 0.05, 1.0, 0.85};
        // Only 0.1 is free on the right, so the whole rectangle stops after 0.1 instead of being
        // squeezed.
        QTest::newRow("move against the right edge keeps the size")
            << d << CropGrip::move << QPointF(1000, 0) << CropRect{0.2, 0.1, 1.0, 0.9};
        QTest::newRow("move against the top-left corner")
            << d << CropGrip::move << QPointF(-1000, -1000) << CropRect{0, 0, 0.8, 0.8};
        // The smallest side is 0.1: with right and bottom fixed at 0.9, left and top stop at 0.8.
        QTest::newRow("top-left past the bottom-right stops 0.1 short")
            << d << CropGrip::topLeft << QPointF(1000, 1000) << CropRect{0.8, 0.8, 0.9, 0.9};
        QTest::newRow("top-right past the bottom-left")
            << d << CropGrip::topRight << QPointF(-1000, 1000) << CropRect{0.1, 0.8, 0.2, 0.9};
        QTest::newRow("bottom-left past the top-right")
            << d << CropGrip::bottomLeft << QPointF(1000, -1000) << CropRect{0.8, 0.1, 0.9, 0.2};
        QTest::newRow("bottom-right past the top-left")
            << d << CropGrip::bottomRight << QPointF(-1000, -1000) << CropRect{0.1, 0.1, 0.2, 0.2};
        QTest::newRow("bottom-right out of the picture")
            << d << CropGrip::bottomRight << QPointF(1000, 1000) << CropRect{0.1, 0.1, 1, 1};
        QTest::newRow("top-left out of the picture")
            << d << CropGrip::topLeft << QPointF(-1000, -1000) << CropRect{0, 0, 0.9, 0.9};
        QTest::newRow("top-right moves only top and right")
            << d << CropGrip::topRight << QPointF(20, 10) << CropRect{0.1, 0.15, 0.95, 0.9};
        // A crop chosen elsewhere may already be smaller than the page allows.
        QTest::newRow("too small to start with stays in the picture")
            << CropRect{0, 0, 0.05, 0.05} << CropGrip::topLeft << QPointF(40, 20)
            << CropRect{0, 0, 0.05, 0.05};
    }
    void draggingKeepsItsLimits() {
        QFETCH(CropRect, crop);
        QFETCH(CropGrip, grip);
        QFETCH(QPointF, delta);
        QFETCH(CropRect, expected);
        COMPARE_CROP(dragCrop(crop, grip, delta, QSizeF(400, 200)), expected);
    }

    // Drags are many small steps; whatever they are, the rectangle stays a valid crop.
    void aLongDragNeverBreaksTheRectangle() {
        // A fixed seed gives the same drags on every run, so a failure can be repeated.
        QRandomGenerator random(8);
        const CropGrip grips[] = {CropGrip::move, CropGrip::topLeft, CropGrip::topRight,
                                  CropGrip::bottomLeft, CropGrip::bottomRight};
        CropRect r = defaultCrop;
        for (int i = 0; i < 5000; ++i) {
            const CropGrip g = grips[random.bounded(5)];
            const QPointF delta(random.bounded(200.0) - 100, random.bounded(200.0) - 100);
            const CropRect before = r;
            // Each result feeds the next drag, so small rounding errors would add up here if the
            // limits did not hold them.
            r = dragCrop(r, g, delta, QSizeF(640, 360));
            // Left and top must be at least 0 exactly; right and bottom may pass 1 by a rounding
            // error.
            QVERIFY(r.left >= 0 && r.top >= 0 && r.right <= 1 + kEps && r.bottom <= 1 + kEps);
            QVERIFY(r.width() >= 0.1 - kEps && r.height() >= 0.1 - kEps);
            if (g == CropGrip::move) {
                // A move may stop at the border but must not change the size.
                QVERIFY(std::abs(r.width() - before.width()) < kEps);
                QVERIFY(std::abs(r.height() - before.height()) < kEps);
            }
        }
    }

    void aBoxWithoutSizeTakesNoDrag() {
        // Pixels cannot be turned into fractions of a box of 0 x 0, so the crop must come back
        // unchanged.
        COMPARE_CROP(dragCrop(defaultCrop, CropGrip::move, QPointF(10, 10), QSizeF(0, 0)),
                     defaultCrop);
    }

    void theBoxDrawing() {
        // The rectangle lies at (40, 20)-(360, 180).
        const QImage image = drawn(
            QSize(400, 200), [](QPainter& p) { paintCropBox(p, QSizeF(400, 200), defaultCrop); });
        QVERIFY(near(image.pixelColor(10, 10), dimmedBlue));
        QVERIFY(near(image.pixelColor(390, 190), dimmedBlue));
        QVERIFY(near(image.pixelColor(200, 100), blue));
        // The frame, 2 wide on the edge.
        QVERIFY(near(image.pixelColor(200, 20), Qt::white));
        QVERIFY(near(image.pixelColor(40, 100), Qt::white));
        QVERIFY(near(image.pixelColor(200, 23), blue));
        // Corner marks run 18 into the rectangle along both sides, 5 wide.
        QVERIFY(near(image.pixelColor(50, 21), Qt::white));
        QVERIFY(near(image.pixelColor(41, 30), Qt::white));
        QVERIFY(near(image.pixelColor(350, 21), Qt::white));
        QVERIFY(near(image.pixelColor(41, 170), Qt::white));
        QVERIFY(near(image.pixelColor(358, 170), Qt::white));
        // Row 21 again, but 30 from the corner and so past the mark: blue here shows the frame
        // does not reach this row, so the white at x 50 came from the mark alone. The next line
        // does the same for column 41.
        QVERIFY(near(image.pixelColor(70, 21), blue));
        QVERIFY(near(image.pixelColor(41, 50), blue));
    }

    void letterbox_data() {
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<double>("aspect");
        QTest::addColumn<QRectF>("expected");
        // The height limits: 200 * 1 is 200 wide, leaving (400 - 200) / 2 = 100 on each side.
        QTest::newRow("narrower: bars left and right")
            << QSizeF(400, 200) << 1.0 << QRectF(100, 0, 200, 200);
        // The width limits: 400 / 4 is 100 high, leaving 50 above and below.
        QTest::newRow("wider: bars above and below")
            << QSizeF(400, 200) << 4.0 << QRectF(0, 50, 400, 100);
        QTest::newRow("the same shape fills it")
            << QSizeF(400, 200) << 2.0 << QRectF(0, 0, 400, 200);
        // Without an aspect or an area there is nothing to fit, and an empty rectangle is
        // expected.
        QTest::newRow("no aspect") << QSizeF(400, 200) << 0.0 << QRectF();
        QTest::newRow("no area") << QSizeF(0, 200) << 1.0 << QRectF();
    }
    void letterbox() {
        QFETCH(QSizeF, area);
        QFETCH(double, aspect);
        QFETCH(QRectF, expected);
        QCOMPARE(cropLetterbox(area, aspect), expected);
    }

    // The picture is 200 x 100 in a 400 x 100 area: it starts at x 100.
    void handlesSitOnTheCorners() {
        const auto h = cropHandleAreas(QSizeF(400, 100), 2.0, CropRect{0.25, 0.2, 0.75, 0.8});
        // The crop's left is 100 + 0.25 * 200 = 150 and its top 20; a square of 28 centred there
        // starts at (136, 6).
        QCOMPARE(h[0], QRectF(136, 6, 28, 28));
        QCOMPARE(h[1], QRectF(236, 6, 28, 28));
        QCOMPARE(h[2], QRectF(136, 66, 28, 28));
        QCOMPARE(h[3], QRectF(236, 66, 28, 28));
    }

    void handleUnderThePointer_data() {
        QTest::addColumn<CropRect>("crop");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<std::optional<CropGrip>>("expected");
        const CropRect r{0.25, 0.2, 0.75, 0.8}; // corners (150, 20) and (250, 80)
        // 13 across and 13 up from the corner is 18.4, more than half of 28, so the whole square
        // reacts and not just a circle in it.
        QTest::newRow("top-left") << r << QPointF(137, 7) << grip(CropGrip::topLeft);
        QTest::newRow("just outside it") << r << QPointF(135, 20) << none;
        QTest::newRow("top-right") << r << QPointF(263, 33) << grip(CropGrip::topRight);
        QTest::newRow("bottom-left") << r << QPointF(150, 80) << grip(CropGrip::bottomLeft);
        QTest::newRow("bottom-right") << r << QPointF(250, 80) << grip(CropGrip::bottomRight);
        QTest::newRow("inside: the overlay cannot move it") << r << QPointF(200, 50) << none;
        // 10 x 6 px: all four handles overlap and the last one laid is on top.
        const CropRect tiny{0.5, 0.5, 0.55, 0.56};
        // The point is only 1.4 from the top-left corner, but the bottom-right square, from (196,
        // 42) to (224, 70), covers it too and wins, the reverse of the order in pickCropGrip.
        QTest::newRow("overlapping: bottom-right is on top")
            << tiny << QPointF(201, 51) << grip(CropGrip::bottomRight);
    }
    void handleUnderThePointer() {
        QFETCH(CropRect, crop);
        QFETCH(QPointF, at);
        QFETCH(std::optional<CropGrip>, expected);
        QCOMPARE(cropHandleAt(QSizeF(400, 100), 2.0, crop, at), expected);
    }

    // The picture's box is 200 x 100: 20 px across is 0.1, 10 px down is 0.1.
    void draggingAHandle_data() {
        QTest::addColumn<CropGrip>("corner");
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<CropRect>("expected");
        QTest::newRow("top-right moves top and right only")
            << CropGrip::topRight << QPointF(20, -10) << CropRect{0.2, 0.1, 0.9, 0.8};
        // Left stays at 0.2 and bottom at 0.8, so with a smallest side of 0.05 right stops at 0.25
        // and top at 0.75.
        QTest::newRow("top-right past the opposite corner stops 0.05 short")
            << CropGrip::topRight << QPointF(-1000, 1000) << CropRect{0.2, 0.75, 0.25, 0.8};
        QTest::newRow("bottom-left out of the picture")
            << CropGrip::bottomLeft << QPointF(-1000, 1000) << CropRect{0, 0.2, 0.8, 1};
        QTest::newRow("top-left past the bottom-right")
            << CropGrip::topLeft << QPointF(1000, 1000) << CropRect{0.75, 0.75, 0.8, 0.8};
        QTest::newRow("bottom-right past the top-left")
            << CropGrip::bottomRight << QPointF(-1000, -1000) << CropRect{0.2, 0.2, 0.25, 0.25};
        QTest::newRow("the whole rectangle does not move")
            << CropGrip::move << QPointF(20, 10) << CropRect{0.2, 0.2, 0.8, 0.8};
    }
    void draggingAHandle() {
        QFETCH(CropGrip, corner);
        QFETCH(QPointF, delta);
        QFETCH(CropRect, expected);
        COMPARE_CROP(dragCropHandle(CropRect{0.2, 0.2, 0.8, 0.8}, corner, delta, QSizeF(200, 100)),
                     expected);
    }

    void theOverlayDrawing() {
        // The picture is 100 x 100 at x 100; the crop lies at (120, 20)-(180, 80).
        const QImage image = drawn(QSize(300, 100), [](QPainter& p) {
            paintCropOverlay(p, QSizeF(300, 100), 1.0, CropRect{0.2, 0.2, 0.8, 0.8});
        });
        // The bars beside the picture are left alone; the picture outside the crop is dimmed.
        QVERIFY(near(image.pixelColor(50, 50), blue));
        QVERIFY(near(image.pixelColor(250, 50), blue));
        // x 105 is inside the picture, which starts at 100, but left of the crop at 120.
        QVERIFY(near(image.pixelColor(105, 50), dimmedBlue));
        QVERIFY(near(image.pixelColor(150, 95), dimmedBlue));
        QVERIFY(near(image.pixelColor(150, 50), blue));
        // A 1.5 wide frame inside the edge.
        QVERIFY(near(image.pixelColor(150, 20), Qt::white, 40));
        QVERIFY(near(image.pixelColor(150, 23), blue));
        // White dots with a dark ring on the corners, nothing past their 16 px.
        for (QPoint c : {QPoint(120, 20), QPoint(180, 20), QPoint(120, 80), QPoint(180, 80)}) {
            // 3 across and 3 down is 4.2 from the middle, still in the white; 7 out the white has
            // ended.
            QVERIFY(near(image.pixelColor(c + QPoint(3, 3)), Qt::white));
            QVERIFY(image.pixelColor(c + QPoint(7, 0)).lightness() < 200);
        }
        // Halfway between the two left corners and 10 in from the edge, no dot, ring or frame
        // remains.
        QVERIFY(near(image.pixelColor(130, 50), blue));
    }
};

QTEST_MAIN(CropRulesTest)
#include "crop_rules_test.moc"

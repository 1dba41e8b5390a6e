/*
 * Drives a crop overlay with simulated mouse events and checks the crop it reports, the corner it
 * says is being dragged and the presses it leaves to the widget below. The overlay sends each new
 * crop to a callback, which stores it and hands it back through setCrop, as an owner would. The
 * three gestures form one sequence: each starts from the crop the last one left, so their order
 * and pixel positions depend on each other.
 */
#include "orvane_ui/crop_overlay.h"

#include <QMouseEvent>
#include <QTest>
#include <cmath>

using namespace orvane::edit;
using orvane::ui::CropOverlay;

namespace {

// Pixels turned into fractions pick up rounding errors: 0.8 + 0.1 isn't exactly 0.9 in a double.
// An exact comparison would fail on correct crops.
bool same(const CropRect& a, const CropRect& b) {
    constexpr double kEps = 1e-9;
    return std::abs(a.left - b.left) < kEps && std::abs(a.top - b.top) < kEps &&
           std::abs(a.right - b.right) < kEps && std::abs(a.bottom - b.bottom) < kEps;
}

QByteArray text(const CropRect& r) {
    return QByteArray("(") + QByteArray::number(r.left) + ", " + QByteArray::number(r.top) + ", " +
           QByteArray::number(r.right) + ", " + QByteArray::number(r.bottom) + ")";
}

// A macro, so that a failure names the calling line and leaves the test there. A braced CropRect
// needs parentheses around it, or its commas would split it into several arguments.
#define COMPARE_CROP(actual, expected)                                                             \
    QVERIFY2(same(actual, expected), text(actual) + " instead of " + text(expected))

} // namespace

// The overlay widget over the shared crop rules: only corner handles take a press.
class CropOverlayTest : public QObject {
    Q_OBJECT
private slots:
    void theOverlayWidgetReportsCornerDrags() {
        QWidget preview;
        preview.resize(300, 100);
        int passedThrough = 0;
        // Parent of the overlay. Qt offers a mouse press that a widget ignores to its parent, so
        // the count rises when the overlay lets a press through.
        struct Below : QWidget {
            int* count;
            explicit Below(int* c, QWidget* parent) : QWidget(parent), count(c) {}
            void mousePressEvent(QMouseEvent*) override { ++*count; }
        };
        auto* below = new Below(&passedThrough, &preview);
        below->resize(300, 100);
        CropRect kept{0.2, 0.2, 0.8, 0.8};
        std::vector<CropRect> reported;
        auto* overlay = new CropOverlay(kept, 1.0, {}, below);
        overlay->setOnChanged([&](CropRect r) {
            reported.push_back(r);
            kept = r;
            overlay->setCrop(r);
        });
        overlay->resize(300, 100);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        // The square picture is 100 wide and starts at (300 - 100) / 2 = 100. A crop fraction f
        // thus lies at x = 100 + 100f and y = 100f, which puts the corner (0.8, 0.2) at (180, 20).
        QCOMPARE(overlay->pictureRect(), QRectF(100, 0, 100, 100));

        // The top-right handle at (180, 20): out by 10, up by 10, in two steps.
        QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(181, 21));
        QCOMPARE(overlay->draggedCorner(), std::optional(CropGrip::topRight));
        QTest::mouseMove(overlay, QPoint(186, 16));
        QTest::mouseMove(overlay, QPoint(191, 11));
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(191, 11));
        // One report per move; press and release add none.
        QCOMPARE(int(reported.size()), 2);
        // The press was one pixel off the corner, and that offset is kept: 181 to 191 is 10
        // pixels, so right goes from 0.8 to 0.9. A corner jumping to the pointer would give 0.91.
        COMPARE_CROP(kept, (CropRect{0.2, 0.1, 0.9, 0.8}));
        QVERIFY(!overlay->draggedCorner());

        // Dragged far past the opposite corner it keeps 0.05 x 0.05.
        QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(190, 10));
        QTest::mouseMove(overlay, QPoint(20, 99));
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(20, 99));
        // The move of -170 and +89 pixels would put right at -0.8 and top at 0.99. They stop at
        // left + 0.05 = 0.25 and bottom - 0.05 = 0.75, while the opposite corner stays put.
        COMPARE_CROP(kept, (CropRect{0.2, 0.75, 0.25, 0.8}));

        // Away from the handles the press belongs to the preview below.
        QCOMPARE(passedThrough, 0);
        const auto before = reported.size();
        // The picture starts at x = 100, so this point lies outside it and far from the handles.
        QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(40, 50));
        QTest::mouseMove(overlay, QPoint(60, 60));
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(60, 60));
        QCOMPARE(passedThrough, 1);
        QCOMPARE(reported.size(), before);
    }
};

QTEST_MAIN(CropOverlayTest)
#include "crop_overlay_test.moc"

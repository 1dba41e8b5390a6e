#include "platform/image_editor/image_document.h"
#include "platform/image_editor/image_edits.h"
#include "platform/image_editor/image_render.h"

#include <QLineF>
#include <QTest>
#include <limits>

using namespace orvane::platform;

Q_DECLARE_METATYPE(orvane::platform::PaintStroke)

namespace {

PaintStroke line(QPointF from, QPointF to, double width = 4) {
    PaintStroke s;
    s.points = {from, to};
    s.width = width;
    return s;
}

bool rectNear(const QRectF& a, const QRectF& b, double tolerance = 0.01) {
    return std::abs(a.left() - b.left()) < tolerance && std::abs(a.top() - b.top()) < tolerance &&
           std::abs(a.width() - b.width()) < tolerance &&
           std::abs(a.height() - b.height()) < tolerance;
}

} // namespace

class ImageDocumentTest : public QObject {
    Q_OBJECT
private slots:
    void aspectBoxes_data() {
        QTest::addColumn<QSizeF>("frame");
        QTest::addColumn<double>("ratio"); // 0: free
        QTest::addColumn<QRectF>("expected");
        const QSizeF landscape(4000, 3000), portrait(3000, 4000);
        QTest::newRow("landscape free") << landscape << 0.0 << QRectF(0, 0, 4000, 3000);
        QTest::newRow("landscape 1*1") << landscape << 1.0 << QRectF(500, 0, 3000, 3000);
        QTest::newRow("landscape 16*9") << landscape << 16.0 / 9 << QRectF(0, 375, 4000, 2250);
        QTest::newRow("landscape 9*16")
            << landscape << 9.0 / 16 << QRectF(1156.25, 0, 1687.5, 3000);
        QTest::newRow("landscape 3*4") << landscape << 3.0 / 4 << QRectF(875, 0, 2250, 3000);
        QTest::newRow("portrait 4*3") << portrait << 4.0 / 3 << QRectF(0, 875, 3000, 2250);
        QTest::newRow("portrait 16*9") << portrait << 16.0 / 9 << QRectF(0, 1156.25, 3000, 1687.5);
        QTest::newRow("portrait 9*16") << portrait << 9.0 / 16 << QRectF(375, 0, 2250, 4000);
    }
    void aspectBoxes() {
        QFETCH(QSizeF, frame);
        QFETCH(double, ratio);
        QFETCH(QRectF, expected);
        const QRectF box = aspectCrop(ratio > 0 ? std::optional(ratio) : std::nullopt, frame, 0);
        QVERIFY2(rectNear(box, expected), qPrintable(QString("%1,%2 %3x%4")
                                                         .arg(box.left())
                                                         .arg(box.top())
                                                         .arg(box.width())
                                                         .arg(box.height())));
    }

    // Tilting keeps every corner of the crop on the picture, keeps its ratio, and a line
    // drawn along a slanted horizon levels it.
    void tiltKeepsCropOnPicture() {
        const QSizeF source(4000, 3000);
        ImageGeometry g;
        g.crop = aspectCrop(16.0 / 9, source, 0);
        const QRectF before = g.crop;
        for (double tilt : {-45.0, -10.0, 3.5, 30.0}) {
            const ImageGeometry t = tilted(g, source, tilt, before);
            QVERIFY(cropFits(t.crop, source, tilt));
            QVERIFY(!cropFits(t.crop.adjusted(-2, -2, 2, 2), source, tilt)); // as large as fits
            QCOMPARE(qRound(t.crop.width() / t.crop.height() * 1000), qRound(16000.0 / 9));
        }
        QCOMPARE(tilted(g, source, 80, before).tilt, kTiltLimit);
        // Tilting back gives the room back.
        QCOMPARE(tilted(tilted(g, source, 20, before), source, 0, before).crop, before);

        // A horizon that falls 10 degrees to the right on screen is levelled by -10 degrees.
        const QPointF a(100, 100);
        const QPointF b = a + QPointF(std::cos(M_PI / 18), std::sin(M_PI / 18)) * 500;
        QCOMPARE(qRound(*levelTilt(0, a, b) * 100), -1000);
        QCOMPARE(qRound(*levelTilt(0, b, a) * 100), -1000); // drawn either way
        QVERIFY(!levelTilt(0, a, a + QPointF(1, 300)));     // an upright line is no horizon
        QVERIFY(!levelTilt(0, a, a + QPointF(2, 1)));       // a tap is no line
    }

    void dragKeepsRatioAndStaysInside() {
        const QSizeF frame(4000, 3000);
        const QRectF start = aspectCrop(1.0, frame, 0);
        const QRectF grown =
            dragCrop(start, CropHandle::bottomRight, {-1000, -1200}, frame, 0, 1.0, 100);
        QCOMPARE(grown.topLeft(), start.topLeft());
        QCOMPARE(grown.width(), grown.height());
        QCOMPARE(grown.width(), 2000.0);
        // Moving past the edge stops at the edge.
        const QRectF moved =
            dragCrop(grown, CropHandle::move, {-5000, 0}, frame, 0, std::nullopt, 100);
        QVERIFY(std::abs(moved.left()) < 0.01);
        QCOMPARE(moved.size(), grown.size());
        // Never smaller than the smallest side.
        const QRectF tiny =
            dragCrop(start, CropHandle::left, {2990, 0}, frame, 0, std::nullopt, 100);
        QCOMPARE(tiny.width(), 100.0);
        QCOMPARE(tiny.right(), start.right());
    }

    // Four turns and two flips are no change, and the crop stays on the same part of the
    // picture through them.
    void turnsAndFlipsCarryTheCrop() {
        const QSizeF source(400, 300);
        ImageGeometry g;
        g.crop = QRectF(10, 20, 100, 50); // near the top left of the picture
        const QPointF marked = sourceToFrame(g, source).inverted().map(g.crop.center());
        ImageGeometry t = g;
        for (int i = 0; i < 4; ++i) {
            t = turned(t, source);
            const QPointF centre = sourceToFrame(t, source).inverted().map(t.crop.center());
            QVERIFY(QLineF(centre, marked).length() < 0.01);
            t = flippedOver(t, source);
            const QPointF flipped = sourceToFrame(t, source).inverted().map(t.crop.center());
            QVERIFY(QLineF(flipped, marked).length() < 0.01);
        }
        QCOMPARE(turnedSize(source, turned(g, source).turns), QSizeF(300, 400));
        // Turning the shown picture clockwise moves its top-left corner to the top right,
        // with or without the mirror.
        for (bool mirror : {false, true}) {
            ImageGeometry m;
            m.flipped = mirror;
            const QPointF corner = sourceToFrame(m, source).inverted().map(QPointF(0, 0));
            const ImageGeometry r = turned(m, source);
            QVERIFY(QLineF(sourceToFrame(r, source).map(corner), QPointF(300, 0)).length() < 0.01);
        }
    }

    // The eraser takes out what its circle covered between the pointer's positions, however
    // far apart they are, and not a pixel more: a thick line crossed at a slant, a zigzag
    // drawn fast (few points far apart), a filled shape nicked at its edge and inside.
    void eraserTakesWhatTheCircleCovered_data() {
        QTest::addColumn<PaintStroke>("stroke");
        QTest::addColumn<QList<QPointF>>("path");
        PaintStroke thick = line({100, 300}, {700, 300}, 30);
        QTest::newRow("thick line, slanted pass")
            << thick << QList<QPointF>{{100, 280}, {700, 330}};
        PaintStroke zigzag = line({100, 100}, {300, 500}, 8);
        zigzag.points << QPointF(500, 100) << QPointF(700, 500);
        QTest::newRow("fast zigzag") << zigzag << QList<QPointF>{{100, 300}, {700, 300}};
        PaintStroke loop = line({200, 200}, {600, 200}, 6);
        loop.points << QPointF(600, 400) << QPointF(200, 400) << QPointF(200, 200);
        loop.fill = true;
        QTest::newRow("filled shape") << loop << QList<QPointF>{{150, 300}, {320, 300}};
        QTest::newRow("two far-apart positions")
            << line({50, 300}, {750, 300}, 12) << QList<QPointF>{{400, 40}, {400, 560}};
        QTest::newRow("a pause, then on")
            << thick << QList<QPointF>{{300, 200}, {300, 200}, {500, 400}};
    }
    void eraserTakesWhatTheCircleCovered() {
        QFETCH(PaintStroke, stroke);
        QFETCH(QList<QPointF>, path);
        const double radius = 12;
        QImage picture(800, 600, QImage::Format_RGB32);
        picture.fill(QColor(0x30, 0x60, 0x90));
        const QSizeF source(800, 600);
        const ImageEditorConfig config;
        ImageEditState before;
        before.layers = {stroke};
        ImageEditState after = before;
        bool changed = false;
        // Pointer move by pointer move, as the canvas erases.
        after.layers = erase(after.layers, {path.front()}, radius, &changed);
        for (qsizetype i = 1; i < path.size(); ++i)
            after.layers = erase(after.layers, {path[i - 1], path[i]}, radius, &changed);
        QCOMPARE(after.layers.size(), 1u);
        QCOMPARE(std::get<PaintStroke>(after.layers[0]).erased.size(), 1); // one drag, one pass
        const QImage drawn = renderEdited(picture, source, before, config);
        const QImage erased = renderEdited(picture, source, after, config);
        int takenOutside = 0, leftInside = 0, taken = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                QPointF at(x + 0.5, y + 0.5);
                double d = std::numeric_limits<double>::max();
                for (qsizetype i = 1; i < path.size(); ++i) {
                    const QPointF a = path[i - 1], ab = path[i] - a;
                    const double len2 = QPointF::dotProduct(ab, ab);
                    const double t =
                        len2 > 0 ? std::clamp(QPointF::dotProduct(at - a, ab) / len2, 0.0, 1.0) : 0;
                    d = std::min(d, QLineF(at, a + ab * t).length());
                }
                const bool wasStroke = drawn.pixel(x, y) != picture.pixel(x, y);
                const bool isPicture = erased.pixel(x, y) == picture.pixel(x, y);
                // A pixel and a half either way for the smoothing of edges.
                if (d > radius + 1.5 && erased.pixel(x, y) != drawn.pixel(x, y))
                    ++takenOutside;
                if (d < radius - 1.5 && wasStroke && !isPicture)
                    ++leftInside;
                if (wasStroke && isPicture)
                    ++taken;
            }
        QCOMPARE(takenOutside, 0);
        QCOMPARE(leftInside, 0);
        QVERIFY(taken > 100);
    }

    // What the eraser leaves alone: words, strokes out of its reach; a line covered whole goes.
    void eraserKeepsAndRemoves() {
        const TextLayer words{"Hi",
                              Qt::AlignHCenter,
                              Qt::white,
                              Qt::transparent,
                              TextBackgroundMode::colourOnly,
                              1,
                              {200, 100},
                              0,
                              1};
        std::vector<ImageLayer> layers{line({0, 100}, {400, 100}), line({0, 300}, {400, 300}),
                                       words};
        bool changed = false;
        const auto after = erase(layers, {{200, 50}, {200, 150}}, 10, &changed);
        QVERIFY(changed);
        QCOMPARE(after.size(), 3u);
        QCOMPARE(std::get<PaintStroke>(after[0]).erased.size(), 1);
        QCOMPARE(after[1], layers[1]); // out of reach
        QCOMPARE(after[2], layers[2]); // words are never erased
        const auto gone = erase(layers, {{-20, 100}, {420, 100}}, 10, &changed);
        QCOMPARE(gone.size(), 2u);
        erase(layers, {{0, 200}, {400, 200}}, 10, &changed);
        QVERIFY(!changed);
        // A new drag over the same line is a pass of its own.
        const auto twice = erase(after, {{100, 50}, {100, 150}}, 10);
        QCOMPARE(std::get<PaintStroke>(twice[0]).erased.size(), 2);
    }

    // A mode the host draws itself goes through the host's drawing, in the final image too.
    void hostDrawsItsMode() {
        ImageEditorConfig config;
        config.strokeDrawer = [](PaintMode mode) -> std::optional<StrokeDrawer> {
            if (mode != PaintMode::highlighter)
                return std::nullopt;
            return StrokeDrawer([](const PaintStroke& s, double) {
                QPainterPath path;
                path.moveTo(*s.points.front());
                path.lineTo(*s.points.back());
                return StrokeDrawing{path, QPen(Qt::green, 20, Qt::SolidLine, Qt::FlatCap)};
            });
        };
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(Qt::black);
        ImageEditState state;
        PaintStroke marker = line({20, 50}, {180, 50}, 20);
        marker.mode = PaintMode::highlighter;
        marker.colour = Qt::red;
        state.layers.push_back(marker);
        PaintStroke pen = line({100, 10}, {100, 30}, 6);
        pen.colour = Qt::blue;
        state.layers.push_back(pen);
        const QImage out = renderEdited(picture, {200, 100}, state, config);
        QCOMPARE(out.pixelColor(100, 50), QColor(Qt::green));
        QCOMPARE(out.pixelColor(100, 20), QColor(Qt::blue));
    }

    // Undo and redo walk back and forth through words, strokes and a crop, and a new step
    // drops what could have been redone.
    void undoRedoAcrossSteps() {
        ImageEdits edits(1000);
        QVERIFY(!edits.hasChanges());
        ImageEditState s = edits.state();
        s.layers.push_back(TextLayer{"Hello"});
        QVERIFY(edits.apply(s));
        s.layers.push_back(line({0, 0}, {10, 10}));
        QVERIFY(edits.apply(s));
        s.geometry.crop = aspectCrop(16.0 / 9, {400, 300}, 0);
        QVERIFY(edits.apply(s));
        QVERIFY(!edits.apply(s)); // the same state is no step
        const ImageEditState last = s;

        QVERIFY(edits.undo());
        QVERIFY(edits.state().geometry.crop.isEmpty());
        QCOMPARE(edits.state().layers.size(), 2u);
        QVERIFY(edits.undo());
        QCOMPARE(edits.state().layers.size(), 1u);
        QVERIFY(edits.undo());
        QVERIFY(!edits.hasChanges());
        QVERIFY(!edits.undo());
        QVERIFY(edits.redo() && edits.redo() && edits.redo());
        QCOMPARE(edits.state(), last);
        QVERIFY(!edits.redo());

        edits.undo();
        ImageEditState other = edits.state();
        other.geometry.turns = 1;
        edits.apply(other);
        QVERIFY(!edits.canRedo());

        ImageEdits short_(3);
        for (int i = 1; i <= 5; ++i) {
            ImageEditState t;
            t.geometry.turns = i % 4;
            t.geometry.tilt = i;
            short_.apply(t);
        }
        QCOMPARE(short_.size(), 3u);
    }
};

QTEST_MAIN(ImageDocumentTest)
#include "image_document_test.moc"

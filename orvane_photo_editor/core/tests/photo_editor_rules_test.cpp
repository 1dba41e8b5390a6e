/*
 * Checks the photo editor's rules: the way from a text entry's choice to a text layer and back,
 * the path and pen of a highlighter stroke, and the values of the shared configuration. The two
 * conversions are table driven: a slot ending in _data fills the rows, and QtTest runs the slot of
 * the same name once for each row, with QFETCH reading the columns by name. Most cases compare
 * plain values; the overlap case paints into an image in memory and compares pixels.
 */
#include "orvane_photo_editor/core/photo_editor_rules.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace orvane;
using platform::TextBackgroundMode;
using platform::TextLayer;

// Lets TextLayer be the type of a QtTest column, as choiceFromLayer_data needs.
Q_DECLARE_METATYPE(platform::TextLayer)

class PhotoEditorRulesTest : public QObject {
    Q_OBJECT
private slots:
    // From the sheet's choice to a layer: ink by luminance on a box, the colour itself
    // without; empty words stay words.
    void layerFromChoice_data() {
        QTest::addColumn<edit::TextChoice>("choice");
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("box");
        // The box colour (253, 216, 53) is light, so the words must come out black; the darker
        // blue (30, 136, 229) in the next row asks for white. The size 1.5 shows that the factor
        // is carried over and not left at 1.
        QTest::newRow("yellow box, black words")
            << edit::TextChoice{"Hi", QColor(0xFFFDD835), true, 1.5} << QColor(Qt::black)
            << QColor(0xFFFDD835) << true;
        QTest::newRow("blue box, white words")
            << edit::TextChoice{"Hi", QColor(0xFF1E88E5), true, 1} << QColor(Qt::white)
            << QColor(0xFF1E88E5) << true;
        QTest::newRow("unboxed yellow") << edit::TextChoice{"Hi", QColor(0xFFFDD835), false, 2}
                                        << QColor(0xFFFDD835) << QColor(Qt::transparent) << false;
        // No words is still a valid choice here: the layer must come back with empty text and the
        // usual unboxed look.
        QTest::newRow("empty words") << edit::TextChoice{"", QColor(Qt::white), false, 1}
                                     << QColor(Qt::white) << QColor(Qt::transparent) << false;
    }
    void layerFromChoice() {
        QFETCH(edit::TextChoice, choice);
        QFETCH(QColor, ink);
        QFETCH(QColor, background);
        QFETCH(bool, box);
        // The base gets a place, turn and scale to be kept, and a left alignment to be
        // overwritten: the check for centred words below fails if the base's alignment comes
        // through.
        TextLayer placed;
        placed.position = {120, 80};
        placed.rotation = 30;
        placed.scale = 2;
        placed.alignment = Qt::AlignLeft;
        const TextLayer layer = photo::textLayerFrom(choice, placed);
        QCOMPARE(layer.text, choice.text);
        QCOMPARE(layer.textColour, ink);
        // Compared as 8-bit ARGB, so a row without a box needs exactly Qt::transparent, which is 0
        // in all four channels.
        QCOMPARE(layer.backgroundColour.rgba(), background.rgba());
        QCOMPARE(layer.backgroundMode,
                 box ? TextBackgroundMode::boxAndColour : TextBackgroundMode::colourOnly);
        QCOMPARE(layer.fontScale, choice.sizeFactor);
        QCOMPARE(layer.alignment, Qt::Alignment(Qt::AlignHCenter));
        // Where the layer stands is the component's, not the sheet's.
        QCOMPARE(layer.position, QPointF(120, 80));
        QCOMPARE(layer.rotation, 30.0);
        QCOMPARE(layer.scale, 2.0);
    }

    // From a layer to the sheet's start value, and a boxed layer changed to unboxed words.
    void choiceFromLayer_data() {
        QTest::addColumn<TextLayer>("layer");
        QTest::addColumn<edit::TextChoice>("expected");
        TextLayer boxed{"Sale",
                        Qt::AlignHCenter,
                        Qt::black,
                        QColor(0xFFFDD835),
                        TextBackgroundMode::boxAndColour,
                        1.2};
        QTest::newRow("boxed") << boxed << edit::TextChoice{"Sale", QColor(0xFFFDD835), true, 1.2};
        // The mode still says boxed and only the alpha is 0. Such a box cannot be seen, so the
        // choice must be unboxed and take the red of the words, not the yellow of the box.
        TextLayer clearBox = boxed;
        clearBox.backgroundColour = QColor(253, 216, 53, 0);
        clearBox.textColour = QColor(0xFFE53935);
        QTest::newRow("box fully transparent")
            << clearBox << edit::TextChoice{"Sale", QColor(0xFFE53935), false, 1.2};
        // The opposite case: the background is an opaque blue, but the mode draws no box. The mode
        // alone must make the choice unboxed, in the green of the words.
        TextLayer plain{"Hi",
                        Qt::AlignHCenter,
                        QColor(0xFF43A047),
                        QColor(0xFF1E88E5),
                        TextBackgroundMode::colourOnly,
                        0.5};
        QTest::newRow("colour only")
            << plain << edit::TextChoice{"Hi", QColor(0xFF43A047), false, 0.5};
    }
    void choiceFromLayer() {
        QFETCH(TextLayer, layer);
        QFETCH(edit::TextChoice, expected);
        QCOMPARE(photo::textChoiceOf(layer), expected);
    }
    void boxedLayerChangedToUnboxedWords() {
        // The old box comes in through the base layer, so both its mode and its colour must be
        // replaced; anything left of the base's yellow would show as an alpha above 0.
        TextLayer boxed{"Sale",
                        Qt::AlignHCenter,
                        Qt::black,
                        QColor(0xFFFDD835),
                        TextBackgroundMode::boxAndColour,
                        1};
        const TextLayer changed =
            photo::textLayerFrom({"Sale", QColor(0xFF8E24AA), false, 1}, boxed);
        QCOMPARE(changed.backgroundMode, TextBackgroundMode::colourOnly);
        QCOMPARE(changed.backgroundColour.alpha(), 0);
        QCOMPARE(changed.textColour, QColor(0xFF8E24AA));
    }

    // A gap in the recorded points gives two separate polylines; the paint is the stroke's
    // colour at 40 % of its opacity, outline only, flat ends, round joints.
    void highlighterWithGap() {
        platform::PaintStroke stroke;
        stroke.mode = platform::PaintMode::highlighter;
        // The nullopt is the lift between two parts: three points before it, two after it.
        stroke.points = {QPointF(0, 0), QPointF(10, 0),  QPointF(10, 10),
                         std::nullopt,  QPointF(30, 30), QPointF(40, 30)};
        stroke.colour = QColor(255, 235, 59);
        stroke.width = 12;
        stroke.opacity = 0.5;
        const photo::HighlighterPathBuilder builder(stroke, 2.0);
        const QList<QPolygonF> parts = builder.path().toSubpathPolygons();
        QCOMPARE(parts.size(), 2);
        // The points are doubled by the scale of 2, so (10, 10) becomes (20, 20) and, after the
        // gap, (30, 30) becomes (60, 60). No line may join (20, 20) to (60, 60).
        QCOMPARE(parts[0], QPolygonF(QList<QPointF>{{0, 0}, {20, 0}, {20, 20}}));
        QCOMPARE(parts[1], QPolygonF(QList<QPointF>{{60, 60}, {80, 60}}));
        const QPen pen = builder.paint();
        QCOMPARE(pen.color().rgb(), stroke.colour.rgb());
        // Stroke opacity 0.5 times kOpacity 0.4 gives 0.2. It is rounded to whole percent because
        // QColor stores alpha as an integer and does not give back exactly 0.2.
        QCOMPARE(qRound(pen.color().alphaF() * 100), 20);
        // The scale applies to the points only: the width stays 12 although the scale is 2.
        QCOMPARE(pen.widthF(), 12.0);
        QCOMPARE(pen.capStyle(), Qt::FlatCap);
        QCOMPARE(pen.joinStyle(), Qt::RoundJoin);
        QCOMPARE(builder.drawing().brush.style(), Qt::NoBrush);
    }

    // Where one highlighter stroke crosses itself it is no darker than elsewhere.
    void highlighterOverlapsNoDarker() {
        platform::PaintStroke stroke;
        stroke.mode = platform::PaintMode::highlighter;
        // The first leg runs along y = 50 and the last one down x = 50, so they cross at (50, 50),
        // while (25, 50) lies on the first leg alone.
        stroke.points = {QPointF(10, 50), QPointF(90, 50), QPointF(50, 10), QPointF(50, 90)};
        stroke.colour = Qt::blue;
        stroke.width = 10;
        const photo::HighlighterPathBuilder builder(stroke, 1.0);
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setPen(builder.paint());
        // The whole stroke is drawn in one call, so its translucent colour is blended once even
        // where legs overlap. Drawn leg by leg, the crossing would be blended twice and come out
        // darker.
        p.drawPath(builder.path());
        p.end();
        QCOMPARE(image.pixel(50, 50), image.pixel(25, 50));
        // Without this, the comparison above would also pass if nothing had been painted and both
        // pixels were still white.
        QVERIFY(image.pixel(25, 50) != QColor(Qt::white).rgb());
    }

    void configuration() {
        const platform::ImageEditorConfig& c = photo::photoEditorConfigs();
        QCOMPARE(&c, &photo::photoEditorConfigs()); // one for the process
        QCOMPARE(c.tools,
                 (std::vector<platform::ImageEditorTool>{platform::ImageEditorTool::text,
                                                         platform::ImageEditorTool::cropRotate,
                                                         platform::ImageEditorTool::paint}));
        QStringList modes;
        for (const auto& m : c.paintModes)
            modes << m.label;
        QCOMPARE(modes, (QStringList{"Pen", "Highlighter", "Eraser", "Move and zoom"}));
        QCOMPARE(c.initialPaintMode, platform::PaintMode::freehand);
        // Of these two modes only the highlighter brings its own drawing; the pen must report
        // none.
        QVERIFY(c.strokeDrawer(platform::PaintMode::highlighter).has_value());
        QVERIFY(!c.strokeDrawer(platform::PaintMode::freehand).has_value());
        QStringList ratios;
        for (const auto& r : c.aspectRatios)
            ratios << r.label;
        QCOMPARE(ratios, (QStringList{"Free", "Original", "1*1", "4*3", "3*4", "16*9", "9*16"}));
        // Index 5, counted from 0 in the list above, is "16*9": the width comes first in the label
        // and in the division.
        QCOMPARE(*c.aspectRatios[5].ratio, 16.0 / 9.0);
        // "Original" is marked by a flag, while "Free" is recognised by having no ratio at all.
        QVERIFY(c.aspectRatios[1].original && !c.aspectRatios[0].ratio);
        QCOMPARE(c.historyLimit, 1000u);
        QCOMPARE(c.jpegQuality, 90);
        QVERIFY(c.fullChroma);
        QCOMPARE(c.maxOutputSize, QSize(2000, 2000));
        QCOMPARE(c.texts.closeTitle, QString("Close Image Editor?"));
    }
};

QTEST_MAIN(PhotoEditorRulesTest)
#include "photo_editor_rules_test.moc"

// The photo editor on a landscape photo: words and strokes on it, each tool, the crop box, the
// narrowest window, the close question and the question on leaving a tool.
#include "gallery/shots.h"

#include "orvane_photo_editor/core/photo_editor_rules.h"
#include "orvane_photo_editor/photo_editor_page.h"
#include "orvane_ui/app_frame.h"
#include "orvane_ui/navigator.h"
#include "platform/image_editor/image_codec.h"
#include "platform/image_editor/view/image_editor.h"

#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

namespace orvane::gallery {
namespace {

using namespace orvane::platform;

// A seaside evening, drawn: sky, sun, hills and a slightly tilted sea, as a phone would
// give it (2400 x 1600 JPEG).
QByteArray landscape() {
    static const QByteArray bytes = [] {
        QImage image(2400, 1600, QImage::Format_RGB32);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, 0, 1000);
        sky.setColorAt(0, QColor(0x1d, 0x2b, 0x64));
        sky.setColorAt(0.6, QColor(0xf8, 0x83, 0x6b));
        sky.setColorAt(1, QColor(0xff, 0xd2, 0x7f));
        p.fillRect(image.rect(), sky);
        p.setBrush(QColor(0xff, 0xe0, 0x8a));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(1650, 820), 130, 130);
        QPainterPath hills;
        hills.moveTo(0, 950);
        // The ridge is sampled every 100 px and stays between y = 720 and 1080, as the two waves
        // add at most 120 + 60 to either side of 900. The path then runs down to the bottom
        // corners to make a closed area.
        for (int x = 0; x <= 2400; x += 100)
            hills.lineTo(x, 900 - 120 * std::sin(x / 310.0) - 60 * std::sin(x / 97.0));
        hills.lineTo(2400, 1600);
        hills.lineTo(0, 1600);
        p.setBrush(QColor(0x3b, 0x2f, 0x4a));
        p.drawPath(hills);
        // The top edge climbs 70 px over the 2400 px width, a slope of about 1.7 degrees, which is
        // the size of the tilt that photo_crop_16x9_tilted sets.
        QPolygonF sea{{0, 1010}, {2400, 940}, {2400, 1600}, {0, 1600}};
        QLinearGradient water(0, 950, 0, 1600);
        water.setColorAt(0, QColor(0x5c, 0x6f, 0xa8));
        water.setColorAt(1, QColor(0x14, 0x1e, 0x3c));
        p.setBrush(water);
        p.drawPolygon(sea);
        p.setBrush(QColor(0xff, 0xd2, 0x7f, 120));
        // The sun's glitter: each bar is 38 px lower and 8 px narrower than the last, from 180 px
        // at y = 1000 down to 76 px at y = 1494, while i % 3 shifts it sideways so that the column
        // looks broken up.
        for (int i = 0; i < 14; ++i)
            p.drawRoundedRect(QRectF(1560 + (i % 3) * 30 - i * 4, 1000 + i * 38, 180 - i * 8, 8), 4,
                              4);
        p.end();
        return encodeJpeg(image, 92);
    }();
    return bytes;
}

PaintStroke stroke(PaintMode mode, QColor colour, double width, QList<QPointF> points) {
    PaintStroke s;
    s.mode = mode;
    s.colour = colour;
    s.width = width;
    for (QPointF p : points)
        s.points.append(p);
    return s;
}

// Opens the photo editor on the landscape, with words and two strokes when `decorated`.
ImageEditor* openEditor(ui::AppFrame& frame, bool decorated) {
    frame.navigator()->pushRoute([] { return new photo::PhotoEditorPage(landscape()); });
    auto* page = qobject_cast<photo::PhotoEditorPage*>(frame.navigator()->topPage());
    QElapsedTimer t;
    t.start();
    // The editor may still be null just after the push, so it is tested before isReady is asked.
    // The wait gives up after 10 s.
    while ((!page->editor() || !page->editor()->isReady()) && t.elapsed() < 10000)
        QTest::qWait(10);
    ImageEditor* editor = page->editor();
    if (!decorated)
        return editor;
    // The layers are added to a copy of the state, which is handed back once at the end, so
    // together they make one step.
    ImageEditState state = editor->state();
    state.layers.push_back(
        stroke(PaintMode::freehand, QColor(0xFF, 0xFF, 0xFF), 14,
               {{300, 1300}, {420, 1220}, {560, 1260}, {700, 1180}, {820, 1230}}));
    PaintStroke marker =
        stroke(PaintMode::highlighter, QColor(0xFD, 0xD8, 0x35), 60, {{1450, 640}, {1850, 640}});
    // An empty entry lifts the marker between its two bars, which lie just above and below the
    // sun. The sun spans y = 690 to 950, and the first bar, 60 px wide around 640, ends at 670.
    marker.points.append(std::nullopt);
    marker.points.append(QPointF(1450, 1010));
    marker.points.append(QPointF(1850, 1000));
    state.layers.push_back(marker);
    state.layers.push_back(
        photo::textLayerFrom({"Evening at the bay", QColor(0xFFFDD835), true, 1.1},
                             TextLayer{.position = QPointF(1200, 320)}));
    state.layers.push_back(
        photo::textLayerFrom({"June", Qt::white, false, 1.6},
                             TextLayer{.position = QPointF(600, 700), .rotation = -12}));
    editor->applyStep(state);
    return editor;
}

// The shots are added by this initialiser as the program starts; the value itself carries nothing.
// Only the callbacks are stored at that point: the photo is drawn and the windows are built when a
// shot is prepared, once the application object exists.
const bool registered = [] {
    addShot({"photo_words_and_strokes", 1200, 860, [](ui::AppFrame& f) {
                 ImageEditor* e = openEditor(f, true);
                 // On a fresh photo openEditor's layers are 0 the pen line, 1 the marker, 2
                 // "Evening at the bay" and 3 "June", so this selects the longer text.
                 e->selectLayer(2);
             }});
    addShot({"photo_paint", 1200, 860, [](ui::AppFrame& f) {
                 ImageEditor* e = openEditor(f, true);
                 e->openTool(ImageEditorTool::paint);
                 e->setPaintMode(PaintMode::highlighter);
             }});
    // The narrowest window the editor is made for.
    addShot({"photo_paint_600", 600, 860, [](ui::AppFrame& f) {
                 ImageEditor* e = openEditor(f, true);
                 e->openTool(ImageEditorTool::paint);
             }});
    addShot({"photo_crop_600", 600, 860, [](ui::AppFrame& f) {
                 ImageEditor* e = openEditor(f, true);
                 e->openTool(ImageEditorTool::cropRotate);
             }});
    addShot({"photo_eraser", 1200, 860, [](ui::AppFrame& f) {
                 ImageEditor* e = openEditor(f, true);
                 e->openTool(ImageEditorTool::paint);
                 e->setPaintMode(PaintMode::eraser);
             }});
    addShot({"photo_crop_16x9_tilted", 1200, 860, [](ui::AppFrame& f) {
                 ImageEditor* e = openEditor(f, true);
                 e->openTool(ImageEditorTool::cropRotate);
                 // The shape is looked up by its label; if no choice carries it, the crop box
                 // keeps the shape it has.
                 for (const AspectRatioChoice& c : e->config().aspectRatios)
                     if (c.label == "16*9")
                         e->chooseAspect(c);
                 e->setTilt(1.7);
             }});
    addShot({"photo_cropped_and_turned", 1200, 860, [](ui::AppFrame& f) {
                 ImageEditor* e = openEditor(f, true);
                 e->openTool(ImageEditorTool::cropRotate);
                 for (const AspectRatioChoice& c : e->config().aspectRatios)
                     if (c.label == "4*3")
                         e->chooseAspect(c);
                 e->turn();
                 // Shape and turn are chosen while the tool is open. It is closed last so that the
                 // editor itself is pictured, not the crop box.
                 e->closeTool(true);
             }});
    addShot({"photo_leave_tool_question", 600, 860, [](ui::AppFrame& f) {
                 ImageEditor* e = openEditor(f, true);
                 e->openTool(ImageEditorTool::cropRotate);
                 // The turn leaves the open tool with a change in it, so closing brings up the
                 // question on leaving the tool. photo_close_question asks with no tool open and
                 // gets the one about the editor.
                 e->turn();
                 e->requestClose();
             }});
    addShot({"photo_close_question", 1200, 860, [](ui::AppFrame& f) {
                 ImageEditor* e = openEditor(f, true);
                 e->requestClose();
             }});
    return true;
}();

} // namespace
} // namespace orvane::gallery

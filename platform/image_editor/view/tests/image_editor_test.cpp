/*
 * Drives a whole ImageEditor with synthetic mouse and key events and checks the edit state, the
 * host callbacks and the rendered pixels. Each test builds a Host, hands its callbacks to an
 * editor made from generated bytes, shows it, and in all but the unreadable-file case waits until
 * the picture is loaded before acting. Positions are given in frame pixels and go through
 * toCanvas() before being sent, so the tests do not depend on the canvas's scale. Work that
 * finishes in coroutines is awaited with QTRY checks or short waits, which keep the event loop
 * running.
 */
#include "platform/image_editor/image_codec.h"
#include "platform/image_editor/image_render.h"
#include "platform/image_editor/view/image_editor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMap>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace orvane::platform;

namespace {

// At the default size the red block covers 200 x 150 pixels in the top left corner. JPEG is lossy,
// so pixel checks must compare with the decoded result, not with the colours filled in here.
QByteArray photo(int w = 800, int h = 600) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(0x30, 0x60, 0x90));
    QPainter p(&image);
    p.fillRect(0, 0, w / 4, h / 4, Qt::red);
    p.end();
    return encodeJpeg(image, 90);
}

// sendEvent() delivers at once, so the editor has handled the event when this returns. `buttons`
// is the state after the event, which is why a release passes NoButton.
void send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A left-button drag through `points` (canvas pixels).
void drag(QWidget* canvas, const QList<QPointF>& points) {
    // `points` must not be empty, since both front() and back() are read. A single point gives a
    // press and a release with no move.
    send(canvas, QEvent::MouseButtonPress, points.front(), Qt::LeftButton);
    for (qsizetype i = 1; i < points.size(); ++i) {
        // In steps, as a hand moves.
        const QPointF a = points[i - 1], b = points[i];
        // The last step, s = 8, lands exactly on b, so the release comes where the pointer already
        // is.
        for (int s = 1; s <= 8; ++s)
            send(canvas, QEvent::MouseMove, a + (b - a) * (s / 8.0), Qt::LeftButton);
    }
    send(canvas, QEvent::MouseButtonRelease, points.back(), Qt::NoButton);
}

// Stands in for the program around the editor and records what it is told. The callbacks hold
// `this`, so a Host has to outlive its editor; the tests declare it first, so it is destroyed
// last.
struct Host {
    std::optional<QByteArray> result;
    QList<ImageEditorMode> closed;
    int completions = 0;
    TextLayer nextText{"Hello"};

    ImageEditorCallbacks callbacks() {
        ImageEditorCallbacks c;
        c.onImageEditingComplete = [this](QByteArray bytes) {
            result = bytes;
            ++completions;
        };
        c.onCloseEditor = [this](ImageEditorMode mode) { closed << mode; };
        // nextText is read when the editor calls, so a test can change it between two additions.
        c.createTextLayer = [this]() -> QCoro::Task<std::optional<TextLayer>> {
            co_return nextText;
        };
        c.editTextLayer = [](TextLayer layer) -> QCoro::Task<std::optional<TextLayer>> {
            layer.text = "Changed";
            co_return layer;
        };
        return c;
    }
};

// The "Free" choice has no ratio at all. The paint modes are limited to three, with freehand among
// them because the mouse test expects it when Paint opens.
ImageEditorConfig configWithRatios() {
    ImageEditorConfig config;
    config.aspectRatios = {{"Free", std::nullopt, false}, {"16*9", 16.0 / 9.0, false}};
    config.paintModes = {{PaintMode::freehand, "Pen", "edit"},
                         {PaintMode::eraser, "Eraser", "auto_fix_normal"},
                         {PaintMode::moveAndZoom, "Move and zoom", "pan_tool"}};
    return config;
}

// False means no such button is in the bar shown, which lets the caller's QVERIFY fail at its own
// line. The same text can act differently by mode: "Done" leaves a tool, but finishes the picture
// in the main editor.
bool click(ImageEditor& editor, const QString& text) {
    QAbstractButton* b = editor.button(text);
    if (!b)
        return false;
    b->click();
    return true;
}

} // namespace

// Qt Test runs each private slot as a test, except the one ending in _data, which supplies rows to
// its namesake. No editor or host is shared, so the tests do not depend on their order.
class ImageEditorTest : public QObject {
    Q_OBJECT
private slots:
    // The whole round with the mouse: a stroke, the eraser across it, words added and moved,
    // a 16*9 crop, two undos, Done.
    void editWithTheMouse() {
        Host host;
        ImageEditor editor(photo(), configWithRatios(), host.callbacks());
        editor.resize(1000, 800);
        editor.show();
        QSignalSpy drawn(&editor, &ImageEditor::firstFrameDrawn);
        QVERIFY(drawn.wait(5000));
        QVERIFY(editor.isReady());
        QCOMPARE(editor.sourceSize(), QSizeF(800, 600));
        QWidget* canvas = editor.canvas();

        // A stroke across the middle.
        QVERIFY(click(editor, "Paint"));
        QCOMPARE(editor.mode(), ImageEditorMode::paint);
        QCOMPARE(editor.paintMode(), PaintMode::freehand);
        const QPointF left = editor.toCanvas({100, 300}), right = editor.toCanvas({700, 300});
        drag(canvas, {left, right});
        QCOMPARE(editor.state().layers.size(), 1u);
        // This refers into the current state. Any further step may replace that state, so the
        // layer is fetched again after each one.
        const auto& stroke = std::get<PaintStroke>(editor.state().layers[0]);
        QCOMPARE(stroke.pieceCount(), 1);
        QVERIFY(std::abs(stroke.points.front()->x() - 100) < 2);

        // The eraser down through it: one drag, one pass over the line.
        QVERIFY(click(editor, "Eraser"));
        drag(canvas, {editor.toCanvas({400, 200}), editor.toCanvas({400, 400})});
        QCOMPARE(editor.state().layers.size(), 1u);
        // The drag sends eight moves, yet they must be joined into one erased pass on the existing
        // stroke rather than one for each move.
        QCOMPARE(std::get<PaintStroke>(editor.state().layers[0]).erased.size(), 1);
        QVERIFY(click(editor, "Done")); // back to the main editor, keeping both steps
        QCOMPARE(editor.mode(), ImageEditorMode::main);
        QCOMPARE(host.closed, QList<ImageEditorMode>{ImageEditorMode::paint});

        // Words from the host, dragged to the right.
        QVERIFY(click(editor, "Text"));
        // The words come from the host through a coroutine, so they may arrive after the click
        // returns. They go above the stroke, at index 1, and are selected without a further click.
        QTRY_COMPARE(editor.state().layers.size(), 2u);
        QCOMPARE(editor.selectedLayer(), std::optional(1));
        const auto& words = std::get<TextLayer>(editor.state().layers[1]);
        QCOMPARE(words.position, QPointF(400, 300)); // in the middle
        const QPointF from = editor.toCanvas({400, 300});
        drag(canvas, {from, from + QPointF(100, 50)});
        const QPointF moved = std::get<TextLayer>(editor.state().layers[1]).position;
        // The drag is measured in canvas pixels and the position in picture pixels. The bounds
        // hold for any scale below 2: at 1.25, for example, 100 and 50 become 80 and 40, giving
        // about (480, 340).
        QVERIFY(moved.x() > 450 && moved.y() > 320);

        // A 16*9 crop.
        QVERIFY(click(editor, "Crop/ Rotate"));
        QVERIFY(click(editor, "16*9"));
        // The full width is kept: 800 / (16 / 9) = 450 high, and (600 - 450) / 2 = 75 centres it.
        QCOMPARE(editor.state().geometry.crop, QRectF(0, 75, 800, 450));
        QVERIFY(click(editor, "Done"));

        // Undo twice: the crop and the move go, the words stay.
        QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(editor.state().geometry.crop.isEmpty());
        QVERIFY(click(editor, "Undo"));
        QCOMPARE(std::get<TextLayer>(editor.state().layers[1]).position, QPointF(400, 300));
        QTest::keyClick(&editor, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(std::get<TextLayer>(editor.state().layers[1]).position, moved);
        QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(std::get<TextLayer>(editor.state().layers[1]).position, moved);

        // Done: the final picture, then the main editor closes.
        QVERIFY(click(editor, "Done"));
        // Rendering runs off the UI thread, so the result has to be waited for. The close is then
        // checked without another wait, so it must follow the completion directly.
        QTRY_VERIFY(host.result.has_value());
        QCOMPARE(host.closed.back(), ImageEditorMode::main);
        const DecodedPicture out = decodePicture(*host.result);
        // The crop was undone and never redone, so the output has the full 600 rows and not 450.
        QCOMPARE(out.image.size(), QSize(800, 600));
    }

    // Closing with changes asks first; Cancel keeps the editor, OK closes without a result.
    // Closing without changes asks nothing.
    void closeQuestion() {
        Host host;
        ImageEditor editor(photo(), configWithRatios(), host.callbacks());
        editor.resize(900, 700);
        editor.show();
        QTRY_VERIFY(editor.isReady());
        // Closing only tells the host; the editor object lives on, so the same one can be used for
        // the second half.
        editor.requestClose();
        QCOMPARE(host.closed, QList<ImageEditorMode>{ImageEditorMode::main});
        host.closed.clear();

        editor.openTool(ImageEditorTool::cropRotate);
        editor.turn();
        editor.closeTool(true);
        // Leaving the tool has itself reported a close. It is cleared so that the checks below see
        // only the main editor's.
        host.closed.clear();
        editor.requestClose();
        QVERIFY(editor.isAsking());
        QVERIFY(host.closed.isEmpty());
        QVERIFY(click(editor, "Cancel"));
        QVERIFY(!editor.isAsking());
        QVERIFY(host.closed.isEmpty());
        editor.requestClose();
        QVERIFY(click(editor, "OK"));
        QCOMPARE(host.closed, QList<ImageEditorMode>{ImageEditorMode::main});
        QVERIFY(!host.result);
    }

    // Back or Escape in Paint or Crop/Rotate after a stroke or a turn asks first: Cancel (or
    // Escape again) stays in the tool with the work, Discard goes back without it. With
    // nothing done it goes straight back.
    void leavingAToolAsks_data() {
        QTest::addColumn<ImageEditorTool>("tool");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("work");
        QTest::newRow("paint, back") << ImageEditorTool::paint << false << true;
        QTest::newRow("paint, escape") << ImageEditorTool::paint << true << true;
        QTest::newRow("crop, back") << ImageEditorTool::cropRotate << false << true;
        QTest::newRow("crop, escape") << ImageEditorTool::cropRotate << true << true;
        QTest::newRow("paint, nothing done") << ImageEditorTool::paint << false << false;
        QTest::newRow("crop, nothing done") << ImageEditorTool::cropRotate << true << false;
    }
    void leavingAToolAsks() {
        QFETCH(ImageEditorTool, tool);
        QFETCH(bool, escape);
        QFETCH(bool, work);
        Host host;
        ImageEditor editor(photo(), configWithRatios(), host.callbacks());
        editor.resize(1000, 800);
        editor.show();
        QTRY_VERIFY(editor.isReady());
        editor.openTool(tool);
        const ImageEditorMode mode = editor.mode();
        QVERIFY(mode != ImageEditorMode::main);
        if (work && tool == ImageEditorTool::paint)
            drag(editor.canvas(), {editor.toCanvas({100, 300}), editor.toCanvas({700, 300})});
        if (work && tool == ImageEditorTool::cropRotate)
            QVERIFY(click(editor, "Rotate"));
        const ImageEditState done = editor.state();
        // Guards the setup: a row with work must really have changed the edit, or the question
        // would be tested on nothing.
        QCOMPARE(done == ImageEditState{}, !work);
        auto leave = [&] {
            if (escape)
                QTest::keyClick(&editor, Qt::Key_Escape);
            else
                QVERIFY(click(editor, "Back"));
        };
        leave();
        if (!work) {
            QVERIFY(!editor.isAsking());
            QCOMPARE(editor.mode(), ImageEditorMode::main);
            return;
        }
        QVERIFY(editor.isAsking());
        QCOMPARE(editor.mode(), mode);
        QVERIFY(host.closed.isEmpty());
        QVERIFY(click(editor, "Cancel"));
        QVERIFY(!editor.isAsking());
        QCOMPARE(editor.state(), done);
        leave();
        // The question is up at this point, so Escape must dismiss it and not act as a second
        // request to leave.
        QTest::keyClick(&editor, Qt::Key_Escape);
        QVERIFY(!editor.isAsking());
        QCOMPARE(editor.mode(), mode);
        QCOMPARE(editor.state(), done);
        leave();
        QVERIFY(click(editor, "Discard"));
        QCOMPARE(editor.mode(), ImageEditorMode::main);
        // The tool was opened on an untouched picture, so discarding its work brings back the
        // default state.
        QCOMPARE(editor.state(), ImageEditState{});
        // Leaving was requested three times, but the host must hear of one close, from the discard
        // alone.
        QCOMPARE(host.closed, QList<ImageEditorMode>{mode});
        QVERIFY(!editor.isAsking());
    }

    // Words emptied by the host go away; empty new words are not added.
    void emptiedWords() {
        Host host;
        ImageEditor editor(photo(), configWithRatios(), host.callbacks());
        editor.resize(900, 700);
        editor.show();
        QTRY_VERIFY(editor.isReady());
        host.nextText = TextLayer{"Hi"};
        QCoro::Task<> adding = editor.addText();
        QTRY_COMPARE(editor.state().layers.size(), 1u);
        QCoro::Task<> editing = editor.editText(0);
        // The edit replaces layer 0 in place, so the same index is read again.
        QTRY_COMPARE(std::get<TextLayer>(editor.state().layers[0]).text, QString("Changed"));
        host.nextText = TextLayer{""};
        QCoro::Task<> addingEmpty = editor.addText();
        // The expected outcome is that nothing changes, so there is no condition to wait for. The
        // short wait gives a wrongly added layer time to appear.
        QTest::qWait(20);
        QCOMPARE(editor.state().layers.size(), 1u);
    }

    // In the tilt tool a line drawn along a slanted horizon levels it; words turn and grow
    // by their handle.
    void levelLineAndTurningWords() {
        Host host;
        ImageEditor editor(photo(), configWithRatios(), host.callbacks());
        editor.resize(1000, 800);
        editor.show();
        QTRY_VERIFY(editor.isReady());
        QVERIFY(click(editor, "Crop/ Rotate"));
        QVERIFY(click(editor, "Tilt"));
        QVERIFY(editor.tiltLineMode());
        // A horizon falling 5 degrees to the right.
        const QPointF a = editor.toCanvas({100, 300});
        // M_PI / 36 is 5 degrees and y grows downwards, so the line ends near (598, 344), lower on
        // the right.
        const QPointF b = editor.toCanvas(QPointF(100, 300) +
                                          QPointF(std::cos(M_PI / 36), std::sin(M_PI / 36)) * 500);
        drag(editor.canvas(), {a, b});
        // Levelling turns the picture the other way, hence the minus. Rounding tenths accepts
        // about 0.05 degrees of error from the mouse path.
        QCOMPARE(qRound(editor.state().geometry.tilt * 10), -50);
        QVERIFY(cropFits(editor.state().geometry.crop, {800, 600}, -5));
        QVERIFY(click(editor, "Done"));

        QCoro::Task<> adding = editor.addText();
        QTRY_COMPARE(editor.state().layers.size(), 1u);
        const TextLayer before = std::get<TextLayer>(editor.state().layers[0]);
        const QPolygonF outline = textOutline(before, editor.state().geometry, editor.sourceSize());
        // Corner 2 of the outline is where the handle sits. The outline is already in frame
        // pixels, while the layer's position is in source pixels and needs sourceToFrame() first,
        // because the frame is now tilted and cropped.
        const QPointF handle = editor.toCanvas(outline[2]);
        const QPointF centre = editor.toCanvas(
            sourceToFrame(editor.state().geometry, editor.sourceSize()).map(before.position));
        // Out to twice the distance, a quarter turn on.
        const QPointF v = handle - centre;
        // (x, y) to (-y, x) is a quarter turn clockwise on screen. An offset of (30, 10) becomes
        // (-10, 30), then (-20, 60) when doubled, so the scale goes from 1 to 2 and the rotation
        // from 0 to 90.
        drag(editor.canvas(), {handle, centre + QPointF(-v.y(), v.x()) * 2});
        const TextLayer after = std::get<TextLayer>(editor.state().layers[0]);
        QCOMPARE(qRound(after.scale * 10), 20);
        QCOMPARE(qRound(after.rotation), 90);
        QCOMPARE(after.position, before.position);
    }

    // A fast eraser stroke, its pointer seen only where it was pressed, once far off and where
    // it was let go: the circle's whole way between them is erased from the thick lines it
    // crosses at a slant, and the lines stay whole off that way.
    void fastEraserSweepsItsPath() {
        Host host;
        ImageEditor editor(photo(), configWithRatios(), host.callbacks());
        editor.resize(1000, 800);
        editor.show();
        QTRY_VERIFY(editor.isReady());
        QWidget* canvas = editor.canvas();
        // Canvas pixels per picture pixel. Paint widths are set in screen pixels, so the expected
        // sizes in the picture are divided by this.
        const double k = QLineF(editor.toCanvas({0, 0}), editor.toCanvas({1, 0})).length();
        QVERIFY(click(editor, "Paint"));
        editor.setPaintWidth(30);
        const QList<int> rows{220, 330, 450};
        for (int y : rows) {
            // Press and release with no move between them: the release point alone must complete
            // the line.
            send(canvas, QEvent::MouseButtonPress, editor.toCanvas({60, double(y)}),
                 Qt::LeftButton);
            send(canvas, QEvent::MouseButtonRelease, editor.toCanvas({740, double(y)}),
                 Qt::NoButton);
        }
        QCOMPARE(editor.state().layers.size(), 3u);
        QVERIFY(click(editor, "Eraser"));
        editor.setPaintWidth(10);
        const double radius = 15 / k; // the circle shown: one and a half line widths
        // The path meets the row at 220 near x = 252, the one at 330 exactly at its bend b, and
        // the one at 450 near x = 597. Each line is therefore crossed, one of them where two
        // segments join.
        const QPointF a(100, 120), b(420, 330), c(700, 520);
        send(canvas, QEvent::MouseButtonPress, editor.toCanvas(a), Qt::LeftButton);
        send(canvas, QEvent::MouseMove, editor.toCanvas(b), Qt::LeftButton);
        send(canvas, QEvent::MouseButtonRelease, editor.toCanvas(c), Qt::NoButton);
        QCOMPARE(editor.state().layers.size(), 3u);

        // Decoding the same generated bytes gives the same JPEG artefacts as in the editor, so
        // erased pixels can be compared exactly.
        const QImage picture = decodePicture(photo()).image;
        const QImage out =
            renderEdited(picture, editor.sourceSize(), editor.state(), editor.config());
        // Distance from p to the eraser's path, taken as the nearer of its two segments. Clamping
        // t to 0..1 rounds the ends: for (60, 120) the projection falls before a, so t is 0 and
        // the distance is 40.
        auto away = [&](QPointF p) {
            auto toSegment = [p](QPointF from, QPointF to) {
                const QPointF d = to - from;
                const double t = std::clamp(
                    QPointF::dotProduct(p - from, d) / QPointF::dotProduct(d, d), 0., 1.);
                return QLineF(p, from + d * t).length();
            };
            return std::min(toSegment(a, b), toSegment(b, c));
        };
        int erased = 0;
        for (int y : rows)
            for (int dy : {-6, 0, 6}) // the middle of each line and near both its edges
                for (int x = 70; x < 730; ++x) {
                    // The half pixel measures from the pixel's centre. Pixels within 2 of the
                    // circle's edge are left unchecked, as they may be blends of line and picture.
                    const double d = away(QPointF(x + 0.5, y + dy + 0.5));
                    if (d < radius - 2) {
                        QCOMPARE(out.pixel(x, y + dy), picture.pixel(x, y + dy));
                        ++erased;
                    } else if (d > radius + 2) {
                        // White is the editor's starting paint colour, which this test never
                        // changes. The x range stays 10 pixels inside the ends of the lines.
                        QCOMPARE(out.pixelColor(x, y + dy), QColor(Qt::white));
                    }
                }
        // Without this count the loop could pass with no erased pixel ever compared.
        QVERIFY(erased > 60);
    }

    // A picture with see-through parts shows them as a light checkerboard, not as the dark
    // surface; its solid parts show as they are.
    void transparencyShowsAsCheckerboard() {
        QImage image(400, 300, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // The temporary painter is destroyed at the end of this statement, so the drawing is
        // finished before the image is saved. PNG is used because JPEG cannot store transparency.
        QPainter(&image).fillRect(200, 0, 200, 300, Qt::red);
        QTemporaryDir dir;
        const QString path = dir.filePath("see-through.png");
        QVERIFY(image.save(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        Host host;
        ImageEditor editor(file.readAll(), configWithRatios(), host.callbacks());
        editor.resize(1000, 800);
        editor.show();
        QSignalSpy drawn(&editor, &ImageEditor::firstFrameDrawn);
        QVERIFY(drawn.wait(5000));
        const QImage shown = editor.canvas()->grab().toImage();
        const QPoint clear = editor.toCanvas({100, 150}).toPoint();
        // Counts colours in a 40 x 40 patch in the middle of the clear half. Forcing alpha to
        // opaque makes pixels differ by colour alone.
        QMap<QRgb, int> colours;
        for (int y = clear.y() - 20; y < clear.y() + 20; ++y)
            for (int x = clear.x() - 20; x < clear.x() + 20; ++x)
                ++colours[shown.pixel(x, y) | 0xFF000000];
        QCOMPARE(colours.size(), 2); // two shades, squares of each
        for (auto [rgb, count] : colours.asKeyValueRange()) {
            QVERIFY(qGray(rgb) > 180);
            // Of the 1600 pixels each shade must have more than 300, so a thin line or a stray
            // edge does not pass for a checkerboard.
            QVERIFY(count > 300);
        }
        QCOMPARE(shown.pixelColor(editor.toCanvas({300, 150}).toPoint()), QColor(Qt::red));
    }

    // A file that is not a picture shows a sentence and cannot be finished.
    void notAPicture() {
        Host host;
        ImageEditor editor("plain words", configWithRatios(), host.callbacks());
        editor.resize(600, 400);
        editor.show();
        QTest::qWait(50);
        QVERIFY(!editor.isReady());
        QCOMPARE(editor.error(), QString("This file is not a picture that can be opened."));
        // Finishing without a picture must not reach the host's completion callback; the wait
        // gives a wrong call time to arrive.
        QCoro::Task<> finishing = editor.done();
        QTest::qWait(20);
        QVERIFY(!host.result);
        editor.requestClose();
        QCOMPARE(host.closed, QList<ImageEditorMode>{ImageEditorMode::main});
    }
};

// The test drives widgets, so it needs the application object this macro creates. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(ImageEditorTest)
#include "image_editor_test.moc"

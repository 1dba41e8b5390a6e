// Figures for the photo editor on a 12-megapixel JPEG: opening until the first frame is drawn,
// the final rendering with three layers, and the frame time while a stroke is drawn. Each is
// run alternately with its floor (the bare TurboJPEG decode, the decode plus encode) or a peer
// (ImageMagick), several times after a warm-up; medians are printed. Never a test.
#include "platform/image_editor/image_codec.h"
#include "platform/image_editor/image_render.h"
#include "platform/image_editor/view/image_editor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <turbojpeg.h>

using namespace orvane::platform;

namespace {

// Sorts its own copy, so the caller's series keeps its order. An even count gives the upper of the
// two middle values: ten figures yield the sixth smallest. An empty series gives 0, which the
// ImageMagick figure relies on when no convert program was found.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The index is p times the count, cut to a whole number and held to the last element. With 600
// values, p 1.0 gives index 600, which becomes 599, so asking for 1.0 returns the maximum.
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// A photo-like 4000 x 3000 picture: gradients, shapes and fine grain, so the JPEG is as
// large and as slow to decode as a phone's.
QByteArray twelveMegapixels() {
    // The 32-bit format is what lets the grain loop below treat a scan line as an array of QRgb.
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 3000);
    sky.setColorAt(0, QColor(40, 70, 140));
    sky.setColorAt(0.55, QColor(240, 150, 110));
    sky.setColorAt(1, QColor(20, 30, 60));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 60; ++i) {
        p.setBrush(QColor::fromHsv((i * 37) % 360, 120, 200, 120));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF((i * 613) % 4000, (i * 379) % 3000), 80 + i * 3, 60 + i * 2);
    }
    p.end();
    // A fixed seed repeats the same grain on each start, so the decoder is given the same picture
    // from one start to the next.
    QRandomGenerator rng(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // From -8 to 8. One value is added to all three channels, so the grain varies
            // brightness rather than hue, and the clamp stops a channel wrapping round at 0 or
            // 255.
            const int n = int(rng.bounded(17)) - 8;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return encodeJpeg(image, 92, false); // as a camera writes it: 4:2:0
}

// The clock covers the handle, the header, the output buffer and the pixels, so this is the cost
// of one complete decode from bytes in memory. num/denom is the scale the decoder itself applies,
// which must be one TurboJPEG supports.
double bareDecodeMs(const QByteArray& jpeg, int num, int denom) {
    QElapsedTimer t;
    t.start();
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, s = 0, c = 0;
    tjDecompressHeader3(tj, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                        static_cast<unsigned long>(jpeg.size()), &w, &h, &s, &c);
    const tjscalingfactor f{num, denom};
    // TJSCALED rounds up. For 4000 x 3000, 1/2 gives 2000 x 1500 and 1/4 gives 1000 x 750. The
    // buffer holds four bytes a pixel to match TJPF_BGRX, and the pitch of 0 passed below means
    // rows without padding.
    const int sw = TJSCALED(w, f), sh = TJSCALED(h, f);
    std::vector<unsigned char> out(size_t(sw) * size_t(sh) * 4);
    tjDecompress2(tj, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                  static_cast<unsigned long>(jpeg.size()), out.data(), sw, 0, sh, TJPF_BGRX, 0);
    tjDestroy(tj);
    return double(t.nsecsElapsed()) / 1e6;
}

// The stroke runs from x 400 to 3385 and stays within 300 of y 2000, so it lies inside the 4000 x
// 3000 picture.
ImageEditState threeLayers() {
    ImageEditState state;
    PaintStroke pen;
    pen.colour = Qt::white;
    pen.width = 16;
    for (int i = 0; i < 200; ++i)
        pen.points.append(QPointF(400 + i * 15, 2000 + 300 * std::sin(i / 10.0)));
    state.layers.push_back(pen);
    // Copying the pen keeps its 200 points, so the wide highlighter covers the same path.
    PaintStroke marker = pen;
    marker.mode = PaintMode::highlighter;
    marker.colour = QColor(0xFD, 0xD8, 0x35);
    marker.width = 80;
    state.layers.push_back(marker);
    TextLayer words;
    words.text = QStringLiteral("Evening at the bay");
    words.textColour = Qt::black;
    words.backgroundColour = QColor(0xFD, 0xD8, 0x35);
    words.backgroundMode = TextBackgroundMode::boxAndColour;
    words.position = QPointF(2000, 600);
    state.layers.push_back(words);
    return state;
}

// sendEvent returns only after the widget has handled the event, so a timer around this call
// includes the handler's work. The buttons argument is the state after the event, which is why a
// release passes NoButton.
void send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform while QApplication is constructed, so the default has to be in place
    // before that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Read after QApplication has taken its own options out of argv. Text that is not a number
    // counts as 0 and so becomes 3 runs.
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 9;
    QTemporaryDir dir;
    const QByteArray jpeg = twelveMegapixels();
    const QString path = dir.filePath("photo.jpg");
    {
        // The block closes the file, flushing its buffer before the path is read back.
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(jpeg);
    }
    std::printf("12 MP JPEG: %lld bytes, %d runs each after a warm-up\n", qint64(jpeg.size()),
                runs);

    // 1. From the pick (the file's path) to the first frame drawn.
    std::vector<double> open, full, half, quarter;
    // One pass more than runs, because pass 0 is thrown away.
    for (int i = 0; i <= runs; ++i) {
        QElapsedTimer t;
        t.start();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        ImageEditor editor(f.readAll(), ImageEditorConfig{}, ImageEditorCallbacks{});
        editor.resize(1280, 800);
        // Connected before show(), so a first frame drawn straight away is still caught.
        QSignalSpy drawn(&editor, &ImageEditor::firstFrameDrawn);
        editor.show();
        while (drawn.isEmpty() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        const double fullMs = bareDecodeMs(jpeg, 1, 1);
        const double halfMs = bareDecodeMs(jpeg, 1, 2);
        const double quarterMs = bareDecodeMs(jpeg, 1, 4);
        if (i == 0)
            continue; // warm-up
        open.push_back(ms);
        full.push_back(fullMs);
        half.push_back(halfMs);
        quarter.push_back(quarterMs);
    }
    std::printf("open to first frame (1280x800 window): median %.1f ms\n", median(open));
    std::printf("  bare TurboJPEG decode: full %.1f ms, half %.1f ms, quarter %.1f ms\n",
                median(full), median(half), median(quarter));

    // 2. The final rendering with three layers, capped at 2000 px, q90 4:4:4.
    const ImageEditState state = threeLayers();
    const ImageEditorConfig config;
    std::vector<double> render, floor, magick;
    const QString convert = QStandardPaths::findExecutable("convert");
    for (int i = 0; i <= runs; ++i) {
        QElapsedTimer t;
        t.start();
        const RenderedPhoto photo = renderPhoto(jpeg, state, config);
        const double renderMs = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        // The floor decodes for the same 2000 x 1500 size and encodes at quality 90 with the same
        // 4:4:4 sampling, but draws no layers.
        const DecodedPicture decoded = decodePicture(jpeg, QSize(2000, 1500));
        const QByteArray bare = encodeJpeg(decoded.image, 90, true);
        const double floorMs = double(t.nsecsElapsed()) / 1e6;
        double magickMs = 0;
        if (!convert.isEmpty()) {
            t.restart();
            // This time includes starting the process, reading the JPEG from disk and writing the
            // result, unlike the two in-memory figures above.
            QProcess::execute(convert, {path, "-resize", "2000x2000", "-quality", "90",
                                        "-sampling-factor", "4:4:4", dir.filePath("magick.jpg")});
            magickMs = double(t.nsecsElapsed()) / 1e6;
        }
        // A pass in which either side produced no bytes is dropped whole, keeping the render and
        // floor series paired.
        if (i == 0 || photo.jpeg.isEmpty() || bare.isEmpty())
            continue;
        render.push_back(renderMs);
        floor.push_back(floorMs);
        if (magickMs > 0)
            magick.push_back(magickMs);
    }
    std::printf("final render, 3 layers, 2000x1500 q90 4:4:4: median %.1f ms\n", median(render));
    std::printf("  floor (half-scale decode + encode): %.1f ms; ImageMagick convert: %.1f ms\n",
                median(floor), median(magick));

    // 3. Frame time while a stroke is drawn over the picture.
    ImageEditor editor(jpeg, ImageEditorConfig{}, ImageEditorCallbacks{});
    editor.resize(1280, 800);
    editor.show();
    QSignalSpy drawn(&editor, &ImageEditor::firstFrameDrawn);
    drawn.wait(10000);
    editor.openTool(ImageEditorTool::paint);
    // Lets events queued by opening the tool run before the canvas is fetched and timed.
    QCoreApplication::processEvents();
    QWidget* canvas = editor.canvas();
    std::vector<double> frames;
    const QPointF start(200, 300);
    send(canvas, QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (int i = 1; i <= 600; ++i) {
        // The path spans x 200 to 1040 and y 180 to 420, in the canvas's own coordinates.
        const QPointF at = start + QPointF(i * 1.4, 120 * std::sin(i / 25.0));
        QElapsedTimer t;
        t.start();
        send(canvas, QEvent::MouseMove, at, Qt::LeftButton);
        canvas->repaint(); // paints what the move marked, as the next frame would
        frames.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // 840 is 600 steps of 1.4, so the button comes up at the last move's x.
    send(canvas, QEvent::MouseButtonRelease, start + QPointF(840, 0), Qt::NoButton);
    std::printf(
        "frame while drawing a 600-point stroke: median %.2f ms, 95th %.2f ms, max %.2f ms\n",
        median(frames), percentile(frames, 0.95), percentile(frames, 1.0));
    // Started after the release has been handled, so only the repaint is timed. repaint() paints
    // before it returns, where update() would merely queue it.
    QElapsedTimer t;
    t.start();
    canvas->repaint();
    std::printf("first frame after the stroke is kept (cache redrawn): %.1f ms\n",
                double(t.nsecsElapsed()) / 1e6);
    return 0;
}

/*
 * Applies the edits given as options to one photo and writes a JPEG. The words are parsed into
 * plain values first, because crop and text positions are fractions that mean nothing until the
 * picture's size is known; stateOf then turns them into the editor's state in pixels. Rendering
 * runs on a worker thread, and the result replaces the output only after a last look for a stop
 * signal.
 */
#include "cli/command.h"
#include "cli/command_files.h"
#include "cli/command_options.h"
#include "cli/stop_signals.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/input_file.h"
#include "orvane_ffmpeg/work_files.h"
#include "platform/image_editor/image_render.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <array>
#include <cmath>

namespace orvane::cli {
namespace {

using namespace orvane::platform;

// When problem is set, the other fields hold defaults and must not be used.
struct PhotoWords {
    std::optional<QRectF> crop; // fractions of the picture as shown
    int turns = 0;
    bool flip = false;
    double tilt = 0;
    struct Words {
        QString text;
        QPointF at; // fractions of the finished picture
    };
    QList<Words> words;
    QString problem;
};

std::optional<double> numberOf(const QString& word) {
    bool ok = false;
    const double v = word.toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional(v) : std::nullopt;
}

PhotoWords parsePhotoWords(const QStringList& words) {
    PhotoWords p;
    QSet<QString> seen;
    // Words 0 and 1 are IN and OUT, so the options start at 2.
    for (qsizetype i = 2; i < words.size(); ++i) {
        const QString& w = words[i];
        // Words may be put on the photo more than once; every other option says one thing.
        if (w.startsWith("--") && w != "--text" && seen.contains(w))
            return {.problem = givenTwice(w)};
        seen.insert(w);
        // Takes the n words after the option and moves i onto the last of them, so the loop goes
        // on behind them. With --crop at 2, the values are words 3 to 6 and at least 7 words are
        // needed. If too few are left, i stays put. The values are not examined, so the text to
        // draw may itself start with "--".
        auto take = [&](int n) -> std::optional<QStringList> {
            if (i + n >= words.size())
                return std::nullopt;
            QStringList values = words.mid(i + 1, n);
            i += n;
            return values;
        };
        if (w == "--crop") {
            const auto v = take(4);
            std::array<double, 4> f{};
            // When values are missing the loop does not run, and the check after it refuses the
            // option.
            for (int k = 0; v && k < 4; ++k) {
                const auto n = numberOf(v->at(k));
                if (!n || *n < 0 || *n > 1)
                    return {.problem = "--crop takes four fractions from 0 to 1: L T R B."};
                f[size_t(k)] = *n;
            }
            // Equal edges are refused too, so an accepted crop has a width and a height above
            // zero.
            if (!v || f[0] >= f[2] || f[1] >= f[3])
                return {.problem = "--crop takes L T R B with L below R and T below B."};
            p.crop = QRectF(QPointF(f[0], f[1]), QPointF(f[2], f[3]));
        } else if (w == "--turns") {
            const auto v = take(1);
            bool ok = false;
            const int n = v ? v->front().toInt(&ok) : 0;
            if (!ok || n < 0)
                return {.problem = "--turns takes a whole number of quarter turns, 0 or more."};
            // Four quarter turns are none, so 5 becomes 1 and stateOf loops at most three times.
            p.turns = n % 4;
        } else if (w == "--flip") {
            p.flip = true;
        } else if (w == "--tilt") {
            const auto v = take(1);
            const auto n = v ? numberOf(v->front()) : std::nullopt;
            if (!n || std::abs(*n) > kTiltLimit)
                return {.problem = "--tilt takes degrees from -45 to 45."};
            p.tilt = *n;
        } else if (w == "--text") {
            const auto v = take(3);
            const auto x = v ? numberOf(v->at(1)) : std::nullopt;
            const auto y = v ? numberOf(v->at(2)) : std::nullopt;
            if (!x || !y || *x < 0 || *x > 1 || *y < 0 || *y > 1)
                return {.problem = "--text takes the words and X Y as fractions from 0 to 1."};
            p.words.append({v->at(0), QPointF(*x, *y)});
        } else {
            return {.problem = QString("There is no option \"%1\".").arg(w)};
        }
    }
    return p;
}

// The edit the options describe, as the photo editor would hold it.
ImageEditState stateOf(const PhotoWords& p, QSizeF source) {
    ImageEditState state;
    ImageGeometry& g = state.geometry;
    // The order matters: turns, then mirror, then tilt and crop, each step working on the geometry
    // the one before returned.
    for (int i = 0; i < p.turns; ++i)
        g = turned(g, source);
    if (p.flip)
        g = flippedOver(g, source);
    // Crop fractions are measured on the picture after its turns, so they need this size and not
    // the source's. In an unturned 4000 x 3000 picture, L 0.25 and R 0.75 give a left edge of 1000
    // and a width of 2000.
    const QSizeF frame = turnedSize(source, g.turns);
    QRectF crop;
    if (p.crop)
        crop = QRectF(p.crop->left() * frame.width(), p.crop->top() * frame.height(),
                      p.crop->width() * frame.width(), p.crop->height() * frame.height());
    g = tilted(g, source, p.tilt, crop);
    // If the tilt step hands back no crop although one was asked for, the asked one is put in.
    if (g.crop.isEmpty() && !crop.isEmpty())
        g.crop = crop;
    // Read only once tilt and crop are settled, because text is placed within what remains
    // visible. With a visible left edge of 1000 and a width of 2000, X 0.5 is 2000 in the frame;
    // the inverse transform then takes that point back to the source picture, where layers keep
    // their positions.
    const QRectF shown = effectiveCrop(g, source);
    const QTransform toSource = sourceToFrame(g, source).inverted();
    for (const PhotoWords::Words& w : p.words) {
        TextLayer layer;
        layer.text = w.text;
        layer.textColour = Qt::white;
        layer.position = toSource.map(QPointF(shown.left() + w.at.x() * shown.width(),
                                              shown.top() + w.at.y() * shown.height()));
        state.layers.push_back(layer);
    }
    return state;
}

} // namespace

// The same renderer the photo editor's Done uses, so a batch gives what the editor gives.
QCoro::Task<int> photoCommand(const QStringList& arguments, CommandIo& io) {
    const PhotoWords p = parsePhotoWords(arguments);
    if (!p.problem.isEmpty()) {
        io.err << p.problem << '\n';
        co_return WrongUse;
    }
    const QString inPath = arguments.at(0);
    const QString outPath = arguments.at(1);
    if (const auto refused = checkFiles(io, QStringList() << inPath, outPath))
        co_return *refused;
    if (const auto refused =
            checkEnding(io, "photo", outPath, {QStringLiteral("jpg"), QStringLiteral("jpeg")},
                        "a JPEG picture"))
        co_return *refused;
    // A pipe or /dev/zero given as the photo would block here or fill the memory.
    const ffmpeg::ReadFile in = ffmpeg::readInputFile(inPath, ffmpeg::kMaxPictureBytes);
    if (!in.bytes) {
        io.err << in.problem << '\n';
        co_return Failed;
    }
    const QByteArray& bytes = *in.bytes;
    // The size is needed before rendering, to turn the fractions into pixels, and also shows early
    // that the bytes are no picture.
    const std::optional<QSize> source = pictureSize(bytes);
    if (!source) {
        io.err << QStringLiteral("%1 is not a picture that can be opened.").arg(inPath) << '\n';
        co_return Failed;
    }
    // Rendered on a worker, so the loop here still hears Ctrl-C: a stopped run writes nothing.
    const ImageEditState state = stateOf(p, QSizeF(*source));
    // Bytes and state are captured by value, so the worker holds its own and does not depend on
    // this coroutine's variables.
    QFuture<RenderedPhoto> rendering = QtConcurrent::run([bytes, state] {
        ImageEditorConfig config; // quality 90, 4:4:4, at most 2000 x 2000
        return renderPhoto(bytes, state, config);
    });
    const RenderedPhoto photo = co_await rendering;
    // A signal does not cut the render short; it is noticed here once the worker has finished.
    if (stoppingSignal() != 0) {
        io.err << "Stopped; nothing was written.\n";
        co_return Failed;
    }
    if (photo.jpeg.isEmpty()) {
        io.err << QStringLiteral("Could not render %1: %2").arg(inPath, photo.error) << '\n';
        co_return Failed;
    }
    // Written beside the target under a name that fits beside any name, renamed when complete.
    try {
        ffmpeg::FileBeside beside(outPath);
        QFile out(beside.path());
        // write() may only fill the file's buffer, so the flush is part of the test: a full disk
        // has to show before the rename and not after it.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(photo.jpeg) != photo.jpeg.size() || !out.flush())
            throw ffmpeg::CameraMediaException(
                QStringLiteral("Could not write %1: %2.").arg(outPath, out.errorString()));
        out.close();
        // The last point at which a stop leaves the target untouched, as the commit below replaces
        // it.
        if (stoppingSignal() != 0) {
            io.err << "Stopped; nothing was written.\n";
            co_return Failed;
        }
        beside.commit();
    } catch (const ffmpeg::CameraMediaException& e) {
        io.err << e.message() << '\n';
        co_return Failed;
    }
    // Printed only after the commit, so a size on standard output means that the file is in place.
    io.out
        << QString("{\"width\":%1,\"height\":%2}").arg(photo.size.width()).arg(photo.size.height())
        << '\n';
    co_return Done;
}

} // namespace orvane::cli

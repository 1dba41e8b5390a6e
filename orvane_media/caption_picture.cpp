#include "orvane_media/caption_picture.h"

#include "orvane_ffmpeg/camera_media_exception.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvane::media {

namespace {

constexpr int maxLines = 3;

[[noreturn]] void cannotDraw() {
    throw ffmpeg::CameraMediaException(QStringLiteral("Could not draw the caption."));
}

// The lines the text is broken into at `width`, the third one cut short with "…" when the text
// does not fit in three.
QStringList breakLines(const QString& text, const QFont& font, const QFontMetricsF& metrics,
                       double width, QPaintDevice* device) {
    QTextLayout layout(text, font, device);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            if (line.textStart() + line.textLength() < text.size())
                lines << metrics.elidedText(rest, Qt::ElideRight, width);
            else
                lines << rest.trimmed();
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

int captionStripHeight(int w, int h) {
    const double x = std::min(w, h) / 18.0;
    const double height = 1.25 * x * 3 + 0.45 * x * 2 + x * 0.3 + h * 0.08;
    return std::min(int(std::ceil(height)), h);
}

int captionStripTop(int w, int h) {
    return h - captionStripHeight(w, h);
}

QByteArray tgaFromRgba(const QByteArray& pixels, int width, int height) {
    const qsizetype count = qsizetype(width) * height;
    QByteArray tga(18 + count * 4, Qt::Uninitialized);
    uchar* out = reinterpret_cast<uchar*>(tga.data());
    std::memset(out, 0, 18);
    out[2] = 2;
    qToLittleEndian<quint16>(quint16(width), out + 12);
    qToLittleEndian<quint16>(quint16(height), out + 14);
    out[16] = 32;
    out[17] = 0x28;
    // RGBA to BGRA: swap the first and third byte of every pixel, a word at a time so the
    // compiler can vectorise it (this runs over millions of pixels per caption).
    const uchar* in = reinterpret_cast<const uchar*>(pixels.constData());
    uchar* body = out + 18;
    for (qsizetype i = 0; i < count; ++i) {
        quint32 v;
        std::memcpy(&v, in + i * 4, 4);
        v = qFromLittleEndian(v);
        v = (v & 0xff00ff00u) | ((v & 0xffu) << 16) | ((v >> 16) & 0xffu);
        v = qToLittleEndian(v);
        std::memcpy(body + i * 4, &v, 4);
    }
    return tga;
}

QByteArray captionPicture(const QString& text, int w, int h) {
    // Text needs the fonts of a GUI application; without one Qt would abort the process.
    if (w <= 0 || h <= 0 || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        cannotDraw();
    const int stripHeight = captionStripHeight(w, h);
    QImage canvas(w, stripHeight, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        cannotDraw();
    canvas.fill(Qt::transparent);

    // Line breaks in a spoken line are accidents of the transcript, not layout.
    const QString words = text.simplified();
    if (!words.isEmpty()) {
        const double f = std::min(w, h) / 18.0;
        QFont font;
        font.setPixelSize(std::max(1, int(std::lround(f))));
        font.setWeight(QFont::DemiBold);
        const QFontMetricsF metrics(font, &canvas);
        const double maxWidth = 0.86 * w;
        const double lineHeight = 1.25 * f;
        const QStringList lines = breakLines(words, font, metrics, maxWidth, &canvas);

        const double tw = std::min(metrics.horizontalAdvance(words), maxWidth);
        const double th = lines.size() * lineHeight;
        const double p = 0.45 * f;
        const QRectF box((w - (tw + 2 * p)) / 2, stripHeight - 0.08 * h - (th + 2 * p), tw + 2 * p,
                         th + 2 * p);

        QPainter painter(&canvas);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.6f));
        painter.drawRoundedRect(box, p, p);
        painter.setPen(Qt::white);
        painter.setFont(font);
        const double inset = (lineHeight - metrics.height()) / 2 + metrics.ascent();
        for (int k = 0; k < lines.size(); ++k) {
            const double lineWidth = metrics.horizontalAdvance(lines[k]);
            painter.drawText(QPointF(box.left() + p + (tw - lineWidth) / 2,
                                     box.top() + p + k * lineHeight + inset),
                             lines[k]);
        }
    }

    const QImage straight = canvas.convertToFormat(QImage::Format_RGBA8888);
    if (straight.isNull() || straight.sizeInBytes() < qsizetype(w) * stripHeight * 4)
        cannotDraw();
    // 32-bit rows are never padded, so the pixels are one block.
    const QByteArray pixels = QByteArray::fromRawData(
        reinterpret_cast<const char*>(straight.constBits()), qsizetype(w) * stripHeight * 4);
    return tgaFromRgba(pixels, w, stripHeight);
}

} // namespace orvane::media

#include "orvane_media/caption_picture.h"

#include "orvane_edit/text_lines.h"
#include "orvane_ffmpeg/camera_media_exception.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvane::media {

namespace {

constexpr int maxLines = 3;
constexpr int tgaHeaderSize = 18;

// Uncompressed true-colour, 32 bits a pixel with 8 alpha bits, rows from the top.
void writeTgaHeader(uchar* out, int width, int height) {
    std::memset(out, 0, tgaHeaderSize);
    out[2] = 2;
    qToLittleEndian<quint16>(quint16(width), out + 12);
    qToLittleEndian<quint16>(quint16(height), out + 14);
    out[16] = 32;
    out[17] = 0x28;
}

[[noreturn]] void cannotDraw() {
    throw ffmpeg::CameraMediaException(QStringLiteral("Could not draw the caption."));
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
    writeTgaHeader(out, width, height);
    // RGBA to BGRA: swap the first and third byte of every pixel, a word at a time so the
    // compiler can vectorise it (this runs over millions of pixels per caption).
    const uchar* in = reinterpret_cast<const uchar*>(pixels.constData());
    uchar* body = out + tgaHeaderSize;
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
    const qsizetype rowBytes = qsizetype(w) * 4;
    // The strip is clear but for its box, so the TGA starts out all clear and only the box's
    // pixels are written into it: a 1080p strip is millions of pixels, and converting each
    // twice (to straight RGBA, then to TGA order) costs more than drawing the words.
    QByteArray tga(tgaHeaderSize + rowBytes * stripHeight, '\0');
    writeTgaHeader(reinterpret_cast<uchar*>(tga.data()), w, stripHeight);

    // Line breaks in a spoken line are accidents of the transcript, not layout.
    const QString words = text.simplified();
    if (!words.isEmpty()) {
        const double f = std::min(w, h) / 18.0;
        QFont font;
        font.setPixelSize(std::max(1, int(std::lround(f))));
        font.setWeight(QFont::DemiBold);
        QImage measure(1, 1, QImage::Format_ARGB32_Premultiplied);
        const QFontMetricsF metrics(font, &measure);
        const double maxWidth = 0.86 * w;
        const double lineHeight = 1.25 * f;
        const QStringList lines = edit::wrapLines(words, font, maxWidth, maxLines, &measure);

        const double tw = std::min(metrics.horizontalAdvance(words), maxWidth);
        const double th = lines.size() * lineHeight;
        const double p = 0.45 * f;
        const QRectF box((w - (tw + 2 * p)) / 2, stripHeight - 0.08 * h - (th + 2 * p), tw + 2 * p,
                         th + 2 * p);

        // Only the box and its words are painted, on a picture of their own placed at whole
        // pixels (so every pixel comes out as on the full strip): the rest of a 1080p strip is
        // millions of clear pixels not worth painting and converting.
        const QRect area = box.toAlignedRect().adjusted(-2, -2, 2, 2) & QRect(0, 0, w, stripHeight);
        QImage canvas(area.size(), QImage::Format_ARGB32_Premultiplied);
        if (canvas.isNull())
            cannotDraw();
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.translate(-area.topLeft());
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
        painter.end();

        // Straight (not premultiplied) alpha in TGA order: a straight ARGB pixel stored
        // little-endian is blue, green, red, alpha.
        uchar* body = reinterpret_cast<uchar*>(tga.data()) + tgaHeaderSize;
        for (int y = 0; y < area.height(); ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
            uchar* out = body + (area.top() + y) * rowBytes + qsizetype(area.left()) * 4;
            for (int x = 0; x < area.width(); ++x) {
                const QRgb premultiplied = in[x];
                // Clear, black and opaque pixels read the same either way.
                const QRgb straight =
                    ((premultiplied & 0x00ffffffu) == 0 || qAlpha(premultiplied) == 255)
                        ? premultiplied
                        : qUnpremultiply(premultiplied);
                qToLittleEndian<quint32>(straight, out + qsizetype(x) * 4);
            }
        }
    }
    return tga;
}

} // namespace orvane::media

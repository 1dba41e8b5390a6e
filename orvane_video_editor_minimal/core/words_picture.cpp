/*
 * Measures, paints and captures the caption words that lie over the video. paintWords is the
 * shared drawing path: for each caption it takes a font and a rectangle from wordsFont and
 * textRect, lays down a box or a blurred shadow, then the text. The kept picture of WordsCache and
 * the layer for the finished video both come from premultipliedLayer, which calls paintWords under
 * a scale. Positions and sizes stay in units of the shown picture, and the scale alone turns them
 * into pixels. WordsCache keeps state between calls; the functions work from their arguments.
 */
#include "orvane_video_editor_minimal/core/words_picture.h"

#include "orvane_media/caption_picture.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace orvane::video {
namespace {

// The size follows the shorter side, so words keep their share of the picture however large it is
// shown: 640 by 360 with a size factor of 1 gives 0.06 * 360 = 21.6, rounded to 22 pixels. The
// floor of 1 is there because Qt takes no pixel size of zero or less.
QFont wordsFont(const Caption& caption, QSizeF shown) {
    QFont font;
    font.setBold(true);
    const double px = WordsMetrics::kFontShare * std::min(shown.width(), shown.height()) *
                      caption.choice.sizeFactor;
    font.setPixelSize(std::max(1, int(std::lround(px))));
    return font;
}

// Measuring, the shadow and the words all use these same flags; with different ones the lines
// could break elsewhere than where they were measured.
constexpr int kTextFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

// The words' own rectangle, before any box around them.
QRectF textRect(const Caption& caption, QSizeF shown, const QFont& font) {
    const QFontMetricsF metrics(font);
    // A picture 640 wide gives 576 for plain words and 576 - 16 = 560 for boxed ones, so the box
    // with its insets keeps within the same share.
    const double widest = WordsMetrics::kWidthShare * shown.width() -
                          (caption.choice.boxed ? 2 * WordsMetrics::kBoxInsetX : 0);
    // The huge height leaves the width as the limit on wrapping. The floor of 1 keeps the
    // rectangle valid when the picture is so narrow that the insets use it up.
    QRectF bounds = metrics.boundingRect(QRectF(0, 0, std::max(1.0, widest), 1e6), kTextFlags,
                                         caption.choice.text);
    // A single word that cannot be wrapped may measure wider than the limit, so the width is cut
    // back to it.
    bounds.setWidth(std::min(bounds.width(), std::max(1.0, widest)));
    const QPointF centre(caption.position.x() * shown.width(),
                         caption.position.y() * shown.height());
    bounds.moveCenter(centre);
    return bounds;
}

// A soft edge by three box blurs, close enough to a gaussian of the same radius.
void blurAlpha(QImage& image, int radius) {
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    // Each row or column is copied here first, because the running sum still needs old values
    // after the image has been overwritten.
    std::vector<int> line(size_t(std::max(w, h)));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[size_t(x)] = qAlpha(row[x]);
            // The sum covers 2 * radius + 1 pixels and slides along by adding one and dropping
            // one, so the cost per pixel does not grow with the radius. Past the edges the border
            // pixel is repeated. With radius 1, alphas 0 0 255 0 0 become 0 85 85 85 0 after one
            // run along the row.
            int sum = 0;
            for (int x = -radius; x <= radius; ++x)
                sum += line[size_t(std::clamp(x, 0, w - 1))];
            for (int x = 0; x < w; ++x) {
                row[x] = qRgba(0, 0, 0, sum / (2 * radius + 1));
                sum += line[size_t(std::min(x + radius + 1, w - 1))] -
                       line[size_t(std::max(x - radius, 0))];
            }
        }
        // The same sliding sum down each column, working on the rows' result.
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y)
                line[size_t(y)] = qAlpha(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]);
            int sum = 0;
            for (int y = -radius; y <= radius; ++y)
                sum += line[size_t(std::clamp(y, 0, h - 1))];
            for (int y = 0; y < h; ++y) {
                reinterpret_cast<QRgb*>(image.scanLine(y))[x] =
                    qRgba(0, 0, 0, sum / (2 * radius + 1));
                sum += line[size_t(std::min(y + radius + 1, h - 1))] -
                       line[size_t(std::max(y - radius, 0))];
            }
        }
    }
}

// The shadow of unboxed words: black at 54 %, blurred, not offset. Drawn at the painter's
// device scale so the blur looks the same on the page and in the 1920-pixel picture.
void paintShadow(QPainter& painter, const QRectF& rect, const QFont& font, const QString& text) {
    const QTransform toDevice = painter.worldTransform();
    // The square root of the determinant is the painter's scale: a scale of 3 both ways gives 9,
    // hence 3, and the blur of 3 units becomes 9 pixels. The floor keeps a collapsed transform
    // from giving zero.
    const double scale = std::max(1e-3, std::sqrt(std::abs(toDevice.determinant())));
    const int blur = std::max(1, int(std::lround(WordsMetrics::kShadowBlur * scale)));
    // Six units are added on each side so the blur has room to fade outside the words.
    const QRectF area =
        rect.adjusted(-2 * WordsMetrics::kShadowBlur, -2 * WordsMetrics::kShadowBlur,
                      2 * WordsMetrics::kShadowBlur, 2 * WordsMetrics::kShadowBlur);
    const QSize pixels(std::max(1, int(std::ceil(area.width() * scale))),
                       std::max(1, int(std::ceil(area.height() * scale))));
    // blurAlpha reads and writes the pixels as QRgb, which this format matches.
    QImage shadow(pixels, QImage::Format_ARGB32);
    shadow.fill(Qt::transparent);
    {
        // The inner block ends this painter before blurAlpha touches the pixels directly.
        QPainter p(&shadow);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(scale, scale);
        p.translate(-area.topLeft());
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(rect, kTextFlags, text);
    }
    blurAlpha(shadow, blur);
    // The opacity multiplies what the painter already had and is restored afterwards, so the words
    // drawn next are not faded.
    painter.save();
    painter.setOpacity(painter.opacity() * WordsMetrics::kShadowOpacity);
    painter.drawImage(area, shadow);
    painter.restore();
}

} // namespace

// The shadow of unboxed words spreads beyond this rectangle and is not counted in it.
QRectF wordsBox(const Caption& caption, QSizeF shown) {
    const QRectF text = textRect(caption, shown, wordsFont(caption, shown));
    if (!caption.choice.boxed)
        return text;
    return text.adjusted(-WordsMetrics::kBoxInsetX, -WordsMetrics::kBoxInsetY,
                         WordsMetrics::kBoxInsetX, WordsMetrics::kBoxInsetY);
}

void paintWords(QPainter& painter, const std::vector<Caption>& captions, QSizeF shown) {
    if (shown.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const Caption& caption : captions) {
        const QFont font = wordsFont(caption, shown);
        const QRectF text = textRect(caption, shown, font);
        if (caption.choice.boxed) {
            const QRectF box = text.adjusted(-WordsMetrics::kBoxInsetX, -WordsMetrics::kBoxInsetY,
                                             WordsMetrics::kBoxInsetX, WordsMetrics::kBoxInsetY);
            painter.setPen(Qt::NoPen);
            painter.setBrush(caption.choice.colour);
            painter.drawRoundedRect(box, WordsMetrics::kBoxRadius, WordsMetrics::kBoxRadius);
        } else {
            paintShadow(painter, text, font, caption.choice.text);
        }
        painter.setFont(font);
        painter.setPen(caption.choice.ink());
        painter.drawText(text, kTextFlags, caption.choice.text);
    }
    painter.restore();
}

namespace {

QImage premultipliedLayer(const std::vector<Caption>& captions, QSizeF shown, double scale,
                          QImage::Format format) {
    const QSize pixels(int(std::lround(shown.width() * scale)),
                       int(std::lround(shown.height() * scale)));
    // A side that rounds to zero gives a null image, which callers must expect.
    if (pixels.isEmpty())
        return {};
    QImage image(pixels, format);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    paintWords(painter, captions, shown);
    return image;
}

// The smallest rectangle holding every pixel that is not wholly transparent.
QRect coveredPixels(const QImage& image) {
    // The edges start inside out, so the first covered pixel sets all four. If right is still -1
    // at the end, nothing was covered.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

QImage wordsLayer(const std::vector<Caption>& captions, QSizeF shown, double scale) {
    // FFmpeg's overlay takes straight alpha.
    return premultipliedLayer(captions, shown, scale, QImage::Format_RGBA8888_Premultiplied)
        .convertToFormat(QImage::Format_RGBA8888);
}

const QImage& WordsCache::picture(const std::vector<Caption>& captions, QSizeF shown,
                                  double scale) {
    if (captions == m_captions && shown == m_shown && scale == m_scale)
        return m_picture;
    // The inputs are stored before the early returns, so an empty result is remembered as well.
    // The returned reference is to the member and shows new content after a call with other
    // inputs.
    m_captions = captions;
    m_shown = shown;
    m_scale = scale;
    m_picture = QImage();
    m_at = QPointF();
    if (captions.empty() || !(scale > 0))
        return m_picture;
    // The screen's own format, so drawing it is a plain blend.
    const QImage layer =
        premultipliedLayer(captions, shown, scale, QImage::Format_ARGB32_Premultiplied);
    const QRect covered = coveredPixels(layer);
    if (covered.isEmpty())
        return m_picture;
    m_picture = layer.copy(covered);
    m_picture.setDevicePixelRatio(scale);
    // Layer pixels are device pixels divided by the scale: a cut starting at (300, 90) with scale
    // 2 goes at (150, 45).
    m_at = QPointF(covered.topLeft()) / scale;
    return m_picture;
}

double wordsPictureScale(QSizeF shown) {
    const double longer = std::max(shown.width(), shown.height());
    // Written as a negation so that a NaN size ends here too.
    if (!(longer > 0))
        return 1;
    // 640 by 360 gives 1920 / 640 = 3; 2560 by 1440 would give 0.75 and stays at 1.
    return std::max(1.0, WordsMetrics::kPictureSide / longer);
}

std::optional<QByteArray> wordsPicture(const std::vector<Caption>& captions, QSizeF shown) {
    if (captions.empty() || shown.isEmpty())
        return std::nullopt;
    const QImage layer = wordsLayer(captions, shown, wordsPictureScale(shown));
    // A very thin picture can pass the check above and still round to no pixels: 4000 by 0.4 keeps
    // scale 1 and its height becomes 0.
    if (layer.isNull())
        return std::nullopt;
    QByteArray pixels;
    pixels.reserve(qsizetype(layer.width()) * layer.height() * 4);
    for (int y = 0; y < layer.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(layer.constScanLine(y)), layer.width() * 4);
    return media::tgaFromRgba(pixels, layer.width(), layer.height());
}

} // namespace orvane::video

#pragma once
#include "orvane_video_editor_minimal/core/video_edit_state.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <vector>

class QPainter;

namespace orvane::video {

// Sizes of a piece of words on a shown picture, in its pixels.
struct WordsMetrics {
    static constexpr double kWidthShare = 0.9; // of the picture's width at most
    static constexpr double kFontShare = 0.06; // of the picture's shorter side, times the size
    static constexpr double kBoxRadius = 8;
    static constexpr double kBoxInsetX = 8;
    static constexpr double kBoxInsetY = 4;
    static constexpr double kShadowBlur = 3;
    static constexpr double kShadowOpacity = 0.54;
    // The words picture's longer side.
    static constexpr double kPictureSide = 1920;
};

// Where a piece of words sits on a picture shown at `shown`: the box it covers (the words and,
// when boxed, their box), centred on its position.
QRectF wordsBox(const Caption& caption, QSizeF shown);

// Draws the pieces in list order (later ones on top) onto a painter whose units are pixels of
// a picture shown at `shown`. The page and the words picture both draw through this, so the
// finished video shows the words where the page showed them.
void paintWords(QPainter& painter, const std::vector<Caption>& captions, QSizeF shown);

// The words layer of a picture shown at `shown`, captured at `scale` pixels per shown pixel:
// transparent but for the words, their boxes and shadows. Straight (not premultiplied) RGBA.
QImage wordsLayer(const std::vector<Caption>& captions, QSizeF shown, double scale);

// The words of a layer drawn once and kept while the words, the layer's size and its scale
// stay as they are. A playing video repaints the layer with every frame, and laying out the
// words and blurring their shadows each time cost a whole core on a 720p clip; drawing the
// kept picture is a copy of the few pixels the words cover.
class WordsCache {
public:
    // The words' picture at `scale` device pixels per layer pixel (its device pixel ratio),
    // cut to the pixels the words cover; null when they cover none.
    const QImage& picture(const std::vector<Caption>& captions, QSizeF shown, double scale);
    // Where the picture goes on the layer, in layer pixels.
    QPointF at() const { return m_at; }

private:
    std::vector<Caption> m_captions;
    QSizeF m_shown;
    double m_scale = 0;
    QImage m_picture;
    QPointF m_at;
};

// The scale that brings the layer's longer side to 1920 pixels; never below 1.
double wordsPictureScale(QSizeF shown);

// The words laid over the video on Done, as TGA bytes of wordsLayer at wordsPictureScale;
// nothing without words or without a layer size.
std::optional<QByteArray> wordsPicture(const std::vector<Caption>& captions, QSizeF shown);

} // namespace orvane::video

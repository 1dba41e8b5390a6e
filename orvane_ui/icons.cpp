#include "orvane_ui/icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QRawFont>
#include <utility>
#include <vector>

namespace orvane::ui {
namespace {

constexpr auto iconFamily = "Material Icons";

// The icon face at its design size, read straight from its TrueType file. Asked for by family,
// fontconfig hands over Debian's WOFF2 copy of the font, which FreeType unpacks on every load:
// a tenth of the program's start-up. Without the file (another system) the family is used.
const QRawFont& iconFace() {
    static const QRawFont face = [] {
        const char* const candidates[] = {
            "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf",
        };
        for (const char* path : candidates) {
            QRawFont raw(QString::fromLatin1(path), 24);
            if (raw.isValid())
                return raw;
        }
        QFont byFamily(QString::fromLatin1(iconFamily));
        byFamily.setPixelSize(24);
        byFamily.setStyleStrategy(QFont::NoFontMerging);
        return QRawFont::fromFont(byFamily);
    }();
    return face;
}

// One icon's glyph: its outline at `pixelSize` with the origin on the baseline, its advance,
// and the face's ascent and descent at that size.
struct IconGlyph {
    QPainterPath outline;
    double advance = 0;
    double ascent = 0;
    double descent = 0;
};

IconGlyph iconGlyph(Icon icon, double pixelSize) {
    QRawFont face = iconFace();
    face.setPixelSize(qMax(1.0, pixelSize));
    IconGlyph g;
    g.ascent = face.ascent();
    g.descent = face.descent();
    const QList<quint32> indexes = face.glyphIndexesForString(QString(QChar(char16_t(icon))));
    if (indexes.isEmpty() || indexes.first() == 0)
        return g; // no such icon in this font: draw nothing rather than a box
    g.outline = face.pathForGlyph(indexes.first());
    const QList<QPointF> advances = face.advancesForGlyphIndexes(indexes);
    g.advance = advances.isEmpty() ? 0 : advances.first().x();
    return g;
}

} // namespace

QPixmap iconPixmap(Icon icon, int size, const QColor& colour, qreal devicePixelRatio) {
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(iconPath(icon, QRectF(0, 0, size, size)), colour);
    return pm;
}

namespace {

// Draws an icon only when a size of it is first shown, and keeps what it drew. Made eagerly,
// four pixmaps per icon (two scales, normal and disabled) were a tenth of the first window's
// building, most of them never shown.
class GlyphIconEngine : public QIconEngine {
public:
    GlyphIconEngine(Icon icon, const QColor& colour, int size)
        : m_icon(icon), m_colour(colour), m_size(size) {}

    // Never larger than its design size, as with a pixmap of that size.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        return size.boundedTo(QSize(m_size, m_size));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        const QSize actual = size.boundedTo(QSize(m_size, m_size));
        const int side = qMin(actual.width(), actual.height());
        if (side <= 0)
            return {};
        const bool faded = mode == QIcon::Disabled;
        const Drawn key{side, scale, faded};
        for (const auto& [drawn, pixmap] : m_drawn)
            if (drawn == key)
                return pixmap;
        QColor colour = m_colour;
        if (faded)
            colour.setAlphaF(m_colour.alphaF() * 0.38);
        const QPixmap pixmap = iconPixmap(m_icon, side, colour, scale);
        m_drawn.emplace_back(key, pixmap);
        return pixmap;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap pm = scaledPixmap(rect.size(), mode, state, scale);
        const QSize shown = pm.deviceIndependentSize().toSize();
        const QPoint corner(rect.x() + (rect.width() - shown.width()) / 2,
                            rect.y() + (rect.height() - shown.height()) / 2);
        painter->drawPixmap(QRect(corner, shown), pm);
    }
    QIconEngine* clone() const override { return new GlyphIconEngine(*this); }
    QString key() const override { return QStringLiteral("orvane-glyph"); }

private:
    struct Drawn {
        int side;
        qreal scale;
        bool faded;
        bool operator==(const Drawn&) const = default;
    };
    Icon m_icon;
    QColor m_colour;
    int m_size;
    std::vector<std::pair<Drawn, QPixmap>> m_drawn; // a handful: sizes times scales
};

} // namespace

QIcon makeIcon(Icon icon, const QColor& colour, int size) {
    return QIcon(new GlyphIconEngine(icon, colour, size));
}

QPainterPath iconPath(Icon icon, const QRectF& box) {
    // Centred the way text is with AlignCenter: by the advance across, by the line height down.
    const IconGlyph g = iconGlyph(icon, qMin(box.width(), box.height()));
    const double x = box.center().x() - g.advance / 2;
    const double baseline = box.center().y() - (g.ascent + g.descent) / 2 + g.ascent;
    return g.outline.translated(x, baseline);
}

} // namespace orvane::ui

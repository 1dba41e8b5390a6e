#include "orvane_ui/icons.h"

#include "orvane_ui/theme.h"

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

QColor inkColour(Ink ink, const AppTheme& theme, bool disabled) {
    const ColorScheme& s = theme.scheme;
    if (disabled && ink != Ink::white && ink != Ink::whiteDim && ink != Ink::onInverseSurface)
        return withAlpha(s.onSurface, 0.38);
    switch (ink) {
    case Ink::onSurface:
        return s.onSurface;
    case Ink::onSurfaceVariant:
        return s.onSurfaceVariant;
    case Ink::primary:
        return s.primary;
    case Ink::onPrimary:
        return s.onPrimary;
    case Ink::error:
        return s.error;
    case Ink::onInverseSurface:
        return disabled ? withAlpha(s.onInverseSurface, 0.38) : s.onInverseSurface;
    case Ink::onSecondaryContainer:
        return s.onSecondaryContainer;
    case Ink::white:
        return disabled ? QColor(255, 255, 255, 97) : QColor(Qt::white);
    case Ink::whiteDim:
        return QColor(255, 255, 255, disabled ? 60 : 138);
    }
    return s.onSurface;
}

QColor inkColour(Ink ink, bool disabled) {
    return inkColour(ink, Theme::current(), disabled);
}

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

// Draws an icon when a size of it is shown, in the colour its ink has at that moment, and keeps
// each drawing by its colour: a change of theme finds the colours of the new theme among them or
// draws them once. Made eagerly, four pixmaps per icon (two scales, normal and disabled) were a
// tenth of the first window's building, most of them never shown.
class GlyphIconEngine : public QIconEngine {
public:
    GlyphIconEngine(Icon icon, Ink ink, int size) : m_icon(icon), m_ink(ink), m_size(size) {}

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
        const Drawn key{side, scale, inkColour(m_ink, mode == QIcon::Disabled).rgba()};
        for (const auto& [drawn, pixmap] : m_drawn)
            if (drawn == key)
                return pixmap;
        const QPixmap pixmap = iconPixmap(m_icon, side, QColor::fromRgba(key.colour), scale);
        if (m_drawn.size() >= 16) // both themes' colours at a few sizes; anything more is stale
            m_drawn.erase(m_drawn.begin());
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
        QRgb colour;
        bool operator==(const Drawn&) const = default;
    };
    Icon m_icon;
    Ink m_ink;
    int m_size;
    std::vector<std::pair<Drawn, QPixmap>> m_drawn;
};

} // namespace

QIcon makeIcon(Icon icon, Ink ink, int size) {
    return QIcon(new GlyphIconEngine(icon, ink, size));
}

IconView::IconView(Icon icon, Ink ink, int size, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_ink(ink), m_size(size) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void IconView::setIcon(Icon icon) {
    if (icon != m_icon) {
        m_icon = icon;
        update();
    }
}

void IconView::setInk(Ink ink) {
    if (ink != m_ink) {
        m_ink = ink;
        update();
    }
}

void IconView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(iconPath(m_icon, QRectF(rect())), inkColour(m_ink, !isEnabled()));
}

QPainterPath iconPath(Icon icon, const QRectF& box) {
    // Centred the way text is with AlignCenter: by the advance across, by the line height down.
    const IconGlyph g = iconGlyph(icon, qMin(box.width(), box.height()));
    const double x = box.center().x() - g.advance / 2;
    const double baseline = box.center().y() - (g.ascent + g.descent) / 2 + g.ascent;
    return g.outline.translated(x, baseline);
}

} // namespace orvane::ui

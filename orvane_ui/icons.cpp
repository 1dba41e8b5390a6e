#include "orvane_ui/icons.h"

#include <QPainter>
#include <QRawFont>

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

QIcon makeIcon(Icon icon, const QColor& colour, int size) {
    QIcon result;
    for (qreal dpr : {1.0, 2.0})
        result.addPixmap(iconPixmap(icon, size, colour, dpr));
    QColor faded = colour;
    faded.setAlphaF(colour.alphaF() * 0.38);
    for (qreal dpr : {1.0, 2.0})
        result.addPixmap(iconPixmap(icon, size, faded, dpr), QIcon::Disabled);
    return result;
}

QPainterPath iconPath(Icon icon, const QRectF& box) {
    // Centred the way text is with AlignCenter: by the advance across, by the line height down.
    const IconGlyph g = iconGlyph(icon, qMin(box.width(), box.height()));
    const double x = box.center().x() - g.advance / 2;
    const double baseline = box.center().y() - (g.ascent + g.descent) / 2 + g.ascent;
    return g.outline.translated(x, baseline);
}

} // namespace orvane::ui

#include "orvane_ui/icons.h"

#include <QFile>
#include <QFontDatabase>
#include <QPainter>

namespace orvane::ui {
namespace {

QString family() {
    static const QString name = [] {
        // Installed system-wide the font is already known; registering the file again costs
        // a tenth of the program's start-up.
        if (QFontDatabase::hasFamily(QStringLiteral("Material Icons")))
            return QStringLiteral("Material Icons");
        const char* const candidates[] = {
            "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf",
        };
        for (const char* path : candidates) {
            if (!QFile::exists(path))
                continue;
            const int id = QFontDatabase::addApplicationFont(path);
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                return families.first();
        }
        return QStringLiteral("Material Icons");
    }();
    return name;
}

} // namespace

QFont iconFont(double pixelSize) {
    QFont f(family());
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QPixmap iconPixmap(Icon icon, int size, const QColor& colour, qreal devicePixelRatio) {
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour);
    p.setFont(iconFont(size));
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString(QChar(char16_t(icon))));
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
    // Same placement as drawText with AlignCenter, so the path and the pixmap line up.
    const QFont font = iconFont(qMin(box.width(), box.height()));
    const QFontMetricsF metrics(font);
    const QString glyph{QChar(char16_t(icon))};
    const double x = box.center().x() - metrics.horizontalAdvance(glyph) / 2;
    const double baseline = box.center().y() - metrics.height() / 2 + metrics.ascent();
    QPainterPath path;
    path.addText(x, baseline, font, glyph);
    return path;
}

} // namespace orvane::ui

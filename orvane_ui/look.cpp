/*
 * Cards, badges, icon circles and a spinner paint themselves from the theme in force at each
 * paint, so a repaint is enough to follow a theme change. A bevelled panel first asks `keptBevel`
 * for a finished drawing, which all panels of the same look share, and calls `paintBevel` itself
 * when it gets a null pixmap. `OrvaneCard` lays its hover, press and focus marks over that result,
 * so these states never enter the cache. The cache is static and has no lock, which ties it to the
 * GUI thread. The two moving parts, the spinner's timer and the pulse's animation, run between
 * their widget's show and hide events.
 */
#include "orvane_ui/look.h"

#include "orvane_ui/accessibility.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <algorithm>
#include <deque>
#include <utility>

namespace orvane::ui {

// The gradient runs corner to corner in the painter's coordinates, so `box` must be the box of the
// shape being filled; another box would shift the colours.
QLinearGradient OrvaneColors::soft(double opacity, const QRectF& box) {
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0.0, withAlpha(QColor::fromRgba(violet), opacity));
    g.setColorAt(0.55, withAlpha(QColor::fromRgba(orchid), opacity));
    g.setColorAt(1.0, withAlpha(QColor::fromRgba(apricot), opacity));
    return g;
}

QColor OrvaneTint::inkOn(const AppTheme& theme, const QColor& colour) {
    return theme.dark ? colour : mix(colour, theme.scheme.onSurface, 0.15);
}

// The tint is laid over the theme's surface colour, not over what is really behind the widget.
QColor OrvaneTint::fillOn(const AppTheme& theme, const QColor& colour) {
    return over(withAlpha(colour, theme.dark ? 0.28 : 0.16), theme.scheme.surface);
}

namespace {

// A scheme may leave `surfaceContainerLowest` unset. Both the drawing and the cache key take the
// colour from here, so they cannot disagree.
QColor bevelBody(const AppTheme& theme) {
    return theme.scheme.surfaceContainerLowest.isValid() ? theme.scheme.surfaceContainerLowest
                                                         : theme.scheme.surface;
}

} // namespace

// `body` is the card without its shadow, and the caller must leave room around it. The widest ring
// grows by 3 px and sits 4 px lower, so it reaches 3 px past the sides and 7 px past the bottom.
void paintBevel(QPainter& p, const QRectF& body, double radius, const AppTheme& theme) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Shadow 4 px down with a soft edge: a few widening rings stand in for the blur.
    const double shadowAlpha = theme.dark ? 0.5 : 0.12;
    constexpr int rings = 5;
    // The rings are translucent and overlap, so the shadow is darkest where all five lie on each
    // other. On a light theme each has alpha 255 * 0.12 / 6, rounded to 5.
    for (int i = rings; i >= 1; --i) {
        const double spread = i * 1.0;
        p.setBrush(QColor(0, 0, 0, qRound(255 * shadowAlpha / (rings + 1))));
        p.drawRoundedRect(
            body.translated(0, 4).adjusted(-spread + 2, -spread + 2, spread - 2, spread - 2),
            radius + spread - 2, radius + spread - 2);
    }
    // The rim: the outer shape in the soft gradient, showing as a 1 px coloured edge.
    p.setBrush(OrvaneColors::soft(0.24, body));
    p.drawRoundedRect(body, radius, radius);
    // The body, lit from the top.
    const QColor base = bevelBody(theme);
    // Inset by the rim's 1 px, with a radius 1 px smaller so that both corners share a centre and
    // the rim keeps an even width.
    const QRectF inner = body.adjusted(1, 1, -1, -1);
    QLinearGradient light(inner.topLeft(), inner.bottomLeft());
    light.setColorAt(0.0, over(withAlpha(Qt::white, theme.dark ? 0.06 : 0.75), base));
    light.setColorAt(0.35, base);
    light.setColorAt(1.0, over(withAlpha(Qt::black, theme.dark ? 0.12 : 0.03), base));
    p.setBrush(light);
    p.drawRoundedRect(inner, radius - 1, radius - 1);
    p.restore();
}

// Returns a null pixmap for an empty size or one too large to keep; the caller must then paint
// directly. Entries are ordered by last use, newest first.
QPixmap keptBevel(QSize size, double radius, const AppTheme& theme, qreal scale) {
    // Everything the drawing depends on: the rim's colours are the same on every theme.
    struct Look {
        QSize size;
        double radius;
        qreal scale;
        bool dark;
        QRgb body;
        bool operator==(const Look&) const = default;
    };
    // A few screens' worth of cards; a panel taller than a screen is painted each time instead.
    constexpr qsizetype keptBytes = 16 << 20;
    // Counted in device pixels of 4 bytes: 1024 x 1024 just fits, which at scale 2 is a card of
    // 512 x 512.
    constexpr qsizetype largestKept = 4 << 20;
    static std::deque<std::pair<Look, QPixmap>> kept;
    static qsizetype bytes = 0;
    // Pixmaps are let go while the application still stands, not among the program's statics.
    static const bool clearedAtExit = [] {
        // Runs when the application object is destroyed. The static initialiser around it
        // registers it once, however often the function is called.
        qAddPostRoutine([] {
            kept.clear();
            bytes = 0;
        });
        return true;
    }();
    Q_UNUSED(clearedAtExit);
    const auto bytesOf = [](QSize pixels) {
        // The cast comes first so that the product is worked out in `qsizetype` and cannot
        // overflow an `int`.
        return qsizetype(pixels.width()) * pixels.height() * 4;
    };

    const QSize pixels = (QSizeF(size) * scale).toSize();
    if (pixels.isEmpty() || bytesOf(pixels) > largestKept)
        return {};
    const Look look{size, radius, scale, theme.dark, bevelBody(theme).rgba()};
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->first == look) {
            if (it != kept.begin())
                std::rotate(kept.begin(), it, it + 1);
            // After the rotation `it` no longer points at the match, which is now at the front.
            return kept.front().second;
        }
    }
    QPixmap drawn(pixels);
    // Set before painting, so that `paintBevel` works in logical pixels at any scale.
    drawn.setDevicePixelRatio(scale);
    drawn.fill(Qt::transparent);
    {
        // The painter has to end before the pixmap is copied into the cache, hence the inner
        // scope.
        QPainter p(&drawn);
        paintBevel(p, QRectF(QPointF(), QSizeF(size)).marginsRemoved(bevelShadowMargins), radius,
                   theme);
    }
    kept.emplace_front(look, drawn);
    bytes += bytesOf(pixels);
    // Drops the least recently used drawings. The new one is at most a quarter of the limit, so it
    // is never dropped itself.
    while (bytes > keptBytes) {
        bytes -= bytesOf(kept.back().second.size());
        kept.pop_back();
    }
    return drawn;
}

OrvaneBevel::OrvaneBevel(QWidget* parent, double radius)
    : QWidget(parent), m_radius(radius), m_layout(new QVBoxLayout(this)) {
    // The extra pixel keeps the contents off the coloured rim.
    const QMargins m = bevelShadowMargins + QMargins(1, 1, 1, 1);
    m_layout->setContentsMargins(m);
    m_layout->setSpacing(0);
}

void OrvaneBevel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPixmap kept = keptBevel(size(), m_radius, Theme::current(), devicePixelRatioF());
    if (!kept.isNull())
        p.drawPixmap(QPoint(), kept);
    else
        paintBevel(p, QRectF(rect()).marginsRemoved(bevelShadowMargins), m_radius,
                   Theme::current());
}

OrvaneCard::OrvaneCard(QWidget* parent, QMargins innerSpace) : OrvaneBevel(parent, 16) {
    // Added to the margins the base class has set; replacing them would put the contents over the
    // shadow.
    content()->setContentsMargins(content()->contentsMargins() + innerSpace);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setAccessibleRole(this, QAccessible::PushButton);
}

void OrvaneCard::setTappable(bool tappable) {
    m_tappable = tappable;
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A press under way is forgotten, so its release does not count as a tap even if the card is
    // tappable again by then.
    m_pressed = false;
    update();
}

void paintFocusRing(QPainter& p, const QRectF& box, double radius) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Theme::scheme().primary, 2));
    // A 2 px pen straddles its path, so an inset of 1 px puts the ring's outer edge exactly on
    // `box`.
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    p.restore();
}

void OrvaneCard::paintEvent(QPaintEvent* e) {
    // The base class opens and closes its own painter, so this must come before the one below: a
    // widget takes one painter at a time.
    OrvaneBevel::paintEvent(e);
    if (!m_tappable || !(m_hover || m_pressed || hasFocus()))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor tint = Theme::scheme().onSurface;
    p.setBrush(withAlpha(tint, m_pressed ? 0.12 : 0.06));
    const QRectF body = QRectF(rect()).marginsRemoved(bevelShadowMargins);
    p.drawRoundedRect(body, 16, 16);
    if (hasFocus())
        paintFocusRing(p, body, 16);
}

void OrvaneCard::mousePressEvent(QMouseEvent* e) {
    // The event is not passed to the base class, which would ignore it; it stays accepted, so the
    // release comes to this card too.
    if (m_tappable && e->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
}

void OrvaneCard::mouseReleaseEvent(QMouseEvent* e) {
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    // The signal goes out last, after the pressed state is cleared and the repaint requested.
    // Letting go outside the card cancels the tap.
    if (wasPressed && m_tappable && rect().contains(e->position().toPoint()))
        emit tapped();
}

void OrvaneCard::enterEvent(QEnterEvent*) {
    m_hover = true;
    update();
}

void OrvaneCard::leaveEvent(QEvent*) {
    m_hover = false;
    m_pressed = false;
    update();
}

void OrvaneCard::keyPressEvent(QKeyEvent* e) {
    if (m_tappable &&
        (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
        emit tapped();
        return;
    }
    // Other keys, and all keys while the card is not tappable, go on to the base class so that a
    // parent can use them.
    OrvaneBevel::keyPressEvent(e);
}

NeonIcon::NeonIcon(Icon icon, int size, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_size(size) {
    setFixedSize(size, size);
    // Presses go through to what lies beneath, so an icon on a card does not swallow the card's
    // tap.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NeonIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF box(0, 0, m_size, m_size);
    p.setBrush(OrvaneColors::gradient(box));
    p.drawPath(iconPath(m_icon, box));
}

OrvaneIconCircle::OrvaneIconCircle(Icon icon, std::optional<QColor> colour, int size,
                                   QWidget* parent)
    : QWidget(parent), m_icon(icon), m_colour(colour), m_size(size) {
    setFixedSize(size, size);
}

void OrvaneIconCircle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = Theme::current();
    // The fallback is looked up at each paint and so follows the theme. A fixed colour stays, but
    // its ink and fill still adapt to light or dark.
    const QColor tint = m_colour.value_or(theme.scheme.primary);
    const QColor ink = OrvaneTint::inkOn(theme, tint);
    p.setBrush(OrvaneTint::fillOn(theme, tint));
    p.setPen(QPen(withAlpha(ink, 0.7), 1.5));
    // Inset by half the 1.5 px pen, so the outline is not clipped at the widget's edge.
    p.drawEllipse(QRectF(0.75, 0.75, m_size - 1.5, m_size - 1.5));
    const double iconSize = 0.52 * m_size;
    const QRectF box((m_size - iconSize) / 2, (m_size - iconSize) / 2, iconSize, iconSize);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(iconPath(m_icon, box));
}

OrvaneBadge::OrvaneBadge(Icon icon, QWidget* parent) : QWidget(parent), m_icon(icon) {
    setFixedSize(38, 38);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OrvaneBadge::setDot(bool dot) {
    m_dot = dot;
    update();
}

void OrvaneBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Measured for the fixed 38 px: 0.7 is half the outline's 1.4 px pen, and 0.7 + 36.6 + 0.7 is
    // 38. Another widget size needs new numbers here and below.
    const QRectF outer(0.7, 0.7, 36.6, 36.6);
    // Glow: a faint orchid halo just inside the widget's edge.
    p.setPen(QPen(withAlpha(QColor::fromRgba(OrvaneColors::orchid), 0.22 / 2), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(outer);
    p.setPen(QPen(QBrush(OrvaneColors::soft(0.85, outer)), 1.4));
    const ColorScheme& s = Theme::scheme();
    p.setBrush(s.surfaceContainerLowest.isValid() ? s.surfaceContainerLowest : s.surface);
    p.drawEllipse(outer);
    const QRectF iconBox(9.5, 9.5, 19, 19);
    p.setPen(Qt::NoPen);
    p.setBrush(OrvaneColors::gradient(iconBox));
    p.drawPath(iconPath(m_icon, iconBox));
    if (m_dot) {
        // Drawn last to lie over the outline, flush with the top right corner: 26 + 12 = 38.
        p.setBrush(s.error);
        p.drawEllipse(QRectF(26, 0, 12, 12));
    }
}

OrvaneBusyDot::OrvaneBusyDot(QWidget* parent, int size) : QWidget(parent), m_size(size) {
    setFixedSize(size, size);
}

void OrvaneBusyDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::WindowText), 2, Qt::SolidLine, Qt::RoundCap));
    const QRectF box(1, 1, m_size - 2, m_size - 2);
    // `drawArc` counts in sixteenths of a degree, anticlockwise; the minus sign makes the
    // three-quarter ring turn clockwise.
    p.drawArc(box, -m_angle * 16, 270 * 16);
}

void OrvaneBusyDot::showEvent(QShowEvent*) {
    // Zero means no timer. A second show event without this check would start another timer and
    // lose the first one's id, leaving it running.
    if (!m_timer)
        m_timer = startTimer(16);
}

void OrvaneBusyDot::hideEvent(QHideEvent*) {
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
}

void OrvaneBusyDot::timerEvent(QTimerEvent*) {
    // 6 degrees every 16 ms is 60 steps, or about one second, for a full turn.
    m_angle = (m_angle + 6) % 360;
    update();
}

OrvanePulse::OrvanePulse(QWidget* target, int periodMs)
    : QObject(target), m_target(target), m_effect(new QGraphicsOpacityEffect(target)),
      m_animation(new QPropertyAnimation(m_effect, "opacity", this)) {
    // The target takes ownership of the effect and deletes any it had before, so a widget can
    // carry only one.
    target->setGraphicsEffect(m_effect);
    m_animation->setDuration(periodMs);
    // Starts and ends at full opacity so that the endless loop has no jump; the dimmest point,
    // 0.35, falls halfway through the period.
    m_animation->setKeyValueAt(0.0, 1.0);
    m_animation->setKeyValueAt(0.5, 0.35);
    m_animation->setKeyValueAt(1.0, 1.0);
    m_animation->setEasingCurve(QEasingCurve::InOutSine);
    m_animation->setLoopCount(-1);
    target->installEventFilter(this);
    // A target already on screen sends no show event that would start the animation.
    if (target->isVisible())
        m_animation->start();
}

OrvanePulse::~OrvanePulse() {
    m_animation->stop();
}

bool OrvanePulse::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_target) {
        if (event->type() == QEvent::Show)
            m_animation->start();
        else if (event->type() == QEvent::Hide)
            m_animation->stop();
    }
    // The filter only watches; returning true would keep these events from the target.
    return false;
}

} // namespace orvane::ui

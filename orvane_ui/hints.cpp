/*
 * Gathers the tooltips of the controls that can be seen around a given widget and shows them
 * together as callouts over the dimmed window. find() walks the widget tree and drops controls
 * that are hidden, faded out, clipped away or covered. show() must call it before the overlay
 * entry exists, then shifts the boxes into the overlay's coordinates and hands them to a
 * HintsRoute. The route's panel, a HintsView, computes a layout on each resize, and painting and
 * clicks both read that stored layout. A press outside the callouts, the pill or Escape ends in
 * HintsView::close(), which dismisses the route at once or after a fade.
 */
#include "orvane_ui/hints.h"

#include "orvane_ui/icons.h"
#include "orvane_ui/modal.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/notification_bar.h"
#include "orvane_ui/overlay.h"
#include "orvane_ui/theme.h"
#include "orvane_ui/typography.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTextDocumentFragment>

namespace orvane::ui {

using hints::Hint;
using hints::Layout;
using hints::Placed;
using hints::Side;

namespace {

// HintsRoute takes this as its object name and shownOver() casts on a match, so no other kind of
// overlay entry may carry it.
constexpr const char* routeName = "orvaneHints";
constexpr int fadeMs = 150;
constexpr double bottomInset = 0; // a desktop window has no safe-area insets

// isHidden() is true just for the widget that was itself hidden, not for the children that vanish
// with it, so the whole parent chain has to be asked.
bool invisible(const QWidget* w) {
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (p->isHidden())
            return true;
        // A widget faded to zero still counts as shown and is still found by childAt(), so neither
        // isHidden() nor onTop() would rule it out. The test is for exactly 0: a control at
        // opacity 0.01 keeps its hint.
        if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(p->graphicsEffect());
            fade && fade->isEnabled() && fade->opacity() == 0)
            return true;
    }
    return false;
}

// The part of `w` that its parents do not clip away, in the window's coordinates.
QRectF visibleBox(const QWidget* w, const QWidget* window) {
    QRectF box(QPointF(w->mapTo(window, QPoint(0, 0))), QSizeF(w->size()));
    // Each parent cuts the box further: a control 100 px wide inside a parent that ends after 60
    // px leaves a box 60 px wide. The window itself is not applied here; hintOf() does that with
    // `screen`.
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        box = box.intersected(QRectF(QPointF(p->mapTo(window, QPoint(0, 0))), QSizeF(p->size())));
    return box;
}

// Whether most of the box shows the control itself rather than something laid over it: a
// 3 × 3 grid of points is hit-tested and at least 6 must reach the control.
bool onTop(const QWidget* w, const QWidget* window, const QRectF& box) {
    // The centres of the box's thirds: a box 30 px wide is probed at 5, 15 and 25 px from its
    // left, so the edges, where rounding could hit a neighbour, are avoided.
    constexpr double fractions[] = {1.0 / 6, 0.5, 5.0 / 6};
    int counted = 0, left = 9;
    for (double fy : fractions) {
        for (double fx : fractions) {
            const QPointF at(box.left() + box.width() * fx, box.top() + box.height() * fy);
            const QWidget* hit = window->childAt(at.toPoint());
            if (!hit)
                hit = window;
            // A hit on a child of the control or on one of its parents counts as reaching it. What
            // counts against it is a widget from another branch of the tree, such as a sibling
            // laid over it.
            if (hit == w || hit->isAncestorOf(w) || w->isAncestorOf(hit))
                ++counted;
            --left;
            if (counted >= 6)
                return true;
            // Stops as soon as 6 is out of reach, which is at the fourth miss: after 2 hits and 4
            // misses, 3 points are left and 2 + 3 is below 6.
            if (counted + left < 6)
                return false;
        }
    }
    return false;
}

// The tests run from cheap to dear, with the hit-testing last. Nothing is returned for a control
// without tooltip text or size, or one that is not really seen.
std::optional<Hint> hintOf(const QWidget* w, const QWidget* window, const QRectF& screen) {
    QString text = w->toolTip();
    // Callouts are measured and drawn as plain text, so markup is stripped first. A tooltip made
    // of markup alone becomes empty and gives no hint.
    if (Qt::mightBeRichText(text))
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    text = text.trimmed();
    if (text.isEmpty() || w->width() <= 0 || w->height() <= 0)
        return std::nullopt;
    // From here on the box is the visible part alone, so onTop() wants 6 of 9 points of what is
    // left after clipping, not of the whole control.
    const QRectF box = visibleBox(w, window).intersected(screen);
    // A sliver under 2 px, as of a control scrolled almost out of view, is not worth a ring.
    if (box.isEmpty() || box.width() < 2 || box.height() < 2)
        return std::nullopt;
    if (invisible(w) || !onTop(w, window, box))
        return std::nullopt;
    return Hint{text, box};
}

// A widget is offered to addDistinct() before its children. A widget without a hint does not end
// the walk, since its children may have hints of their own.
void visit(const QWidget* w, const QWidget* window, const QRectF& screen, std::vector<Hint>& out) {
    if (auto hint = hintOf(w, window, screen))
        hints::addDistinct(out, std::move(*hint));
    for (const QObject* child : w->children())
        if (child->isWidgetType())
            visit(static_cast<const QWidget*>(child), window, screen, out);
}

// show() asks this once and the view keeps the answer, so a change of the setting while hints are
// open affects the next showing.
bool reduceMotion() {
    // Each desktop's own answer follows for its own build.
    if (!ModalEntry::animationsEnabled())
        return true; // NOLINT(readability-simplify-boolean-expr)
#ifdef Q_OS_WIN
    // Windows reports the "show animations" choice as its UI effects.
    return !QApplication::isEffectEnabled(Qt::UI_General);
#else
    return false; // the platform does not say
#endif
}

// A scheme may leave the inverse colours unset. The fallback pair here and in calloutTextColour()
// is onSurface with surface, so box and text still contrast; change both together.
QColor calloutColour() {
    const ColorScheme& s = Theme::scheme();
    return s.inverseSurface.isValid() ? s.inverseSurface : s.onSurface;
}

QColor calloutTextColour() {
    const ColorScheme& s = Theme::scheme();
    return s.onInverseSurface.isValid() ? s.onInverseSurface : s.surface;
}

// A soft shadow under a rounded box: rings of fading black around it.
void softShadow(QPainter& p, const QRectF& box, double radius, double blur, double opacity) {
    p.save();
    p.setPen(Qt::NoPen);
    // The filled shapes lie on top of one another, so darkness builds up towards the box. For a
    // whole-number blur the alphas add up to `opacity`: with blur 6 and opacity 0.25 they run from
    // about 0.012 for the outermost to 0.071 for the innermost. The fills also cover the inside of
    // the box, so the caller has to draw the box afterwards.
    for (int i = int(blur); i >= 1; --i) {
        const double grow = i;
        QColor c(0, 0, 0);
        c.setAlphaF(opacity * (1.0 - double(i) / (blur + 1)) / blur * 2);
        p.setBrush(c);
        // The extra 1 px moves each ring down, which makes the shadow heavier below the box than
        // above it.
        p.drawRoundedRect(box.adjusted(-grow, -grow + 1, grow, grow + 1), radius + grow,
                          radius + grow);
    }
    p.restore();
}

// The bottom layer: the dim, a ring around every control and the pointers of the callouts.
struct HintsPainter {
    // Held by reference, so a HintsPainter must not outlive the layout; paintEvent() makes one for
    // a single call.
    const Layout& layout;
    QColor callout;
    QColor dim;

    void paint(QPainter& p, const QRectF& area) const {
        p.fillRect(area, dim);
        p.setRenderHint(QPainter::Antialiasing);
        for (const Placed& placed : layout.placed) {
            const QRectF ring = placed.target.adjusted(-2, -2, 2, 2);
            QColor white(Qt::white);
            white.setAlphaF(0.9);
            p.setPen(QPen(white, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(ring, 8, 8);
            if (placed.callout)
                pointer(p, *placed.callout, ring, placed.side);
        }
    }

    // Draws an arrowhead on the callout's edge and, if there is room, a line from its tip to the
    // ring. `c` is the callout box and `side` tells where it sits relative to the ring.
    void pointer(QPainter& p, const QRectF& c, const QRectF& ring, Side side) const {
        QPointF start, end;
        const auto keepX = [&](double x) {
            // Keeps the arrow's base off the rounded corners. The inner std::max covers a callout
            // narrower than 24 px, where the upper bound would fall below the lower one and
            // std::clamp would be undefined.
            return std::clamp(x, c.left() + 12, std::max(c.left() + 12, c.right() - 12));
        };
        const auto keepY = [&](double y) {
            return std::clamp(y, c.top() + 8, std::max(c.top() + 8, c.bottom() - 8));
        };
        // A callout pushed aside by its neighbours may not reach across its ring: the
        // pointer then slants to the ring's nearest point instead of ending beside it.
        const auto onRingX = [&](double x) {
            return x >= ring.left() && x <= ring.right() ? x : ring.center().x();
        };
        const auto onRingY = [&](double y) {
            return y >= ring.top() && y <= ring.bottom() ? y : ring.center().y();
        };
        switch (side) {
        case Side::above:
            // Starts 1 px inside the callout. The callouts are painted after the pointers, so the
            // overlap is covered and no gap shows at the edge.
            start = {keepX(ring.center().x()), c.bottom() - 1};
            end = {onRingX(start.x()), ring.top()};
            break;
        case Side::below:
            start = {keepX(ring.center().x()), c.top() + 1};
            end = {onRingX(start.x()), ring.bottom()};
            break;
        case Side::left:
            start = {c.right() - 1, keepY(ring.center().y())};
            end = {ring.left(), onRingY(start.y())};
            break;
        case Side::right:
            start = {c.left() + 1, keepY(ring.center().y())};
            end = {ring.right(), onRingY(start.y())};
            break;
        }
        // The arrowhead points straight out of the callout's edge.
        const QPointF axis = side == Side::above   ? QPointF(0, 1)
                             : side == Side::below ? QPointF(0, -1)
                             : side == Side::left  ? QPointF(1, 0)
                                                   : QPointF(-1, 0);
        // The distance from callout to ring measured along the arrow's direction, ignoring any
        // sideways slant. Zero or less means the two touch or overlap, and then there is nothing
        // to point across.
        const double a = QPointF::dotProduct(end - start, axis);
        if (a <= 0)
            return;
        const QPointF across(-axis.y(), axis.x());
        // The head is 7 px long, or shorter if the ring is nearer. For a callout above whose
        // bottom is at 100 and a ring whose top is at 120, the start is at 99, `a` is 21, the tip
        // is at 106 and the line covers 106 to 120.
        const QPointF tip = start + axis * std::min(a, 7.0);
        QPainterPath triangle;
        triangle.moveTo(start + across * 6);
        triangle.lineTo(tip);
        triangle.lineTo(start - across * 6);
        triangle.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(callout);
        p.drawPath(triangle);
        if (a > 8) {
            p.setPen(QPen(callout, 2));
            p.drawLine(tip, end);
        }
    }
};

// "Click anywhere to close hints": a pill at the bottom, and a button to assistive technology.
class ClosePill : public QAbstractButton {
public:
    explicit ClosePill(QWidget* parent) : QAbstractButton(parent) {
        setText("Click anywhere to close hints");
        setAccessibleName(text());
        setAccessibleDescription("live");
        // The focus has to stay on the HintsView, whose keyPressEvent() handles Escape.
        setFocusPolicy(Qt::NoFocus);
        Typography::style(this, TextRole::bodyMedium, 600);
    }
    QSize sizeHint() const override {
        const QFontMetrics m(font());
        // Left margin, icon, gap, text, right margin. paintEvent() repeats these numbers, so they
        // change together; its text slot comes out 4 px wider than the measured text.
        return {16 + 18 + 8 + m.horizontalAdvance(text()) + 20, std::max(18, m.height()) + 20};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(calloutColour());
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        const QColor ink = calloutTextColour();
        p.drawPixmap(16, (height() - 18) / 2,
                     iconPixmap(Icon::touch, 18, ink, devicePixelRatioF()));
        p.setPen(ink);
        p.setFont(font());
        p.drawText(QRect(16 + 18 + 8, 0, width() - 42 - 16, height()), Qt::AlignVCenter, text());
    }
};

// The callouts, badges, leftovers box and the closing pill over the dimmed screen.
class HintsView : public QWidget {
public:
    HintsView(std::vector<Hint> hints, bool reduceMotion)
        : m_hints(std::move(hints)), m_reduceMotion(reduceMotion), m_pill(new ClosePill(this)) {
        setFocusPolicy(Qt::StrongFocus);
        ModalEntry::autofocus(this);
        connect(m_pill, &QAbstractButton::clicked, this, [this] { close(); });
    }

    // Reached from the pill, a press and Escape alike. m_closing turns repeated calls during the
    // fade into no-ops, so only one fade-out is started.
    void close() {
        ModalEntry* route = ModalEntry::of(this);
        if (!route || route->isClosed() || m_closing)
            return;
        m_closing = true;
        if (m_reduceMotion) {
            route->dismiss();
            return;
        }
        auto* fade = new QGraphicsOpacityEffect(this);
        // Replaces, and so deletes, an effect that fadeIn() may still be running; closing during
        // the fade-in therefore starts again from full opacity.
        setGraphicsEffect(fade);
        auto* animation = new QPropertyAnimation(fade, "opacity", this);
        animation->setDuration(fadeMs);
        animation->setStartValue(1.0);
        animation->setEndValue(0.0);
        // The route may be gone before the fade ends; the guard is then null and dismiss() is
        // skipped.
        QPointer<ModalEntry> guard(route);
        connect(animation, &QPropertyAnimation::finished, this, [guard] {
            if (guard)
                guard->dismiss();
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }

    void fadeIn() {
        if (m_reduceMotion)
            return;
        auto* fade = new QGraphicsOpacityEffect(this);
        // Set before the effect is installed, so that no frame is painted at full opacity first.
        fade->setOpacity(0);
        setGraphicsEffect(fade);
        auto* animation = new QPropertyAnimation(fade, "opacity", this);
        animation->setDuration(fadeMs);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        connect(animation, &QPropertyAnimation::finished, this, [this] {
            // The effect is dropped once the view is opaque, which spares later repaints the
            // detour through an offscreen image. While closing it must stay, because the effect in
            // place is then the one that close() animates.
            if (!m_closing)
                setGraphicsEffect(nullptr);
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        // The same hints, laid out again for the new size.
        m_layout = hints::layoutAll(m_hints, QSizeF(size()), QMarginsF(),
                                    Typography::font(TextRole::titleMedium, 700),
                                    Typography::font(TextRole::bodyMedium, 600));
        const QSize pill = m_pill->sizeHint();
        // Centred, with 16 px below it: in a view 600 px high a pill of 38 px gets its top at 546.
        m_pill->setGeometry((width() - pill.width()) / 2,
                            height() - int(bottomInset) - 16 - pill.height(), pill.width(),
                            pill.height());
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor callout = calloutColour();
        const QColor ink = calloutTextColour();
        // Dim, rings and pointers come first, so that callouts, badges and the leftovers box cover
        // them. An alpha of 89 out of 255 darkens by about 35 %.
        HintsPainter{m_layout, callout, QColor(0, 0, 0, 89)}.paint(p, QRectF(rect()));

        // Callouts may overlap, so the selected one is left out of the loop and added last, which
        // paints it over the others.
        std::vector<int> order;
        for (int i = 0; i < int(m_layout.placed.size()); ++i)
            if (m_layout.placed[i].callout && i != m_selected)
                order.push_back(i);
        if (m_selected >= 0)
            order.push_back(m_selected);
        const QFontMetricsF calloutMetrics(m_layout.calloutFont);
        for (int i : order) {
            const QRectF box = *m_layout.placed[i].callout;
            softShadow(p, box, 12, 6, 0.25);
            p.setPen(i == m_selected ? QPen(Qt::white, 1.5) : QPen(Qt::NoPen));
            p.setBrush(callout);
            p.drawRoundedRect(box, 12, 12);
            p.setPen(ink);
            p.setFont(m_layout.calloutFont);
            // The lines as they were measured, each centred in the box.
            const double textWidth = box.width() - 2 * hints::calloutPadX;
            double y = box.top() + hints::calloutPadY;
            // Font and width limit have to be the ones the layout measured with; otherwise the
            // text could break into a different number of lines than the box has room for.
            for (const QString& line :
                 hints::calloutLines(m_hints[i].label, m_layout.calloutFont,
                                     m_layout.calloutWidthLimit - 2 * hints::calloutPadX)) {
                p.drawText(QRectF(box.left() + hints::calloutPadX, y, textWidth,
                                  calloutMetrics.lineSpacing()),
                           Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, line);
                y += calloutMetrics.lineSpacing();
            }
        }

        // Indexes into m_hints and placed. Position k gives the number k + 1 both on the badge and
        // in the list below, which is how a reader matches them.
        const std::vector<int> leftovers = m_layout.leftovers();
        QFont number = font();
        number.setPixelSize(11); // badges keep their size whatever the text size
        number.setBold(true);
        for (int k = 0; k < int(leftovers.size()); ++k) {
            const QRectF& r = m_layout.placed[leftovers[k]].target;
            // Sits on the control's top right corner but stays inside the view: in a view 800 px
            // wide, a target ending at 795 would put the badge at 781 and the clamp brings it to
            // 780. The inner std::max keeps the bounds in order when the view is smaller than a
            // badge.
            const QRectF badge(std::clamp(r.right() - 14, 0.0, std::max(0.0, width() - 20.0)),
                               std::clamp(r.top() - 6, 0.0, std::max(0.0, height() - 20.0)), 20,
                               20);
            p.setPen(QPen(Qt::white, 1.5));
            p.setBrush(callout);
            p.drawEllipse(badge);
            p.setPen(ink);
            p.setFont(number);
            p.drawText(badge, Qt::AlignCenter, QString::number(k + 1));
        }

        if (m_layout.leftoversBox) {
            const QRectF box = *m_layout.leftoversBox;
            softShadow(p, box, 12, 6, 0.25);
            p.setPen(Qt::NoPen);
            p.setBrush(callout);
            p.drawRoundedRect(box, 12, 12);
            const QFontMetricsF list(m_layout.listFont);
            p.setFont(m_layout.listFont);
            p.setPen(ink);
            const double inner = box.width() - 24;
            double y = box.top() + 8;
            const int n = int(leftovers.size());
            // The list is cut at leftoverLines although the badges are not, so higher numbers
            // appear on controls without a line here. With 3 too many, the closing line reads "and
            // 3 more".
            for (int k = 0; k < std::min(n, hints::leftoverLines); ++k) {
                const QString line =
                    QString::number(k + 1) + " · " + m_hints[leftovers[k]].label.simplified();
                p.drawText(QRectF(box.left() + 12, y, inner, list.lineSpacing()),
                           Qt::AlignLeft | Qt::AlignTop,
                           list.elidedText(line, Qt::ElideRight, inner));
                y += list.lineSpacing();
            }
            if (n > hints::leftoverLines)
                p.drawText(QRectF(box.left() + 12, y, inner, list.lineSpacing()),
                           Qt::AlignLeft | Qt::AlignTop,
                           QString("and %1 more").arg(n - hints::leftoverLines));
        }
    }

    void mousePressEvent(QMouseEvent* e) override {
        e->accept();
        const QPointF at = e->position();
        // Unselected callouts are painted in rising order, so going backwards finds the upper one
        // of two that overlap.
        for (int i = int(m_layout.placed.size()) - 1; i >= 0; --i) {
            const auto& c = m_layout.placed[i].callout;
            if (c && c->contains(at)) {
                // A tapped callout comes to the front; the hints stay.
                m_selected = i;
                update();
                return;
            }
        }
        // Everything that is not a callout closes the hints, including the badges and the
        // leftovers box.
        close();
    }

    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) {
            e->accept();
            close();
            return;
        }
        QWidget::keyPressEvent(e);
    }

private:
    // Shares its indexes with m_layout.placed, m_selected and the leftovers, so it must not be
    // reordered or shortened once the view exists.
    std::vector<Hint> m_hints;
    bool m_reduceMotion;
    ClosePill* m_pill;
    Layout m_layout;
    // Index of the callout brought to the front, or -1 for none.
    int m_selected = -1;
    bool m_closing = false;
};

// The hints as one modal piece on the window's overlay: it keeps the focus while open and
// fades in and out unless motion is to be reduced.
class HintsRoute : public ModalEntry {
public:
    HintsRoute(std::vector<Hint> hints, bool reduceMotion)
        : ModalEntry(new HintsView(std::move(hints), reduceMotion), false, 0.0) {
        setObjectName(routeName);
        setAccessibleName("Close hints");
    }

protected:
    // The panel fills the whole entry, so the dim covers it all and a press anywhere reaches the
    // view.
    void place() override { panel()->setGeometry(rect()); }
    void opened() override { static_cast<HintsView*>(panel())->fadeIn(); }
};

} // namespace

// The boxes returned are in window coordinates. A null context gives an empty list.
std::vector<Hint> OrvaneHints::find(const QWidget* context) {
    std::vector<Hint> out;
    if (!context)
        return out;
    const QWidget* window = context->window();
    const QRectF screen(QPointF(0, 0), QSizeF(window->size()));
    const QWidget* root = window;
    // When the context belongs to a navigator's route, the walk starts at that route's page, so
    // controls outside the page give no hints. Hit-testing still uses the whole window, so
    // something lying over the page hides what it covers.
    if (Navigator* navigator = Navigator::of(context))
        if (Route* route = navigator->routeOf(context); route && route->page())
            root = route->page();
    visit(root, window, screen, out);
    hints::sortForReading(out);
    return out;
}

// Completes when the modal entry's task does. It returns early without showing callouts if the
// context is null or not visible, if no hints are found, or if there is no overlay.
QCoro::Task<> OrvaneHints::show(QWidget* context) {
    if (!context || !context->isVisible())
        co_return;
    // Has to come before the route is created: the view would lie over the controls and onTop()
    // would reject them.
    std::vector<Hint> found = find(context);
    if (found.empty()) {
        NotificationBar::show(context, "No hints on this screen.");
        co_return;
    }
    Overlay* overlay = Overlay::of(context);
    if (!overlay)
        co_return;
    // From the window's coordinates into the overlay's.
    const QPointF offset = overlay->window()->mapTo(context->window(), QPoint(0, 0));
    // With an offset of (0, 30), a target at y 100 in the window lands at y 70 in the overlay.
    for (Hint& hint : found)
        hint.target.translate(-offset);
    auto task = ModalEntry::run(context, new HintsRoute(std::move(found), reduceMotion()));
    co_await std::move(task);
}

// Gives the open hints entry, or null. One that is still fading out can be returned too, since
// close() calls dismiss() only after the fade.
QWidget* OrvaneHints::shownOver(const QWidget* context) {
    Overlay* overlay = context ? Overlay::of(context) : nullptr;
    if (!overlay)
        return nullptr;
    for (QWidget* entry : overlay->entries())
        if (entry->objectName() == routeName && !static_cast<ModalEntry*>(entry)->isClosed())
            return entry;
    return nullptr;
}

} // namespace orvane::ui

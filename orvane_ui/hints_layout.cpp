#include "orvane_ui/hints_layout.h"

#include "orvane_edit/text_lines.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace orvane::ui::hints {
namespace {

constexpr double edge = 8;    // callouts keep this far from the window's sides
constexpr double gap = 10;    // between a control and its callout
constexpr double tierGap = 4; // between stacked tiers of callouts

// The area two boxes share; the pass asks this some hundred thousand times for a busy
// screen, so it stays free of QRectF's normalising.
double overlapArea(const QRectF& a, const QRectF& b) {
    const double w = std::min(a.x() + a.width(), b.x() + b.width()) - std::max(a.x(), b.x());
    if (w <= 0)
        return 0;
    const double h = std::min(a.y() + a.height(), b.y() + b.height()) - std::max(a.y(), b.y());
    return h <= 0 ? 0 : w * h;
}

bool overlaps(const QRectF& a, const QRectF& b) {
    return overlapArea(a, b) > 0;
}

struct Candidate {
    QRectF rect;
    Side side;
    double cost;
};

void setPixelSize(QFont& font, double px) {
    font.setPixelSize(std::max(1, int(std::lround(px))));
}

double pixelSize(const QFont& font, double fallback) {
    if (font.pixelSize() > 0)
        return font.pixelSize();
    if (font.pointSizeF() > 0)
        return font.pointSizeF() * 96.0 / 72.0;
    return fallback;
}

} // namespace

std::vector<int> Layout::leftovers() const {
    std::vector<int> out;
    for (int i = 0; i < int(placed.size()); ++i)
        if (!placed[i].callout)
            out.push_back(i);
    return out;
}

QStringList calloutLines(const QString& text, const QFont& font, double width, int maxLines) {
    if (text.isEmpty() || maxLines <= 0)
        return {};
    width = std::max(1.0, width);
    // Most tooltips are a few words on one line: no need to break them.
    if (!text.contains(QChar('\n')) && QFontMetricsF(font).horizontalAdvance(text) <= width)
        return {text};
    return edit::wrapLines(text, font, width, maxLines);
}

QSizeF measure(const QString& text, const QFont& font, double widthLimit) {
    const QFontMetricsF metrics(font);
    const QStringList lines = calloutLines(text, font, widthLimit - 2 * calloutPadX);
    double textWidth = 0;
    for (const QString& line : lines)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    const double textHeight = std::max<qsizetype>(1, lines.size()) * metrics.lineSpacing();
    return {std::min(widthLimit, std::ceil(textWidth) + 2 * calloutPadX),
            std::ceil(textHeight) + 2 * calloutPadY};
}

Layout layout(const std::vector<Hint>& hints, QSizeF size, QMarginsF insets,
              const QFont& calloutFont, const QFont& listFont) {
    Layout out;
    out.calloutFont = calloutFont;
    out.listFont = listFont;
    const double sw = size.width(), sh = size.height();
    const double widthLimit = std::min(sw - 16, 260.0);
    out.calloutWidthLimit = widthLimit;
    const double top = insets.top() + 4;
    const double bottom = sh - insets.bottom() - 64;

    std::vector<QRectF> callouts; // placed so far
    out.placed.reserve(hints.size());
    std::vector<Candidate> candidates;
    std::vector<QRectF> nearCallouts;
    std::vector<const QRectF*> nearTargets;
    for (int j = 0; j < int(hints.size()); ++j) {
        const QRectF& r = hints[j].target;
        const QSizeF s = measure(hints[j].label, calloutFont, widthLimit);
        const double w = s.width(), h = s.height();
        const QPointF c = r.center();
        const double d = c.x() - w / 2;
        double xs[7] = {d};
        for (int k = 1; k <= 3; ++k) {
            xs[2 * k - 1] = d - k * (w / 2 + edge);
            xs[2 * k] = d + k * (w / 2 + edge);
        }

        candidates.clear();
        for (int tier = 0; tier <= 3; ++tier) {
            for (Side side : {Side::above, Side::below}) {
                const double y = side == Side::above ? r.top() - gap - h - tier * (h + tierGap)
                                                     : r.bottom() + gap + tier * (h + tierGap);
                if (y < top || y + h > bottom)
                    continue;
                for (double x : xs) {
                    const double kept = std::clamp(x, edge, std::max(edge, sw - edge - w));
                    candidates.push_back(
                        {QRectF(kept, y, w, h), side,
                         0.6 * tier + (side == Side::below ? 0.2 : 0) + std::abs(x - d) / 1000});
                }
            }
            if (tier == 0) {
                const double ty = std::clamp(c.y() - h / 2, top, std::max(top, bottom - h));
                const double left = r.left() - gap - w;
                if (left >= edge && ty + h <= bottom)
                    candidates.push_back({QRectF(left, ty, w, h), Side::left, 0.4});
                const double right = r.right() + gap;
                if (right + w <= sw - edge && ty + h <= bottom)
                    candidates.push_back({QRectF(right, ty, w, h), Side::right, 0.4});
            }
        }

        // Only what lies within reach of some candidate can get in the way.
        QRectF reach;
        for (const Candidate& candidate : candidates)
            reach = reach.united(candidate.rect);
        nearCallouts.clear();
        for (const QRectF& placed : callouts)
            if (overlaps(placed, reach))
                nearCallouts.push_back(placed);
        nearTargets.clear();
        for (int other = 0; other < int(hints.size()); ++other)
            if (other != j && overlaps(hints[other].target, reach))
                nearTargets.push_back(&hints[other].target);

        const Candidate* best = nullptr;
        double bestCost = 0;
        for (const Candidate& candidate : candidates) {
            // Overlaps only add to a cost: one that starts no lower cannot win.
            if (best && candidate.cost >= bestCost)
                continue;
            if (overlaps(candidate.rect, r))
                continue;
            if (std::any_of(nearCallouts.begin(), nearCallouts.end(),
                            [&](const QRectF& placed) { return overlaps(candidate.rect, placed); }))
                continue;
            // A callout never hides another control: that control's own hint would point at
            // something the user cannot see. Only an area that holds this control (a panel
            // with a tooltip of its own) may be covered, at a cost.
            double cost = candidate.cost;
            bool hides = false;
            for (size_t k = 0; k < nearTargets.size() && !hides; ++k) {
                const QRectF& t = *nearTargets[k];
                const double covered = overlapArea(candidate.rect, t);
                if (covered > 0 && !t.contains(r))
                    hides = true;
                cost += covered / 100;
            }
            if (hides)
                continue;
            if (!best || cost < bestCost) {
                best = &candidate;
                bestCost = cost;
                if (cost < 0.05)
                    break;
            }
        }
        Placed placed{std::nullopt, r, Side::above};
        if (best) {
            placed.callout = best->rect;
            placed.side = best->side;
            callouts.push_back(best->rect);
        }
        out.placed.push_back(placed);
    }

    // The leftovers box sits above the bottom band; a callout in its way becomes a leftover
    // too, which can make the box taller, so repeat until nothing is in its way.
    const double lineHeight = QFontMetricsF(listFont).lineSpacing(); // one line of "Hg"
    for (;;) {
        const int n = int(out.leftovers().size());
        if (n == 0) {
            out.leftoversBox.reset();
            break;
        }
        const int lines = n > leftoverLines ? leftoverLines + 1 : n;
        const double boxWidth = std::min(sw - 32, 420.0);
        const double boxHeight = lines * lineHeight + 16;
        const QRectF box((sw - boxWidth) / 2, bottom - 8 - boxHeight, boxWidth, boxHeight);
        out.leftoversBox = box;
        bool moved = false;
        for (Placed& p : out.placed)
            if (p.callout && overlaps(*p.callout, box)) {
                p.callout.reset();
                p.side = Side::above;
                moved = true;
            }
        if (!moved)
            break;
    }
    return out;
}

Layout layoutAll(const std::vector<Hint>& hints, QSizeF size, QMarginsF insets,
                 const QFont& calloutFont, const QFont& listFont) {
    const double calloutBase = pixelSize(calloutFont, 16);
    const double listBase = pixelSize(listFont, 14);
    std::optional<Layout> kept;
    for (double scale : {1.0, 0.9, 0.8, 0.7}) {
        QFont callout = calloutFont, list = listFont;
        setPixelSize(callout, calloutBase * scale);
        setPixelSize(list, listBase * std::max(scale, 0.85));
        Layout next = layout(hints, size, insets, callout, list);
        const size_t left = next.leftovers().size();
        if (!kept || left < kept->leftovers().size())
            kept = std::move(next);
        if (left == 0)
            break;
    }
    return std::move(*kept);
}

void addDistinct(std::vector<Hint>& hints, Hint hint) {
    const QPointF c = hint.target.center();
    for (const Hint& h : hints) {
        const QPointF d = h.target.center() - c;
        if (h.label == hint.label && std::hypot(d.x(), d.y()) < 4)
            return;
    }
    hints.push_back(std::move(hint));
}

void sortForReading(std::vector<Hint>& hints) {
    // "Same row" is not transitive, which std::sort must not be given; an insertion sort
    // keeps the order well defined (and the lists are short).
    auto before = [](const Hint& a, const Hint& b) {
        const QPointF ca = a.target.center(), cb = b.target.center();
        if (std::abs(ca.y() - cb.y()) > 8)
            return ca.y() < cb.y();
        return ca.x() < cb.x();
    };
    for (size_t i = 1; i < hints.size(); ++i)
        for (size_t k = i; k > 0 && before(hints[k], hints[k - 1]); --k)
            std::swap(hints[k], hints[k - 1]);
}

} // namespace orvane::ui::hints

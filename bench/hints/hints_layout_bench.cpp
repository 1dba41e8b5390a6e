// How long the hints take to lay out a busy screen: sixty controls (a bar, a grid of tools, a
// row of sliders) in a 1280 × 800 window, through every text size the layout may try. Its
// peer is measuring the sixty callout texts alone, the part no layout can avoid; the two take
// turns after a warm-up and the medians are compared, as the machine is shared and noisy.

#include "orvane_ui/hints_layout.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvane::ui::hints;

namespace {

const char* const words[] = {"Cut the selection",
                             "Copy",
                             "Paste at the play line",
                             "Delete",
                             "Keep only the selection",
                             "Put in silence",
                             "Fade in",
                             "Fade out",
                             "Make it louder",
                             "Take out noise",
                             "Echo",
                             "Speed and pitch"};

std::vector<Hint> busyScreen() {
    std::vector<Hint> hints;
    // The bar: back, forward and eight actions.
    for (int i = 0; i < 10; ++i)
        hints.push_back({words[i % 12], QRectF(i < 2 ? 40.0 * i : 800 + 48 * (i - 2), 4, 48, 48)});
    // A grid of tools, five rows of eight.
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 8; ++c)
            hints.push_back({QString("%1 %2").arg(words[(r * 8 + c) % 12]).arg(r * 8 + c),
                             QRectF(40 + 150 * c, 120 + 90 * r, 120, 40)});
    // Ten sliders down the side.
    for (int i = 0; i < 10; ++i)
        hints.push_back({QString("Level %1").arg(i + 1), QRectF(1100, 120 + 55 * i, 160, 24)});
    return hints;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * v.size()))];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFont callout;
    callout.setPixelSize(16);
    callout.setBold(true);
    QFont list;
    list.setPixelSize(14);
    const std::vector<Hint> hints = busyScreen();
    const QSizeF size(1280, 800);

    auto timeLayout = [&] {
        QElapsedTimer t;
        t.start();
        const Layout done = layoutAll(hints, size, {}, callout, list);
        const double ms = t.nsecsElapsed() / 1e6;
        return std::make_pair(ms, done.leftovers().size());
    };
    auto timeMeasuring = [&] {
        QElapsedTimer t;
        t.start();
        double sink = 0;
        for (const Hint& h : hints)
            sink += measure(h.label, callout, 260).width();
        const double ms = t.nsecsElapsed() / 1e6;
        return sink > 0 ? ms : ms + 0;
    };

    for (int i = 0; i < 20; ++i) {
        timeLayout();
        timeMeasuring();
    }
    constexpr int rounds = 200;
    std::vector<double> layoutMs, measureMs, ratio;
    size_t leftovers = 0;
    for (int i = 0; i < rounds; ++i) {
        double l = 0, m = 0;
        if (i % 2) {
            m = timeMeasuring();
            std::tie(l, leftovers) = timeLayout();
        } else {
            std::tie(l, leftovers) = timeLayout();
            m = timeMeasuring();
        }
        layoutMs.push_back(l);
        measureMs.push_back(m);
        ratio.push_back(l / m);
    }
    std::printf("hints layout, %zu controls in 1280x800 (%zu left as badges), %d rounds\n",
                hints.size(), leftovers, rounds);
    std::printf("  layout (all text sizes tried): median %.3f ms, p90 %.3f ms, best %.3f ms"
                " (target < 5 ms)\n",
                median(layoutMs), percentile(layoutMs, 0.9),
                *std::min_element(layoutMs.begin(), layoutMs.end()));
    std::printf("  measuring the texts alone:     median %.3f ms\n", median(measureMs));
    std::printf("  layout / measuring:            median ratio %.2f\n", median(ratio));
    return 0;
}

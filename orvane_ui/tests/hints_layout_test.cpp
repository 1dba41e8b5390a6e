/*
 * Checks where hint callouts go, using plain rectangles and fonts with no window on screen. A
 * table of screens runs through layoutAll, and each result is held against rules on overlap,
 * margins and sides rather than fixed positions; the same screen then goes through layout, so that
 * the two can be compared. The other tests pin single rules with exact numbers: the choice of
 * side, the size of the leftovers box, reading order, duplicates and the cutting of long text. No
 * state is shared between tests.
 */
#include "orvane_ui/hints_layout.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>

using namespace orvane::ui::hints;

// QTest columns hold values by meta-type, so the list type is declared at global scope before
// addColumn and QFETCH use it.
Q_DECLARE_METATYPE(std::vector<Hint>)

namespace {

// Sizes are in pixels, so the metrics do not follow the screen's resolution, and pixelSize() can
// be read back; it is -1 for a font set in points.
QFont px(int size) {
    QFont f;
    f.setPixelSize(size);
    f.setBold(true);
    return f;
}

// A row of `n` 48 px buttons starting at (x, y).
std::vector<Hint> row(int n, double x, double y, const QString& label = "Cut the selection") {
    std::vector<Hint> out;
    // The buttons touch, so no callout fits between two neighbours. The number keeps labels
    // distinct: "Back" gives "Back 1" and "Back 2".
    for (int i = 0; i < n; ++i)
        out.push_back({QString("%1 %2").arg(label).arg(i + 1), QRectF(x + 48 * i, y, 48, 48)});
    return out;
}

// Returns bytes because QVERIFY2 takes a const char*, to which QByteArray converts; UTF-8 keeps
// the × sign.
QByteArray show(const QRectF& r) {
    return QString("(%1, %2 %3×%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toUtf8();
}

// Rectangles that merely share an edge do not overlap, so a callout may touch a control.
bool overlaps(const QRectF& a, const QRectF& b) {
    const QRectF i = a.intersected(b);
    return !i.isEmpty() && i.width() * i.height() > 0;
}

} // namespace

class HintsLayoutTest : public QObject {
    Q_OBJECT

private slots:
    // Whatever the screen, the placed callouts stay clear of each other, of every control and
    // of the leftovers box, and stay inside the window; every hint without a callout is a
    // leftover.
    void layoutTable_data() {
        QTest::addColumn<std::vector<Hint>>("hints");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<int>("leftovers"); // -1: some, 0: none, n: exactly n

        QTest::newRow("room on every side")
            << std::vector<Hint>{{"Play", QRectF(200, 300, 48, 48)},
                                 {"Stop", QRectF(500, 300, 48, 48)},
                                 {"Zoom in", QRectF(350, 150, 48, 48)}}
            << QSizeF(800, 600) << 0;
        // The buttons span x = 8 to 344 and start at y = 4, so nothing fits above them. Callouts
        // must share the strip from y = 52 to 240 - 64 = 176, too little for all seven.
        QTest::newRow("crowded bar of a narrow window")
            << row(7, 8, 4, "Put silence into the selection") << QSizeF(360, 240) << -1;
        QTest::newRow("a control at each edge")
            << std::vector<Hint>{{"Top left", QRectF(0, 0, 48, 48)},
                                 {"Top right", QRectF(752, 0, 48, 48)},
                                 {"Left", QRectF(0, 276, 48, 48)},
                                 {"Right", QRectF(752, 276, 48, 48)},
                                 {"Bottom left", QRectF(0, 552, 48, 48)},
                                 {"Bottom right", QRectF(752, 552, 48, 48)}}
            << QSizeF(800, 600) << 0;
        // The button lies wholly within the panel, so its callout may cover the panel, while the
        // panel's callout must still stay off the button.
        QTest::newRow("a button inside a panel that has a tooltip of its own")
            << std::vector<Hint>{{"The waveform", QRectF(0, 60, 800, 400)},
                                 {"Play from here", QRectF(376, 236, 48, 48)}}
            << QSizeF(800, 600) << 0;
        // Callouts must end by y = 100 - 64 = 36, which lies inside the buttons (10 to 58), and
        // only 6 px are free above them, so neither hint can have one.
        QTest::newRow("tiny window: every hint a badge")
            << row(2, 10, 10, "Back") << QSizeF(120, 100) << 2;
        // Six rows of ten start 56 px apart, which leaves 8 px between rows: too low for a line of
        // text.
        QTest::newRow("a toolbar of sixty controls") << [] {
            std::vector<Hint> all;
            for (int r = 0; r < 6; ++r) {
                auto line = row(10, 40, 60 + 56 * r, "Tool");
                all.insert(all.end(), line.begin(), line.end());
            }
            return all;
        }() << QSizeF(1280, 800) << -1;
    }
    void layoutTable() {
        QFETCH(std::vector<Hint>, hints);
        QFETCH(QSizeF, size);
        QFETCH(int, leftovers);
        const Layout done = layoutAll(hints, size, {}, px(16), px(14));
        QCOMPARE(done.placed.size(), hints.size());
        const auto left = done.leftovers();
        if (leftovers >= 0)
            QCOMPARE(int(left.size()), leftovers);
        else
            QVERIFY(!left.empty());
        QCOMPARE(done.leftoversBox.has_value(), !left.empty());

        for (size_t j = 0; j < done.placed.size(); ++j) {
            const Placed& p = done.placed[j];
            // The result keeps the order of the input, which is what lets placed[j] and hints[j]
            // be compared by index below.
            QCOMPARE(p.target, hints[j].target);
            if (!p.callout)
                continue;
            const QRectF c = *p.callout;
            // QRectF's right() and bottom() are the true edges, x + width and y + height, without
            // the 1 px offset of QRect, so the margins can be compared directly.
            QVERIFY2(c.left() >= 8 && c.right() <= size.width() - 8, show(c));
            QVERIFY2(c.top() >= 4 && c.bottom() <= size.height() - 64, show(c));
            for (size_t k = 0; k < done.placed.size(); ++k) {
                // Skips the callout's own control, since a rectangle contains itself, and any
                // panel around it. The switch below still keeps the callout off its own control.
                if (!hints[k].target.contains(p.target))
                    QVERIFY2(!overlaps(c, hints[k].target),
                             show(c) + " covers the control " + show(hints[k].target));
                if (k != j && done.placed[k].callout)
                    QVERIFY2(!overlaps(c, *done.placed[k].callout),
                             show(c) + " overlaps " + show(*done.placed[k].callout));
            }
            if (done.leftoversBox)
                QVERIFY(!overlaps(c, *done.leftoversBox));
            // The side says where the callout is.
            switch (p.side) {
            case Side::above:
                QVERIFY(c.bottom() <= p.target.top());
                break;
            case Side::below:
                QVERIFY(c.top() >= p.target.bottom());
                break;
            case Side::left:
                QVERIFY(c.right() <= p.target.left());
                break;
            case Side::right:
                QVERIFY(c.left() >= p.target.right());
                break;
            }
        }
        // Smaller text is tried before giving up on a callout.
        const Layout full = layout(hints, size, {}, px(16), px(14));
        // layoutAll may shrink the text to place more callouts, but must never end with more
        // leftovers than the single pass at full size.
        QVERIFY(done.leftovers().size() <= full.leftovers().size());
        // When everything fits at 16 px, the text must not have been made smaller.
        if (full.leftovers().empty())
            QCOMPARE(done.calloutFont.pixelSize(), 16);
    }

    // With room everywhere a callout sits centred above its control; near the top, below it;
    // with neither above nor below, beside it.
    void preferredSide_data() {
        QTest::addColumn<QRectF>("target");
        QTest::addColumn<int>("side");
        QTest::newRow("middle: above") << QRectF(376, 276, 48, 48) << int(Side::above);
        QTest::newRow("top edge: below") << QRectF(376, 0, 48, 48) << int(Side::below);
        // The control ends at y = 510 and callouts must end by 600 - 64 = 536, so 26 px remain
        // below and even less above. Both sides have 376 px, and the tie goes to the left.
        QTest::newRow("tall control: beside") << QRectF(376, 10, 48, 500) << int(Side::left);
    }
    void preferredSide() {
        QFETCH(QRectF, target);
        QFETCH(int, side);
        const Layout done = layout({{"Play", target}}, QSizeF(800, 600), {}, px(16), px(14));
        QVERIFY(done.placed[0].callout);
        QCOMPARE(int(done.placed[0].side), side);
        if (side == int(Side::above))
            QCOMPARE(done.placed[0].callout->center().x(), target.center().x());
    }

    // Ten hints without room: ten badges, and the box lists eight lines plus "and 2 more".
    void leftoversBoxCountsTheRest() {
        const QSizeF size(120, 100);
        const QFont list = px(14);
        const Layout done = layout(row(10, 0, 0, "Fade"), size, {}, px(16), list);
        QCOMPARE(done.leftovers().size(), size_t(10));
        QVERIFY(done.leftoversBox);
        const double line = QFontMetricsF(list).lineSpacing();
        // Nine lines are the eight listed hints and the summary line, with 16 px added for the box
        // itself.
        QCOMPARE(done.leftoversBox->height(), 9 * line + 16);
        QCOMPARE(done.leftoversBox->width(), 120.0 - 32);
        // The box ends 8 px above the 64 px strip that callouts also leave free at the bottom: 100
        // - 72 = 28.
        QCOMPARE(done.leftoversBox->bottom(), 100.0 - 64 - 8);
    }

    void readingOrder() {
        std::vector<Hint> hints{{"c", QRectF(300, 104, 10, 10)},
                                {"b", QRectF(100, 100, 10, 10)},
                                {"d", QRectF(0, 200, 10, 10)},
                                {"a", QRectF(10, 96, 10, 10)}};
        // Height on the page counts before x: "d" is furthest left at x = 0 but comes last,
        // because its top is 200 while the others start between 96 and 104.
        sortForReading(hints);
        QStringList order;
        for (const Hint& h : hints)
            order << h.label;
        QCOMPARE(order, QStringList({"a", "b", "c", "d"}));
    }

    // A hint is dropped only when both its text and its place match an earlier one. Of the four
    // added here just the second does, which leaves three.
    void sameTextCloseByCountsOnce() {
        std::vector<Hint> hints;
        addDistinct(hints, {"Play", QRectF(0, 0, 40, 40)});
        addDistinct(hints, {"Play", QRectF(2, 2, 40, 40)});  // 2.8 px away: the same control
        addDistinct(hints, {"Stop", QRectF(2, 2, 40, 40)});  // other text
        addDistinct(hints, {"Play", QRectF(10, 0, 40, 40)}); // 10 px away: another control
        QCOMPARE(hints.size(), size_t(3));
    }

    void longTextIsCutAfterThreeLines() {
        const QFont f = px(16);
        const QString text = QString("word ").repeated(80).trimmed();
        const QStringList lines = calloutLines(text, f, 200);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        // measure applies the same three-line limit: the height is three lines rounded up plus 12
        // px, however long the text is.
        const QSizeF s = measure(text, f, 224);
        QVERIFY(s.width() <= 224);
        QCOMPARE(s.height(), std::ceil(3 * QFontMetricsF(f).lineSpacing()) + 12);
    }
};

QTEST_MAIN(HintsLayoutTest)
#include "hints_layout_test.moc"

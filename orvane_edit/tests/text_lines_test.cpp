/*
 * Checks wrapLines row by row: a text, a width counted in letters and a line limit against the
 * expected lines. The width becomes pixels through the average letter measured in initTestCase, so
 * the rows don't depend on one font's pixel widths.
 */
#include "orvane_edit/text_lines.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>

using orvane::edit::wrapLines;

// The one wrapping rule of the callouts, the tool tiles, the labels and the caption strips.
class TextLinesTest : public QObject {
    Q_OBJECT
    QFont font;
    double letter = 0;

private slots:
    void initTestCase() {
        font = QFont(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(20);
        letter = QFontMetricsF(font).horizontalAdvance(QStringLiteral("abcdefghij")) / 10;
    }

    void wrapsToAtMostSoManyLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("letters"); // the width, in letters
        QTest::addColumn<int>("most");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("fits") << "one two" << 20.0 << 2 << QStringList{"one two"};
        // "alpha beta" is 10 characters and fits in 11; the space at the break ends up in neither
        // line.
        QTest::newRow("two lines, trimmed")
            << "alpha beta gamma" << 11.0 << 2 << QStringList{"alpha beta", "gamma"};
        QTest::newRow("the rest cut short") << "alpha beta gamma delta epsilon" << 11.0 << 2
                                            << QStringList{"alpha beta", "gamma del\u2026"};
        // The double space and the line separator each come out as one space.
        QTest::newRow("the rest on one line")
            << "alpha beta  gamma\u2028delta" << 30.0 << 1 << QStringList{"alpha beta gamma delta"};
        // 26 letters at 10 a line give 10, 10 and 6.
        QTest::newRow("a long word broken anywhere")
            << "abcdefghijabcdefghijabcdef" << 10.0 << 3
            << QStringList{"abcdefghij", "abcdefghij", "abcdef"};
        QTest::newRow("no lines asked") << "alpha" << 10.0 << 0 << QStringList{};
    }
    void wrapsToAtMostSoManyLines() {
        QFETCH(QString, text);
        QFETCH(double, letters);
        QFETCH(int, most);
        QFETCH(QStringList, lines);
        // The extra pixel keeps a line of exactly the asked width, such as the ten letters of the
        // long word, from failing on rounding.
        const QStringList got = wrapLines(text, font, letters * letter + 1, most);
        // Only the "cut short" row comes here.
        if (lines.size() == 2 && lines.last().endsWith(QChar(0x2026))) {
            // Where the ellipsis falls depends on the font's own widths: the first line and
            // the cut are what count.
            QCOMPARE(got.size(), 2);
            QCOMPARE(got.first(), lines.first());
            QVERIFY2(got.last().endsWith(QChar(0x2026)) && got.last().startsWith("gamma"),
                     qPrintable(got.last()));
            QVERIFY(QFontMetricsF(font).horizontalAdvance(got.last()) <= letters * letter + 1);
            return;
        }
        QCOMPARE(got, lines);
    }
};

// Font metrics need a QGuiApplication, so the guiless main wouldn't do.
QTEST_MAIN(TextLinesTest)
#include "text_lines_test.moc"

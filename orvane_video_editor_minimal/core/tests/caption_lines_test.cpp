/*
 * Checks the plain functions that edit, look up, print and parse caption lines. The edit tests and
 * the malformed-file test are table driven: Qt Test runs a slot once per row of the slot named
 * with `_data` after it, so both must agree on column names and types. Each edit works on a fresh
 * list, changes it in place and is judged by both its return value and the list it leaves. The
 * SubRip tests go from text to lines and back, then through texts that must be turned down with an
 * exact sentence.
 */
#include "orvane_video_editor_minimal/core/caption_lines.h"

#include <QTest>

using namespace orvane::video;
using namespace std::chrono_literals;
using Lines = std::vector<CaptionLine>;

// Table columns and QFETCH store values in QVariant, so a type used there must be declared to Qt's
// meta-type system or the test does not compile.
Q_DECLARE_METATYPE(Lines)
Q_DECLARE_METATYPE(CaptionLine)
Q_DECLARE_METATYPE(std::optional<std::size_t>)

namespace {
// The video length passed to both edit functions; the rows near the end are worked out from it, so
// changing it changes their expected values.
constexpr TimeMs kLength{10000};
} // namespace

// The captions panel's rules: where a new line goes, how far an edge moves, which line the
// picture shows, and the SubRip files it reads and writes.
class CaptionLinesTest : public QObject {
    Q_OBJECT

private slots:
    void addingALine_data() {
        QTest::addColumn<Lines>("before");
        QTest::addColumn<TimeMs>("at");
        QTest::addColumn<std::optional<std::size_t>>("index");
        QTest::addColumn<Lines>("after");
        const Lines two{{1000ms, 2000ms, "a"}, {6000ms, 7000ms, "b"}};
        // 500 + 3000 = 3500 ms, with no neighbour and no video end in the way.
        QTest::newRow("empty: three seconds")
            << Lines{} << TimeMs(500) << std::optional<std::size_t>(0)
            << Lines{{500ms, 3500ms, ""}};
        // The full length would reach 7500 ms, so the line is cut at 6000 where "b" starts; sorted
        // by start it lands between the two, at index 1.
        QTest::newRow("cut at the next line")
            << two << TimeMs(4500) << std::optional<std::size_t>(1)
            << Lines{{1000ms, 2000ms, "a"}, {4500ms, 6000ms, ""}, {6000ms, 7000ms, "b"}};
        // 9000 + 3000 = 12000 ms is past the video, so the end is held at 10000.
        QTest::newRow("cut at the video's end")
            << Lines{} << TimeMs(9000) << std::optional<std::size_t>(0)
            << Lines{{9000ms, 10000ms, ""}};
        QTest::newRow("inside a line: refused")
            << two << TimeMs(1500) << std::optional<std::size_t>() << two;
        // Only 6000 - 5900 = 100 ms are free, less than the 200 ms of kShortestLine; the list must
        // come back as it was.
        QTest::newRow("no room before the next")
            << two << TimeMs(5900) << std::optional<std::size_t>() << two;
        // The same 100 ms shortage, this time against the video's end at 10000.
        QTest::newRow("too near the end")
            << Lines{} << TimeMs(9900) << std::optional<std::size_t>() << Lines{};
    }
    void addingALine() {
        QFETCH(Lines, before);
        QFETCH(TimeMs, at);
        Lines lines = before;
        // QTEST compares with the named column of the current row, so `index` and `after` are not
        // fetched. The call comes first because it edits `lines`, which the next check looks at.
        QTEST(addLineAt(lines, at, kLength), "index");
        QTEST(lines, "after");
    }

    void movingAnEdge_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("start");
        QTest::addColumn<TimeMs>("to");
        QTest::addColumn<CaptionLine>("moved");
        QTest::newRow("start earlier")
            << 1 << true << TimeMs(3500) << CaptionLine{3500ms, 6000ms, "b"};
        // "a" ends at 2000 ms, so a start dragged to 0 stops there instead of covering it.
        QTest::newRow("start held at the previous end")
            << 1 << true << TimeMs(0) << CaptionLine{2000ms, 6000ms, "b"};
        // The line ends at 6000 ms and must keep 200 ms, so its start goes no later than 5800.
        QTest::newRow("start held short of the end")
            << 1 << true << TimeMs(9000) << CaptionLine{5800ms, 6000ms, "b"};
        QTest::newRow("end held at the next start")
            << 0 << false << TimeMs(8000) << CaptionLine{1000ms, 4000ms, "a"};
        QTest::newRow("end held at the video's end")
            << 1 << false << TimeMs(20000) << CaptionLine{4000ms, 10000ms, "b"};
        // The mirror case: with the start at 1000 ms the end goes no earlier than 1200.
        QTest::newRow("end held past the start")
            << 0 << false << TimeMs(0) << CaptionLine{1000ms, 1200ms, "a"};
        QTest::newRow("first start at zero")
            << 0 << true << TimeMs(-300) << CaptionLine{0ms, 2000ms, "a"};
    }
    void movingAnEdge() {
        QFETCH(int, index);
        QFETCH(bool, start);
        QFETCH(TimeMs, to);
        QFETCH(CaptionLine, moved);
        Lines lines{{1000ms, 2000ms, "a"}, {4000ms, 6000ms, "b"}};
        // Each row moves its edge away from where this list has it, so the function must report a
        // change every time, even when the edge stops short of `to`.
        QVERIFY(moveLineEdge(lines, std::size_t(index), start ? LineEdge::start : LineEdge::end, to,
                             kLength));
        QCOMPARE(lines[std::size_t(index)], moved);
    }

    void shownLine() {
        const Lines lines{
            {1000ms, 3000ms, "first"}, {2000ms, 4000ms, "second"}, {5000ms, 6000ms, "  "}};
        QCOMPARE(lineAt(lines, 999ms), std::optional<std::size_t>());
        // Both lines cover 2500 ms; the one that started first wins.
        QCOMPARE(lineAt(lines, 2500ms), std::optional<std::size_t>(0));
        // An end is exclusive: at exactly 3000 ms "first" is over and "second", running to 4000,
        // takes its place.
        QCOMPARE(lineAt(lines, 3000ms), std::optional<std::size_t>(1));
        // Text of spaces counts as blank, so nothing is shown although the time lies inside that
        // line.
        QCOMPARE(lineAt(lines, 5500ms), std::optional<std::size_t>());
        QCOMPARE(lineClock(4250ms), QString("0:04.250"));
        // 3723004 ms is 1 h (3600000) + 2 min (120000) + 3 s (3000) + 4 ms; minutes get two digits
        // once hours are shown.
        QCOMPARE(lineClock(3723004ms), QString("1:02:03.004"));
    }

    void subRipRoundTrip() {
        const QString file = QStringLiteral("1\n00:00:01,000 --> 00:00:03,500\nHello there\n\n"
                                            "2\n00:01:02,040 --> 01:00:00,001\nTwo rows,\n"
                                            "<i>one slanted</i>\n\n");
        const SubRipReading read = readSubRip(file);
        QVERIFY2(!read.error, qPrintable(read.error.value_or(QString())));
        // 00:01:02,040 is 62000 + 40 ms. The line feed and the tags inside an entry stay part of
        // its words.
        QCOMPARE(read.lines, (Lines{{1000ms, 3500ms, "Hello there"},
                                    {62040ms, 3600001ms, "Two rows,\n<i>one slanted</i>"}}));
        QCOMPARE(subRipText(read.lines), file);
    }

    void subRipOfOtherWriters() {
        // A byte-order mark, Windows line ends, no numbers, dots and short fractions.
        const SubRipReading read = readSubRip(QStringLiteral(
            "\uFEFF00:00:01.5 --> 00:00:02,25 X1:10\r\nFirst\r\n\r\n\r\n3\r\n00:00:04,000 --> "
            "00:00:05,000\r\nLast"));
        QVERIFY2(!read.error, qPrintable(read.error.value_or(QString())));
        // Fraction digits count from the left: ".5" is 500 ms and ",25" is 250 ms. What follows
        // the second time is dropped, and the last entry counts without a closing blank line.
        QCOMPARE(read.lines, (Lines{{1500ms, 2250ms, "First"}, {4000ms, 5000ms, "Last"}}));
    }

    void malformedSubRip_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sentence");
        const QString good = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nfine\n\n");
        QTest::newRow("broken times")
            << good + "2\n00:00:03,000 -> 00:00:04,000\nbad\n"
            << QStringLiteral("Line 6 of the file is not a pair of times like 00:00:01,000 --> "
                              "00:00:03,500: \u201c00:00:03,000 -> 00:00:04,000\u201d.");
        QTest::newRow("ends before it starts")
            << good + "2\n00:00:05,000 --> 00:00:04,000\nbad\n"
            << QStringLiteral("Line 6 of the file ends before it starts: \u201c00:00:05,000 --> "
                              "00:00:04,000\u201d.");
        QTest::newRow("seventy seconds")
            << QStringLiteral("00:00:70,000 --> 00:01:20,000\nbad\n")
            << QStringLiteral(
                   "Line 1 of the file has minutes or seconds past 59: \u201c00:00:70,000 "
                   "--> 00:01:20,000\u201d.");
        QTest::newRow("number without times")
            << good + "\n\n7\n\n"
            << QStringLiteral("Line 7 of the file has a number but no times after it: "
                              "\u201c7\u201d.");
        QTest::newRow("words without times")
            << QStringLiteral("Just some words\n")
            << QStringLiteral("Line 1 of the file is not a pair of times like 00:00:01,000 --> "
                              "00:00:03,500: \u201cJust some words\u201d.");
        QTest::newRow("empty") << QStringLiteral("\n \n")
                               << QStringLiteral("The file holds no captions.");
    }
    void malformedSubRip() {
        QFETCH(QString, file);
        const SubRipReading read = readSubRip(file);
        QTEST(read.error.value_or(QString()), "sentence");
        // Rows that begin with the valid entry show that one bad entry discards the lines already
        // read.
        QVERIFY(read.lines.empty());
    }

    void subRipKeepsEntriesWhole() {
        // Words the text sheet took with an empty row would end the entry early in a player.
        QCOMPARE(subRipText({{0ms, 1000ms, "top\n\nbottom"}}),
                 QStringLiteral("1\n00:00:00,000 --> 00:00:01,000\ntop\nbottom\n\n"));
    }
};

// No application object is created, which is enough for tests that only handle times and text.
QTEST_APPLESS_MAIN(CaptionLinesTest)
#include "caption_lines_test.moc"

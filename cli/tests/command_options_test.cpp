/*
 * Checks the text side of the command line without media or child processes: millisecondsOf turns
 * a typed word into a time or refuses it, and helpText and wrapped lay out help for a given width.
 */
#include "cli/command.h"
#include "cli/command_options.h"

#include <QTest>

using namespace orvane::cli;

// How a time may be typed on the command line.
class CommandOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void timesTakeTheirUnits_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<qint64>("ms"); // -1: refused
        QTest::newRow("whole milliseconds") << "1500" << qint64(1500);
        QTest::newRow("with ms") << "250ms" << qint64(250);
        QTest::newRow("seconds") << "1.5s" << qint64(1500);
        // Half a millisecond rounds up to 1 rather than down to 0.
        QTest::newRow("seconds rounded") << "0.0005s" << qint64(1);
        QTest::newRow("a second's share") << ".25s" << qint64(250);
        QTest::newRow("whole seconds") << "90s" << qint64(90000);
        QTest::newRow("minutes and seconds") << "1:30" << qint64(90000);
        // The leading field has no upper limit of 59: 90 × 60000 = 5400000. The fields after it
        // do, as the refused rows show.
        QTest::newRow("minutes past the hour") << "90:00" << qint64(5400000);
        // 3600000 + 2 × 60000 + 3250 = 3723250.
        QTest::newRow("hours, minutes, seconds") << "1:02:03.250" << qint64(3723250);
        QTest::newRow("capital S") << "2S" << qint64(2000);
        QTest::newRow("zero") << "0" << qint64(0);
        QTest::newRow("a plain decimal is ambiguous") << "1.5" << qint64(-1);
        QTest::newRow("negative") << "-5" << qint64(-1);
        QTest::newRow("seconds past 59") << "1:75" << qint64(-1);
        QTest::newRow("minutes past 59 after hours") << "1:75:00" << qint64(-1);
        QTest::newRow("a word") << "soon" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("long, for the command to refuse")
            << "9000000000000000000" << qint64(9000000000000000000);
        QTest::newRow("more than 64 bits hold") << "99999999999999999999" << qint64(-1);
        QTest::newRow("hours unit is not a time here") << "2h" << qint64(-1);
    }
    void timesTakeTheirUnits() {
        QFETCH(QString, word);
        QFETCH(qint64, ms);
        const auto read = millisecondsOf(word);
        // A refusal is an empty optional, shown as -1; no accepted time can be mistaken for it, as
        // negative input is refused.
        QCOMPARE(read ? read->count() : qint64(-1), ms);
    }

    void helpFitsTheTerminal_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 40;
        QTest::newRow("usual") << 80;
        QTest::newRow("wide") << 120;
    }
    void helpFitsTheTerminal() {
        QFETCH(int, width);
        const QString help = helpText(commands(), width);
        // A line may exceed the width only when it is a single word, which has no space to break
        // at.
        for (const QString& line : help.split('\n'))
            QVERIFY2(line.size() <= width || !line.trimmed().contains(' '), qPrintable(line));
        // Nothing is lost to the wrapping.
        for (const Command& command : commands())
            QVERIFY(help.simplified().contains(QString::fromUtf8(command.summary).simplified()));
        // The indent counts towards the width: "  a bb" takes 6 of 8 columns, and adding " ccc"
        // would make 10.
        QCOMPARE(wrapped("a bb ccc dddd", 8, 2), QString("  a bb\n  ccc\n  dddd\n"));
        QCOMPARE(wrapped("unbreakable", 4, 0), QString("unbreakable\n"));
    }
};

QTEST_GUILESS_MAIN(CommandOptionsTest)
#include "command_options_test.moc"

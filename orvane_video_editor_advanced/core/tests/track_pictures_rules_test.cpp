/*
 * Checks the pure rules behind the pictures and sound waves drawn on timeline tracks: where
 * thumbnails go and which moment each shows, how peaks are summed for any zoom, how a wave is cut
 * into pixel columns, how loudness becomes height, what a full cache drops and how files are
 * keyed. Most tests take rows from a matching _data slot and compare them with numbers worked out
 * by hand. The peak test instead holds the fast answer between two slow ones. Just the content key
 * test writes real files, in the isolated environment.
 */
#include "orvane_video_editor_advanced/core/tests/worked_project.h"
#include "orvane_video_editor_advanced/core/track_pictures_rules.h"
#include "testing/isolated_env.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <cmath>

using namespace orvane::timeline;
using orvane::timeline::testing::track;

// Qt Test runs the private slots in the order they stand; a slot with a _data partner of the same
// name runs once per row of it. One env serves the whole run, so file names must not clash between
// tests.
class TrackPicturesRulesTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;

private slots:
    // A 60 s video at 10 px/s (its block from x 100 to 700), frames 80 px wide.
    void framesAlongAVideo_data() {
        // Each expected time is the middle of its frame: the one at x 180 has its middle at 220,
        // which is 120 px or 12 s into the block, so 12000 ms. The frame at 660 would land on 60
        // s, the very end, and is held 50 ms before it.
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("visibleLeft");
        QTest::addColumn<double>("visibleRight");
        QTest::addColumn<double>("playheadX");
        QTest::addColumn<QList<double>>("xs");    // in the order made
        QTest::addColumn<QList<qint64>>("times"); // the same order
        QTest::newRow("all in view, from the playhead at the start")
            << 60.0 << 0.0 << 1000.0 << 100.0
            << QList<double>{100, 180, 260, 340, 420, 500, 580, 660}
            << QList<qint64>{4000, 12000, 20000, 28000, 36000, 44000, 52000, 59950};
        // Frames come by the distance of their middle from the playhead: with it at 400, the frame
        // at 340 (middle 380) is 20 away, 420 is 60 away, 260 is 100 away.
        QTest::newRow("the playhead in the middle: outwards from it")
            << 60.0 << 0.0 << 1000.0 << 400.0
            << QList<double>{340, 420, 260, 500, 180, 580, 100, 660}
            << QList<qint64>{28000, 36000, 20000, 44000, 12000, 52000, 4000, 59950};
        // A frame counts as in view when a part of it is: the one at 260 reaches to 340 and so
        // shows at the left edge of 300.
        QTest::newRow("only what is in view")
            << 60.0 << 300.0 << 450.0 << 300.0 << QList<double>{260, 340, 420}
            << QList<qint64>{20000, 28000, 36000};
        QTest::newRow("a file shorter than its block holds its last frame")
            << 10.0 << 0.0 << 400.0 << 100.0 << QList<double>{100, 180, 260, 340}
            << QList<qint64>{4000, 9950, 9950, 9950};
        QTest::newRow("out of view: none")
            << 60.0 << 800.0 << 900.0 << 0.0 << QList<double>{} << QList<qint64>{};
    }
    void framesAlongAVideo() {
        QFETCH(double, length);
        QFETCH(double, visibleLeft);
        QFETCH(double, visibleRight);
        QFETCH(double, playheadX);
        QFETCH(QList<double>, xs);
        QFETCH(QList<qint64>, times);
        // Only the file's length varies; the block below stays 600 px, or 60 s, wide. That is how
        // the 10 s row gets a file shorter than its block.
        const TrackPtr video = track(1, TrackKind::video, "/m/v.mp4", length);
        const std::vector<ThumbSlot> made = thumbnailSlots(
            *video, QRectF(100, 0, 600, 44), 10, visibleLeft, visibleRight, playheadX, 80);
        QList<double> madeXs;
        QList<qint64> madeTimes;
        for (const ThumbSlot& slot : made) {
            madeXs << slot.x;
            madeTimes << slot.fileMs;
        }
        QCOMPARE(madeXs, xs);
        QCOMPARE(madeTimes, times);
    }

    // The levels give what a look at every peak gives, at every zoom and from every start.
    void peaksFarOutOfZoomMatchEveryPeak() {
        // 36,000 peaks at 100 a second make 360 s. The random ones stay below 0.5, so the single 1
        // at 123.45 s cannot be mistaken for another.
        QList<float> peaks(36'000);
        auto* random = QRandomGenerator::global();
        for (float& p : peaks)
            p = float(random->generateDouble() * 0.5);
        peaks[12'345] = 1; // one loud moment
        const SoundPeaks summed(peaks, 100);
        // From less than one peak per column (0.004 s) to a column longer than the whole sound
        // (400 s).
        for (double columnSeconds : {0.004, 0.01, 0.37, 2.0, 45.0, 400.0}) {
            // The uneven step makes columns start at many offsets against the summed entries,
            // while the added 1.1 s keeps the narrowest zoom to a few hundred starts.
            for (double from = 0; from < 360; from += columnSeconds * 7.3 + 1.1) {
                const double to = from + columnSeconds;
                const auto a = qsizetype(std::floor(from * 100));
                // A column narrower than a peak still looks at one: 0.004 s from 0 spans 0.4 of a
                // peak, giving a = 0 and b = 1.
                const auto b = std::max(a + 1, qsizetype(std::ceil(to * 100)));
                // What the levels may also look at: less than a column more each side (the
                // last level's entries are at most two thirds of the span, and its rounding
                // reaches one entry further on each side).
                const auto margin = qsizetype(std::max(2.0, std::ceil(columnSeconds * 100)));
                // The answer may be as low as the loudest peak inside the column, since missing
                // that one would hide a sound, and as high as the loudest within the margin around
                // it.
                float exact = 0, wide = 0;
                // The last columns run past the sound, so both loops stop at its end: the 400 s
                // column asks for 40,000 peaks and gets 36,000.
                for (qsizetype i = a; i < std::min(b, peaks.size()); ++i)
                    exact = std::max(exact, peaks[i]);
                for (qsizetype i = std::max<qsizetype>(0, a - margin);
                     i < std::min(b + margin, peaks.size()); ++i)
                    wide = std::max(wide, peaks[i]);
                const float got = summed.over(from, to);
                QVERIFY2(got >= exact && got <= wide,
                         qPrintable(QString("%1 s from %2: %3 not within %4..%5")
                                        .arg(columnSeconds)
                                        .arg(from)
                                        .arg(got)
                                        .arg(exact)
                                        .arg(wide)));
            }
        }
        // The loud moment at 123.45 s must survive the summing; a span past the end, or a sound
        // without peaks, gives silence.
        QCOMPARE(summed.over(123.4, 123.5), 1.f);
        QCOMPARE(summed.over(400, 500), 0.f);
        QCOMPARE(SoundPeaks({}, 100).over(0, 10), 0.f);
    }

    // A 4 s sound, loud in its first second only, on a block at 10 px/s from x 100.
    void aSoundsWave_data() {
        QTest::addColumn<double>("trimmedTo");  // 0: none
        QTest::addColumn<double>("extendedTo"); // 0: none
        // Pairs of first and last column, both included. At 10 px/s a column is 0.1 s, so the loud
        // second fills columns 0 to 9 and, repeated every 4 s, also 40 to 49 and 80 to 89.
        QTest::addColumn<QList<int>>("loud");   // the columns that show the loud second
        QTest::addColumn<int>("count");
        QTest::newRow("as it is") << 0.0 << 0.0 << QList<int>{0, 9} << 40;
        QTest::newRow("trimmed to 2 s") << 2.0 << 0.0 << QList<int>{0, 9} << 20;
        QTest::newRow("repeated to 10 s") << 0.0 << 10.0 << QList<int>{0, 9, 40, 49, 80, 89} << 100;
    }
    void aSoundsWave() {
        QFETCH(double, trimmedTo);
        QFETCH(double, extendedTo);
        QFETCH(QList<int>, loud);
        QFETCH(int, count);
        TrackPtr sound = track(2, TrackKind::audio, "/m/s.wav", 4);
        if (trimmedTo > 0)
            sound->trimmedTo = trimmedTo;
        if (extendedTo > 0)
            sound->extendedTo = extendedTo;
        // 100 peaks a second for 4 s, the first second loud; each column covers ten of them.
        QList<float> peaks(400, 0.f);
        std::fill(peaks.begin(), peaks.begin() + 100, 0.9f);
        const QRectF block(100, 0, sound->playLength() * 10, 44);
        const std::vector<float> columns =
            waveColumns(*sound, block, 10, SoundPeaks(peaks, 100), 0, 2000);
        QCOMPARE(int(columns.size()), count);
        for (int i = 0; i < count; ++i) {
            bool inLoud = false;
            for (int k = 0; k + 1 < loud.size(); k += 2)
                inLoud = inLoud || (i >= loud[k] && i <= loud[k + 1]);
            // QCOMPARE allows a small relative difference, which is none at all against 0: a quiet
            // column that took in even one loud peak fails.
            QCOMPARE(columns[std::size_t(i)], inLoud ? 0.9f : 0.f);
        }
        // Only what is in view, from the whole pixel at its left.
        QCOMPARE(waveColumns(*sound, block, 10, SoundPeaks(peaks, 100), 104.5, 112).size(),
                 std::size_t(8));
    }

    // The height falls evenly with the decibels over 48 dB: -24 dB is 1 - 24/48 = 0.5. Anything
    // beyond either end is held at 0 or 1.
    void waveHeightsInDecibels_data() {
        QTest::addColumn<float>("peak");
        QTest::addColumn<double>("height");
        QTest::newRow("full scale") << 1.f << 1.0;
        QTest::newRow("louder than full (a raised volume)") << 2.f << 1.0;
        QTest::newRow("-24 dB: half") << float(std::pow(10, -24 / 20.0)) << 0.5;
        QTest::newRow("-48 dB: nothing") << float(std::pow(10, -48 / 20.0)) << 0.0;
        QTest::newRow("quieter still") << 0.0001f << 0.0;
        QTest::newRow("silence") << 0.f << 0.0;
    }
    void waveHeightsInDecibels() {
        QFETCH(float, peak);
        QFETCH(double, height);
        // A fixed tolerance, because the peaks are rounded to float and a height expected to be 0
        // may come out a hair above it, which QCOMPARE would refuse.
        QVERIFY2(std::abs(waveHeight(peak) - height) < 1e-6,
                 qPrintable(QString::number(waveHeight(peak))));
    }

    // The three entries add up to 600, and a total equal to the limit still fits. At 250, dropping
    // old leaves 500, so middle goes too and 200 remain.
    void theCacheKeepsToItsLimit_data() {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QStringList>("gone");
        QTest::newRow("all fits") << qint64(600) << QStringList{};
        QTest::newRow("the longest unused goes first") << qint64(500) << QStringList{"old"};
        QTest::newRow("then the next") << qint64(250) << QStringList{"old", "middle"};
        QTest::newRow("nothing may stay") << qint64(0) << QStringList{"old", "middle", "new"};
    }
    void theCacheKeepsToItsLimit() {
        QFETCH(qint64, limit);
        QFETCH(QStringList, gone);
        // Given out of order on purpose: the result must follow the last number, the time of use,
        // and neither the place in the list nor the size.
        QCOMPARE(overLimit({{"new", 200, 3000}, {"old", 100, 1000}, {"middle", 300, 2000}}, limit),
                 gone);
    }

    // The same bytes under two names share a key; a byte changed deep inside, or a byte more,
    // makes another; a file that is not there has none.
    void filesAreKnownByTheirContent() {
        // 5 MiB, with a changing byte every 4093 so that the blocks of the file differ from each
        // other.
        QByteArray bytes(5 << 20, 'a');
        for (int i = 0; i < bytes.size(); i += 4093)
            bytes[i] = char(i);
        const QString a = env.path("a.bin"), b = env.path("b.bin"), c = env.path("c.bin"),
                      d = env.path("d.bin");
        QByteArray middle = bytes;
        middle[bytes.size() / 2] = 'z';
        for (const auto& [path, content] : {std::pair{a, bytes}, std::pair{b, bytes},
                                            std::pair{c, middle}, std::pair{d, bytes + "x"}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // Needed before the next comparison, which two empty keys would pass as well.
        QVERIFY(!contentKey(a).isEmpty());
        QCOMPARE(contentKey(b), contentKey(a));
        QVERIFY(contentKey(c) != contentKey(a));
        QVERIFY(contentKey(d) != contentKey(a));
        QCOMPARE(contentKey(env.path("none.bin")), QString());
    }
};

// The class with Q_OBJECT stands in a .cpp file, so the code moc makes for it has to be included
// here, after the class.
QTEST_MAIN(TrackPicturesRulesTest)
#include "track_pictures_rules_test.moc"

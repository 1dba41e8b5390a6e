/*
 * Checks loudness targets, gain plans, display texts and the noise filter string purely as values:
 * no sound is read and no filter is run. The table-driven slots take each row through one call and
 * compare the whole result or the fixed ends of it. Filter strings are matched in part, so the
 * stretch between the tested ends is free to change.
 */
#include "orvane_audio_editor/core/sound_loudness.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace orvane;
using namespace orvane::audio;

// Lets an optional target be a column of the test table, where an empty optional stands for
// refused text.
Q_DECLARE_METATYPE(std::optional<double>)

class SoundLoudnessTest : public QObject {
    Q_OBJECT
private slots:
    void typedTargets_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<double>>("target");
        QTest::newRow("hyphen") << "-16" << std::optional(-16.0);
        // The escape takes exactly four hex digits, so this is a minus sign followed by 23.
        QTest::newRow("minus sign and unit") << "\u221223 LUFS" << std::optional(-23.0);
        QTest::newRow("no sign: below full scale") << "14" << std::optional(-14.0);
        QTest::newRow("decimal comma") << "-18,5" << std::optional(-18.5);
        QTest::newRow("loudest") << "-5" << std::optional(-5.0);
        // Together with the row above this pins the loud end: -5 is still accepted, -4.9 is not.
        QTest::newRow("too loud") << "-4.9" << std::optional<double>();
        QTest::newRow("too quiet") << "-51" << std::optional<double>();
        QTest::newRow("words") << "loud" << std::optional<double>();
        QTest::newRow("empty") << "" << std::optional<double>();
        QTest::newRow("two numbers") << "-16 -14" << std::optional<double>();
    }
    void typedTargets() {
        QFETCH(QString, typed);
        QFETCH(std::optional<double>, target);
        QCOMPARE(parseLoudnessTarget(typed), target);
    }

    // One gain reaches the target; only where it would lift a true peak over the ceiling does
    // the limiter come in, and a sound with nothing to measure or already there is told so.
    void plans_data() {
        QTest::addColumn<double>("integrated");
        QTest::addColumn<double>("truePeak");
        QTest::addColumn<double>("target");
        QTest::addColumn<QString>("filter"); // its start; empty: refused
        QTest::addColumn<bool>("limited");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("quiet voice to podcast")
            << -30.0 << -18.0 << -16.0 << "volume=14.00dB" << false;
        QTest::newRow("loud to broadcast") << -12.0 << -0.5 << -23.0 << "volume=-11.00dB" << false;
        // The gain is -14 - (-20) = 6 dB, which would lift the peak from -4 to +2 dBTP. The
        // limiter takes a linear level: 0.8414 is about -1.5 dB.
        QTest::newRow("peaks would pass the ceiling")
            << -20.0 << -4.0 << -14.0 << "volume=6.00dB,aresample=176400,alimiter=limit=0.8414"
            << true;
        // With 6 dB of gain this peak ends at -1.3 dBTP and the next row's at -1.1, so limiting
        // must begin between the two.
        QTest::newRow("clear of the margin") << -20.0 << -7.3 << -14.0 << "volume=6.00dB" << false;
        QTest::newRow("within the margin")
            << -20.0 << -7.1 << -14.0 << "volume=6.00dB,aresample" << true;
        // A gain of only 0.02 dB is refused as not worth applying.
        QTest::newRow("already there") << -16.02 << -3.0 << -16.0 << "" << false;
        // A reading of minus infinity would need an infinite gain, so it must be refused before
        // any filter is written.
        QTest::newRow("silence") << -inf << -inf << -16.0 << "" << false;
        QTest::newRow("under the gate") << -70.0 << -60.0 << -16.0 << "" << false;
    }
    void plans() {
        QFETCH(double, integrated);
        QFETCH(double, truePeak);
        QFETCH(double, target);
        QFETCH(QString, filter);
        QFETCH(bool, limited);
        const LoudnessPlan plan =
            planLoudness({integrated, 5.0, truePeak, integrated - 10}, target);
        // Every string starts with an empty one, so a refused row needs its own check that no
        // filter was made.
        QVERIFY2(filter.isEmpty() ? plan.filter.isEmpty() : plan.filter.startsWith(filter),
                 qPrintable(plan.filter));
        QCOMPARE(plan.refusal.has_value(), filter.isEmpty());
        QCOMPARE(plan.limited, limited);
        // The limiter works at 176400 Hz, so a limited plan has to bring the sound back to 44100
        // at its end.
        if (limited)
            QVERIFY(plan.filter.endsWith("latency=1,aresample=44100"));
    }

    void texts() {
        const ffmpeg::LoudnessReading r{-23.44, 5.06, -3.2, -33.4};
        QCOMPARE(loudnessLine(r),
                 QString("\u221223.4 LUFS · range 5.1 LU · true peak \u22123.2 dBTP"));
        QCOMPARE(loudnessResult({-16.04, 4, -1.36, -26}, -16),
                 QString("Now \u221216.0 LUFS (target \u221216 LUFS) · true peak \u22121.4 dBTP"));
        QCOMPARE(lufsText(-std::numeric_limits<double>::infinity()), QString("\u2212\u221e LUFS"));
        // Rounding to one decimal gives zero here, which must not keep its minus sign.
        QCOMPARE(lufsText(-0.01), QString("0.0 LUFS"));
        QCOMPARE(QString::fromUtf8(loudnessPresets()[1].label),
                 QString("Streaming (\u221214 LUFS)"));
    }

    // The learnt bands go to afftdn as its custom noise, kept within what it takes.
    void cleanUpFilterText() {
        // The outer bands, -30 and 30, come out held to -24 and 24, while those between pass
        // unchanged, up to 13 * 1.25 = 16.25. The floor is held too: -95 becomes -80 and -10
        // becomes -20.
        ffmpeg::NoiseProfile p;
        for (int i = 0; i < 15; ++i)
            p.bands << (i == 0 ? -30.0 : i == 14 ? 30.0 : i * 1.25);
        p.floor = -95;
        const QString f = cleanUpFilter(p, 18);
        QVERIFY2(f.startsWith("afftdn=nr=18.0:nf=-80.0:nt=c:bn=-24.00|1.25|2.50|"), qPrintable(f));
        QVERIFY(f.endsWith("|16.25|24.00"));
        p.floor = -10;
        QVERIFY(cleanUpFilter(p, 6).contains(":nf=-20.0:"));
    }
};

QTEST_GUILESS_MAIN(SoundLoudnessTest)
#include "sound_loudness_test.moc"

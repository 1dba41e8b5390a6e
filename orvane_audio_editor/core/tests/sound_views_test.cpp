// The spectrogram's frequency rows, measured on tones ffmpeg makes, and the time ruler's marks
// at each zoom.
#include "orvane_audio_editor/core/sound_spectrogram.h"
#include "orvane_audio_editor/core/time_ruler.h"

#include "testing/media_fixtures.h"

#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace orvane::audio;
using namespace std::chrono_literals;

class SoundViewsTest : public QObject {
    Q_OBJECT
private slots:
    // Rows are even in octaves: each octave takes as many rows, low ones as high ones.
    void rowsAreLogarithmic_data() {
        QTest::addColumn<int>("rate");
        QTest::newRow("44.1 kHz") << 44100;
        QTest::newRow("8 kHz") << 8000;
    }
    void rowsAreLogarithmic() {
        QFETCH(int, rate);
        const SpectrumScale s = spectrumScale(rate);
        QCOMPARE(s.highHz, std::min(rate / 2.0, 20000.0));
        QCOMPARE(s.rowOf(s.highHz * 2), 0);
        QCOMPARE(s.rowOf(10), s.rows - 1);
        const double perOctave = s.rows / std::log2(s.highHz / s.lowHz);
        QVERIFY(qAbs((s.rowOf(100) - s.rowOf(200)) - perOctave) <= 1);
        QVERIFY(qAbs((s.rowOf(1000) - s.rowOf(2000)) - perOctave) <= 1);
        for (int row = 0; row < s.rows; ++row)
            QCOMPARE(s.rowOf(s.frequencyOf(row)), row);
    }

    // A tone lands on its own row, all along the sound, and the rest of the column is quiet.
    void aToneLandsOnItsRow_data() {
        QTest::addColumn<int>("hz");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("rows"); // how far off it may be: one row, or one bin down low
        QTest::newRow("1 kHz") << 1000 << 44100 << 1;
        QTest::newRow("3 kHz at 16 kHz") << 3000 << 16000 << 1;
        // 10.8 Hz apart, the transform's bins are coarser than the rows there.
        QTest::newRow("100 Hz") << 100 << 44100 << 3;
    }
    void aToneLandsOnItsRow() {
        QFETCH(int, hz);
        QFETCH(int, rate);
        QFETCH(int, rows);
        QTemporaryDir dir;
        const QString wav = orvane::testing::makeTone(dir.path(), "tone.wav", 1.0, 1, rate, hz);
        QVERIFY(!wav.isEmpty());
        const Spectrogram s = measureSpectrogram(wav);
        QCOMPARE(s.columns, kSpectrumColumnsPerSecond);
        QCOMPARE(s.scale.rows, kSpectrumRows);
        const int row = s.scale.rowOf(hz);
        for (int column : {2, s.columns / 2, s.columns - 3}) {
            QVERIFY2(qAbs(s.loudestRow(column) - row) <= rows,
                     qPrintable(QString("column %1: row %2, not %3")
                                    .arg(column)
                                    .arg(s.loudestRow(column))
                                    .arg(row)));
            // An octave away it is far quieter than on the tone.
            QVERIFY(s.at(column, s.scale.rowOf(hz * 2.0)) + 60 < s.at(column, row));
            QVERIFY(s.at(column, s.scale.rowOf(hz / 2.0)) + 60 < s.at(column, row));
        }
        // The picture is the levels, row for row.
        QImage image = spectrogramImage(s);
        colourSpectrogram(image, Qt::black, Qt::blue, Qt::white);
        QCOMPARE(image.size(), QSize(s.columns, s.scale.rows));
        QCOMPARE(image.pixelIndex(s.columns / 2, row), int(s.at(s.columns / 2, row)));
        QCOMPARE(QColor(image.color(0)), QColor(Qt::black));
        QCOMPARE(QColor(image.color(255)), QColor(Qt::white));
    }

    // How loud a tone reads on its row: a sine at full scale is 255 and each level below it is
    // 100/255 dB quieter; the channels are mixed down to one first, so a tone on the left alone
    // is 6 dB under the same tone on both. The tones sit on one of the transform's bins (at
    // 8 kHz they are 15.625 Hz apart), where the window loses nothing.
    void aToneReadsItsLoudness_data() {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<int>("level");
        // 20 log10(0.5) = -6.02 dB: (100 - 6.02) / 100 * 255
        QTest::newRow("half scale, one channel") << "0.5*sin(2*PI*1000*t)" << 240;
        QTest::newRow("half scale, both channels")
            << "0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*1000*t)" << 240;
        QTest::newRow("half scale on the left alone") << "0.5*sin(2*PI*1000*t)|0" << 224;
        // -40 dB: (100 - 40) / 100 * 255
        QTest::newRow("a hundredth, low") << "0.01*sin(2*PI*250*t)" << 153;
    }
    void aToneReadsItsLoudness() {
        QFETCH(QString, expression);
        QFETCH(int, level);
        QTemporaryDir dir;
        const QString wav = dir.filePath("tone.wav");
        QVERIFY(orvane::testing::runFfmpeg(
            QStringList() << "-f"
                          << "lavfi"
                          << "-i" << QString("aevalsrc=%1:s=8000:d=1.5").arg(expression) << "-c:a"
                          << "pcm_s16le" << wav));
        const Spectrogram s = measureSpectrogram(wav);
        for (int column : {3, s.columns / 2, s.columns - 4}) {
            const int row = s.loudestRow(column);
            QVERIFY2(qAbs(int(s.at(column, row)) - level) <= 1,
                     qPrintable(QString("column %1: %2").arg(column).arg(s.at(column, row))));
        }
    }

    void aLongSoundHasBoundedColumns() {
        QTemporaryDir dir;
        const QString wav = orvane::testing::makeTone(dir.path(), "long.wav", 410, 1, 8000, 500);
        const Spectrogram s = measureSpectrogram(wav);
        QCOMPARE(s.columns, kMostSpectrumColumns);
        QCOMPARE(s.loudestRow(s.columns - 5), s.scale.rowOf(500));
    }

    // (window, width) -> the labelled step and the first labels: finer as the view zooms in.
    void rulerAdaptsToTheZoom_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("an hour") << 0 << 3600000 << 1000 << 600000
                                 << QStringList{"0:00", "10:00", "20:00"};
        QTest::newRow("two minutes")
            << 0 << 120000 << 1100 << 10000 << QStringList{"0:00", "0:10", "0:20"};
        QTest::newRow("ten seconds")
            << 0 << 10000 << 1000 << 1000 << QStringList{"0:00", "0:01", "0:02"};
        QTest::newRow("ten seconds, narrow")
            << 0 << 10000 << 400 << 5000 << QStringList{"0:00", "0:05", "0:10"};
        QTest::newRow("one second")
            << 61000 << 62000 << 1000 << 100 << QStringList{"1:01.0", "1:01.1", "1:01.2"};
        QTest::newRow("a tenth") << 1230 << 1330 << 1000 << 10
                                 << QStringList{"0:01.23", "0:01.24", "0:01.25"};
        QTest::newRow("a few ms") << 5 << 15 << 1000 << 1
                                  << QStringList{"0:00.005", "0:00.006", "0:00.007"};
        QTest::newRow("past an hour")
            << 3600000 << 3720000 << 800 << 15000 << QStringList{"1:00:00", "1:00:15", "1:00:30"};
    }
    void rulerAdaptsToTheZoom() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, width);
        QFETCH(int, step);
        QFETCH(QStringList, labels);
        const TimeSpan window{TimeMs(from), TimeMs(to)};
        QCOMPARE(rulerStep(window, width), TimeMs(step));
        QStringList shown;
        double lastX = -1e9;
        for (const RulerMark& m : rulerMarks(window, width)) {
            QVERIFY(m.x >= 0 && m.x <= width);
            QVERIFY(m.at >= window.start && m.at <= window.end);
            if (m.label.isEmpty())
                continue;
            // Labels never crowd each other.
            QVERIFY(m.x - lastX >= kRulerSpacingPx - 0.01);
            lastX = m.x;
            shown << m.label;
        }
        QCOMPARE(shown.mid(0, labels.size()), labels);
    }
};

QTEST_GUILESS_MAIN(SoundViewsTest)
#include "sound_views_test.moc"

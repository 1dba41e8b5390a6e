#include "orvane_audio_editor/core/audio_samples.h"
#include "orvane_audio_editor/core/audio_wav.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "testing/await.h"
#include "testing/media_fixtures.h"

#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <cmath>

using orvane::audio::SoundWav;
using orvane::edit::TimeMs;
using namespace std::chrono_literals;
using orvane::ffmpeg::CameraMediaException;

namespace {

QByteArray u16(quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    return QByteArray(b, 2);
}
QByteArray u32(quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}
QByteArray chunk(const char* id, const QByteArray& body, bool pad = true) {
    QByteArray c = QByteArray(id, 4) + u32(quint32(body.size())) + body;
    if (pad && body.size() % 2)
        c += '\0';
    return c;
}
QByteArray fmt(quint16 channels, quint32 rate, quint16 bits, quint16 format = 1) {
    return chunk("fmt ", u16(format) + u16(channels) + u32(rate) + u32(rate * channels * bits / 8) +
                             u16(quint16(channels * bits / 8)) + u16(bits));
}
// The extensible form: 40 bytes, the real format inside the sub-format GUID.
QByteArray fmtExtensible(quint16 channels, quint32 rate, quint16 bits) {
    QByteArray body = u16(0xFFFE) + u16(channels) + u32(rate) + u32(rate * channels * bits / 8) +
                      u16(quint16(channels * bits / 8)) + u16(bits) + u16(22) + u16(bits) + u32(3) +
                      u16(1) + QByteArray(14, '\x01');
    return chunk("fmt ", body);
}
QByteArray samples(const QList<qint16>& s) {
    QByteArray b;
    for (qint16 v : s)
        b += u16(quint16(v));
    return b;
}
QByteArray riff(const QByteArray& chunks, const char* form = "WAVE") {
    return "RIFF" + u32(quint32(4 + chunks.size())) + QByteArray(form, 4) + chunks;
}
// Samples to set, by their index among all of a sound's samples.
using Loud = QList<QPair<int, qint16>>;
// `frames` silent frames of `channels`, with the given samples set.
QByteArray silentWith(int frames, int channels, const Loud& set) {
    QList<qint16> s(qsizetype(frames) * channels, 0);
    for (const auto& [i, v] : set)
        s[i] = v;
    return samples(s);
}

// The sentence a reading fails with. QCoro's waitFor cannot carry an exception out of the
// task it waits for, so the exception is caught inside a coroutine.
QCoro::Task<QString> sentenceOf(QCoro::Task<SoundWav> task) {
    try {
        co_await std::move(task);
    } catch (const CameraMediaException& e) {
        co_return e.message();
    }
    co_return QString();
}
QString failureOf(QCoro::Task<SoundWav>&& task) {
    return orvane::testing::await(sentenceOf(std::move(task)));
}

} // namespace

class SoundWavTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_n = 0;

    QString file(const QByteArray& bytes) {
        return orvane::testing::writeFile(m_dir.path(), QString("f%1.wav").arg(m_n++), bytes);
    }

private slots:
    void refused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("sentence");
        const QByteArray data = chunk("data", samples({1, 2, 3, 4}));
        QTest::newRow("11 bytes") << QByteArray("RIFF\0\0\0\0WAV", 11) << "Not a WAV file.";
        QTest::newRow("another form type")
            << riff(fmt(1, 44100, 16) + data, "AVI ") << "Not a WAV file.";
        QTest::newRow("not RIFF") << QByteArray("RIFX") + riff(data).mid(4) << "Not a WAV file.";
        QTest::newRow("data before fmt")
            << riff(data + fmt(1, 44100, 16)) << "The WAV file has no sound in it.";
        QTest::newRow("ends before any data") << riff(fmt(1, 44100, 16) + chunk("LIST", "abcd"))
                                              << "The WAV file has no sound in it.";
        QTest::newRow("ends inside a chunk header") << riff(fmt(1, 44100, 16)) + "dat"
                                                    << "The WAV file has no sound in it.";
        QTest::newRow("no channels")
            << riff(fmt(0, 44100, 16) + data) << "The WAV file has no sound in it.";
        QTest::newRow("no sample rate")
            << riff(fmt(1, 0, 16) + data) << "The WAV file has no sound in it.";
        QTest::newRow("8-bit") << riff(fmt(1, 44100, 8) + data) << "Not 16-bit sound.";
        QTest::newRow("24-bit") << riff(fmt(2, 44100, 24) + data) << "Not 16-bit sound.";
        QTest::newRow("32-bit") << riff(fmt(2, 44100, 32) + data) << "Not 16-bit sound.";
        QTest::newRow("32-bit float") << riff(fmt(2, 44100, 32, 3) + data) << "Not 16-bit sound.";
        QTest::newRow("extensible 24-bit")
            << riff(fmtExtensible(2, 48000, 24) + data) << "Not 16-bit sound.";
        // A header is only a claim: these would make every run on the sound enormous.
        QTest::newRow("no frames at all")
            << riff(fmt(1, 44100, 16) + chunk("data", {})) << "The WAV file has no sound in it.";
        QTest::newRow("65,535 channels, less than one frame")
            << riff(fmt(65535, 44100, 16) + data) << "The WAV file has no sound in it.";
        QTest::newRow("1 Hz") << riff(fmt(1, 1, 16) + data)
                              << "The sound's sample rate of 1 Hz is outside 1,000 to 768,000 Hz.";
        QTest::newRow("999 Hz")
            << riff(fmt(1, 999, 16) + data)
            << "The sound's sample rate of 999 Hz is outside 1,000 to 768,000 Hz.";
        QTest::newRow("768,001 Hz")
            << riff(fmt(1, 768001, 16) + data)
            << "The sound's sample rate of 768001 Hz is outside 1,000 to 768,000 Hz.";
        QTest::newRow("4 GHz")
            << riff(fmt(2, 4000000000u, 16) + data)
            << "The sound's sample rate of 4000000000 Hz is outside 1,000 to 768,000 Hz.";
    }
    void refused() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, sentence);
        try {
            SoundWav::readNow(file(bytes));
            QFAIL("read");
        } catch (const CameraMediaException& e) {
            QCOMPARE(e.message(), sentence);
        }
    }

    void read_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("lengthMs");
        QTest::addColumn<QList<float>>("peaks");

        // Mono at 44100: blocks of 441 frames.
        const QByteArray threeBlocks =
            silentWith(883, 1, {{440, 16384}, {441, -8192}, {882, 32767}});
        QTest::newRow("a partial last block, each peak in its block")
            << riff(fmt(1, 44100, 16) + chunk("data", threeBlocks)) << 1 << 20
            << QList<float>{0.5f, 0.25f, 32767 / 32768.f};
        QTest::newRow("odd LIST chunk skipped with its pad byte")
            << riff(fmt(1, 44100, 16) + chunk("LIST", "INFOabc") + chunk("data", threeBlocks)) << 1
            << 20 << QList<float>{0.5f, 0.25f, 32767 / 32768.f};
        QTest::newRow("full-scale negative is exactly 1")
            << riff(fmt(2, 44100, 16) + chunk("data", silentWith(441, 2, {{301, -32768}}))) << 2
            << 10 << QList<float>{1.0f};
        QTest::newRow("second fmt wins") << riff(fmt(1, 8000, 8) + fmt(2, 2000, 16) +
                                                 chunk("data", silentWith(3, 2, {{5, 100}})))
                                         << 2 << 2 << QList<float>{100 / 32768.f};
        QTest::newRow("extensible 16-bit is read")
            << riff(fmtExtensible(1, 44100, 16) + chunk("data", silentWith(441, 1, {{0, 4096}})))
            << 1 << 10 << QList<float>{0.125f};
        // The data chunk says 4000 bytes; 60 frames (6 blocks of 10 at 1000 Hz) are there.
        QTest::newRow("data longer than the file")
            << riff(fmt(1, 1000, 16) + QByteArray("data") + u32(4000) +
                    silentWith(60, 1, {{55, -16384}}))
            << 1 << 60 << QList<float>{0, 0, 0, 0, 0, 0.5f};
        QTest::newRow("a half frame at the end is not a frame")
            << riff(fmt(2, 1000, 16) + chunk("data", silentWith(20, 2, {{30, 200}}) + "\x01\x7f"))
            << 2 << 20 << QList<float>{0, 200 / 32768.f};
        QTest::newRow("half a millisecond rounds up")
            << riff(fmt(1, 2000, 16) + chunk("data", samples({7}))) << 1 << 1
            << QList<float>{7 / 32768.f};
    }
    void read() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, channels);
        QFETCH(int, lengthMs);
        QFETCH(QList<float>, peaks);
        const SoundWav wav = SoundWav::readNow(file(bytes));
        QCOMPARE(int(wav.channels), channels);
        QCOMPARE(wav.length, TimeMs(lengthMs));
        QCOMPARE(wav.peaks, peaks);
    }

    // Long sounds are read in many pieces, by several threads when the machine has the cores:
    // every loud sample still lands in its own block and nowhere else. With thousands of
    // channels a block is wider than a piece, and its halves come from two pieces.
    void peaksOfManyPieces_data() {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("frames");
        QTest::addColumn<Loud>("loud");

        // Pieces of 148 blocks (65268 frames): loud samples at both sides of two edges.
        QTest::newRow("stereo, seven pieces") << 2 << 400000
                                              << Loud{{0, 100},
                                                      {2 * 65267 + 1, -200},
                                                      {2 * 65268, 300},
                                                      {2 * 130535, 64},
                                                      {2 * 130536 + 1, 8192},
                                                      {2 * 200000, 32767},
                                                      {2 * 399999 + 1, -32768}};
        QTest::newRow("3000 channels, a block across pieces") << 3000 << 1000
                                                              << Loud{{3000 * 300, 1000},
                                                                      {3000 * 440 + 2999, -4000},
                                                                      {3000 * 441, 2000},
                                                                      {3000 * 999 + 5, 500}};
    }
    void peaksOfManyPieces() {
        QFETCH(int, channels);
        QFETCH(int, frames);
        QFETCH(Loud, loud);
        constexpr int block = 441; // at 44100 Hz
        QList<float> expected((frames + block - 1) / block, 0.f);
        for (const auto& [i, v] : loud) {
            float& peak = expected[i / channels / block];
            peak = std::max(peak, std::abs(float(v)) / 32768.f);
        }
        const SoundWav wav =
            SoundWav::readNow(file(riff(fmt(quint16(channels), 44100, 16) +
                                        chunk("data", silentWith(frames, channels, loud)))));
        QCOMPARE(wav.peaks, expected);
    }

    // A real file from ffmpeg (with its own LIST chunk): ten seconds of stereo tone.
    void toneFromFfmpeg() {
        const QString path = orvane::testing::makeTone(m_dir.path(), "tone.wav", 10.0, 2);
        const SoundWav wav = orvane::testing::await(SoundWav::read(path));
        QCOMPARE(int(wav.channels), 2);
        QCOMPARE(wav.length, 10000ms);
        QCOMPARE(wav.peaks.size(), 1000);
        // ffmpeg's sine is at an eighth of full scale, 3 dB lower once spread over two
        // channels; every 10 ms holds several periods, so every block shows that peak.
        const auto [lo, hi] = std::minmax_element(wav.peaks.begin(), wav.peaks.end());
        QVERIFY2(*lo > 0.087f && *hi < 0.0895f, qPrintable(QString("%1 %2").arg(*lo).arg(*hi)));
    }

    // Close up, the samples of the view and only those: mixed to one line, at their frames.
    void samplesOfAStretch() {
        const QByteArray data = silentWith(
            70000, 2, {{2 * 44200, 16384}, {2 * 44200 + 1, 16384}, {2 * 44300 + 1, -32768}});
        const QString path = file(riff(fmt(2, 44100, 16) + chunk("data", data)));
        const orvane::audio::SampleStretch s = orvane::audio::readSamples(path, {1000ms, 1010ms});
        QCOMPARE(s.rate, 44100);
        QCOMPARE(s.firstFrame, qint64(44099)); // one frame before the view
        QCOMPARE(s.values.size(), size_t(44541 + 1 - 44099));
        QCOMPARE(s.values[44200 - 44099], 0.5f);
        QCOMPARE(s.values[44300 - 44099], -0.5f); // one channel at full scale, one silent
        QCOMPARE(s.values[44201 - 44099], 0.f);
        QVERIFY(s.covers({1000ms, 1010ms}) && !s.covers({990ms, 1010ms}));
        // The end of the file ends the stretch.
        QCOMPARE(orvane::audio::readSamples(path, {1580ms, 1700ms}).values.size(),
                 size_t(70000 - 69677));
        QVERIFY(orvane::audio::showsSamples({0ms, 999ms}, 100) &&
                !orvane::audio::showsSamples({0ms, 1000ms}, 100));
    }

    void readFailsOnTheCallersSide() {
        QCOMPARE(failureOf(SoundWav::read(file("nothing"))), "Not a WAV file.");
        QVERIFY(failureOf(SoundWav::read(m_dir.filePath("missing.wav"))).contains("missing.wav"));
    }
};

QTEST_GUILESS_MAIN(SoundWavTest)
#include "audio_wav_test.moc"

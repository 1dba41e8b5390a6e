#include "platform/sound_engine/sound_engine.h"
#include "testing/await.h"
#include "testing/media_fixtures.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

using orvane::platform::SoundEngine;
using orvane::platform::SoundEngineError;

namespace {

// Has to equal the default rate of SoundEngine, which the tests rely on when they turn frames into
// seconds. The ramp is written at this rate too, so at speed 1 each output frame is exactly one
// source frame.
constexpr int kRate = 44100;

QByteArray wavBytes(int channels, int rate, const std::vector<qint16>& samples);

// Sample values that never repeat in a pattern, so a piece read from the wrong place shows.
std::vector<qint16> noise(size_t count, quint32 seed = 1) {
    std::vector<qint16> s(count);
    for (auto& x : s) {
        seed = seed * 1664525u + 1013904223u;
        x = qint16(seed >> 16);
    }
    return s;
}

// A WAV of `bits` (16 or 24) whose 16-bit values are `samples`; 24-bit ones get a low byte that
// must be dropped.
QByteArray wavBytes(int channels, int rate, const std::vector<qint16>& samples, int bits) {
    if (bits == 16)
        return wavBytes(channels, rate, samples);
    QByteArray b = wavBytes(channels, rate, {});
    const quint32 dataBytes = quint32(samples.size() * 3);
    qToLittleEndian<quint32>(36 + dataBytes, b.data() + 4);
    qToLittleEndian<quint16>(quint16(channels * 3), b.data() + 32);
    qToLittleEndian<quint16>(24, b.data() + 34);
    qToLittleEndian<quint32>(quint32(rate * channels * 3), b.data() + 28);
    qToLittleEndian<quint32>(dataBytes, b.data() + 40);
    for (qint16 x : samples) {
        b.append(char(0x5a));
        b.append(char(quint16(x) & 0xFF));
        b.append(char(quint16(x) >> 8));
    }
    return b;
}

long residentKb() {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Builds a 16-bit PCM WAV file in memory. `samples` is interleaved, so for stereo it holds two
// values per frame. An empty vector still gives a complete header, with a data chunk of length 0.
QByteArray wavBytes(int channels, int rate, const std::vector<qint16>& samples) {
    QByteArray b;
    auto u32 = [&b](quint32 v) {
        char x[4];
        qToLittleEndian(v, x);
        b.append(x, 4);
    };
    auto u16 = [&b](quint16 v) {
        char x[2];
        qToLittleEndian(v, x);
        b.append(x, 2);
    };
    const quint32 dataBytes = quint32(samples.size() * 2);
    b.append("RIFF");
    // The 36 bytes are what follows this size field before the samples: 8 for "WAVEfmt ", 4 and 16
    // for the format chunk, 8 for the data chunk's header. One second of the mono ramp gives 88200
    // + 36 = 88236.
    u32(36 + dataBytes);
    b.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(quint16(channels));
    u32(quint32(rate));
    u32(quint32(rate * channels * 2));
    u16(quint16(channels * 2));
    u16(16);
    b.append("data");
    u32(dataBytes);
    for (qint16 s : samples)
        u16(quint16(s));
    return b;
}

// A mono source whose sample n is n mod 16384, so any output sample tells where it came from.
std::vector<qint16> ramp(int frames) {
    std::vector<qint16> s(static_cast<size_t>(frames));
    // The wrap keeps the values inside qint16. Frame 11025 holds 11025 but frame 22050 holds 5666,
    // so a test that looks past frame 16383 must take its expected value modulo 16384.
    for (int i = 0; i < frames; ++i)
        s[size_t(i)] = qint16(i % 16384);
    return s;
}

// Returns interleaved stereo, with the left sample of frame i at 2 * i. The engine must not have
// been initialised, as render() is ignored after init().
std::vector<float> render(SoundEngine& engine, int frames) {
    std::vector<float> out(size_t(frames) * 2);
    // Odd pieces, as a device asks, so block edges inside the mixer are crossed too.
    for (int done = 0; done < frames;) {
        // 4410 frames, for example, are asked for as six pieces of 733 and a last one of 12.
        const int n = std::min(frames - done, 733);
        engine.render(out.data() + size_t(done) * 2, n);
        done += n;
    }
    return out;
}

// Frequency of the left channel from the first and last rising zero crossings.
double frequency(const std::vector<float>& stereo) {
    const size_t frames = stereo.size() / 2;
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < frames; ++i) {
        const float a = stereo[2 * (i - 1)], b = stereo[2 * i];
        if (a < 0 && b >= 0) {
            // Places the crossing between the two samples on a straight line: from -0.01 to 0.03
            // it lies a quarter of a frame after i - 1. Whole frames would be too coarse for short
            // stretches of sound.
            const double t = double(i - 1) + double(-a / (b - a));
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    // One crossing spans no period and would divide by zero. The 0 returned for silence fails the
    // callers' 1% check.
    if (crossings < 2)
        return 0;
    // n crossings enclose n - 1 periods, so 441 crossings spread over 44100 frames give 440 Hz.
    return (crossings - 1) / (last - first) * kRate;
}

// Loudness of the left channel. `from` and `to` count frames, not floats; `to` must be greater
// than `from` and within the buffer.
double rms(const std::vector<float>& stereo, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(stereo[2 * i]) * stereo[2 * i];
    return std::sqrt(sum / double(to - from));
}

} // namespace

class SoundEngineTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_tone; // 440 Hz, 3 s, stereo, made by ffmpeg
    QString m_ramp; // 1 s mono ramp

private slots:
    // Qt Test runs this once before the other tests, so they share the two files and must leave
    // them unchanged.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_tone = orvane::testing::makeTone(m_dir.path(), "tone.wav", 3.0, 2);
        QVERIFY(!m_tone.isEmpty());
        m_ramp =
            orvane::testing::writeFile(m_dir.path(), "ramp.wav", wavBytes(1, kRate, ramp(kRate)));
    }

    // The pitch that comes out is the play speed times the shift, measured on the sound.
    void pitchFollowsSpeedAndShift_data() {
        QTest::addColumn<bool>("filter");
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("shift");
        QTest::addColumn<double>("hz");
        QTest::newRow("as recorded") << false << 1.0 << 1.0 << 440.0;
        QTest::newRow("speed 2 by resampling") << false << 2.0 << 1.0 << 880.0;
        // 440 Hz times 1.5 from the speed, times 1 / 1.5 from the shift, comes back to 440.
        QTest::newRow("speed 1.5, pitch kept") << true << 1.5 << 1 / 1.5 << 440.0;
        QTest::newRow("speed 1.5, pitch moves") << true << 1.5 << 1.0 << 660.0;
        QTest::newRow("+12 semitones") << true << 1.0 << 2.0 << 880.0;
        // Both factors lower the pitch: 440 * 0.5 * 0.5 = 110 Hz.
        QTest::newRow("-12 semitones at half speed") << true << 0.5 << 0.5 << 110.0;
    }
    void pitchFollowsSpeedAndShift() {
        QFETCH(bool, filter);
        QFETCH(double, speed);
        QFETCH(double, shift);
        QFETCH(double, hz);
        SoundEngine engine;
        const auto source = engine.load(m_tone);
        // The filter has to be active before play(), as only voices started afterwards get the
        // pitch-shift stage.
        if (filter)
            engine.activatePitchShift(source);
        const auto voice = engine.play(source, 1.0);
        engine.setRelativePlaySpeed(voice, speed);
        engine.setPitchShift(voice, shift);
        const auto out = render(engine, kRate);
        // Leaves out the first 0.2 s, 8820 frames or 17640 floats, so the start of the voice
        // doesn't disturb the measurement. Even at speed 2 the rendered second uses only 2 s of
        // the 3 s tone, so the voice doesn't end within it.
        const std::vector<float> steady(out.begin() + kRate / 5 * 2, out.end());
        QVERIFY2(std::abs(frequency(steady) / hz - 1) < 0.01,
                 qPrintable(QString::number(frequency(steady))));
        // Very faint sound could still cross zero at the right rate, so the loudness is checked as
        // well.
        QVERIFY2(rms(out, kRate / 5, kRate) > 0.04,
                 qPrintable(QString::number(rms(out, kRate / 5, kRate))));
    }

    // The four renders take 1.2 s of the 3 s tone, so the voice plays throughout.
    void shiftChangesWhilePlaying() {
        SoundEngine engine;
        const auto source = engine.load(m_tone);
        engine.activatePitchShift(source);
        const auto voice = engine.play(source);
        render(engine, kRate / 2);
        engine.setPitchShift(voice, 2.0);
        render(engine, kRate / 10); // the allowed 100 ms
        // 0.1 s at 880 Hz holds about 88 periods, enough for the 1% limit.
        const auto after = render(engine, kRate / 10);
        QVERIFY2(std::abs(frequency(after) / 880 - 1) < 0.01,
                 qPrintable(QString::number(frequency(after))));
        // Held still, the pitch goes back to the cheaper mode with no jump: the biggest step
        // between two samples stays what an 880 Hz tone of that loudness makes.
        const auto settled = render(engine, kRate / 2);
        QVERIFY2(std::abs(frequency(settled) / 880 - 1) < 0.01,
                 qPrintable(QString::number(frequency(settled))));
        // The stretch measured just after the change sets the reference. A click in the settled
        // stretch would show up as a larger step between neighbouring samples.
        float steepest = 0;
        for (size_t i = 1; i < after.size() / 2; ++i)
            steepest = std::max(steepest, std::abs(after[2 * i] - after[2 * i - 2]));
        float worst = 0;
        for (size_t i = 1; i < settled.size() / 2; ++i)
            worst = std::max(worst, std::abs(settled[2 * i] - settled[2 * i - 2]));
        QVERIFY2(worst < 1.2f * steepest,
                 qPrintable(QString("%1 against %2").arg(worst).arg(steepest)));
        // A dropout can pass the step check above, since quiet sound makes small steps, so the
        // loudness is compared too.
        QVERIFY2(rms(settled, 0, settled.size() / 2) > 0.8 * rms(after, 0, after.size() / 2),
                 "the sound dips where the mode changes");
    }

    // A voice lasts its length divided by its speed, whatever its pitch shift, and is heard
    // all the way through.
    void voiceLastsItsLength_data() {
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("shift");
        QTest::newRow("plain") << 1.0 << 0.0;
        QTest::newRow("double speed") << 2.0 << 0.0;
        QTest::newRow("half speed") << 0.5 << 0.0;
        QTest::newRow("octave up") << 1.0 << 2.0;
        QTest::newRow("octave down") << 1.0 << 0.5;
        QTest::newRow("fast and shifted") << 1.5 << 0.75;
    }
    void voiceLastsItsLength() {
        QFETCH(double, speed);
        QFETCH(double, shift);
        SoundEngine engine;
        const auto source = engine.load(m_tone);
        if (shift > 0)
            engine.activatePitchShift(source);
        const auto voice = engine.play(source);
        engine.setRelativePlaySpeed(voice, speed);
        if (shift > 0)
            engine.setPitchShift(voice, shift);
        std::vector<float> all;
        while (engine.isValidVoice(voice) && all.size() < size_t(20 * kRate)) {
            const auto piece = render(engine, 512);
            all.insert(all.end(), piece.begin(), piece.end());
        }
        const double expected = 3.0 * kRate / speed;
        const double got = double(all.size()) / 2;
        QVERIFY2(std::abs(got - expected) <= 1024 + 512, qPrintable(QString::number(got)));
        // Sound right up to the last tenth of a second.
        const size_t end = size_t(expected) - kRate / 10;
        QVERIFY(rms(all, end - kRate / 10, end) > 0.04);
        QCOMPARE(engine.position(voice), 0.0);
    }

    void positionFollowsRenderedFrames_data() {
        QTest::addColumn<double>("speed");
        QTest::newRow("1") << 1.0;
        QTest::newRow("2") << 2.0;
        QTest::newRow("0.5") << 0.5;
    }
    void positionFollowsRenderedFrames() {
        QFETCH(double, speed);
        SoundEngine engine;
        const auto voice = engine.play(engine.load(m_ramp));
        engine.setRelativePlaySpeed(voice, speed);
        QCOMPARE(engine.position(voice), 0.0);
        render(engine, 4410);
        // Positions are in source time: 4410 frames are 0.1 s of output, which at speed 2 moves
        // the voice 0.2 s through the ramp.
        QCOMPARE(engine.position(voice), 0.1 * speed);
    }

    void volumeScalesTheSound_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("later");
        QTest::newRow("full") << 1.0 << 1.0;
        QTest::newRow("half") << 0.5 << 0.5;
        QTest::newRow("silent") << 0.0 << 0.0;
        QTest::newRow("turned down while playing") << 1.0 << 0.25;
        QTest::newRow("turned up while playing") << 0.5 << 2.0;
    }
    void volumeScalesTheSound() {
        QFETCH(double, start);
        QFETCH(double, later);
        SoundEngine engine;
        const auto voice = engine.play(engine.load(m_ramp), start);
        auto out = render(engine, 100);
        // The starting volume holds from the very first frame; only later changes glide. A 16-bit
        // sample becomes a float by dividing by 32768.
        for (int i = 0; i < 100; ++i)
            QCOMPARE(out[2 * size_t(i)], float(i / 32768.0 * start));
        engine.setVolume(voice, later);
        render(engine, 1024); // the change glides over one block to avoid a click
        out = render(engine, 100);
        for (int i = 0; i < 100; ++i) {
            // 100 frames were rendered before the change and 1024 during the glide, so this block
            // begins at source frame 1124.
            const float expected = float((1124 + i) / 32768.0 * later);
            QCOMPARE(out[2 * size_t(i)], expected);
            QCOMPARE(out[2 * size_t(i) + 1], expected); // mono goes to both sides
        }
    }

    void voicesAreMixed() {
        SoundEngine engine;
        const auto source = engine.load(m_ramp);
        engine.play(source, 0.5);
        const auto second = engine.play(source, 0.25);
        engine.seek(second, 0.1);
        const auto out = render(engine, 10);
        // The seek to 0.1 s puts the second voice at frame 4410, so the first sum is (0 * 0.5 +
        // 4410 * 0.25) / 32768. The voices are added without being scaled down for their number.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(out[2 * size_t(i)], float((i * 0.5 + (4410 + i) * 0.25) / 32768.0));
    }

    void seekPauseAndStop() {
        SoundEngine engine;
        const auto voice = engine.play(engine.load(m_ramp));
        render(engine, 1000);
        engine.seek(voice, 0.25);
        QCOMPARE(engine.position(voice), 0.25); // before the mixer has seen it
        auto out = render(engine, 4);
        QCOMPARE(out[0], float((11025 % 16384) / 32768.0));

        engine.setPaused(voice, true);
        out = render(engine, 2000);
        QVERIFY(std::all_of(out.begin(), out.end(), [](float x) { return x == 0; }));
        // The four frames heard after the seek count, the 2000 rendered while paused don't.
        QCOMPARE(engine.position(voice), 0.25 + 4.0 / kRate);
        engine.seek(voice, 0.5); // a paused voice seeks too
        engine.setPaused(voice, false);
        out = render(engine, 1);
        // 0.5 s is frame 22050, which holds 5666. Hearing it in the first frame shows that the
        // seek made during the pause was kept.
        QCOMPARE(out[0], float((22050 % 16384) / 32768.0));

        // Seeking beyond the end is no error: the voice ends in the next render.
        engine.seek(voice, 99); // past the end: the voice has nothing left
        render(engine, 1);
        QVERIFY(!engine.isValidVoice(voice));

        const auto other = engine.play(engine.load(m_ramp));
        QVERIFY(engine.isValidVoice(other));
        engine.stop(other);
        // Stopping shows at once on the calling side, before any render. The render below then
        // checks that the mixer lets nothing of the voice through.
        QVERIFY(!engine.isValidVoice(other));
        out = render(engine, 100);
        QVERIFY(std::all_of(out.begin(), out.end(), [](float x) { return x == 0; }));
    }

    void disposeEndsItsVoices() {
        SoundEngine engine;
        const auto kept = engine.load(m_ramp);
        const auto gone = engine.load(m_tone);
        const auto keptVoice = engine.play(kept);
        const auto v1 = engine.play(gone);
        const auto v2 = engine.play(gone);
        // Gets all three voices going in the mixer, so dispose() acts on voices already being
        // played.
        render(engine, 100);
        engine.dispose(gone);
        QVERIFY(!engine.isValidVoice(v1));
        QVERIFY(!engine.isValidVoice(v2));
        QVERIFY(engine.isValidVoice(keptVoice));
        QCOMPARE(engine.play(gone), 0u);
        const auto out = render(engine, 10);
        // The kept voice has played 100 frames, so it goes on with sample 100; any trace of the
        // tone would change the sum.
        QCOMPARE(out[0], float(100 / 32768.0)); // only the kept voice is heard
        // A handle kept from before never reaches the voice that now uses its slot.
        const auto reused = engine.play(kept);
        QVERIFY(reused != v1 && reused != v2);
        engine.stop(v1);
        QVERIFY(engine.isValidVoice(reused));
    }

    void manyVoicesEndGracefully() {
        SoundEngine engine;
        const auto source = engine.load(m_ramp);
        for (int i = 0; i < SoundEngine::kMaxVoices; ++i)
            QVERIFY(engine.play(source) != 0);
        QCOMPARE(engine.play(source), 0u);
        // The ramp lasts kRate frames; the extra 1024 carry all the voices past their end.
        render(engine, kRate + 1024);
        QVERIFY(engine.play(source) != 0); // the ended voices are free again
    }

    void unreadableFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("not a wav") << QByteArray("hello, this is text") << "Not a WAV file.";
        // The header is well formed here, so this row gets past the format check and fails for
        // having no samples.
        QTest::newRow("no sound") << wavBytes(2, kRate, {}) << "The WAV file has no sound in it.";
        // A few bytes claiming 1 Hz would be hours of sound held in memory.
        QTest::newRow("1 Hz") << wavBytes(1, 1, {1, 2, 3})
                              << "The sound's sample rate of 1 Hz is outside 1,000 to 768,000 Hz.";
        QTest::newRow("800 kHz")
            << wavBytes(1, 800000, {1, 2, 3})
            << "The sound's sample rate of 800000 Hz is outside 1,000 to 768,000 Hz.";
    }
    void unreadableFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, sentence);
        SoundEngine engine;
        const QString path = orvane::testing::writeFile(m_dir.path(), "bad.wav", bytes);
        try {
            engine.load(path);
            // Reached only if load() didn't throw; QFAIL records the failure and returns from the
            // test.
            QFAIL("loaded");
        } catch (const SoundEngineError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), sentence);
        }
        QVERIFY_THROWS_EXCEPTION(SoundEngineError, engine.load(m_dir.filePath("missing.wav")));
    }

    // Without a sound card (as on this test machine) the engine still starts, and voices
    // run and end in real time, silently. The device module itself is found and asked.
    void runsWithoutDevice() {
        // The failed lookup is reported by a warning, which would otherwise leave the test
        // passing, as the engine falls back to silence in that case too.
        QTest::failOnWarning(QRegularExpression("no audio device module"));
        SoundEngine engine;
        QVERIFY(!engine.isInitialised());
        engine.init();
        engine.init();
        QVERIFY(engine.isInitialised());
        // The device is opened on the output thread after init() has returned, so the result has
        // to be waited for.
        QVERIFY(orvane::testing::spinUntil([&] { return engine.playsSilently(); }, 3000));
        QVERIFY(!engine.hasDevice());
        const auto voice = engine.play(engine.load(m_ramp));
        // At speed 4 the 1 s ramp lasts about 0.25 s. The position has to be seen above 0.1 while
        // the voice still runs, because it reads 0 once the voice has ended.
        engine.setRelativePlaySpeed(voice, 4.0);
        QVERIFY(orvane::testing::spinUntil([&] { return engine.position(voice) > 0.1; }, 3000));
        QVERIFY(orvane::testing::spinUntil([&] { return !engine.isValidVoice(voice); }, 3000));
    }

    // A voice reads its file a piece at a time as it plays; what comes out is what the whole
    // sound held in memory gave, sample for sample: across piece edges, after seeks forward
    // and back, at speeds that interpolate, to the end of the file and past it, and from files
    // whose samples are converted.
    void playsWhatTheFileHolds_data() {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bits");
        QTest::addColumn<double>("speed");
        QTest::addColumn<int>("firstFrames");
        QTest::addColumn<double>("seekTo"); // seconds, after the first frames; < 0: no seek
        QTest::addColumn<int>("moreFrames");
        QTest::newRow("stereo to the end and past it") << 2 << 16 << 1.0 << 40000 << -1.0 << 3000;
        QTest::newRow("seek just before a piece edge")
            << 2 << 16 << 1.0 << 100 << 16380.0 / kRate << 40;
        QTest::newRow("half speed across a piece edge")
            << 2 << 16 << 0.5 << 10 << 16000.0 / kRate << 2000;
        QTest::newRow("odd speed to the end") << 2 << 16 << 1.37 << 31000 << -1.0 << 2000;
        QTest::newRow("back to the start after playing")
            << 2 << 16 << 1.0 << 34000 << 0.01 << 20000;
        QTest::newRow("seek into the last frames")
            << 2 << 16 << 1.0 << 10 << 41990.0 / kRate << 100;
        QTest::newRow("mono at double speed") << 1 << 16 << 2.0 << 20000 << -1.0 << 2000;
        QTest::newRow("six channels, the front two heard") << 6 << 16 << 1.0 << 9000 << 0.1 << 3000;
        QTest::newRow("24-bit, slow") << 2 << 24 << 0.73 << 25000 << -1.0 << 100;
    }
    void playsWhatTheFileHolds() {
        QFETCH(int, channels);
        QFETCH(int, bits);
        QFETCH(double, speed);
        QFETCH(int, firstFrames);
        QFETCH(double, seekTo);
        QFETCH(int, moreFrames);
        constexpr qint64 kFrames = 42000; // two and a half pieces of a stereo voice
        const std::vector<qint16> held = noise(size_t(kFrames * channels), quint32(channels));
        const QString path = orvane::testing::writeFile(m_dir.path(), "held.wav",
                                                        wavBytes(channels, kRate, held, bits));
        SoundEngine engine;
        const auto voice = engine.play(engine.load(path));
        engine.setRelativePlaySpeed(voice, speed);
        std::vector<float> out = render(engine, firstFrames);
        if (seekTo >= 0)
            engine.seek(voice, seekTo);
        const std::vector<float> more = render(engine, moreFrames);
        out.insert(out.end(), more.begin(), more.end());

        // What the mixer made of the samples when it held all of them.
        std::vector<float> expected;
        double pos = 0;
        const int heard = std::min(channels, 2);
        for (int i = 0; i < firstFrames + moreFrames; ++i) {
            if (i == firstFrames && seekTo >= 0)
                pos = std::clamp(seekTo * kRate, 0.0, double(kFrames));
            const qint64 f = qint64(pos);
            for (int c = 0; c < 2; ++c) {
                const int ch = std::min(c, heard - 1);
                float x = 0;
                if (f < kFrames) {
                    const qint16 a = held[size_t(f * channels + ch)];
                    const qint16 b = f + 1 < kFrames ? held[size_t((f + 1) * channels + ch)] : a;
                    const float t = float(pos - double(f));
                    x = (float(a) + t * float(b - a)) * (1.f / 32768.f);
                }
                expected.push_back(x);
            }
            if (f < kFrames)
                pos += speed;
        }
        QCOMPARE(out.size(), expected.size());
        for (size_t i = 0; i < out.size(); ++i)
            if (out[i] != expected[i])
                QFAIL(qPrintable(QString("frame %1, side %2: %3, held in memory %4")
                                     .arg(i / 2)
                                     .arg(i % 2)
                                     .arg(out[i])
                                     .arg(expected[i])));
    }

    // Two hours of sound (a sparse file, so the disk holds none of it) open and play from the
    // middle with the memory of a few pieces, not the 1.2 GB of its samples.
    void aLongSoundIsNotHeld() {
        const QString path = m_dir.filePath("two-hours.wav");
        {
            const qint64 frames = 2LL * 3600 * kRate;
            QByteArray header = wavBytes(2, kRate, {});
            qToLittleEndian<quint32>(quint32(36 + frames * 4), header.data() + 4);
            qToLittleEndian<quint32>(quint32(frames * 4), header.data() + 40);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(header);
            QVERIFY(f.resize(44 + frames * 4));
        }
        const long before = residentKb();
        SoundEngine engine;
        const auto source = engine.load(path);
        QCOMPARE(engine.sourceLength(source), 7200.0);
        engine.activatePitchShift(source);
        const auto voice = engine.play(source);
        engine.setPitchShift(voice, 1.5);
        engine.seek(voice, 3600);
        render(engine, kRate);
        QVERIFY(engine.isValidVoice(voice));
        QVERIFY(std::abs(engine.position(voice) - 3601) < 0.01);
        const long grown = residentKb() - before;
        QVERIFY2(grown < 32 * 1024, qPrintable(QString("%1 kB").arg(grown)));
    }

    // The file a voice plays may change under it (another program, a disk that fills up): the
    // voice ends there with a sentence that says why, and the mixer goes on in silence.
    void aFileChangedWhilePlayingEndsWithASentence_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("cut short") << "cut";
        QTest::newRow("written over with less") << "overwrite";
        QTest::newRow("replaced by another file") << "replace";
        QTest::newRow("removed") << "remove";
        QTest::newRow("left alone") << "";
    }
    void aFileChangedWhilePlayingEndsWithASentence() {
        QFETCH(QString, change);
        const QString path = orvane::testing::writeFile(
            m_dir.path(), "changing.wav", wavBytes(2, kRate, noise(size_t(kRate) * 3)));
        const QByteArray shorter = wavBytes(2, kRate, noise(size_t(kRate) / 2, 7));
        SoundEngine engine;
        const auto source = engine.load(path);
        engine.activatePitchShift(source); // the stretcher reads ahead of what is heard
        const auto voice = engine.play(source);
        render(engine, kRate / 10);
        if (change == "cut") {
            QVERIFY(QFile::resize(path, 44 + kRate));
        } else if (change == "overwrite") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(shorter);
        } else if (change == "replace") {
            orvane::testing::writeFile(m_dir.path(), "new.wav", shorter);
            std::filesystem::rename(m_dir.filePath("new.wav").toStdString(), path.toStdString());
        } else if (change == "remove") {
            QVERIFY(QFile::remove(path));
        }
        int frames = kRate / 10;
        while (engine.isValidVoice(voice) && frames < 5 * kRate) {
            render(engine, 512);
            frames += 512;
        }
        QVERIFY(!engine.isValidVoice(voice));
        if (change.isEmpty()) {
            QVERIFY2(frames >= kRate * 1.5, qPrintable(QString::number(frames)));
            QVERIFY(!engine.failure(voice));
        } else {
            QVERIFY2(frames < kRate * 1.5, qPrintable(QString::number(frames)));
            QCOMPARE(engine.failure(voice).value_or("none"),
                     QString("The sound stopped playing: its file %1 was cut short, replaced or "
                             "removed while it played.")
                         .arg(path));
        }
        const auto after = render(engine, 1024);
        QVERIFY(std::all_of(after.begin(), after.end(), [](float x) { return x == 0; }));
        // The engine still plays what it can read.
        const auto other = engine.play(engine.load(m_ramp));
        render(engine, 100);
        QVERIFY(engine.isValidVoice(other));
        QVERIFY(!engine.failure(other));
    }

    // A pitch slider dragged while the voice plays, a new value every 100 ms: the sound glides
    // with it, never stepping further between two samples than the highest pitch reached does
    // on its own (a click would), and never dropping out, on either side of 1 or across it.
    // (A stretcher's tone wavers by itself, to about half its level over 10 ms while a pitch
    // moves; a drop-out goes far below that.)
    void aDraggedPitchGlides_data() {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::newRow("up, above 1") << 1.2 << 1.5;
        QTest::newRow("down, below 1") << 0.8 << 0.6;
        QTest::newRow("across 1") << 0.85 << 1.15;
        QTest::newRow("from 1 upwards") << 1.0 << 1.3;
    }
    void aDraggedPitchGlides() {
        QFETCH(double, from);
        QFETCH(double, to);
        const double highest = std::max(from, to);
        auto steepest = [](const std::vector<float>& v) {
            float most = 0;
            for (size_t i = 2; i < v.size(); i += 2)
                most = std::max(most, std::abs(v[i] - v[i - 2]));
            return most;
        };
        float still;
        {
            SoundEngine engine;
            const auto source = engine.load(m_tone);
            engine.activatePitchShift(source);
            const auto voice = engine.play(source);
            engine.setPitchShift(voice, highest);
            render(engine, kRate / 4);
            still = steepest(render(engine, kRate / 2));
        }
        SoundEngine engine;
        const auto source = engine.load(m_tone);
        engine.activatePitchShift(source);
        const auto voice = engine.play(source);
        engine.setPitchShift(voice, from);
        render(engine, kRate / 4);
        std::vector<float> dragged;
        constexpr int kSteps = 16;
        for (int step = 1; step <= kSteps; ++step) {
            engine.setPitchShift(voice, from + (to - from) * step / kSteps);
            const auto piece = render(engine, kRate / 10);
            dragged.insert(dragged.end(), piece.begin(), piece.end());
        }
        QVERIFY(engine.isValidVoice(voice));
        const size_t window = kRate / 100;
        const double level = rms(dragged, 0, dragged.size() / 2);
        QVERIFY2(steepest(dragged) < 1.2f * still,
                 qPrintable(QString("%1 against %2").arg(steepest(dragged)).arg(still)));
        for (size_t at = 0; at + window <= dragged.size() / 2; at += window)
            QVERIFY2(rms(dragged, at, at + window) > 0.3 * level,
                     qPrintable(QString("dips at %1 ms").arg(at * 1000 / kRate)));
    }
};

QTEST_GUILESS_MAIN(SoundEngineTest)
#include "sound_engine_test.moc"

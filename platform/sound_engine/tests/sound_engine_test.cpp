/*
 * Checks the sound engine by rendering voices into memory and measuring the samples: their
 * frequency, loudness, exact values and count. Apart from the test that calls init(), the test
 * thread plays the part of the audio thread, so commands take effect in the mixer at the next
 * render and the results don't depend on timing. Two sources serve the tests: a tone for pitch and
 * duration, and a ramp whose values show which source frame was heard. Each test builds its own
 * engine, so no voice or source carries over.
 */
#include "platform/sound_engine/sound_engine.h"
#include "testing/await.h"
#include "testing/media_fixtures.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cmath>
#include <vector>

using orvane::platform::SoundEngine;
using orvane::platform::SoundEngineError;

namespace {

// Has to equal the default rate of SoundEngine, which the tests rely on when they turn frames into
// seconds. The ramp is written at this rate too, so at speed 1 each output frame is exactly one
// source frame.
constexpr int kRate = 44100;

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
        // A shift of 0 stands for no pitch filter at all; the engine is never given that value.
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
        // The limit counts floats: 882000 of them are 10 s of stereo, well above the 6 s that the
        // half-speed row needs. It stops the loop if a voice never ends.
        while (engine.isValidVoice(voice) && all.size() < size_t(20 * kRate)) {
            const auto piece = render(engine, 512);
            all.insert(all.end(), piece.begin(), piece.end());
        }
        const double expected = 3.0 * kRate / speed;
        const double got = double(all.size() / 2);
        // The end is noticed only after a whole piece of 512 frames, so the count can run over. At
        // speed 1.5 the expected length is 88200 frames.
        QVERIFY2(std::abs(got - expected) <= 1024 + 512, qPrintable(QString::number(got)));
        // Sound right up to the last tenth of a second.
        const size_t end = size_t(expected) - kRate / 10;
        // At normal speed this covers frames 123480 to 127890 of 132300. The length check above
        // also makes sure that `all` reaches that far.
        QVERIFY(rms(all, end - kRate / 10, end) > 0.04);
        // An ended voice reports 0, not the length of its source.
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
};

QTEST_GUILESS_MAIN(SoundEngineTest)
#include "sound_engine_test.moc"

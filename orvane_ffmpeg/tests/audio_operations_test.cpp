/*
 * Tests the sound operations at two levels. The pitch arithmetic, filter lists and argument lists
 * are compared as exact text, while editing, preview and graph runs go through a real ffmpeg on
 * generated tones, and the result is probed for its length and format and, for edits, its pitch.
 * initTestCase() makes two tones that the later tests share and only read, in a folder under the
 * isolated environment. Most tests are tables: a function ending in _data gives the rows, and the
 * one of the same name runs once for each row. Failures are checked by their exact sentence where
 * the user would see it.
 */
#include "orvane_ffmpeg/audio_operations.h"
#include "orvane_ffmpeg/ffmpeg_runner.h"
#include "orvane_ffmpeg/work_files.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <cmath>
#include <vector>

using namespace orvane::ffmpeg;
using orvane::testing::await;
using orvane::testing::awaitError;

namespace {

// What a probe tells of a file's first sound stream. The zeros and the empty format stay when the
// file cannot be probed or has no sound, so a comparison fails with readable values.
struct Heard {
    double seconds = 0;
    int channels = 0;
    int rate = 0;
    QString format;
};

Heard probeOf(const QString& path) {
    Heard h;
    const auto info = await(FFmpegRunner::instance().probe(path));
    if (!info)
        return h;
    // A missing duration counts as 0 seconds, which the length checks of the tests then reject.
    h.seconds = info->duration.value_or("0").toDouble();
    if (const MediaStream* a = info->firstStream("audio")) {
        h.channels = a->properties.value("channels", 0);
        h.rate = a->sampleRate.value_or("0").toInt();
        h.format = QString::fromStdString(a->properties.value("sample_fmt", std::string()));
    }
    return h;
}

// Frequency of a sound's first channel, from its rising zero crossings (interpolated between
// samples) over the middle of the file, so coder warm-up at the ends does not count.
double frequencyOf(const QString& path) {
    // Raw samples with no header, written beside the sound, so that the bytes can be read as
    // numbers straight away. One channel at a fixed 44100 Hz makes neighbouring values
    // neighbouring moments, whatever the source was.
    const QString raw = path + ".raw";
    QStringList args;
    args << "-i" << path << "-ac"
         << "1"
         << "-ar"
         << "44100"
         << "-f"
         << "s16le" << raw;
    if (!orvane::testing::runFfmpeg(args))
        return 0;
    QFile f(raw);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = f.readAll();
    // The bytes are used without conversion, which fits a machine that stores the low byte first,
    // as s16le does.
    const auto* s = reinterpret_cast<const qint16*>(bytes.constData());
    const qsizetype n = bytes.size() / 2;
    double first = -1, last = -1;
    int crossings = 0;
    // Leaves out a fifth at either end: of 88200 samples, 17641 to 70559 are looked at. The + 1
    // keeps i - 1 from falling below zero in a very short file.
    for (qsizetype i = n / 5 + 1; i < n - n / 5; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            // The place where the line between the two samples meets zero: from -100 to 300 it
            // lies 100 / 400 = 0.25 of a sample after the first. The divisor cannot be zero, since
            // one value is below zero and the other is not.
            const double at = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    // A number of crossings encloses one period fewer. Eleven crossings of a 440 Hz tone lie about
    // 1002.3 samples apart, and 10 / 1002.3 * 44100 is 440. With fewer than two there is no
    // distance to divide by, so the answer is 0.
    return crossings < 2 ? 0 : (crossings - 1) / (last - first) * 44100;
}

QString garbageIn(const QString& dir) {
    // The same byte 3000 times: only the name says WAV, and no header backs it, so probing must
    // fail.
    return orvane::testing::writeFile(dir, "garbage.wav", QByteArray(3000, '\x07'));
}

} // namespace

class AudioOperationsTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QString dir;
    QString tone;   // 2 s, 440 Hz, stereo, 44100 Hz
    QString tone22; // 1 s, mono, 22050 Hz

private slots:
    // Qt Test calls this once before the tests, and a failure here keeps them from running.
    void initTestCase() {
        dir = env.path("media");
        QDir().mkpath(dir);
        tone = orvane::testing::makeTone(dir, "tone.wav", 2.0);
        tone22 = orvane::testing::makeTone(dir, "tone22.wav", 1.0, 1, 22050);
        // Without this check, fixtures that could not be made would show up later as puzzling
        // failures of the operations themselves.
        QVERIFY(!tone.isEmpty() && !tone22.isEmpty());
    }

    // The pitch arithmetic and the filters it gives, probing the real source for its rate.
    void pitchFactorAndSpeedFilters_data() {
        QTest::addColumn<bool>("keepPitch");
        QTest::addColumn<double>("semitones");
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("source");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("filters");
        // Nothing to change must give an empty list, which joins to an empty text.
        QTest::newRow("defaults") << true << 0.0 << 1.0 << "44100" << 1.0 << "";
        QTest::newRow("pitch kept: tempo alone")
            << true << 0.0 << 1.5 << "44100" << 1.0 << "atempo=1.5000";
        // Playing 44100 samples as 88200 doubles both speed and pitch, so no atempo is needed;
        // aresample then brings the rate back.
        QTest::newRow("pitch moves with speed 2")
            << false << 0.0 << 2.0 << "44100" << 2.0 << "asetrate=88200,aresample=44100";
        // Twelve semitones are a factor of 2^(12/12) = 2. The raised rate also doubles the speed,
        // and atempo=0.5 takes that back.
        QTest::newRow("+12 semitones") << true << 12.0 << 1.0 << "44100" << 2.0
                                       << "asetrate=88200,aresample=44100,atempo=0.5000";
        // The tempo still to be made is 0.5 / 2 = 0.25. One atempo does not go below 0.5, so two
        // of them in a row share it: 0.5 * 0.5.
        QTest::newRow("half speed, pitch kept, +12")
            << true << 12.0 << 0.5 << "44100" << 2.0
            << "asetrate=88200,aresample=44100,atempo=0.5,atempo=0.5000";
        // The speed raises the pitch by 2 and -12 semitones halve it, so the factor is 1 and
        // asetrate must not appear.
        QTest::newRow("semitones cancel the speed's pitch: tempo alone")
            << false << -12.0 << 2.0 << "44100" << 1.0 << "atempo=2.0000";
        // 22050 * 1.5 = 33075: the rate must come from the file, as a fixed 44100 would give
        // 66150.
        QTest::newRow("rate of the source")
            << false << 0.0 << 1.5 << "22050" << 1.5 << "asetrate=33075,aresample=22050";
        QTest::newRow("unprobeable rate counts as 44100")
            << false << 0.0 << 2.0 << "garbage" << 2.0 << "asetrate=88200,aresample=44100";
        // The factor is 2^(3/12), about 1.1892. That gives 44100 * 1.1892 = 52444 after rounding,
        // and a tempo of 1 / 1.1892 = 0.8409.
        QTest::newRow("no file at all") << false << 3.0 << 1.0 << "missing" << std::pow(2, 0.25)
                                        << "asetrate=52444,aresample=44100,atempo=0.8409";
    }
    void pitchFactorAndSpeedFilters() {
        QFETCH(bool, keepPitch);
        QFETCH(double, semitones);
        QFETCH(double, speed);
        QFETCH(QString, source);
        QFETCH(double, factor);
        QFETCH(QString, filters);
        const double got = audioPitchFactor(keepPitch, semitones, speed);
        // A small tolerance, because the factor comes from a power and may differ in its last
        // digits.
        QVERIFY2(std::abs(got - factor) < 1e-9, qPrintable(QString::number(got)));
        const QString path = source == "44100"     ? tone
                             : source == "22050"   ? tone22
                             : source == "garbage" ? garbageIn(dir)
                                                   : QDir(dir).filePath("nothing.wav");
        // The factor just computed is passed on, so the row checks both functions as they are used
        // together. The commas join the filters as in an ffmpeg chain.
        QCOMPARE(await(speedFilters(path, speed, got)).join(','), filters);
    }

    // Speeds and factors from which no tempo can be made: zero, below zero, not a number, and a
    // factor of zero to divide by. Only the fact of an error is checked, not its words.
    void speedFiltersRefuseWhatNeverEnds_data() {
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("factor");
        QTest::newRow("speed 0") << 0.0 << 1.0;
        QTest::newRow("negative speed") << -1.0 << 2.0;
        QTest::newRow("no number") << std::nan("") << 1.0;
        QTest::newRow("pitch 0") << 1.0 << 0.0;
    }
    void speedFiltersRefuseWhatNeverEnds() {
        QFETCH(double, speed);
        QFETCH(double, factor);
        QVERIFY(awaitError(speedFilters(tone, speed, factor)).has_value());
    }

    void editAudioArgumentLists_data() {
        QTest::addColumn<double>("volume");
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("list");
        const QString tail = "-c:a aac -b:a 128k -movflags +faststart /w/out.m4a";
        // 12345 ms must come out as 12.345, the volume with two decimals and the tempo with four.
        // "-ss" and "-to" stand before "-i", so they limit what is read from the input.
        QTest::newRow("worked example") << 1.5 << 1.5
                                        << "-y -ss 0.000 -to 12.345 -i /s/in.mp4 -vn -af "
                                           "volume=1.50,atempo=1.5000 " +
                                               tail;
        // With the volume at 1 and no filters, "-af" itself must be gone, since ffmpeg would take
        // the next argument for its value.
        QTest::newRow("defaults: no -af")
            << 1.0 << 1.0 << "-y -ss 0.000 -to 12.345 -i /s/in.mp4 -vn " + tail;
        QTest::newRow("volume alone")
            << 0.5 << 1.0 << "-y -ss 0.000 -to 12.345 -i /s/in.mp4 -vn -af volume=0.50 " + tail;
    }
    void editAudioArgumentLists() {
        QFETCH(double, volume);
        QFETCH(double, speed);
        QFETCH(QString, list);
        // Pitch kept and no semitones give a factor of 1, so the expected lists hold atempo and no
        // asetrate.
        const double factor = audioPitchFactor(true, 0, speed);
        const QStringList filters =
            speed != 1 ? speedFiltersAt(44100, speed, factor) : QStringList();
        QCOMPARE(editAudioArguments("/s/in.mp4", 0, 12345, volume, filters, "/w/out.m4a").join(' '),
                 list);
    }
    // Edges placed on samples keep their microseconds; whole milliseconds keep three decimals.
    void editAudioEdgesOnSamples() {
        using std::chrono::microseconds;
        // 22676 microseconds is sample 1000 at 44100 Hz (1000 / 44100 = 0.022676 s). Rounded to
        // 0.023 it would miss that sample by about 14.
        const QStringList args = editAudioArguments("/s/in.wav", microseconds(22676),
                                                    microseconds(61000000), 1.0, {}, "/w/out.m4a");
        // Skips the leading "-y" and takes the two options with their values.
        QCOMPARE(args.mid(1, 4).join(' '), "-ss 0.022676 -to 61.000");
    }

    // What the encoded file sounds like: its length and the pitch of a 440 Hz tone.
    void editAudioIsHeard_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("keepPitch");
        QTest::addColumn<double>("semitones");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("hertz");
        QTest::newRow("a span as it was") << 500 << 1500 << 1.0 << true << 0.0 << 1.0 << 440.0;
        // The tone lasts 2 s, so an end at 9 s must give the one second that is left after the
        // start, not silence or an error.
        QTest::newRow("end beyond the source")
            << 1000 << 9000 << 1.0 << true << 0.0 << 1.0 << 440.0;
        QTest::newRow("2x, pitch kept") << 0 << 2000 << 2.0 << true << 0.0 << 1.0 << 440.0;
        QTest::newRow("0.5x, pitch kept") << 0 << 1000 << 0.5 << true << 0.0 << 2.0 << 440.0;
        // 2 s at 1.5 times the speed last 1.333 s, and the tone rises with it to 440 * 1.5 = 660
        // Hz.
        QTest::newRow("1.5x, pitch moves") << 0 << 2000 << 1.5 << false << 0.0 << 2 / 1.5 << 660.0;
        // An octave up doubles 440 to 880 Hz while the length stays at 2 s.
        QTest::newRow("+12 semitones") << 0 << 2000 << 1.0 << true << 12.0 << 2.0 << 880.0;
    }
    void editAudioIsHeard() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(double, speed);
        QFETCH(bool, keepPitch);
        QFETCH(double, semitones);
        QFETCH(double, seconds);
        QFETCH(double, hertz);
        SoundSettings settings;
        settings.speed = speed;
        settings.keepPitch = keepPitch;
        settings.semitones = semitones;
        const QString out = await(editAudio(tone, from, to, settings));
        QVERIFY(out.startsWith(workFolder()) && out.endsWith(".m4a"));
        const Heard h = probeOf(out);
        QCOMPARE(h.channels, 2);
        // AAC frames are 1024 samples: the length is right to within a frame or two.
        QVERIFY2(std::abs(h.seconds - seconds) < 0.05, qPrintable(QString::number(h.seconds)));
        const double f = frequencyOf(out);
        // One hundredth is 4.4 Hz at 440. A semitone is about six hundredths, so a pitch wrong by
        // one step cannot pass.
        QVERIFY2(std::abs(f / hertz - 1) < 0.01, qPrintable(QString::number(f)));
    }

    void previewWavIs16BitAt44100_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("channels");
        // The rate has to rise to 44100, but the single channel must not become two.
        QTest::newRow("mono 22050 Hz sound") << "tone22" << 1;
        QTest::newRow("video with stereo sound") << "video" << 2;
    }
    void previewWavIs16BitAt44100() {
        QFETCH(QString, kind);
        QFETCH(int, channels);
        // The video is made only for the row that needs it.
        const QString source =
            kind == "tone22" ? tone22 : orvane::testing::makeVideo(dir, "v.mp4", 1.0);
        const QString out = await(audioPreviewWav(source));
        QVERIFY(out.startsWith(workFolder()) && out.endsWith(".wav"));
        const Heard h = probeOf(out);
        QCOMPARE(h.channels, channels);
        QCOMPARE(h.rate, 44100);
        QCOMPARE(h.format, QString("s16"));
        QVERIFY(std::abs(h.seconds - 1.0) < 0.05);
    }

    // The WAV reader is given larger pieces; any other input must not be handed that option.
    void runAudioGraphWritesTheGraphsResult_data() {
        QTest::addColumn<QString>("pasted");
        QTest::newRow("nothing pasted") << QString();
        QTest::newRow("a WAV pasted") << "two.wav";
        QTest::newRow("an MP3 pasted") << "two.mp3";
    }
    void runAudioGraphWritesTheGraphsResult() {
        QFETCH(QString, pasted);
        const QString source = orvane::testing::makeTone(dir, "ten.wav", 10.0);
        const QString out = QDir(dir).filePath("deleted.wav");
        // concat wants its inputs alike in sample format, rate and channel layout, so every piece
        // passes through this filter first.
        const QString format = "aformat=sample_fmts=s16:sample_rates=44100:channel_layouts=stereo";
        // Cuts 1.5 s to 2.75 s out of the ten seconds. A labelled stream can be used once, so
        // asplit makes two copies: the first keeps the start (1.5 s), the second the rest (7.25
        // s).
        QString graph = "[0:a]asplit=2[s0][s1];"
                        "[s0]atrim=start=0.000:end=1.500,asetpts=PTS-STARTPTS," +
                        format +
                        "[p0];"
                        "[s1]atrim=start=2.750,asetpts=PTS-STARTPTS," +
                        format + "[p1];";
        QStringList inputs;
        inputs << source;
        // 1.5 + 7.25, or 10 less the 1.25 s that were cut.
        double expected = 8.75;
        if (pasted.isEmpty()) {
            graph += "[p0][p1]concat=n=2:v=0:a=1[out]";
        } else {
            inputs << orvane::testing::makeTone(dir, pasted, 2.0);
            // The pasted sound is input 1 and is joined between the two pieces, where the cut was
            // made, which makes the result 2 s longer.
            graph += "[1:a]" + format + "[p2];[p0][p2][p1]concat=n=3:v=0:a=1[out]";
            expected += 2.0;
        }
        await(runAudioGraph(inputs, graph, out));
        const Heard h = probeOf(out);
        // An MP3 adds its encoder's padding of a few milliseconds.
        QVERIFY2(std::abs(h.seconds - expected) <= 0.06, qPrintable(QString::number(h.seconds)));
        QCOMPARE(h.channels, 2);
        QCOMPARE(h.format, QString("s16"));
    }

    // Every failed run ends in the operation's own sentence, never FFmpeg's log.
    void failuresSayTheirSentence_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("preview")
            << "preview"
            << "Could not open the recording to play: garbage.wav cannot be read as a sound.";
        QTest::newRow("edit") << "edit"
                              << "Could not change the recording: garbage.wav cannot be read as "
                                 "a sound.";
        QTest::newRow("graph on a file that is no media")
            << "graph"
            << "Could not change the sound: garbage.wav cannot be read as a sound.";
        // A picture dropped on the sound editor to be put in.
        QTest::newRow("graph on a picture") << "picture"
                                            << "Could not change the sound: harbour.png holds "
                                               "no sound.";
        // Nothing is wrong with the input, so the sentence stands alone and gives no reason.
        QTest::newRow("bad graph on a good file") << "bad graph"
                                                  << "Could not change the sound.";
    }
    void failuresSayTheirSentence() {
        QFETCH(QString, operation);
        QFETCH(QString, sentence);
        const QString garbage = garbageIn(dir);
        std::optional<QString> error;
        if (operation == "preview") {
            error = awaitError(audioPreviewWav(garbage));
        } else if (operation == "edit") {
            SoundSettings fast;
            // Any speed but 1 will do; the run fails on the file before the filter matters.
            fast.speed = 2;
            error = awaitError(editAudio(garbage, 0, 1000, fast));
        } else {
            QStringList inputs;
            // The picture row starts with the good tone too; the picture is added to it as the
            // second input.
            inputs << (operation == "graph" ? garbage : tone);
            if (operation == "picture")
                inputs << orvane::testing::makePicture(dir, "harbour.png");
            // The garbage row has a valid graph, so the file is to blame; the last graph names a
            // filter that does not exist, so the graph is.
            const QString graph = operation == "graph"     ? "[0:a]anull[out]"
                                  : operation == "picture" ? "[0:a][1:a]concat=n=2:v=0:a=1[out]"
                                                           : "[0:a]nosuchfilter[out]";
            error = awaitError(runAudioGraph(inputs, graph, QDir(dir).filePath("never.wav")));
        }
        // An operation that wrongly succeeds shows as "(no error)" beside the expected sentence.
        QCOMPARE(error.value_or("(no error)"), sentence);
    }
};

// No window system is needed to run these. The class with Q_OBJECT is declared in this source file
// and not in a header, so its moc output has to be included below it.
QTEST_GUILESS_MAIN(AudioOperationsTest)
#include "audio_operations_test.moc"

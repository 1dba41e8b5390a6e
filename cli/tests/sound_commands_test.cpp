/*
 * Runs peaks, sound and finish-sound in this process and measures the files they write. The setup
 * makes a few tones that the tests share as inputs, so no test may change them; results go to
 * numbered names. Most tests are table-driven: a row holds the words of a command line and the
 * length, level or message expected, and the body runs it and checks the exit code before it opens
 * the result. Refused runs are checked as closely as good ones: their message, their code and that
 * no output appears.
 */
#include "cli/command.h"
#include "cli/tests/run_in_process.h"
#include "orvane_audio_editor/core/audio_tools.h"
#include "orvane_audio_editor/core/audio_wav.h"
#include "orvane_ffmpeg/ffmpeg_runner.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <nlohmann/json.hpp>

using namespace orvane::cli;
using orvane::audio::SoundWav;
using orvane::cli::testing::cli;
using orvane::cli::testing::Outcome;

// peaks, sound and finish-sound against the real ffmpeg, results read back with the editor's
// own WAV reader or the probe.
class SoundCommandsTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QString dir;
    QString ten;     // 10 s, 440 Hz, stereo
    QString tenMono; // 10 s, mono
    QString second;  // 1 s, stereo: the other sound of a paste
    QString flac;    // ten as FLAC: a sound that is no WAV
    // Counts the files made so far over the whole run, so that rows and tests do not write to one
    // another's names.
    int made = 0;

    // The counter goes up before it is used, so two calls give two paths, even with the same
    // extension: out1.wav, then out2.wav.
    QString outPath(const char* ext) {
        return QDir(dir).filePath(QString("out%1.%2").arg(++made).arg(ext));
    }

private slots:
    void initTestCase() {
        dir = env.path("media");
        QDir().mkpath(dir);
        ten = orvane::testing::makeTone(dir, "ten.wav", 10.0);
        tenMono = orvane::testing::makeTone(dir, "ten-mono.wav", 10.0, 1);
        second = orvane::testing::makeTone(dir, "second.wav", 1.0);
        // FFmpeg picks the encoder from the .flac ending, so the same ten seconds exist in a form
        // the WAV reader cannot take directly.
        flac = QDir(dir).filePath("ten.flac");
        QVERIFY(orvane::testing::runFfmpeg(QStringList() << "-i" << ten << flac));
        QVERIFY(!ten.isEmpty() && !tenMono.isEmpty() && !second.isEmpty());
    }

    void peaksOfAWav_data() {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("peakCount");
        // A peak stands for one 10 ms block: 441 frames at 44100 Hz, so one second gives 44100 /
        // 441 = 100 of them.
        QTest::newRow("stereo 1 s") << 2 << 44100 << 1.0 << 100;
        // At 22050 Hz a block is 220 frames, so 1.5 s ends in a short 151st block.
        QTest::newRow("mono 1.5 s at 22050 Hz") << 1 << 22050 << 1.5 << 151;
    }
    void peaksOfAWav() {
        QFETCH(int, channels);
        QFETCH(int, rate);
        QFETCH(double, seconds);
        QFETCH(int, peakCount);
        // The rate is part of the name, which keeps the two rows' files apart.
        const QString wav =
            orvane::testing::makeTone(dir, QString("p%1.wav").arg(rate), seconds, channels, rate);
        const Outcome o = cli({"peaks", wav});
        QCOMPARE(o.code, int(Done));
        QVERIFY(o.err.isEmpty());
        const auto got = nlohmann::ordered_json::parse(o.out.toStdString());
        // Besides the four keys read below nothing else may be printed, so a new key has to be
        // added here as well.
        QCOMPARE(got.size(), size_t(4));
        QCOMPARE(got.at("channels").get<int>(), channels);
        QCOMPARE(got.at("lengthMs").get<int>(), int(seconds * 1000));
        QCOMPARE(got.at("peakCount").get<int>(), peakCount);
        // lavfi's sine is an eighth of full scale; spread over two channels, 3 dB less.
        const double peak = channels == 1 ? 0.125 : 0.125 / std::sqrt(2.0);
        // The comparison is relative: the mono peak must lie within 1% of 0.125, the stereo one
        // within 1% of 0.0884.
        QVERIFY2(std::abs(got.at("maxPeak").get<double>() / peak - 1) < 0.01, qPrintable(o.out));
    }

    void peaksOfABadFileSaysTheReadersSentence_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("11 bytes") << "short"
                                  << "Not a WAV file.";
        QTest::newRow("8-bit") << "8bit"
                               << "Not 16-bit sound.";
        // The sentence goes on with details of the file, so the row holds its beginning and the
        // test compares just the start and the closing full stop.
        QTest::newRow("missing") << "missing"
                                 << "Could not open ";
    }
    void peaksOfABadFileSaysTheReadersSentence() {
        QFETCH(QString, kind);
        QFETCH(QString, sentence);
        // This path is the one for the "missing" row: nothing creates the file, and the other two
        // kinds replace the path with a file they make.
        QString path = QDir(dir).filePath("missing.wav");
        if (kind == "short") {
            // A WAV header needs twelve bytes up to the end of "WAVE"; this one begins correctly
            // and stops one byte short.
            path = orvane::testing::writeFile(dir, "short.wav", "RIFF1234WAV");
        } else if (kind == "8bit") {
            // A well-formed WAV whose samples are 8 bits wide, so the reader has to get past the
            // header before it refuses.
            path = QDir(dir).filePath("u8.wav");
            QVERIFY(orvane::testing::runFfmpeg(QStringList() << "-i" << second << "-c:a"
                                                             << "pcm_u8" << path));
        }
        const Outcome o = cli({"peaks", path});
        QCOMPARE(o.code, int(Failed));
        QVERIFY2(o.err.startsWith(sentence) && o.err.endsWith(".\n"), qPrintable(o.err));
        QVERIFY(o.out.isEmpty());
    }

    // Each step's result, measured: its length within one 10 ms block, and its channels.
    void soundStepLengths_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("step");
        QTest::addColumn<int>("lengthMs");
        QTest::addColumn<int>("channels");
        // The span is 2750 - 1500 = 1250 ms long, which leaves 10000 - 1250 = 8750 ms.
        QTest::newRow("delete 1.5-2.75 s")
            << "ten" << QStringList{"delete", "1500", "2750"} << 8750 << 2;
        QTest::newRow("delete, mono stays mono")
            << "mono" << QStringList{"delete", "1500", "2750"} << 8750 << 1;
        // The input is no WAV, but the result is read back as one, so the step has to convert the
        // sound on its way.
        QTest::newRow("delete from a FLAC")
            << "flac" << QStringList{"delete", "1500", "2750"} << 8750 << 2;
        // Deleting everything does not give an empty file: a short silence takes the sound's
        // place, still in stereo.
        QTest::newRow("delete all: 100 ms of silence")
            << "ten" << QStringList{"delete", "0", "10000"} << 100 << 2;
        QTest::newRow("delete to END")
            << "ten" << QStringList{"delete", "9000", "END"} << 9000 << 2;
        // The three ways to write a time mean the same clock: "1.5s" is 1500 ms and "0:03.5" is
        // 3500 ms, so 2000 ms stay. A bare "1.5" is refused, as a row further down shows.
        QTest::newRow("keep in seconds and a clock")
            << "ten" << QStringList{"keep", "1.5s", "0:03.5"} << 2000 << 2;
        QTest::newRow("keep") << "ten" << QStringList{"keep", "1000", "3000"} << 2000 << 2;
        QTest::newRow("silence") << "ten" << QStringList{"silence", "1000", "3000"} << 10000 << 2;
        QTest::newRow("insert silence at 0")
            << "ten" << QStringList{"insert-silence", "0", "2000"} << 12000 << 2;
        // The pasted second replaces the two seconds of the span: 10000 - 2000 + 1000 = 9000 ms.
        QTest::newRow("paste over a span")
            << "ten" << QStringList{"paste", "2000", "4000", "SECOND"} << 9000 << 2;
        // An empty span replaces nothing, so the paste becomes an insertion. The end of the sound,
        // 10000 ms, still counts as a place inside it.
        QTest::newRow("paste at the end")
            << "ten" << QStringList{"paste", "10000", "10000", "SECOND"} << 11000 << 2;
        QTest::newRow("speed 2 on the whole")
            << "ten" << QStringList{"effect", "0", "10000", "speed", "2"} << 5000 << 2;
        // The channel count belongs to the whole file, so mono works even with an empty span and
        // leaves the length alone.
        QTest::newRow("mono") << "ten" << QStringList{"effect", "0", "0", "mono"} << 10000 << 1;
    }
    void soundStepLengths() {
        QFETCH(QString, source);
        QFETCH(QStringList, step);
        QFETCH(int, lengthMs);
        QFETCH(int, channels);
        // The table cannot hold the real path in plain words, so SECOND stands in for it; rows
        // without that word pass through unchanged.
        step.replaceInStrings("SECOND", second);
        const QString out = outPath("wav");
        const Outcome o = cli(QStringList{"sound",
                                          source == "ten"    ? ten
                                          : source == "mono" ? tenMono
                                                             : flac,
                                          out} +
                              step);
        QVERIFY2(o.code == Done, qPrintable(o.err));
        QCOMPARE(o.out, out + '\n');
        const SoundWav wav = SoundWav::readNow(out);
        // Ten milliseconds is one block of the reader's peaks, which leaves room for rounding at
        // the cuts but not for a misplaced span.
        QVERIFY2(std::abs(wav.length.count() - lengthMs) <= 10,
                 qPrintable(QString::number(wav.length.count())));
        QCOMPARE(int(wav.channels), channels);
    }

    // Every effect of the editor's card runs through FFmpeg on a part of a 1 s sound.
    // The editor's tool table drives the command too: every tool that is one step on a span
    // runs under the name the table gives it, and the names are all different.
    void everyToolOfTheTableRuns_data() {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<int>("lengthMs");
        // Names double as command words and as row names here, so two tools sharing one would make
        // the command ambiguous.
        QSet<QString> names;
        for (const orvane::audio::SoundTool& tool : orvane::audio::soundTools()) {
            QVERIFY(!names.contains(tool.name));
            names.insert(tool.name);
            using orvane::audio::ToolKind;
            // The span is 200-800 ms of a 1000 ms sound: deleting it leaves 400, keeping it leaves
            // 600. Echo and room add a tail of 250 and 110 ms, and the remaining tools that get a
            // row must not change the length.
            const int length = tool.id == orvane::audio::ToolId::deleteSpan      ? 400
                               : tool.id == orvane::audio::ToolId::keepSelection ? 600
                               : tool.id == orvane::audio::ToolId::echo          ? 1250
                               : tool.id == orvane::audio::ToolId::room          ? 1110
                                                                                 : 1000;
            // A selection step is a word of its own after OUT, while fades, fixed effects and mono
            // follow the word "effect" and their span. Tools of another kind get no row here;
            // those that need a value, such as gain and speed, are run by the next test.
            if (tool.kind == ToolKind::selectionStep)
                QTest::newRow(tool.name) << QStringList{tool.name, "200", "800"} << length;
            else if (tool.kind == ToolKind::fade || tool.kind == ToolKind::fixedEffect ||
                     tool.id == orvane::audio::ToolId::makeMono)
                QTest::newRow(tool.name)
                    << QStringList{"effect", "200", "800", tool.name} << length;
        }
    }
    void everyToolOfTheTableRuns() {
        QFETCH(QStringList, words);
        QFETCH(int, lengthMs);
        const QString out = outPath("wav");
        const Outcome o = cli(QStringList{"sound", second, out} + words);
        QVERIFY2(o.code == Done, qPrintable(o.err));
        const SoundWav wav = SoundWav::readNow(out);
        QVERIFY2(std::abs(wav.length.count() - lengthMs) <= 10,
                 qPrintable(QString::number(wav.length.count())));
    }

    void everyEffectRuns_data() {
        QTest::addColumn<QStringList>("effect");
        QTest::addColumn<int>("lengthMs");
        QTest::addColumn<double>("gain"); // of the part's loudness; 0: not checked
        // The part that is changed is 600 ms long, but the length expected is that of the entire
        // second, with the 400 ms around the part included.
        const int whole = 1000;
        for (const char* name :
             {"fade-in", "fade-out", "normalize", "even-out", "reduce-noise", "reduce-noise-strong",
              "remove-rumble", "remove-hiss", "clearer-voice", "reverse", "remove-pauses"})
            QTest::newRow(name) << QStringList{name} << whole << 0.0;
        // FFmpeg's echo lets the last echo ring out after the part.
        QTest::newRow("echo") << QStringList{"echo"} << whole + 250 << 0.0;
        // The tail that room leaves after the part is shorter than echo's: 110 ms, so 1110 in
        // total.
        QTest::newRow("room") << QStringList{"room"} << whole + 110 << 0.0;
        // Six decibels is a factor of 10^(6/20) = 1.995, which the 3% tolerance accepts as 2.
        QTest::newRow("gain +6 dB doubles the part") << QStringList{"gain", "6"} << whole << 2.0;
        // The tolerance tells the two apart: -6 dB gives 0.501, within 3% of 0.5, but an unrounded
        // -5.6 dB would give 0.525, which is 5% off.
        QTest::newRow("gain rounds -5.6 to -6 dB") << QStringList{"gain", "-5.6"} << whole << 0.5;
        QTest::newRow("bass-treble") << QStringList{"bass-treble", "3,-2"} << whole << 0.0;
        // Only the part is sped up: its 600 ms become 600 / 1.5 = 400, and with the 400 ms outside
        // it the sound is 800 ms long.
        QTest::newRow("speed 1.5 shortens the part") << QStringList{"speed", "1.5"} << 800 << 0.0;
    }
    void everyEffectRuns() {
        QFETCH(QStringList, effect);
        QFETCH(int, lengthMs);
        QFETCH(double, gain);
        const QString out = outPath("wav");
        const Outcome o = cli(QStringList{"sound", second, out, "effect", "200", "800"} + effect);
        QVERIFY2(o.code == Done, qPrintable(o.err));
        const SoundWav wav = SoundWav::readNow(out);
        QVERIFY2(std::abs(wav.length.count() - lengthMs) <= 10,
                 qPrintable(QString::number(wav.length.count())));
        // Comparing two blocks of the same result makes the check independent of how loud the tone
        // is. Rows with a gain of 0 are measured by length alone.
        if (gain > 0) {
            // 10 ms blocks: block 50 lies inside the part, block 5 before it.
            const double got = wav.peaks.at(50) / wav.peaks.at(5);
            QVERIFY2(std::abs(got / gain - 1) < 0.03, qPrintable(QString::number(got)));
        }
    }

    // mono mixes every channel with the usual down-mix weights (fronts -3 dB, centre 0 dB,
    // surrounds -6 dB, no LFE, scaled to add up to 1): one channel of the file at half scale,
    // the others silent, comes out at half scale times its weight. A voice in the centre of a
    // 5.1 sound stays.
    void monoHearsEveryChannel_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("lit");
        QTest::addColumn<double>("weight");
        // The weights before scaling: two fronts at 0.70711, the centre at 1 and two surrounds at
        // 0.5, about 3.414 together. Dividing by the sum keeps a mix of full-scale channels from
        // clipping.
        const double fiveOne = 2 * 0.70711 + 1 + 2 * 0.5;
        // Two equal fronts scale to 0.70711 / 1.41421 = 0.5 each, the plain average.
        QTest::newRow("stereo, left") << "stereo" << 0 << 0.5;
        QTest::newRow("5.1, front left") << "5.1" << 0 << 0.70711 / fiveOne;
        QTest::newRow("5.1, front right") << "5.1" << 1 << 0.70711 / fiveOne;
        // The centre gets 1 / 3.414 = 0.293, so its half-scale signal should come out at a peak of
        // about 0.146.
        QTest::newRow("5.1, centre") << "5.1" << 2 << 1 / fiveOne;
        // A weight of 0 means the output has to be silent although one channel of the input is
        // lit.
        QTest::newRow("5.1, LFE left out") << "5.1" << 3 << 0.0;
        QTest::newRow("5.1, back left") << "5.1" << 4 << 0.5 / fiveOne;
        // Side speakers weigh the same as back ones. This layout has six channels too, but names
        // its surrounds differently.
        QTest::newRow("5.1(side), side right") << "5.1(side)" << 5 << 0.5 / fiveOne;
        // The file's own speakers count: its fourth channel is a back left, not an LFE as
        // in the usual 7-channel layout.
        QTest::newRow("7.0, back left") << "7.0" << 3 << 0.5 / (2 * 0.70711 + 1 + 4 * 0.5);
    }
    void monoHearsEveryChannel() {
        QFETCH(QString, layout);
        QFETCH(int, lit);
        QFETCH(double, weight);
        // Both 5.1 layouts have six channels. The number has to agree with the layout, since
        // aevalsrc takes one expression per channel.
        const int channels = layout == "stereo" ? 2 : layout == "7.0" ? 7 : 6;
        QStringList levels(channels, "0");
        // For the centre of 5.1 the joined list reads 0|0|0.5|0|0|0: a constant level in one
        // channel and silence in the others.
        levels[lit] = "0.5";
        const QString in = QDir(dir).filePath(QString("lit-%1-%2.wav").arg(layout).arg(lit));
        QVERIFY(orvane::testing::runFfmpeg(
            QStringList() << "-f"
                          << "lavfi"
                          << "-i"
                          << QString("aevalsrc=%1:c=%2:s=44100:d=1").arg(levels.join('|'), layout)
                          << "-c:a"
                          << "pcm_s16le" << in));
        const QString out = outPath("wav");
        const Outcome o = cli({"sound", in, out, "effect", "0", "1000", "mono"});
        QVERIFY2(o.code == Done, qPrintable(o.err));
        const SoundWav wav = SoundWav::readNow(out);
        // The channel count is checked first, because a file that kept its channels could still
        // show a plausible peak.
        QCOMPARE(int(wav.channels), 1);
        QVERIFY(std::abs(wav.length.count() - 1000) <= 10);
        // The level is steady: every block's peak is the level itself.
        for (int block : {10, 50, 90})
            QVERIFY2(std::abs(wav.peaks.at(block) - 0.5 * weight) < 2e-3,
                     qPrintable(QString::number(wav.peaks.at(block))));
    }

    void soundRefusesWhatItCannotDo_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        // OUT, TEN, MONO and GARBAGE are placeholders that the test swaps for real paths, so the
        // rows stay readable.
        const QString out = "OUT";
        QTest::newRow("unknown step") << QStringList{"sound", "TEN", out, "shrink", "1", "2"}
                                      << int(WrongUse) << "There is no step \"shrink\"";
        QTest::newRow("unknown effect")
            << QStringList{"sound", "TEN", out, "effect", "0", "10", "flange"} << int(WrongUse)
            << "There is no effect \"flange\".";
        // Both times are valid and lie inside the sound; only their order is wrong.
        QTest::newRow("span backwards") << QStringList{"sound", "TEN", out, "keep", "20", "10"}
                                        << int(WrongUse) << "The span must not end before";
        // A bare number counts milliseconds and must be whole, so a fraction needs the "s" or the
        // clock form.
        QTest::newRow("no time") << QStringList{"sound", "TEN", out, "keep", "1.5", "10"}
                                 << int(WrongUse) << "\"1.5\" is no time";
        // The span starts inside the sound and runs out of it, so the message names its end; the
        // later row that lies wholly outside gets its start named instead.
        QTest::newRow("past the end")
            << QStringList{"sound", "TEN", out, "delete", "0", "99999"} << int(WrongUse)
            << "The step ends at 99999 ms, after the end of the sound, which is 10000 ms long";
        // END stands for a position, and the second number of insert-silence is a duration, so the
        // word has no meaning there.
        QTest::newRow("END as a silence's length")
            << QStringList{"sound", "TEN", out, "insert-silence", "0", "END"} << int(WrongUse)
            << "END is a place in the sound";
        // The gain is rounded to whole decibels before it is judged: 0.4 becomes 0, and a step
        // without effect is refused instead of writing an identical copy.
        QTest::newRow("gain 0 changes nothing")
            << QStringList{"sound", "TEN", out, "effect", "0", "10", "gain", "0.4"} << int(WrongUse)
            << "A gain of 0 dB changes nothing.";
        // The mono tone peaks 18.1 dB below full scale: 20 dB more would clip it flat.
        QTest::newRow("a gain that would clip")
            << QStringList{"sound", "MONO", out, "effect", "0", "10000", "gain", "20"}
            << int(WrongUse)
            << "A gain of 20 dB would clip the sound: its loudest part is 18.1 dB below full "
               "scale, so at most 18 dB fits.";
        // This gain would clip as well, but the limit of the range is what the user hears about.
        QTest::newRow("gain out of range")
            << QStringList{"sound", "TEN", out, "effect", "0", "10", "gain", "30"} << int(WrongUse)
            << "The gain goes from -20 to 20 dB.";
        QTest::newRow("speed needs a value")
            << QStringList{"sound", "TEN", out, "effect", "0", "10", "speed"} << int(WrongUse)
            << "speed needs a value";
        QTest::newRow("reverse takes none")
            << QStringList{"sound", "TEN", out, "effect", "0", "10", "reverse", "2"}
            << int(WrongUse) << "reverse takes no value.";
        // Input and output are the same path here, and the comparison of the file's bytes in the
        // test shows that the refusal came before any writing.
        QTest::newRow("over its own input") << QStringList{"sound", "TEN", "TEN", "keep", "0", "10"}
                                            << int(WrongUse) << "The result must go to a new file";
        // The command line is well formed and the sound itself rules the step out, so the code is
        // Failed.
        QTest::newRow("mono of mono")
            << QStringList{"sound", "MONO", out, "effect", "0", "0", "mono"} << int(Failed)
            << "It is already one channel (mono).";
        QTest::newRow("not a sound")
            << QStringList{"sound", "GARBAGE", out, "keep", "0", "10"} << int(Failed)
            << "That is not a sound this editor can read: garbage.wav "
               "cannot be read as a sound.";
        // After the swap the name ends in .wav.mp3, so having .wav somewhere in it is not enough:
        // the last ending decides.
        QTest::newRow("not a .wav name")
            << QStringList{"sound", "TEN", "OUT.mp3", "keep", "0", "10"} << int(WrongUse)
            << "sound writes a WAV sound: give OUT a name ending in .wav.";
        QTest::newRow("a span past the end")
            << QStringList{"sound", "TEN", out, "delete", "20000", "21000"} << int(WrongUse)
            << "The step starts at 20000 ms, after the end of the sound, which is 10000 ms long.";
        // The message writes its numbers with the typographic minus sign, not a hyphen, so the
        // expected text has to do the same.
        QTest::newRow("loudness without a target")
            << QStringList{"sound", "TEN", out, "effect", "0", "10", "loudness"} << int(WrongUse)
            << "Type a target from −50 to −5 LUFS";
        // -2 is a proper number but lies above the upper limit of -5, and the answer is the same
        // as for a missing target.
        QTest::newRow("loudness louder than it can be")
            << QStringList{"sound", "TEN", out, "effect", "0", "10000", "loudness", "-2"}
            << int(WrongUse) << "Type a target from";
        // Integrated loudness is measured over blocks of 400 ms, so a span of 100 ms yields no
        // value, however loud the tone is.
        QTest::newRow("loudness of too short a span")
            << QStringList{"sound", "TEN", out, "effect", "0", "100", "loudness", "-16"}
            << int(Failed) << "There is nothing loud enough to measure here";
        // The path has no placeholder in it and reaches the command as typed, and the message
        // repeats it.
        QTest::newRow("paste of nothing")
            << QStringList{"sound", "TEN", out, "paste", "0", "10", "/no/such.wav"} << int(WrongUse)
            << "There is no file /no/such.wav to paste.";
    }
    void soundRefusesWhatItCannotDo() {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, says);
        const QString out = QDir(dir).filePath("refused.wav");
        // The swap works on substrings and respects case, which is why the effect name "mono"
        // survives while MONO becomes a path.
        arguments.replaceInStrings("OUT", out);
        arguments.replaceInStrings("TEN", ten);
        arguments.replaceInStrings("MONO", tenMono);
        arguments.replaceInStrings(
            "GARBAGE", orvane::testing::writeFile(dir, "garbage.wav", QByteArray(3000, 'x')));
        // The bytes are taken before the run, since the tone is shared: a command that damaged it
        // would upset later tests in ways hard to trace.
        const QByteArray before = [&] {
            QFile f(ten);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const Outcome o = cli(arguments);
        QCOMPARE(o.code, code);
        // Just the beginning is compared, so a row may leave out the rest of a long message.
        QVERIFY2(o.err.startsWith(says), qPrintable(o.err));
        QVERIFY(!QFile::exists(out));
        QFile f(ten);
        QVERIFY(f.open(QIODevice::ReadOnly) && f.readAll() == before);
    }

    // Measured by ebur128 on the written file, not by the loudnorm pass the command measured
    // with: the span reaches its target within half a LU, its true peaks stay under -1 dBTP,
    // and what lies outside the span keeps its loudness. The printed result is the file's.
    void loudnessReachesItsTarget_data() {
        QTest::addColumn<double>("level"); // of the voice, of the fixture's
        QTest::addColumn<bool>("plosives");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("quiet voice to podcast") << 0.3 << false << "-16" << 0 << 4000;
        // This target is typed with the typographic minus sign and the others with a hyphen; the
        // command has to take both.
        QTest::newRow("loud voice to broadcast") << 3.0 << false << "−23" << 0 << 4000;
        // Lifted 12 dB its bursts would pass full scale: the limiter holds them.
        QTest::newRow("bursts to streaming") << 1.0 << true << "-14" << 0 << 4000;
        // The span leaves a second untouched on either side, and this is the row that makes the
        // test measure loudness outside the span.
        QTest::newRow("a span of it") << 0.5 << false << "-16" << 1000 << 3000;
    }
    void loudnessReachesItsTarget() {
        QFETCH(double, level);
        QFETCH(bool, plosives);
        QFETCH(QString, target);
        QFETCH(int, from);
        QFETCH(int, to);
        const QString in = orvane::testing::makeSpeechLike(dir, QString("voice%1.wav").arg(++made),
                                                           4.0, 0, 0, plosives, level);
        QVERIFY(!in.isEmpty());
        // Used for the failure text alone, to show how far the loudness had to move.
        const orvane::testing::R128 before = orvane::testing::ebur128Of(in);
        const QString out = outPath("wav");
        const Outcome o = cli({"sound", in, out, "effect", QString::number(from),
                               QString::number(to), "loudness", target});
        QVERIFY2(o.code == Done, qPrintable(o.err));
        const double wanted = -target.mid(1).toDouble();
        const orvane::testing::R128 after = orvane::testing::ebur128Of(out, from, to);
        QVERIFY2(
            std::abs(after.integrated - wanted) <= 0.5,
            qPrintable(QString("%1 LUFS, was %2").arg(after.integrated).arg(before.integrated)));
        QVERIFY2(after.truePeak <= -1.0, qPrintable(QString::number(after.truePeak)));
        // The numbers are captured without their minus sign, so both are negated before they are
        // compared.
        const QRegularExpressionMatch said =
            QRegularExpression("Now −([0-9.]+) LUFS \\(target −([0-9]+) LUFS\\)").match(o.out);
        QVERIFY2(said.hasMatch(), qPrintable(o.out));
        // The command may print a rounded figure from its own measurement, so 0.2 LU is allowed
        // between it and the independent one.
        QVERIFY2(std::abs(-said.captured(1).toDouble() - after.integrated) <= 0.2,
                 qPrintable(o.out));
        QCOMPARE(-said.captured(2).toDouble(), wanted);
        // An exact comparison, unlike the 10 ms allowed elsewhere: changing the level must not
        // move the end of the sound.
        QCOMPARE(SoundWav::readNow(out).length, SoundWav::readNow(in).length);
        if (from > 0) {
            // The stretch before the span is measured in both files; a gain that leaked out of the
            // span would shift it by more than 0.1 LU.
            const double kept = orvane::testing::ebur128Of(out, 0, from).integrated;
            QVERIFY2(std::abs(kept - orvane::testing::ebur128Of(in, 0, from).integrated) < 0.1,
                     qPrintable(QString::number(kept)));
        }
    }

    void finishSoundWritesTheSettings_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<double>("seconds");
        QTest::newRow("defaults: all of it") << QStringList{} << 10.0;
        // From 500 to 1500 ms is one second; the volume must not affect the length.
        QTest::newRow("a span, louder")
            << QStringList{"--from", "500", "--to", "1500", "--volume", "2"} << 1.0;
        // Speed alone sets the length, 10 / 1.5 = 6.67 s. A pitch shift of three semitones that
        // also changed the tempo would miss it.
        QTest::newRow("faster, pitch moves")
            << QStringList{"--speed", "1.5", "--keep-pitch", "no", "--semitones", "-3"} << 10 / 1.5;
    }
    void finishSoundWritesTheSettings() {
        QFETCH(QStringList, options);
        QFETCH(double, seconds);
        const QString out = outPath("m4a");
        const Outcome o = cli(QStringList{"finish-sound", ten, out} + options);
        QVERIFY2(o.code == Done, qPrintable(o.err));
        QCOMPARE(o.out, out + '\n');
        // The result is AAC in an M4A file, which the WAV reader cannot open, so the probe reads
        // it instead.
        const auto info =
            orvane::testing::await(orvane::ffmpeg::FFmpegRunner::instance().probe(out));
        QVERIFY(info && info->firstStream("audio"));
        QCOMPARE(info->firstStream("audio")->codec, QString("aac"));
        // A missing duration counts as 0 and fails the comparison below, since each row expects at
        // least a second.
        const double got = info->duration.value_or("0").toDouble();
        QVERIFY2(std::abs(got - seconds) < 0.05, qPrintable(QString::number(got)));
    }

    void finishSoundRefusesBadOptions_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("says");
        QTest::newRow("speed out of range")
            << QStringList{"--speed", "5"} << "The speed is a factor from 0.5 to 2.";
        QTest::newRow("keep-pitch maybe")
            << QStringList{"--keep-pitch", "maybe"} << "--keep-pitch takes yes or no.";
        QTest::newRow("to before from")
            << QStringList{"--from", "800", "--to", "300"} << "--to must come after --from.";
        // The options are fine by themselves; the command has to know the sound's length to refuse
        // this one.
        QTest::newRow("from past the end")
            << QStringList{"--from", "20000"}
            << "--from lies after the end of the sound, which is 10000 ms long.";
        QTest::newRow("an option twice")
            << QStringList{"--speed", "1.5", "--speed", "2"} << "--speed is given twice.";
        QTest::newRow("unknown option")
            << QStringList{"--pan", "1"} << "There is no option \"--pan\".";
        QTest::newRow("value missing") << QStringList{"--volume"} << "--volume needs a value.";
    }
    void finishSoundRefusesBadOptions() {
        QFETCH(QStringList, options);
        QFETCH(QString, says);
        const QString out = QDir(dir).filePath("never.m4a");
        // Any other name would get an MP4 container all the same.
        const QString mp3 = QDir(dir).filePath("never.mp3");
        // The rest of this command line is valid, so the refusal can come from the name alone. It
        // is repeated for each row, as it does not depend on the options.
        const Outcome named = cli(QStringList{"finish-sound", ten, mp3});
        QCOMPARE(named.code, int(WrongUse));
        QCOMPARE(named.err,
                 QString("finish-sound writes an M4A sound: give OUT a name ending in .m4a.\n"));
        QVERIFY(!QFile::exists(mp3));
        const Outcome o = cli(QStringList{"finish-sound", ten, out} + options);
        QCOMPARE(o.code, int(WrongUse));
        // Unlike the sound refusals, the whole message is compared, down to the line break, so
        // rewording one means changing its row too.
        QCOMPARE(o.err, says + '\n');
        QVERIFY(!QFile::exists(out));
    }
};

// Nothing here draws, so an application object without a GUI is enough for the event loop.
QTEST_GUILESS_MAIN(SoundCommandsTest)
#include "sound_commands_test.moc"

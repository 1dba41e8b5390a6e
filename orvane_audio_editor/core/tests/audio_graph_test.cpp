/*
 * Pins the text of the FFmpeg filter graphs that carry out sound edits, and runs some of them
 * through the real ffmpeg. SoundSteps turns an edit into a list of pieces, soundGraph() writes the
 * pieces as one graph, and SoundEffects supplies the filter text placed inside a piece. Most rows
 * compare whole strings, so a change in spacing, label numbering or decimals shows up as a
 * failure. One slot goes the full way instead: a tap on the waveform model gives the edges, ffmpeg
 * cuts a generated tone, and the frames in the result are counted.
 */
#include "orvane_audio_editor/core/audio_steps.h"
#include "orvane_audio_editor/core/waveform_model.h"
#include "orvane_edit/edit_time.h"
#include "orvane_ffmpeg/audio_operations.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "platform/wav/wav_header.h"
#include "testing/await.h"
#include "testing/media_fixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvane::audio;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(orvane::audio::SoundPieces)

namespace {
// Every piece ends in this format because concat needs the same sample format, rate and layout
// from all its inputs, and a pasted file or generated silence may differ.
const QString S = "aformat=sample_fmts=s16:sample_rates=44100:channel_layouts=stereo";
const QString M = "aformat=sample_fmts=s16:sample_rates=44100:channel_layouts=mono";
// atrim keeps the original timestamps, so each part is moved back to start at 0. concat and the
// fades' st=0 both rely on that.
const QString T = "asetpts=PTS-STARTPTS";

qint64 framesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const orvane::platform::WavHeader header = orvane::platform::readWavHeader(file);
    // A frame is one sample for every channel: 16-bit stereo takes 2 × 16 / 8 = 4 bytes. -1 stands
    // for a file that cannot be opened or holds no sound, and can match no real count.
    return header.hasSound() ? header.dataBytes / (header.channels * header.bits / 8) : -1;
}
} // namespace

class SoundGraphTest : public QObject {
    Q_OBJECT

private slots:
    void graph_data() {
        QTest::addColumn<SoundPieces>("pieces");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("lengthMs");
        QTest::addColumn<QString>("graph");

        // An input may be read several times only through asplit, which gives one copy per part.
        // The last part has no end=, so it runs to wherever the sound really stops.
        QTest::newRow("delete in the middle")
            << SoundSteps::deleteSpan(1500ms, 2750ms) << "stereo" << 10000
            << "[0:a]asplit=2[s0][s1];[s0]atrim=start=0.000:end=1.500," + T + "," + S +
                   "[p0];[s1]atrim=start=2.750," + T + "," + S +
                   "[p1];[p0][p1]concat=n=2:v=0:a=1[out]";
        QTest::newRow("delete from the start reads input 0 directly")
            << SoundSteps::deleteSpan(0ms, 3000ms) << "mono" << 10000
            << "[0:a]atrim=start=3.000," + T + "," + M + "[p0];[p0]concat=n=1:v=0:a=1[out]";
        // The part after the cut would start at 10000 ms, the sound's end, so it is left out. The
        // one remaining part needs no asplit.
        QTest::newRow("delete to the end")
            << SoundSteps::deleteSpan(4000ms, 10000ms) << "stereo" << 10000
            << "[0:a]atrim=start=0.000:end=4.000," + T + "," + S +
                   "[p0];[p0]concat=n=1:v=0:a=1[out]";
        // With no piece left there would be nothing to join, so a short silence stands in and the
        // result is still a sound.
        QTest::newRow("delete all leaves 100 ms of silence")
            << SoundSteps::deleteSpan(0ms, 10000ms) << "stereo" << 10000
            << "anullsrc=r=44100:cl=stereo,atrim=duration=0.100," + S +
                   "[p0];[p0]concat=n=1:v=0:a=1[out]";
        QTest::newRow("insert silence at 0")
            << SoundSteps::insertSilence(0ms, 2000ms) << "stereo" << 10000
            << "anullsrc=r=44100:cl=stereo,atrim=duration=2.000," + S +
                   "[p0];[0:a]atrim=start=0.000," + T + "," + S +
                   "[p1];[p0][p1]concat=n=2:v=0:a=1[out]";
        // Input 1 is the pasted sound. It is used whole, so it gets neither atrim nor a timestamp
        // reset.
        QTest::newRow("paste at the end")
            << SoundSteps::paste(10000ms, 10000ms) << "stereo" << 10000
            << "[0:a]atrim=start=0.000:end=10.000," + T + "," + S + "[p0];[1:a]" + S +
                   "[p1];[p0][p1]concat=n=2:v=0:a=1[out]";
        // The s labels count the readers of input 0 and the p labels count all pieces. The paste
        // takes p1, so the second copy, s1, feeds p2.
        QTest::newRow("paste between parts numbers splits apart from pieces")
            << SoundSteps::paste(2000ms, 2500ms) << "mono" << 5000
            << "[0:a]asplit=2[s0][s1];[s0]atrim=start=0.000:end=2.000," + T + "," + M +
                   "[p0];[1:a]" + M + "[p1];[s1]atrim=start=2.500," + T + "," + M +
                   "[p2];[p0][p1][p2]concat=n=3:v=0:a=1[out]";
        // The effect comes after the timestamp reset, so a fade with st=0 begins at the
        // selection's start and not at the start of the sound.
        QTest::newRow("effect on the selection only")
            << SoundSteps::effect(1000ms, 3000ms, SoundEffects::fadeIn(2000ms)) << "mono" << 5000
            << "[0:a]asplit=3[s0][s1][s2];[s0]atrim=start=0.000:end=1.000," + T + "," + M +
                   "[p0];[s1]atrim=start=1.000:end=3.000," + T + ",afade=t=in:st=0:d=2.000," + M +
                   "[p1];[s2]atrim=start=3.000," + T + "," + M +
                   "[p2];[p0][p1][p2]concat=n=3:v=0:a=1[out]";
        // A flat equalizer gives an empty text. The comma before it has to go too, since ffmpeg
        // rejects an empty filter name.
        QTest::newRow("effect with an empty filter adds none")
            << SoundSteps::effect(1000ms, 3000ms, SoundEffects::equalizer(0, 0)) << "mono" << 5000
            << "[0:a]asplit=3[s0][s1][s2];[s0]atrim=start=0.000:end=1.000," + T + "," + M +
                   "[p0];[s1]atrim=start=1.000:end=3.000," + T + "," + M +
                   "[p1];[s2]atrim=start=3.000," + T + "," + M +
                   "[p2];[p0][p1][p2]concat=n=3:v=0:a=1[out]";
        QTest::newRow("silence in place of the selection")
            << SoundSteps::silence(1000ms, 1250ms) << "stereo" << 5000
            << "[0:a]asplit=2[s0][s1];[s0]atrim=start=0.000:end=1.000," + T + "," + S +
                   "[p0];anullsrc=r=44100:cl=stereo,atrim=duration=0.250," + S +
                   "[p1];[s1]atrim=start=1.250," + T + "," + S +
                   "[p2];[p0][p1][p2]concat=n=3:v=0:a=1[out]";
        QTest::newRow("silence of nothing is dropped")
            << SoundSteps::silence(1000ms, 1000ms) << "stereo" << 5000
            << "[0:a]asplit=2[s0][s1];[s0]atrim=start=0.000:end=1.000," + T + "," + S +
                   "[p0];[s1]atrim=start=1.000," + T + "," + S +
                   "[p1];[p0][p1]concat=n=2:v=0:a=1[out]";
        // A part must be longer than 5 ms to count: 5 is empty, and 6 in the next row is kept.
        QTest::newRow("keep of 5 ms is empty")
            << SoundSteps::keep(1000ms, 1005ms) << "stereo" << 5000
            << "anullsrc=r=44100:cl=stereo,atrim=duration=0.100," + S +
                   "[p0];[p0]concat=n=1:v=0:a=1[out]";
        QTest::newRow("keep of 6 ms is kept")
            << SoundSteps::keep(1000ms, 1006ms) << "stereo" << 5000
            << "[0:a]atrim=start=1.000:end=1.006," + T + "," + S +
                   "[p0];[p0]concat=n=1:v=0:a=1[out]";
        // These edges are samples 4500 and 53100 at 44100 Hz, rounded to the microsecond. Times on
        // a whole millisecond keep three decimals; others get six, as three would shift the cut by
        // several samples.
        QTest::newRow("edges on samples: microseconds")
            << SoundSteps::deleteSpan(102041us, 1204082us) << "mono" << 5000
            << "[0:a]asplit=2[s0][s1];[s0]atrim=start=0.000:end=0.102041," + T + "," + M +
                   "[p0];[s1]atrim=start=1.204082," + T + "," + M +
                   "[p1];[p0][p1]concat=n=2:v=0:a=1[out]";
        QTest::newRow("silence of samples")
            << SoundSteps::insertSilence(0us, 22676us) << "mono" << 5000
            << "anullsrc=r=44100:cl=mono,atrim=duration=0.022676," + M +
                   "[p0];[0:a]atrim=start=0.000," + T + "," + M +
                   "[p1];[p0][p1]concat=n=2:v=0:a=1[out]";
        QTest::newRow("a part starting within 5 ms of the end is dropped")
            << SoundSteps::deleteSpan(1000ms, 4995ms) << "stereo" << 5000
            << "[0:a]atrim=start=0.000:end=1.000," + T + "," + S +
                   "[p0];[p0]concat=n=1:v=0:a=1[out]";
    }
    void graph() {
        QFETCH(SoundPieces, pieces);
        QFETCH(QString, layout);
        QFETCH(int, lengthMs);
        QFETCH(QString, graph);
        QCOMPARE(soundGraph(pieces, layout, orvane::edit::TimeMs(lengthMs)), graph);
    }

    // A cut and a copy between edges snapped to samples at the deepest zoom take exactly the
    // samples between them, through the real ffmpeg.
    void snappedEdgesCutExactly_data() {
        QTest::addColumn<bool>("cut");
        QTest::newRow("cut takes them out") << true;
        QTest::newRow("copy keeps only them") << false;
    }
    // The expected count comes from the difference of the sample indexes, not from the duration,
    // so the comparison is between whole numbers.
    void snappedEdgesCutExactly() {
        QFETCH(bool, cut);
        QTemporaryDir dir;
        const QString tone = orvane::testing::makeTone(dir.path(), "tone.wav", 1.0, 2, 44100);
        const qint64 before = framesOf(tone);
        QCOMPARE(before, 44100);
        WaveformModel model;
        model.length = 1000ms;
        model.rate = 44100;
        model.setWidth(400);
        SoundTime at;
        // tap() reports its snapped place through this callback, which overwrites the same
        // variable each time. The first edge must therefore be copied before the second tap.
        model.onSeek = [&](SoundTime t) { at = t; };
        // 400 pixels over 4 ms is 10 µs a pixel, while a sample lasts about 22.7 µs. Pixel 123
        // lies at 301.23 ms before snapping, so single samples can be hit.
        model.window = {300ms, 304ms};
        model.tap(123);
        const SoundTime a = at;
        model.window = {600ms, 604ms};
        model.tap(77);
        const SoundTime b = at;
        // Neither edge is on a whole millisecond: a millisecond cut would miss by samples.
        QVERIFY(a.count() % 1000 != 0 && b.count() % 1000 != 0);
        const qint64 selected = sampleIndexAt(b, 44100) - sampleIndexAt(a, 44100);

        const QString out = dir.filePath("out.wav");
        const SoundPieces pieces = cut ? SoundSteps::deleteSpan(a, b) : SoundSteps::keep(a, b);
        // The graph runs asynchronously; the output may be measured only once it has finished.
        orvane::testing::await(
            orvane::ffmpeg::runAudioGraph({tone}, soundGraph(pieces, "stereo", 1000ms), out));
        QCOMPARE(framesOf(out), cut ? before - selected : selected);
    }

    void effects_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("gain down") << SoundEffects::gain(-3) << "volume=-3.0dB";
        QTest::newRow("gain up, one decimal") << SoundEffects::gain(4.44) << "volume=4.4dB";
        QTest::newRow("fade in") << SoundEffects::fadeIn(2500ms) << "afade=t=in:st=0:d=2.500";
        QTest::newRow("fade out") << SoundEffects::fadeOut(40ms) << "afade=t=out:st=0:d=0.040";
        QTest::newRow("flat equalizer") << SoundEffects::equalizer(0, 0) << "";
        QTest::newRow("bass only") << SoundEffects::equalizer(3, 0) << "bass=g=3.0";
        QTest::newRow("treble only") << SoundEffects::equalizer(0, -2.5) << "treble=g=-2.5";
        QTest::newRow("both") << SoundEffects::equalizer(1.5, 2) << "bass=g=1.5,treble=g=2.0";
        QTest::newRow("speed 1") << SoundEffects::speed(1.0) << "atempo=1.0000";
        QTest::newRow("speed 2 needs one filter") << SoundEffects::speed(2.0) << "atempo=2.0000";
        // Factors above 2 or below 0.5 are spread over several atempo filters, each within 0.5 to
        // 2: 5 = 2 × 2 × 1.25, and 0.2 = 0.5 × 0.5 × 0.8. Exactly 2 or 0.5 stays a single filter.
        QTest::newRow("speed 3") << SoundEffects::speed(3.0) << "atempo=2.0,atempo=1.5000";
        QTest::newRow("speed 5") << SoundEffects::speed(5.0)
                                 << "atempo=2.0,atempo=2.0,atempo=1.2500";
        QTest::newRow("speed 0.5") << SoundEffects::speed(0.5) << "atempo=0.5000";
        QTest::newRow("speed 0.2")
            << SoundEffects::speed(0.2) << "atempo=0.5,atempo=0.5,atempo=0.8000";
    }
    void effects() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    // The one-channel mix weighs every speaker as the usual down-mixes do (fronts -3 dB, centre
    // 0 dB, surrounds -6 dB, no LFE), scaled to add up to 1. Masks are WAV's speaker bits.
    void monoWeights_data() {
        QTest::addColumn<int>("channels");
        QTest::addColumn<quint32>("mask");
        QTest::addColumn<QList<double>>("weights");
        // The divisor is the sum of the raw weights, 2 × 0.7071 + 1 + 2 × 0.5 = 3.4142, so full
        // scale on all channels cannot exceed full scale in the mix.
        const double f = 0.7071 / 3.4142, c = 1 / 3.4142, s = 0.5 / 3.4142;
        QTest::newRow("stereo") << 2 << 0x3u << QList<double>{0.5, 0.5};
        QTest::newRow("stereo without a mask") << 2 << 0u << QList<double>{0.5, 0.5};
        QTest::newRow("5.1") << 6 << 0x3Fu << QList<double>{f, f, c, 0, s, s};
        QTest::newRow("5.1 with side surrounds") << 6 << 0x60Fu << QList<double>{f, f, c, 0, s, s};
        QTest::newRow("6 channels, no mask: FFmpeg's 5.1")
            << 6 << 0u << QList<double>{f, f, c, 0, s, s};
        // The mask names two speakers for six channels. It is ignored, and the layout is chosen by
        // the channel count as if there were no mask.
        QTest::newRow("a mask of 2 speakers on 6 channels is not believed")
            << 6 << 0x3u << QList<double>{f, f, c, 0, s, s};
        QTest::newRow("quad: fronts and backs")
            << 4 << 0x33u
            << QList<double>{0.7071 / 2.4142, 0.7071 / 2.4142, 0.5 / 2.4142, 0.5 / 2.4142};
        QTest::newRow("3.0") << 3 << 0x7u
                             << QList<double>{0.7071 / 2.4142, 0.7071 / 2.4142, 1 / 2.4142};
        // Round brackets make twelve copies of one weight; braces would make a list of two values.
        QTest::newRow("12 unnamed channels count alike") << 12 << 0u << QList<double>(12, 1 / 12.0);
    }
    void monoWeights() {
        QFETCH(int, channels);
        QFETCH(quint32, mask);
        QFETCH(QList<double>, weights);
        const QList<double> got = SoundEffects::monoWeights(channels, mask);
        // Compared first, since a failed QCOMPARE leaves the slot and the loop below then cannot
        // index past the shorter list.
        QCOMPARE(got.size(), weights.size());
        for (qsizetype i = 0; i < got.size(); ++i)
            QVERIFY2(std::abs(got[i] - weights[i]) < 1e-4,
                     qPrintable(QString("channel %1: %2").arg(i).arg(got[i])));
    }
    void monoMixText() {
        // Stereo keeps its plain half and half; 5.1 names every channel it hears.
        QCOMPARE(SoundEffects::monoMix(2, 0x3), QString("pan=mono|c0=0.5*c0+0.5*c1"));
        // c3, the LFE, has weight 0 and is left out of the text.
        QCOMPARE(SoundEffects::monoMix(6, 0x3F),
                 QString("pan=mono|c0=0.2071*c0+0.2071*c1+0.2929*c2+0.1464*c4+0.1464*c5"));
    }

    // A speed of nothing would halve or double forever.
    void speedNeedsAPositiveNumber_data() {
        QTest::addColumn<double>("factor");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative") << -1.0;
        // NaN compares false with everything, so a plain "factor <= 0" check would let it through.
        QTest::newRow("not a number") << std::nan("");
        QTest::newRow("infinite") << HUGE_VAL;
    }
    void speedNeedsAPositiveNumber() {
        QFETCH(double, factor);
        QVERIFY_THROWS_EXCEPTION(orvane::ffmpeg::CameraMediaException, SoundEffects::speed(factor));
    }
};

QTEST_GUILESS_MAIN(SoundGraphTest)
#include "audio_graph_test.moc"

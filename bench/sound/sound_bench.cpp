// sound_bench [seconds]: figures for the sound editor's hot paths, each run alternately with its
// peer several times after a warm-up, quoting medians; the memory a long sound holds while it
// plays, against what the process held before. Work files go to the temp folder.
#include "orvane_audio_editor/core/audio_samples.h"
#include "orvane_audio_editor/core/audio_wav.h"
#include "orvane_audio_editor/core/audio_wave_painter.h"
#include "orvane_audio_editor/core/sound_spectrogram.h"
#include "platform/sound_engine/sound_engine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace orvane;

namespace {

// v must not be empty. Sorts its own copy; of the 7 rounds of the peaks it takes the fourth value,
// and for an even count the upper of the middle two.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Reads one figure in kB from the kernel's list for this process. The key includes its colon, as
// "VmRSS:", so it cannot match a longer name; a missing key or file gives 0.
long statusKb(const char* key) {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
    return 0;
}

// Processor time of all threads of this process, but not of programs it starts, so the rubberband
// tool has to be timed separately.
double cpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// A stereo 44.1 kHz 16-bit tone with a slow swell, written in pieces.
QString makeWav(const QString& path, int seconds) {
    // A file of the right length is taken as made by an earlier call: 44 bytes of header and
    // 176,400 a second, so 635,040,044 for an hour. A missing file has size 0 and is written.
    if (QFile(path).size() == 44 + qint64(seconds) * 44100 * 4)
        return path;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    // WAV keeps this length in 32 bits, which holds up to 24,347 s of this format.
    const quint32 bytes = quint32(seconds) * 44100 * 4;
    QByteArray h("RIFF");
    // Appends the bytes in the machine's own order, which is the order WAV needs on a
    // little-endian machine.
    auto u32 = [&h](quint32 v) { h.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&h](quint16 v) { h.append(reinterpret_cast<const char*>(&v), 2); };
    u32(36 + bytes);
    h += "WAVEfmt ";
    // The comma operator runs these from left to right, which keeps the fields in the order of the
    // header: PCM, 2 channels, the rate, bytes a second, bytes a frame, bits a sample.
    u32(16), u16(1), u16(2), u32(44100), u32(44100 * 4), u16(4), u16(16);
    h += "data";
    u32(bytes);
    f.write(h);
    std::vector<qint16> piece(44100 * 2);
    for (int s = 0; s < seconds; ++s) {
        // Between 0.3 and 0.9, so the loudest sample is about 29,490 and stays within 16 bits.
        const double swell = 0.3 + 0.6 * std::abs(std::sin(s * 0.05));
        for (int i = 0; i < 44100; ++i) {
            // Counted from the start of the file and not of the piece, so the tones run on without
            // a jump between seconds. 44100.0 keeps the product out of int.
            const double t = (s * 44100.0 + i) / 44100.0;
            piece[size_t(2 * i)] = qint16(swell * 32767 * std::sin(2 * M_PI * 440 * t));
            piece[size_t(2 * i + 1)] = qint16(swell * 32767 * std::sin(2 * M_PI * 660 * t));
        }
        f.write(reinterpret_cast<const char*>(piece.data()), qint64(piece.size()) * 2);
    }
    return path;
}

// Seconds for cat to read the whole file into the null device, including starting the process; -1
// waits without a time limit.
double timeCat(const QString& path) {
    QElapsedTimer t;
    t.start();
    QProcess cat;
    cat.setStandardOutputFile(QProcess::nullDevice());
    cat.start("cat", {path});
    cat.waitForFinished(-1);
    return t.nsecsElapsed() / 1e9;
}

void benchPeaks(const QString& dir) {
    const QString path = makeWav(dir + "/hour.wav", 3600);
    const double mb = QFile(path).size() / 1e6;
    timeCat(path); // warm the page cache
    // The result is dropped: this is the warm-up for the reader, as the line above is for the
    // file.
    audio::SoundWav::readNow(path);
    std::vector<double> cat, peaks, ratio;
    const long rssBefore = statusKb("VmRSS:");
    for (int i = 0; i < 7; ++i) {
        const double c = timeCat(path);
        QElapsedTimer t;
        t.start();
        const auto wav = audio::SoundWav::readNow(path);
        const double p = t.nsecsElapsed() / 1e9;
        cat.push_back(c);
        peaks.push_back(p);
        // Speeds are the inverse of times, so cat's time over ours is our share of its speed: 90
        // ms against 100 ms gives 0.9.
        ratio.push_back(c / p);
        // One peak for every 10 ms: 3600 s x 100 = 360,000. Any other count means the file was not
        // read as expected, and the time would mean nothing.
        if (wav.peaks.size() != 360000)
            qFatal("wrong peak count %lld", qlonglong(wav.peaks.size()));
    }
    // VmHWM is the highest resident size since the process started, so it also catches memory
    // already given back. Whatever ran earlier counts in it too, which is why main calls this
    // function first.
    const long growth = statusKb("VmHWM:") - rssBefore;
    std::printf("peaks of a one-hour stereo WAV (%.0f MB, page cache):\n", mb);
    std::printf("  cat %.0f ms (%.1f GB/s), peaks %.0f ms (%.1f GB/s); peaks reach %.2f of cat's "
                "speed (median ratio, target >= 0.9)\n",
                median(cat) * 1e3, mb / median(cat) / 1e3, median(peaks) * 1e3,
                mb / median(peaks) / 1e3, median(ratio));
    std::printf("  memory growth while reading: %ld kB (the peaks are %lld kB)\n", growth,
                360000LL * 4 / 1024);
}

void benchPaint() {
    audio::SoundWavePainter p;
    p.peaks = QList<float>(360000);
    // A slow wave between 0 and 1, so the columns differ in height.
    for (int i = 0; i < 360000; ++i)
        p.peaks[i] = float(0.5 + 0.5 * std::sin(i * 0.001));
    p.span = {audio::TimeMs(0), audio::TimeMs(3600000)};
    p.play = audio::TimeMs(1000000);
    p.selection = audio::TimeSpan{audio::TimeMs(500000), audio::TimeMs(900000)};
    p.background = QColor(40, 40, 48);
    p.wave = QColor(120, 160, 255);
    p.selectionFill = QColor(120, 160, 255, 56);
    p.marker = QColor(255, 80, 80);
    QImage image(1920, 160, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> frames;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer t;
        t.start();
        constexpr int kFrames = 50;
        for (int i = 0; i < kFrames; ++i) {
            QPainter painter(&image);
            // The play line moves on 10 ms a frame, so no two frames are painted for the same
            // position.
            p.play += audio::TimeMs(10);
            p.paint(painter, image.size());
        }
        // The mean of 50 frames; the median is then taken over the 7 rounds.
        frames.push_back(t.nsecsElapsed() / 1e6 / kFrames);
    }
    std::printf("painting a one-hour waveform 1920x160, whole sound in view: %.2f ms a frame "
                "(median, target < 2 ms)\n",
                median(frames));
}

// Zooming and scrolling at sample level on a one-hour WAV, as the editor does it: every step
// reads the samples of the new view (the editor does that on a worker) and paints a frame.
void benchSampleZoom(const QString& dir) {
    const QString path = makeWav(dir + "/hour.wav", 3600);
    const auto peaks = audio::SoundWav::readNow(path);
    audio::SoundWavePainter p;
    p.peaks = peaks.peaks;
    p.background = QColor(40, 40, 48);
    p.wave = QColor(120, 160, 255);
    p.selectionFill = QColor(120, 160, 255, 56);
    p.marker = QColor(255, 80, 80);
    QImage image(1920, 160, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> paints, reads;
    size_t mostValues = 0;
    const long rssBefore = statusKb("VmRSS:");
    for (int round = 0; round < 5; ++round) {
        // In from 19 s (just under a 10 ms block a column) to 4 ms, then along the sound.
        int length = 19000;
        // Starts in the middle of the hour, one second later each round, so a round does not begin
        // on the samples the last one read.
        int start = 1800000 + round * 1000;
        for (int step = 0; step < 60; ++step) {
            // 24 steps zoom in, each to 7/10: 13300, 9310, 6517 and so on down to 4 ms at step 22.
            // The other 36 scroll by a third of the view, which at 4 ms is 1 ms a step.
            if (step < 24)
                length = std::max(4, length * 7 / 10);
            else
                start += std::max(length / 3, 1);
            p.span = {audio::TimeMs(start), audio::TimeMs(start + length)};
            p.play = audio::TimeMs(start + length / 2);
            QElapsedTimer t;
            t.start();
            p.samples =
                std::make_shared<const audio::SampleStretch>(audio::readSamples(path, p.span));
            const double read = t.nsecsElapsed() / 1e6;
            mostValues = std::max(mostValues, p.samples->values.size());
            // Restarted so that the paint time leaves out the read, which is reported separately.
            t.restart();
            QPainter painter(&image);
            p.paint(painter, image.size());
            // Ended before the clock is read, so finishing the painter belongs to the frame.
            painter.end();
            // Round 0 is the warm-up for the times, though its views do count towards mostValues.
            // Four rounds of 60 steps remain, 240 values in each series.
            if (round > 0) {
                reads.push_back(read);
                paints.push_back(t.nsecsElapsed() / 1e6);
            }
        }
    }
    // Sorted here so that back() is the slowest frame; median sorts a copy of its own.
    std::sort(paints.begin(), paints.end());
    std::printf("zooming and scrolling at sample level on a one-hour WAV, 1920x160: paint %.2f ms "
                "(median), %.2f ms (slowest); reading the view %.2f ms (median, on a worker); "
                "frame %.2f ms (target < 16 ms)\n",
                median(paints), paints.back(), median(reads), median(paints) + median(reads));
    std::printf("  memory: at most %zu samples held (%zu kB) beside the peaks (%lld kB); growth "
                "%ld kB\n",
                mostValues, mostValues * 4 / 1024, qlonglong(peaks.peaks.size()) * 4 / 1024,
                statusKb("VmRSS:") - rssBefore);
}

// What opening and playing a long sound holds, done as the editor's page does it: the
// waveform's peaks, the engine's source and a voice through the pitch filter, played from the
// start and again from the middle after a seek. Taken as the process's resident memory before
// the sound was opened and while it plays.
void benchMemory(const QString& dir) {
    constexpr int kSeconds = 45 * 60;
    const QString path = makeWav(dir + "/forty-five-minutes.wav", kSeconds);
    const long before = statusKb("VmRSS:");
    const auto wav = audio::SoundWav::readNow(path);
    platform::SoundEngine e;
    const auto source = e.load(path);
    e.activatePitchShift(source);
    const auto voice = e.play(source);
    e.setPitchShift(voice, std::pow(2.0, 4 / 12.0));
    std::vector<float> buffer(512 * 2);
    auto play = [&](double seconds) {
        for (int i = 0; i < int(seconds * 44100 / 512); ++i)
            e.render(buffer.data(), 512);
    };
    play(10);
    e.seek(voice, kSeconds / 2.0);
    play(10);
    const long playing = statusKb("VmRSS:");
    if (!e.isValidVoice(voice) || wav.peaks.isEmpty())
        qFatal("the long sound did not play");
    std::printf("memory while a 45-minute stereo WAV (%.0f MB) plays: %.1f MB before opening, "
                "%.1f MB while playing: %.1f MB more (target < 150 MB more)\n",
                QFile(path).size() / 1e6, before / 1024.0, playing / 1024.0,
                (playing - before) / 1024.0);
    e.dispose(source);
}

// How the pitch reaches +4 semitones: set before any sound, as the editor's Play does; moved
// once the voice sounds, as when the slider is let go during playback; or dragged all along,
// a new value every 100 ms for the whole sound.
enum class PitchMove { BeforeSound, WhilePlaying, DraggedAllAlong };

// Plays the whole voice as fast as the engine can render it and compares the processor time with
// that of the rubberband tool on the same file and shift.
void benchEngine(const QString& dir, int seconds, PitchMove move) {
    const bool moved = move != PitchMove::BeforeSound;
    const QString path = makeWav(dir + QString("/voice-%1.wav").arg(seconds), seconds);
    const QString out = dir + "/rubberband-out.wav";
    // A semitone is a factor of 2^(1/12), so four make about 1.26.
    const double shift = std::pow(2.0, 4 / 12.0);
    // execute gives -2 if the program cannot be started and -1 if it crashes, so 0 or more means
    // that it ran, whatever its exit code.
    const bool haveTool = QProcess::execute("rubberband", {"-V"}) >= 0;
    std::vector<double> engine, tool, ratio;
    for (int round = 0; round < 6; ++round) {
        platform::SoundEngine e;
        const auto source = e.load(path);
        e.activatePitchShift(source);
        const auto voice = e.play(source);
        std::vector<float> buffer(512 * 2);
        // Read after load and play have returned, so the work they do before returning is left
        // out.
        const double c0 = cpuSeconds();
        // One block is rendered at the old pitch, so the change meets a voice that already sounds.
        if (moved)
            e.render(buffer.data(), 512);
        e.setPitchShift(voice, shift);
        // Renders until the voice has ended and is no longer valid. When dragged, blocks 0, 18 and
        // 36 set the shift and blocks 9, 27 and 45 set it 1% higher, so each call brings a new
        // value; 9 blocks last 104 ms.
        for (int block = 0; e.isValidVoice(voice); ++block) {
            // 512 frames at 44.1 kHz: a new value about every 100 ms.
            if (move == PitchMove::DraggedAllAlong && block % 9 == 0)
                e.setPitchShift(voice, block % 18 == 0 ? shift : shift * 1.01);
            e.render(buffer.data(), 512);
        }
        const double ce = cpuSeconds() - c0;
        double ct = 0;
        if (haveTool) {
            QProcess rb;
            // bash writes the times of its time keyword to its error output, so the outer 2>&1
            // brings them to where they are read, while the tool's own output is thrown away.
            rb.start("bash", {"-c", QString("TIMEFORMAT=%3U+%3S; { time rubberband -q -R -p 4 "
                                            "'%1' '%2' >/dev/null 2>&1 ; } 2>&1")
                                        .arg(path, out)});
            rb.waitForFinished(-1);
            // "1.204+0.031" gives 1.235 s, user and system time together. value() yields an empty
            // text for a missing part, which counts as 0.
            const auto parts = rb.readAllStandardOutput().trimmed().split('+');
            ct = parts.value(0).toDouble() + parts.value(1).toDouble();
        }
        if (round == 0)
            continue; // warm-up
        engine.push_back(ce);
        tool.push_back(ct);
        // Without the tool ct stays 0. No ratio is then kept, and the empty series selects the
        // message at the end.
        if (ct > 0)
            ratio.push_back(ce / ct);
    }
    std::printf("engine CPU for %d s of one stereo voice shifted +4 semitones%s (R2 engine): "
                "%.2f s",
                seconds,
                move == PitchMove::BeforeSound    ? ""
                : move == PitchMove::WhilePlaying ? " while it plays"
                                                  : ", dragged all along",
                median(engine));
    if (!ratio.empty())
        std::printf("; rubberband -R -p 4: %.2f s; engine/tool %.2f (median, target <= 1.2)\n",
                    median(tool), median(ratio));
    else
        std::printf("; the rubberband tool is not installed (Debian rubberband-cli)\n");
}

} // namespace

// The spectrogram of the same hour, measured and drawn across 1920 px as the view draws it,
// beside reading its peaks: both read the whole file, the spectrogram also transforms it.
void benchSpectrogram(const QString& dir) {
    const QString path = makeWav(dir + "/hour.wav", 3600);
    audio::SoundWav::readNow(path); // warm the page cache
    std::vector<double> peaks, drawn, ratio, cpu, measured;
    constexpr int rounds = 7;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        const auto wav = audio::SoundWav::readNow(path);
        const double p = t.nsecsElapsed() / 1e9;
        const double c0 = cpuSeconds();
        t.restart();
        const audio::Spectrogram spectrogram = audio::measureSpectrogram(path);
        measured.push_back(t.nsecsElapsed() / 1e9);
        // Drawn as the sound editor's view draws it: the painter stretching the whole sound's
        // columns over the view.
        auto picture = std::make_shared<QImage>(audio::spectrogramImage(spectrogram));
        audio::colourSpectrogram(*picture, Qt::black, Qt::blue, Qt::white);
        audio::SoundWavePainter painter;
        painter.span = {audio::TimeMs(0), spectrogram.length};
        painter.spectrogram = picture;
        painter.spectrogramLength = spectrogram.length;
        painter.background = Qt::black;
        painter.wave = Qt::white;
        QImage shown(1920, 240, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter onto(&shown);
            painter.paint(onto, shown.size());
        }
        const double d = t.nsecsElapsed() / 1e9;
        cpu.push_back(cpuSeconds() - c0);
        if (shown.isNull() || wav.peaks.isEmpty())
            qFatal("nothing drawn");
        peaks.push_back(p);
        drawn.push_back(d);
        ratio.push_back(d / p);
    }
    std::printf("spectrogram of a one-hour stereo WAV measured and drawn at 1920 px on %d cores: "
                "%.0f ms (%.0f ms of CPU, measured in %.0f ms); its peaks %.0f ms; "
                "spectrogram/peaks %.2f (median of "
                "%d rounds, target <= 3)\n",
                QThread::idealThreadCount(), median(drawn) * 1e3, median(cpu) * 1e3,
                median(measured) * 1e3, median(peaks) * 1e3, median(ratio), rounds);
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // sound_bench [ENGINE_SECONDS [engine|spectrogram]]: "engine" runs the live pitch figures
    // alone, "spectrogram" the spectrogram's row alone.
    const int engineSeconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const bool engineOnly = argc > 2 && QByteArray(argv[2]) == "engine";
    const QString dir = QDir::tempPath() + "/orvane-sound-bench";
    QDir().mkpath(dir);
    if (argc > 2 && QByteArray(argv[2]) == "spectrogram") {
        benchSpectrogram(dir);
        return 0;
    }
    if (!engineOnly) {
        benchPeaks(dir);
        benchSpectrogram(dir);
        benchPaint();
        benchSampleZoom(dir);
        // Last of these: it would raise the high-water mark the peaks' figure is read from.
        benchMemory(dir);
    }
    for (PitchMove move :
         {PitchMove::BeforeSound, PitchMove::WhilePlaying, PitchMove::DraggedAllAlong})
        benchEngine(dir, engineSeconds, move);
    return 0;
}

#include "orvane_audio_editor/core/sound_spectrogram.h"

#include "orvane_audio_editor/core/audio_samples.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "platform/wav/wav_header.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvane::audio {
namespace {

constexpr double kQuietestDb = -100;
// Read this much of the sound at a time: a few hundred kilobytes, whatever its length.
constexpr TimeMs kPiece{10000};

// The transform's length: about 93 ms of sound (4096 frames at 44.1 kHz, bins 10.8 Hz apart),
// fine enough for a voice's lowest notes and still short enough that a word's start shows
// where it is.
int fftSizeFor(int rate) {
    int n = 256;
    while (n < 8192 && n * 1.5 < rate * 0.093)
        n <<= 1;
    return n;
}

// A radix-2 transform of real input, its tables made once for its length: the same few
// thousand columns are measured over and over.
class Transform {
public:
    explicit Transform(int n)
        : m_n(n), m_reversed(size_t(n)), m_cos(size_t(n / 2)), m_sin(size_t(n / 2)) {
        for (int i = 0, j = 0; i < n; ++i) {
            m_reversed[size_t(i)] = j;
            int bit = n >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
        }
        for (int k = 0; k < n / 2; ++k) {
            m_cos[size_t(k)] = float(std::cos(2 * std::numbers::pi * k / n));
            m_sin[size_t(k)] = float(-std::sin(2 * std::numbers::pi * k / n));
        }
        m_re.resize(size_t(n));
        m_im.resize(size_t(n));
    }

    // The magnitudes of bins 0..n/2 of `input` (n values) into `out`.
    void magnitudes(const float* input, std::vector<float>& out) {
        const int n = m_n;
        float* re = m_re.data();
        float* im = m_im.data();
        for (int i = 0; i < n; ++i) {
            re[m_reversed[size_t(i)]] = input[i];
            im[i] = 0;
        }
        for (int len = 2; len <= n; len <<= 1) {
            const int half = len / 2, stride = n / len;
            for (int i = 0; i < n; i += len)
                for (int k = 0; k < half; ++k) {
                    const float wr = m_cos[size_t(k * stride)], wi = m_sin[size_t(k * stride)];
                    const int a = i + k, b = a + half;
                    const float vr = re[b] * wr - im[b] * wi, vi = re[b] * wi + im[b] * wr;
                    re[b] = re[a] - vr;
                    im[b] = im[a] - vi;
                    re[a] += vr;
                    im[a] += vi;
                }
        }
        out.resize(size_t(n / 2 + 1));
        for (int k = 0; k <= n / 2; ++k)
            out[size_t(k)] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
    }

private:
    int m_n;
    std::vector<int> m_reversed;
    std::vector<float> m_cos, m_sin, m_re, m_im;
};

} // namespace

double SpectrumScale::frequencyOf(int row) const {
    const double fromBottom = (rows - 1 - row + 0.5) / rows;
    return lowHz * std::pow(highHz / lowHz, fromBottom);
}

int SpectrumScale::rowOf(double hz) const {
    if (!(hz > lowHz))
        return rows - 1;
    const double fromBottom = std::log(hz / lowHz) / std::log(highHz / lowHz);
    return std::clamp(rows - 1 - int(std::floor(fromBottom * rows)), 0, rows - 1);
}

SpectrumScale spectrumScale(int rate, int rows) {
    SpectrumScale scale;
    scale.rows = std::max(rows, 1);
    scale.highHz = std::clamp(rate / 2.0, kLowestHz * 2, 20000.0);
    return scale;
}

int Spectrogram::columnAt(double ms) const {
    if (columns <= 0 || length <= TimeMs(0))
        return 0;
    return std::clamp(int(ms / double(length.count()) * columns), 0, columns - 1);
}

int Spectrogram::loudestRow(int column) const {
    int best = 0;
    for (int row = 1; row < scale.rows; ++row)
        if (at(column, row) > at(column, best))
            best = row;
    return best;
}

Spectrogram measureSpectrogram(const QString& path) {
    platform::WavHeader header;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw ffmpeg::CameraMediaException(
                QStringLiteral("Could not read %1: %2.").arg(path, file.errorString()));
        header = platform::readWavHeader(file);
    }
    if (!header.isWav || !header.hasSound() || header.format != platform::kWavPcm ||
        header.bits != 16 || header.rate == 0)
        throw ffmpeg::CameraMediaException(QStringLiteral("Not 16-bit sound."));
    const qint64 frames = header.dataBytes / (qint64(header.channels) * 2);
    const int rate = int(header.rate);

    Spectrogram s;
    s.scale = spectrumScale(rate);
    s.length = TimeMs(frames * 1000 / rate);
    s.columns =
        int(std::clamp<qint64>(frames * kSpectrumColumnsPerSecond / rate, 1, kMostSpectrumColumns));
    s.levels.assign(size_t(s.columns) * s.scale.rows, 0);

    // Each row takes the loudest bin of its band, or the nearest bin where the band is
    // narrower than one: the low rows are finer than the transform.
    const int n = fftSizeFor(rate);
    const int lastBin = n / 2 - 1;
    const double binHz = double(rate) / n;
    const double ratio = std::pow(s.scale.highHz / s.scale.lowHz, 0.5 / s.scale.rows);
    std::vector<int> fromBin(static_cast<size_t>(s.scale.rows)),
        toBin(static_cast<size_t>(s.scale.rows));
    for (int row = 0; row < s.scale.rows; ++row) {
        const double centre = s.scale.frequencyOf(row);
        int& from = fromBin[size_t(row)];
        int& to = toBin[size_t(row)];
        from = std::clamp(int(std::ceil(centre / ratio / binHz)), 1, lastBin);
        to = std::clamp(int(std::floor(centre * ratio / binHz)), 1, lastBin);
        if (to < from)
            from = to = std::clamp(int(std::lround(centre / binHz)), 1, lastBin);
    }
    std::vector<float> window(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        window[size_t(i)] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1)));
    // A full-scale sine through a Hann window peaks at a quarter of the transform's length.
    const double fullScale = n / 4.0;
    const double framesPerColumn = double(frames) / s.columns;
    const TimeMs reach(qint64(n) * 1000 / rate + 1);

    // The pieces and the columns each one holds, in order: a column belongs to the first piece
    // its centre lies before the end of (the last piece takes what is left).
    struct Piece {
        TimeMs start;
        int firstColumn;
        int endColumn;
    };
    std::vector<Piece> pieces;
    {
        int column = 0;
        for (TimeMs start(0); column < s.columns && start < s.length + TimeMs(1); start += kPiece) {
            const qint64 pieceEnd = qint64(double(start.count() + kPiece.count()) * rate / 1000.0);
            const int first = column;
            while (column < s.columns &&
                   !(qint64((column + 0.5) * framesPerColumn) >= pieceEnd && pieceEnd < frames))
                ++column;
            if (column > first)
                pieces.push_back({start, first, column});
        }
    }
    // Pieces are independent: each reads its own stretch of the file and writes its own
    // columns, so they are measured side by side, an hour in a fraction of the time.
    QtConcurrent::blockingMap(pieces, [&](const Piece& p) {
        Transform transform(n);
        std::vector<float> input(static_cast<size_t>(n)), bins;
        const SampleStretch piece = readSamples(
            path, TimeSpan{std::max(p.start - reach, TimeMs(0)), p.start + kPiece + reach});
        const qint64 held = qint64(piece.values.size());
        for (int column = p.firstColumn; column < p.endColumn; ++column) {
            const qint64 centre = qint64((column + 0.5) * framesPerColumn);
            const qint64 first = centre - n / 2 - piece.firstFrame;
            for (int i = 0; i < n; ++i) {
                const qint64 at = first + i;
                input[size_t(i)] =
                    at >= 0 && at < held ? piece.values[size_t(at)] * window[size_t(i)] : 0.f;
            }
            transform.magnitudes(input.data(), bins);
            for (int row = 0; row < s.scale.rows; ++row) {
                float m = 0;
                for (int b = fromBin[size_t(row)]; b <= toBin[size_t(row)]; ++b)
                    m = std::max(m, bins[size_t(b)]);
                const double dB = 20 * std::log10(std::max(double(m) / fullScale, 1e-12));
                const double level = std::clamp((dB - kQuietestDb) / -kQuietestDb, 0.0, 1.0);
                s.levels[size_t(row) * s.columns + column] = quint8(std::lround(level * 255));
            }
        }
    });
    return s;
}

QCoro::Task<std::shared_ptr<const Spectrogram>> measureSpectrogramLater(QString path) {
    QFuture<std::shared_ptr<const Spectrogram>> measuring = QtConcurrent::run(
        [path] { return std::make_shared<const Spectrogram>(measureSpectrogram(path)); });
    co_return co_await measuring;
}

QImage spectrogramImage(const Spectrogram& s) {
    QImage image(std::max(s.columns, 1), s.scale.rows, QImage::Format_Indexed8);
    image.setColorCount(256);
    for (int row = 0; row < s.scale.rows; ++row)
        std::copy_n(s.levels.begin() + qsizetype(row) * s.columns, s.columns, image.scanLine(row));
    return image;
}

void colourSpectrogram(QImage& image, QColor quiet, QColor middle, QColor loud) {
    auto mix = [](QColor a, QColor b, double t) {
        return qRgb(int(std::lround(a.red() + (b.red() - a.red()) * t)),
                    int(std::lround(a.green() + (b.green() - a.green()) * t)),
                    int(std::lround(a.blue() + (b.blue() - a.blue()) * t)));
    };
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i) {
        const double t = i / 255.0;
        // Below -80 dB it stays the background, so hiss does not fog the picture; the accent
        // at -50 dB, and -20 dB, where a voice or a tone peaks, already as loud as it gets.
        const double u = std::clamp((t - 0.2) / 0.6, 0.0, 1.0);
        table << (u < 0.5 ? mix(quiet, middle, u / 0.5) : mix(middle, loud, (u - 0.5) / 0.5));
    }
    image.setColorTable(table);
}

} // namespace orvane::audio

#include "orvane_audio_editor/core/sound_spectrogram.h"

#include "orvane_ffmpeg/camera_media_exception.h"
#include "platform/wav/wav_header.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// The power of each bin of a real input of n values, its tables made once for its length: the
// same few thousand columns are measured over and over. The n values are taken as n/2 complex
// ones (even values real, odd ones imaginary), transformed at half the length and then pulled
// apart into the bins of the real input, which halves the work of a transform of n complex
// values. Each stage's twiddles lie one after another, so its butterflies run over plain
// arrays the compiler turns into vector code.
class Transform {
public:
    explicit Transform(int n)
        : m_n(n), m_half(n / 2), m_reversed(size_t(n / 2)), m_stageCos(size_t(n / 2)),
          m_stageSin(size_t(n / 2)), m_splitCos(size_t(n / 2 + 1)), m_splitSin(size_t(n / 2 + 1)),
          m_re(size_t(n / 2)), m_im(size_t(n / 2)) {
        const int h = m_half;
        for (int i = 0, j = 0; i < h; ++i) {
            m_reversed[size_t(i)] = j;
            int bit = h >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
        }
        // The stage that joins blocks of `half` keeps its twiddles at [half - 1, 2 half - 1).
        for (int half = 1; half < h; half <<= 1)
            for (int k = 0; k < half; ++k) {
                const double angle = -std::numbers::pi * k / half;
                m_stageCos[size_t(half - 1 + k)] = float(std::cos(angle));
                m_stageSin[size_t(half - 1 + k)] = float(std::sin(angle));
            }
        for (int k = 0; k <= h; ++k) {
            const double angle = -2 * std::numbers::pi * k / n;
            m_splitCos[size_t(k)] = float(std::cos(angle));
            m_splitSin[size_t(k)] = float(std::sin(angle));
        }
    }

    int size() const { return m_n; }

    // Where value 2m and 2m + 1 of the input go: the real and imaginary part of slot
    // reversedSlot(m), the order the butterflies below want them in.
    float* re() { return m_re.data(); }
    float* im() { return m_im.data(); }
    int reversedSlot(int m) const { return m_reversed[size_t(m)]; }

    // Transforms what was put into re() and im() and writes the power of bins 0..n/2 into
    // `out` (n/2 + 1 values).
    void powers(float* out) {
        const int h = m_half;
        float* __restrict re = m_re.data();
        float* __restrict im = m_im.data();
        // The first two stages at once: their twiddles are 1 and -i, no multiplication.
        for (int i = 0; i + 3 < h; i += 4) {
            const float r0 = re[i] + re[i + 1], i0 = im[i] + im[i + 1];
            const float r1 = re[i] - re[i + 1], i1 = im[i] - im[i + 1];
            const float r2 = re[i + 2] + re[i + 3], i2 = im[i + 2] + im[i + 3];
            const float r3 = re[i + 2] - re[i + 3], i3 = im[i + 2] - im[i + 3];
            re[i] = r0 + r2;
            im[i] = i0 + i2;
            re[i + 2] = r0 - r2;
            im[i + 2] = i0 - i2;
            // (r3 + i i3) times -i is i3 - i r3.
            re[i + 1] = r1 + i3;
            im[i + 1] = i1 - r3;
            re[i + 3] = r1 - i3;
            im[i + 3] = i1 + r3;
        }
        for (int half = h >= 4 ? 4 : 1; half < h; half <<= 1) {
            const float* __restrict wr = m_stageCos.data() + (half - 1);
            const float* __restrict wi = m_stageSin.data() + (half - 1);
            for (int i = 0; i < h; i += 2 * half) {
                float* __restrict ar = re + i;
                float* __restrict ai = im + i;
                float* __restrict br = re + i + half;
                float* __restrict bi = im + i + half;
                for (int k = 0; k < half; ++k) {
                    const float vr = br[k] * wr[k] - bi[k] * wi[k];
                    const float vi = br[k] * wi[k] + bi[k] * wr[k];
                    br[k] = ar[k] - vr;
                    bi[k] = ai[k] - vi;
                    ar[k] += vr;
                    ai[k] += vi;
                }
            }
        }
        // Z = E + iO, where E and O are the transforms of the even and the odd values; bin k
        // of the whole is E[k] + W^k O[k], with E[k] = (Z[k] + conj Z[h-k]) / 2 and
        // O[k] = (Z[k] - conj Z[h-k]) / 2i.
        for (int k = 0; k <= h; ++k) {
            const int a = k == h ? 0 : k, b = k == 0 ? 0 : h - k;
            const float zr = re[a], zi = im[a], cr = re[b], ci = -im[b];
            const float er = (zr + cr) * 0.5f, ei = (zi + ci) * 0.5f;
            const float dr = (zr - cr) * 0.5f, di = (zi - ci) * 0.5f;
            // (dr + i di) / i = di - i dr
            const float orr = di, oi = -dr;
            const float wr = m_splitCos[size_t(k)], wi = m_splitSin[size_t(k)];
            const float xr = er + orr * wr - oi * wi;
            const float xi = ei + orr * wi + oi * wr;
            out[k] = xr * xr + xi * xi;
        }
    }

private:
    int m_n;
    int m_half;
    std::vector<int> m_reversed;
    std::vector<float> m_stageCos, m_stageSin, m_splitCos, m_splitSin, m_re, m_im;
};

// 0..255 for a power against full scale, as 20 log10 of the magnitude mapped from -100 dB to
// 0 dB: read from the power's bits (its exponent, and its mantissa's top bits in a table)
// instead of a logarithm for each of the millions of cells of a long sound. The table's step
// is a small part of a level, so a cell comes out as the logarithm would put it but for the
// rare power on the very edge between two levels.
class LevelOf {
public:
    explicit LevelOf(double fullScalePower) : m_fullScale(float(1 / fullScalePower)) {
        for (int i = 0; i < kEntries; ++i)
            m_log2[size_t(i)] = float(std::log2(1 + (i + 0.5) / kEntries));
    }

    quint8 operator()(float power) const {
        const float p = power * m_fullScale;
        // Powers below 1e-10 (-100 dB) and denormals are silence.
        if (!(p > 1e-10f))
            return 0;
        std::uint32_t bits;
        std::memcpy(&bits, &p, sizeof bits);
        const int exponent = int(bits >> 23) - 127;
        const float log2 = float(exponent) + m_log2[(bits >> (23 - kBits)) & (kEntries - 1)];
        // 10 log10(p) dB over -100..0 dB, as 255 levels.
        const float dB = log2 * float(10 * std::numbers::ln2 * std::numbers::log10e);
        const float level = (dB - float(kQuietestDb)) * float(255 / -kQuietestDb);
        return quint8(std::clamp(std::lround(level), 0L, 255L));
    }

private:
    static constexpr int kBits = 12;
    static constexpr int kEntries = 1 << kBits;
    float m_fullScale;
    std::array<float, kEntries> m_log2{};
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
    // The Hann window, with the mix of the channels down to one folded in.
    const float perSample = 1.0f / (32768.0f * float(header.channels));
    for (int i = 0; i < n; ++i)
        window[size_t(i)] =
            float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1))) * perSample;
    // A full-scale sine through a Hann window peaks at a quarter of the transform's length.
    const double fullScale = n / 4.0;
    const LevelOf levelOf(fullScale * fullScale);
    // Its tables are made once and copied to each piece with the room it works in.
    const Transform tables(n);
    const double framesPerColumn = double(frames) / s.columns;

    // The samples are read where they lie in the file's pages: a column's transform covers
    // about half of the frames between two columns, so half of a long sound is never touched.
    // Where the file cannot be mapped, each piece reads its own stretch.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ffmpeg::CameraMediaException(
            QStringLiteral("Could not read %1: %2.").arg(path, file.errorString()));
    const qint64 frameBytes = qint64(header.channels) * 2;
    const qint64 dataBytes = frames * frameBytes;
    const uchar* mapped = dataBytes > 0 ? file.map(header.dataStart, dataBytes) : nullptr;
    const int channels = header.channels;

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
    std::atomic<bool> unreadable = false;
    QtConcurrent::blockingMap(pieces, [&](const Piece& p) {
        auto centreOf = [&](int column) { return qint64((column + 0.5) * framesPerColumn); };
        // The frames this piece's transforms reach, clamped to the sound.
        const qint64 from = std::max<qint64>(centreOf(p.firstColumn) - n / 2, 0);
        const qint64 to = std::min<qint64>(centreOf(p.endColumn - 1) - n / 2 + n, frames);
        QByteArray held;
        const uchar* bytes = mapped ? mapped + from * frameBytes : nullptr;
        if (!bytes && to > from) {
            QFile own(path);
            if (own.open(QIODevice::ReadOnly) && own.seek(header.dataStart + from * frameBytes))
                held = own.read((to - from) * frameBytes);
            if (held.size() != (to - from) * frameBytes) {
                unreadable = true;
                return;
            }
            bytes = reinterpret_cast<const uchar*>(held.constData());
        }
        Transform transform = tables;
        float* re = transform.re();
        float* im = transform.im();
        std::vector<float> input(static_cast<size_t>(n)), power(static_cast<size_t>(n / 2 + 1));
        for (int column = p.firstColumn; column < p.endColumn; ++column) {
            const qint64 first = centreOf(column) - n / 2;
            // Frames before the sound's start or past its end are silence.
            const int lead = int(std::clamp<qint64>(from - first, 0, n));
            const int tail = int(std::clamp<qint64>(first + n - to, 0, n - lead));
            std::fill_n(input.begin(), lead, 0.f);
            std::fill_n(input.end() - tail, tail, 0.f);
            // Read byte by byte: a damaged header can put the samples on an odd address.
            const uchar* samples = bytes + (first + lead - from) * frameBytes;
            auto sample = [samples](qint64 k) {
                return int(qFromLittleEndian<qint16>(samples + 2 * k));
            };
            const int count = n - tail - lead;
            float* into = input.data() + lead;
            const float* w = window.data() + lead;
            if (channels == 1) {
                for (int i = 0; i < count; ++i)
                    into[i] = float(sample(i)) * w[i];
            } else if (channels == 2) {
                for (int i = 0; i < count; ++i)
                    into[i] = float(sample(2 * i) + sample(2 * i + 1)) * w[i];
            } else {
                for (int i = 0; i < count; ++i) {
                    int sum = 0;
                    for (int c = 0; c < channels; ++c)
                        sum += sample(qint64(i) * channels + c);
                    into[i] = float(sum) * w[i];
                }
            }
            for (int m = 0; m < n / 2; ++m) {
                const int slot = transform.reversedSlot(m);
                re[slot] = input[size_t(2 * m)];
                im[slot] = input[size_t(2 * m + 1)];
            }
            transform.powers(power.data());
            for (int row = 0; row < s.scale.rows; ++row) {
                float m = 0;
                for (int b = fromBin[size_t(row)]; b <= toBin[size_t(row)]; ++b)
                    m = std::max(m, power[size_t(b)]);
                s.levels[size_t(row) * s.columns + column] = levelOf(m);
            }
        }
    });
    if (unreadable)
        throw ffmpeg::CameraMediaException(QStringLiteral("Could not read %1.").arg(path));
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

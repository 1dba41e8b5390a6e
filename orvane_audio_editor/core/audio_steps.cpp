/*
 * Turns an edit of a sound into the text of an ffmpeg filter graph. SoundSteps describes the
 * edited sound as a list of pieces in playing order: stretches of input 0, silence, or the whole
 * of input 1. SoundEffects writes the filter text that a stretch may carry. soundGraph then drops
 * pieces too short to matter, gives each remaining one its own chain in a common format, and joins
 * them into [out]. Nothing is run here and no state is kept between calls.
 */
#include "orvane_audio_editor/core/audio_steps.h"

#include "orvane_ffmpeg/camera_media_exception.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace orvane::audio {

namespace {

// Seconds exactly, without going through a double: three decimals for whole milliseconds, six
// for a time placed on a sample, which ffmpeg then rounds to that same sample.
QString seconds(SoundTime t) {
    // The sign is written apart because the whole seconds of a time such as -0.5 s are 0 and would
    // lose it.
    const QString sign = t < SoundTime(0) ? QStringLiteral("-") : QString();
    const qint64 us = std::llabs(qint64(t.count()));
    const bool wholeMs = us % 1000 == 0;
    // The fraction is padded with zeros: 1,050,000 µs gives "1.050", and 22,676 µs gives
    // "0.022676".
    return sign + QString::number(us / 1000000) + u'.' +
           QStringLiteral("%1").arg(wholeMs ? us % 1000000 / 1000 : us % 1000000, wholeMs ? 3 : 6,
                                    10, QLatin1Char('0'));
}

QString fixed(double v, int decimals) {
    return QString::number(v, 'f', decimals);
}

} // namespace

namespace SoundSteps {
namespace {
// Pieces appended one by one: GCC 12 at -O2 misreads braced lists of variants holding
// optionals as uninitialised.
PartOf part(SoundTime from, std::optional<SoundTime> to,
            std::optional<QString> filter = std::nullopt) {
    // Without `to`, the part runs to the end of the sound.
    PartOf p;
    p.from = from;
    p.to = to;
    p.filter = std::move(filter);
    return p;
}
} // namespace

SoundPieces keep(SoundTime a, SoundTime b) {
    SoundPieces pieces;
    pieces.append(part(a, b));
    return pieces;
}

// Keeps what lies before a and after b. When a is 0 or b is the end of the sound, the part on that
// side is empty and soundGraph leaves it out.
SoundPieces deleteSpan(SoundTime a, SoundTime b) {
    SoundPieces pieces;
    pieces.append(part(SoundTime(0), a));
    pieces.append(part(b, std::nullopt));
    return pieces;
}

// The silence is as long as the span it replaces, so everything after b keeps its place in time.
SoundPieces silence(SoundTime a, SoundTime b) {
    SoundPieces pieces;
    pieces.append(part(SoundTime(0), a));
    pieces.append(Silence{b - a});
    pieces.append(part(b, std::nullopt));
    return pieces;
}

// Both parts meet at p, so nothing is lost and the sound grows by n.
SoundPieces insertSilence(SoundTime p, SoundTime n) {
    SoundPieces pieces;
    pieces.append(part(SoundTime(0), p));
    pieces.append(Silence{n});
    pieces.append(part(p, std::nullopt));
    return pieces;
}

// The other sound replaces a to b; with a equal to b it is inserted there and nothing is removed.
SoundPieces paste(SoundTime a, SoundTime b) {
    SoundPieces pieces;
    pieces.append(part(SoundTime(0), a));
    pieces.append(OtherSound{});
    pieces.append(part(b, std::nullopt));
    return pieces;
}

// The filter sees only the middle part, and soundGraph restarts that part's clock at 0 first, so
// times inside the filter count from a, not from the start of the sound.
SoundPieces effect(SoundTime a, SoundTime b, const QString& filter) {
    SoundPieces pieces;
    pieces.append(part(SoundTime(0), a));
    pieces.append(part(a, b, filter));
    pieces.append(part(b, std::nullopt));
    return pieces;
}

} // namespace SoundSteps

namespace SoundEffects {

QString gain(double dB) {
    return QStringLiteral("volume=") + fixed(dB, 1) + QStringLiteral("dB");
}

// st=0 is the start of the part the filter is put on, not of the whole sound.
QString fadeIn(SoundTime length) {
    return QStringLiteral("afade=t=in:st=0:d=") + seconds(length);
}

// The fade also begins at the start of its part, so the part must be just the stretch to fade,
// `length` long. A longer part would be silent after the fade.
QString fadeOut(SoundTime length) {
    return QStringLiteral("afade=t=out:st=0:d=") + seconds(length);
}

// A band at 0 gets no filter. With both at 0 the text is empty, and soundGraph then adds no filter
// to the part.
QString equalizer(double bass, double treble) {
    QStringList parts;
    if (bass != 0)
        parts << QStringLiteral("bass=g=") + fixed(bass, 1);
    if (treble != 0)
        parts << QStringLiteral("treble=g=") + fixed(treble, 1);
    return parts.join(u',');
}

QString speed(double factor) {
    // Zero, a negative or a missing number would never leave the halving loops.
    if (!std::isfinite(factor) || factor <= 0)
        throw ffmpeg::CameraMediaException(QStringLiteral("The speed must be above 0."));
    QStringList chain;
    // Splits the factor into stages that each stay within 0.5 to 2, their product being the whole
    // change. A factor of 3 gives atempo=2.0,atempo=1.5000, and 0.2 gives 0.5, 0.5 and 0.8000.
    while (factor > 2) {
        chain << QStringLiteral("atempo=2.0");
        factor /= 2;
    }
    while (factor < 0.5) {
        chain << QStringLiteral("atempo=0.5");
        factor *= 2;
    }
    chain << QStringLiteral("atempo=") + fixed(factor, 4);
    return chain.join(u',');
}

// Gives one weight per channel, in channel order, adding up to 1 so that the mix cannot go beyond
// full scale. An empty list comes back for fewer than one channel.
QList<double> monoWeights(int channels, quint32 channelMask) {
    QList<double> weights;
    if (channels < 1)
        return weights;
    // WAV's speaker bits, which FFmpeg's channel order follows.
    enum : quint32 {
        frontLeft = 0x1,
        frontRight = 0x2,
        centre = 0x4,
        lowFrequency = 0x8,
        backLeft = 0x10,
        backRight = 0x20,
        leftOfCentre = 0x40,
        rightOfCentre = 0x80,
        backCentre = 0x100,
        sideLeft = 0x200,
        sideRight = 0x400,
    };
    // The mask is believed only if it names exactly as many speakers as there are channels; a mask
    // of 0 therefore also takes the usual layout.
    if (std::popcount(channelMask) != channels) {
        // What FFmpeg takes a file without named speakers to hold.
        switch (channels) {
        case 1:
            channelMask = centre;
            break;
        case 2:
            channelMask = frontLeft | frontRight;
            break;
        case 3:
            channelMask = frontLeft | frontRight | lowFrequency;
            break;
        case 4:
            channelMask = frontLeft | frontRight | centre | backCentre;
            break;
        case 5:
            channelMask = frontLeft | frontRight | centre | backLeft | backRight;
            break;
        case 6:
            channelMask = frontLeft | frontRight | centre | lowFrequency | backLeft | backRight;
            break;
        case 7:
            channelMask =
                frontLeft | frontRight | centre | lowFrequency | backCentre | sideLeft | sideRight;
            break;
        case 8:
            channelMask = frontLeft | frontRight | centre | lowFrequency | backLeft | backRight |
                          sideLeft | sideRight;
            break;
        default:
            // No usual speakers for so many: every channel counts the same.
            for (int i = 0; i < channels; ++i)
                weights << 1.0 / channels;
            return weights;
        }
    }
    double sum = 0;
    // Walks the speaker bits from the lowest up, which is the order of the channels, so the
    // weight's index is the channel number. The shift past the top bit gives 0 and ends the loop.
    for (quint32 bit = 1; bit != 0 && weights.size() < channels; bit <<= 1) {
        if (!(channelMask & bit))
            continue;
        double w = 0.5; // surrounds, backs and heights: -6 dB
        if (bit == frontLeft || bit == frontRight || bit == leftOfCentre || bit == rightOfCentre)
            w = 1 / std::numbers::sqrt2;
        else if (bit == centre)
            w = 1.0;
        else if (bit == lowFrequency)
            w = 0.0;
        weights << w;
        sum += w;
    }
    // For six channels in the usual layout the sum is about 3.414, so the centre gets 0.2929, each
    // front 0.2071, each back 0.1464 and the low-frequency channel 0. If the low-frequency channel
    // is the only one, the sum is 0 and it gets the full weight instead.
    for (double& w : weights)
        w = sum > 0 ? w / sum : 1.0 / channels;
    return weights;
}

// Silent channels get no term, but the others keep their own numbers. Stereo gives
// pan=mono|c0=0.5*c0+0.5*c1.
QString monoMix(int channels, quint32 channelMask) {
    const QList<double> weights = monoWeights(channels, channelMask);
    QStringList terms;
    for (qsizetype i = 0; i < weights.size(); ++i)
        if (weights[i] > 0)
            terms << QString::number(weights[i], 'g', 4) + QStringLiteral("*c") +
                         QString::number(i);
    return QStringLiteral("pan=mono|c0=") + terms.join(u'+');
}

} // namespace SoundEffects

QString soundGraph(const SoundPieces& pieces, const QString& layout, TimeMs length) {
    // Parts shorter than this are left out.
    constexpr TimeMs tiny{5};
    SoundPieces kept;
    for (const SoundPiece& piece : pieces) {
        if (const auto* part = std::get_if<PartOf>(&piece)) {
            // In a sound of 10,000 ms, a part starting at 9,995 ms or later is dropped, whether or
            // not it has an end.
            if (part->from >= length - tiny)
                continue;
            if (part->to && part->from + tiny >= *part->to)
                continue;
        } else if (const auto* silence = std::get_if<Silence>(&piece)) {
            if (silence->length <= SoundTime(0))
                continue;
        }
        kept << piece;
    }
    // concat needs at least one input, so deleting the whole sound leaves a tenth of a second of
    // silence.
    if (kept.isEmpty())
        kept << Silence{TimeMs(100)};

    // concat joins only streams of the same format, so every chain ends with this conversion.
    const QString format =
        QStringLiteral("aformat=sample_fmts=s16:sample_rates=44100:channel_layouts=") + layout;
    // Counted after the short pieces are gone, because each output of asplit must be used by a
    // chain.
    int parts = 0;
    for (const SoundPiece& piece : kept)
        parts += std::holds_alternative<PartOf>(piece) ? 1 : 0;

    QStringList chains;
    // Input 0 can be read only once, so each part gets its own copy.
    if (parts > 1) {
        QString split = QStringLiteral("[0:a]asplit=") + QString::number(parts);
        for (int n = 0; n < parts; ++n)
            split += QStringLiteral("[s%1]").arg(n);
        chains << split;
    }
    QString labels;
    int partNumber = 0;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const QString label = QStringLiteral("[p%1]").arg(i);
        labels += label;
        const SoundPiece& piece = kept[i];
        if (const auto* part = std::get_if<PartOf>(&piece)) {
            // partNumber counts parts only, while i counts all pieces. With silence inserted in
            // the middle, [p0] reads [s0], [p1] is the silence and [p2] reads [s1].
            const QString source =
                parts < 2 ? QStringLiteral("[0:a]") : QStringLiteral("[s%1]").arg(partNumber);
            ++partNumber;
            QString trim = source + QStringLiteral("atrim=start=") + seconds(part->from);
            if (part->to)
                trim += QStringLiteral(":end=") + seconds(*part->to);
            QStringList chain;
            // atrim keeps the original timestamps, so they are reset before the part's own filter,
            // whose fades start at 0.
            chain << trim << QStringLiteral("asetpts=PTS-STARTPTS");
            if (part->filter && !part->filter->isEmpty())
                chain << *part->filter;
            chain << format + label;
            chains << chain.join(u',');
        } else if (const auto* silence = std::get_if<Silence>(&piece)) {
            // anullsrc never ends by itself; atrim gives it its length.
            chains << QStringLiteral("anullsrc=r=44100:cl=") + layout +
                          QStringLiteral(",atrim=duration=") + seconds(silence->length) + u',' +
                          format + label;
        } else {
            chains << QStringLiteral("[1:a]") + format + label;
        }
    }
    // The labels stand in the order of the pieces, which is the order they are played in.
    chains << labels + QStringLiteral("concat=n=") + QString::number(kept.size()) +
                  QStringLiteral(":v=0:a=1[out]");
    return chains.join(u';');
}

} // namespace orvane::audio

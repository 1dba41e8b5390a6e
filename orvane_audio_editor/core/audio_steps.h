#pragma once
#include "orvane_audio_editor/core/sound_time.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace orvane::audio {

// The current sound from `from` to `to` (to its end when there is no `to`), passed through
// `filter`.
struct PartOf {
    SoundTime from{0};
    std::optional<SoundTime> to;
    std::optional<QString> filter;
    bool operator==(const PartOf&) const = default;
};

// That long a silence.
struct Silence {
    SoundTime length{0};
    bool operator==(const Silence&) const = default;
};

// The whole of the second input (a pasted clip or an added file).
struct OtherSound {
    bool operator==(const OtherSound&) const = default;
};

// One piece of an edit step; a step lays its pieces end to end.
using SoundPiece = std::variant<PartOf, Silence, OtherSound>;
using SoundPieces = QList<SoundPiece>;

// The piece lists of the editor's operations, for a selection a..b with a <= b.
namespace SoundSteps {
SoundPieces keep(SoundTime a, SoundTime b);
// Cut or delete the selection (`delete` itself is a keyword).
SoundPieces deleteSpan(SoundTime a, SoundTime b);
SoundPieces silence(SoundTime a, SoundTime b);
SoundPieces insertSilence(SoundTime p, SoundTime n);
SoundPieces paste(SoundTime a, SoundTime b);
SoundPieces effect(SoundTime a, SoundTime b, const QString& filter);
} // namespace SoundSteps

// FFmpeg filter chains for the editor's effects.
namespace SoundEffects {
QString gain(double dB);
QString fadeIn(SoundTime length);
QString fadeOut(SoundTime length);
QString equalizer(double bass, double treble);
// Throws CameraMediaException unless factor is a number above 0.
QString speed(double factor);
// The weight of each channel, in file order, in the one-channel mix of a sound of `channels`
// channels whose speakers `channelMask` names in WAV's bits (0, or a mask that does not fit the
// count: FFmpeg's usual speakers for that count). Front left and right -3 dB, centre 0 dB,
// surrounds -6 dB, the low-frequency channel left out, as the usual down-mixes weigh them;
// scaled to add up to 1, so channels at full scale together still do not clip.
QList<double> monoWeights(int channels, quint32 channelMask = 0);
// The pan filter of that mix: a stereo sound is the plain half and half of its two sides.
QString monoMix(int channels, quint32 channelMask = 0);
} // namespace SoundEffects

// The -filter_complex graph that lays `pieces` end to end over input 0 (the current sound,
// `length` long) and input 1 (the other sound), every piece made 16-bit 44100 Hz in
// `layout` ("mono" or "stereo"), ending in the label [out].
QString soundGraph(const SoundPieces& pieces, const QString& layout, TimeMs length);

} // namespace orvane::audio

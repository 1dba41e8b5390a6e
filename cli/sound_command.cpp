#include "cli/command.h"
#include "cli/command_files.h"
#include "cli/command_options.h"
#include "cli/sound_shape.h"
#include "orvane_audio_editor/core/audio_steps.h"
#include "orvane_audio_editor/core/audio_tools.h"
#include "orvane_audio_editor/core/sound_loudness.h"
#include "orvane_ffmpeg/audio_operations.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/sound_limits.h"
#include "orvane_ffmpeg/sound_measure.h"
#include "orvane_ffmpeg/work_files.h"

#include <QFileInfo>
#include <cmath>
#include <limits>
#include <optional>

namespace orvane::cli {

namespace {

// A wrong word on the command line: the sentence says what was expected.
struct WrongWords {
    QString sentence;
};

// 64-bit, so a huge time is refused by the limits below rather than read as garbage.
// The word END for a time: the end of the sound, known once it is read.
constexpr qint64 soundEnd = std::numeric_limits<qint64>::max();

qint64 msOf(const QString& word) {
    if (word.compare(QLatin1String("end"), Qt::CaseInsensitive) == 0)
        return soundEnd;
    const auto ms = millisecondsOf(word);
    if (!ms)
        throw WrongWords{QStringLiteral("\"%1\" is no time: times are %2, 0 or more.")
                             .arg(word, QString::fromLatin1(timeForms))};
    return ms->count();
}

double numberOf(const QString& word, const QString& what) {
    bool ok = false;
    const double v = word.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw WrongWords{QStringLiteral("\"%1\" is no number for %2.").arg(word, what)};
    return v;
}

// Whole decibels the way the editor's slider gives them: rounded, within a range.
int decibelsOf(const QString& word, const QString& what, int limit) {
    const long rounded = std::lround(numberOf(word, what));
    if (rounded < -limit || rounded > limit)
        throw WrongWords{QStringLiteral("%1 goes from -%2 to %2 dB.").arg(what).arg(limit)};
    return int(rounded);
}

// What one step asks for, read from the words before the input is looked at.
struct StepWords {
    QString kind;
    qint64 a = 0;
    qint64 b = 0;
    QString other;       // paste
    QString effect;      // effect
    QString effectValue; // effect, when one was given
};

StepWords readStep(const QStringList& words) {
    StepWords s;
    s.kind = words.value(0);
    const auto count = [&](qsizetype least, qsizetype most, const char* usage) {
        if (words.size() < least || words.size() > most)
            throw WrongWords{QStringLiteral("The step is: %1").arg(QLatin1String(usage))};
    };
    if (s.kind == QLatin1String("delete") || s.kind == QLatin1String("keep") ||
        s.kind == QLatin1String("silence")) {
        count(3, 3, qPrintable(s.kind + QStringLiteral(" A B")));
    } else if (s.kind == QLatin1String("insert-silence")) {
        count(3, 3, "insert-silence P N");
    } else if (s.kind == QLatin1String("paste")) {
        count(4, 4, "paste A B OTHER");
        s.other = words.at(3);
    } else if (s.kind == QLatin1String("effect")) {
        count(4, 5, "effect A B NAME [VALUE]");
        s.effect = words.at(3);
        s.effectValue = words.value(4);
    } else {
        throw WrongWords{QStringLiteral("There is no step \"%1\": use delete, keep, silence, "
                                        "insert-silence, paste or effect.")
                             .arg(s.kind)};
    }
    s.a = msOf(words.at(1));
    s.b = msOf(words.at(2));
    if (s.kind != QLatin1String("insert-silence") && s.a > s.b)
        throw WrongWords{QStringLiteral("The span must not end before it starts.")};
    if (s.kind == QLatin1String("insert-silence") && s.b == 0)
        throw WrongWords{QStringLiteral("The silence must be at least 1 ms long.")};
    if (s.kind == QLatin1String("insert-silence") && s.b == soundEnd)
        throw WrongWords{QStringLiteral("END is a place in the sound, not the silence's length.")};
    return s;
}

// The filter of an effect on a range `rangeMs` long; nothing when the value changes nothing.
QString effectFilter(const StepWords& s, qint64 rangeMs) {
    const QString& name = s.effect;
    const bool hasValue = !s.effectValue.isEmpty();
    const auto noValue = [&] {
        if (hasValue)
            throw WrongWords{QStringLiteral("%1 takes no value.").arg(name)};
    };
    const auto needValue = [&](const char* what) {
        if (!hasValue)
            throw WrongWords{
                QStringLiteral("%1 needs a value: %2.").arg(name, QLatin1String(what))};
    };
    // The editor's effects by the names of its tool table: one filter text for both.
    if (const audio::SoundTool* tool = audio::soundToolNamed(name);
        tool && tool->kind == audio::ToolKind::fixedEffect) {
        noValue();
        return QString::fromUtf8(tool->filter);
    }
    if (name == QLatin1String("fade-in") || name == QLatin1String("fade-out")) {
        noValue();
        if (rangeMs == 0)
            throw WrongWords{QStringLiteral("A fade needs a span longer than 0 ms.")};
        const edit::TimeMs range(rangeMs);
        return name == QLatin1String("fade-in") ? audio::SoundEffects::fadeIn(range)
                                                : audio::SoundEffects::fadeOut(range);
    }
    if (name == QLatin1String("gain")) {
        needValue("whole decibels from -20 to 20");
        const int dB = decibelsOf(s.effectValue, QStringLiteral("The gain"), 20);
        if (dB == 0)
            throw WrongWords{QStringLiteral("A gain of 0 dB changes nothing.")};
        return audio::SoundEffects::gain(dB);
    }
    if (name == QLatin1String("bass-treble")) {
        needValue("BASS,TREBLE in whole decibels from -12 to 12, such as 3,-2");
        const QStringList two = s.effectValue.split(u',');
        if (two.size() != 2)
            throw WrongWords{QStringLiteral("bass-treble takes BASS,TREBLE, such as 3,-2.")};
        const int bass = decibelsOf(two.at(0), QStringLiteral("The bass"), 12);
        const int treble = decibelsOf(two.at(1), QStringLiteral("The treble"), 12);
        if (bass == 0 && treble == 0)
            throw WrongWords{QStringLiteral("Bass and treble of 0 dB change nothing.")};
        return audio::SoundEffects::equalizer(bass, treble);
    }
    if (name == QLatin1String("speed")) {
        needValue("a factor from 0.5 to 2");
        const double factor = numberOf(s.effectValue, QStringLiteral("the speed"));
        if (factor < 0.5 || factor > 2)
            throw WrongWords{QStringLiteral("The speed goes from 0.5 to 2.")};
        if (std::abs(factor - 1) < 0.01)
            throw WrongWords{QStringLiteral("A speed of 1 changes nothing.")};
        return audio::SoundEffects::speed(factor);
    }
    throw WrongWords{QStringLiteral("There is no effect \"%1\".").arg(name)};
}

// The target of `effect A B loudness TARGET`; nothing when the word is none.
std::optional<double> parseLoudnessTargetWord(const QString& word) {
    return word.isEmpty() ? std::nullopt : audio::parseLoudnessTarget(word);
}

// How long the result of the step can get, so that a step whose result would pass 24 hours
// is refused before it writes anything. `a`..`b` lies within the sound.
qint64 resultLength(const StepWords& s, qint64 lengthMs, qint64 a, qint64 b, qint64 otherMs) {
    const qint64 span = b - a;
    if (s.kind == QLatin1String("delete"))
        return lengthMs - span;
    if (s.kind == QLatin1String("keep"))
        return span;
    if (s.kind == QLatin1String("insert-silence"))
        // Compared before adding: the silence may be any 64-bit number.
        return s.b > ffmpeg::kLongestSound.count() ? s.b : lengthMs + s.b;
    if (s.kind == QLatin1String("paste"))
        return lengthMs - span + otherMs;
    if (s.effect == QLatin1String("speed"))
        return lengthMs - span + std::llround(double(span) / numberOf(s.effectValue, {}));
    // The echoes ring out after the part, by the longest delay.
    if (s.effect == QLatin1String("echo") || s.effect == QLatin1String("room"))
        return lengthMs + 250;
    return lengthMs;
}

// Why a gain of `dB` on a part whose loudest peak is `peak` dB of full scale would clip it;
// nothing when it fits (or lowers the sound).
std::optional<QString> gainClips(int dB, double peak) {
    if (dB <= 0 || !(peak + dB > 0))
        return std::nullopt;
    const int most = int(std::floor(-peak));
    if (most < 1)
        return QStringLiteral("A gain of %1 dB would clip the sound: its loudest part already "
                              "reaches full scale.")
            .arg(dB);
    return QStringLiteral("A gain of %1 dB would clip the sound: its loudest part is %2 dB below "
                          "full scale, so at most %3 dB fits.")
        .arg(dB)
        .arg(-peak, 0, 'f', 1)
        .arg(most);
}

} // namespace

// One edit step exactly as the sound editor makes it: the same pieces, the same graph and the
// same run, with the layout taken from the input's channel count.
QCoro::Task<int> soundCommand(const QStringList& arguments, CommandIo& io) {
    const QString in = arguments.at(0);
    const QString out = arguments.at(1);
    StepWords step;
    try {
        step = readStep(arguments.mid(2));
    } catch (const WrongWords& w) {
        io.err << w.sentence << '\n';
        co_return WrongUse;
    }
    QStringList inputs;
    inputs << in;
    if (step.kind == QLatin1String("paste")) {
        if (!QFileInfo::exists(step.other)) {
            io.err << QStringLiteral("There is no file %1 to paste.").arg(step.other) << '\n';
            co_return WrongUse;
        }
        inputs << step.other;
    }
    if (const auto refused = checkFiles(io, inputs, out))
        co_return *refused;
    // The result is a WAV whatever its name; only a name that says so.
    if (const auto refused = checkEnding(io, "sound", out, {QStringLiteral("wav")}, "a WAV sound"))
        co_return *refused;

    SoundShape shape;
    SoundShape other;
    try {
        QCoro::Task<SoundShape> reading = soundShape(in);
        shape = co_await std::move(reading);
        if (step.kind == QLatin1String("paste")) {
            QCoro::Task<SoundShape> readingOther = soundShape(step.other);
            other = co_await std::move(readingOther);
        }
    } catch (const ffmpeg::CameraMediaException& e) {
        io.err << e.message() << '\n';
        co_return Failed;
    }
    const qint64 lengthMs = shape.lengthMs;
    const int channels = shape.channels;
    // A span that starts past the end would quietly do nothing, or put silence where none was
    // asked for; the sentence gives the length to aim within.
    if (step.a == soundEnd)
        step.a = lengthMs;
    if (step.b == soundEnd)
        step.b = lengthMs;
    if (step.a > lengthMs) {
        io.err << QStringLiteral("The step starts at %1 ms, after the end of the sound, which is "
                                 "%2 ms long.")
                      .arg(step.a)
                      .arg(lengthMs)
               << '\n';
        co_return WrongUse;
    }
    // Nor is an end past the sound's cut back in silence: the times are the user's.
    if (step.kind != QLatin1String("insert-silence") && step.b > lengthMs) {
        io.err << QStringLiteral("The step ends at %1 ms, after the end of the sound, which is "
                                 "%2 ms long; END stands for its end.")
                      .arg(step.b)
                      .arg(lengthMs)
               << '\n';
        co_return WrongUse;
    }
    QString layout = channels == 1 ? QStringLiteral("mono") : QStringLiteral("stereo");

    // Loudness is measured before its filter can be made: the gain is the target less what
    // the span holds now.
    std::optional<double> loudnessTarget;
    QString loudnessFilter;
    if (step.kind == QLatin1String("effect") && step.effect == QLatin1String("loudness")) {
        loudnessTarget = parseLoudnessTargetWord(step.effectValue);
        if (!loudnessTarget) {
            io.err << audio::loudnessTargetProblem() << '\n';
            co_return WrongUse;
        }
        try {
            QCoro::Task<ffmpeg::LoudnessReading> measuring =
                ffmpeg::measureLoudness(in, step.a, std::min(step.b, lengthMs));
            const ffmpeg::LoudnessReading measured = co_await std::move(measuring);
            const audio::LoudnessPlan plan = audio::planLoudness(measured, *loudnessTarget);
            if (plan.refusal) {
                io.err << *plan.refusal << '\n';
                co_return Failed;
            }
            loudnessFilter = plan.filter;
        } catch (const ffmpeg::CameraMediaException& e) {
            io.err << e.message() << '\n';
            co_return Failed;
        }
    }

    // Like the editor's selection, a span never reaches past the end of the sound.
    const qint64 a = std::min(step.a, lengthMs);
    const qint64 b = std::min(step.b, lengthMs);
    const edit::TimeMs from(a), to(b);
    audio::SoundPieces pieces;
    try {
        const audio::SoundTool* tool = audio::soundToolNamed(step.kind);
        if (tool && tool->kind == audio::ToolKind::selectionStep) {
            pieces = audio::selectionStep(tool->id, from, to).pieces;
        } else if (step.kind == QLatin1String("insert-silence")) {
            if (resultLength(step, lengthMs, a, b, 0) > ffmpeg::kLongestSound.count())
                throw WrongWords{QString::fromLatin1(ffmpeg::kResultTooLong)};
            pieces = audio::SoundSteps::insertSilence(from, edit::TimeMs(step.b));
        } else if (step.kind == QLatin1String("paste")) {
            pieces = audio::SoundSteps::paste(from, to);
        } else if (step.effect == QLatin1String("mono")) {
            if (!step.effectValue.isEmpty())
                throw WrongWords{QStringLiteral("mono takes no value.")};
            if (channels == 1) {
                io.err << "It is already one channel (mono).\n";
                co_return Failed;
            }
            audio::PartOf whole;
            whole.filter = audio::SoundEffects::monoMix(channels, shape.channelMask);
            pieces.append(whole);
            layout = QStringLiteral("mono");
        } else if (loudnessTarget) {
            pieces = audio::SoundSteps::effect(from, to, loudnessFilter);
        } else {
            pieces = audio::SoundSteps::effect(from, to, effectFilter(step, b - a));
        }
        if (resultLength(step, lengthMs, a, b, other.lengthMs) > ffmpeg::kLongestSound.count())
            throw WrongWords{QString::fromLatin1(ffmpeg::kResultTooLong)};
    } catch (const WrongWords& w) {
        io.err << w.sentence << '\n';
        co_return WrongUse;
    }
    // A gain that lifts the span's loudest part past full scale clips it flat, which no one
    // making a sound louder from a terminal means: refused, with the most that still fits.
    if (step.kind == QLatin1String("effect") && step.effect == QLatin1String("gain")) {
        const int dB = decibelsOf(step.effectValue, QStringLiteral("The gain"), 20);
        std::optional<QString> clips;
        try {
            QCoro::Task<double> measuring = ffmpeg::measurePeak(in, a, b);
            const double peak = co_await std::move(measuring);
            clips = gainClips(dB, peak);
        } catch (const ffmpeg::CameraMediaException& e) {
            io.err << e.message() << '\n';
            co_return Failed;
        }
        if (clips) {
            io.err << *clips << '\n';
            co_return WrongUse;
        }
    }
    const QString graph = audio::soundGraph(pieces, layout, edit::TimeMs(lengthMs));
    // Written beside the output and renamed over it once whole: a full disk or a stop leaves
    // an older file there as it was.
    std::optional<ffmpeg::FileBeside> result;
    try {
        result.emplace(out);
    } catch (const ffmpeg::CameraMediaException&) {
        io.err << cannotWrite(out) << '\n';
        co_return Failed;
    }
    try {
        QCoro::Task<> run = ffmpeg::runAudioGraph(inputs, graph, result->path());
        co_await std::move(run);
        result->commit();
    } catch (const ffmpeg::CameraMediaException& e) {
        io.err << e.message() << '\n';
        co_return Failed;
    }
    io.out << out << '\n';
    if (loudnessTarget) {
        // What the written file measures, beside what was asked.
        try {
            QCoro::Task<ffmpeg::LoudnessReading> measuring = ffmpeg::measureLoudness(out, a, b);
            const ffmpeg::LoudnessReading after = co_await std::move(measuring);
            io.out << audio::loudnessResult(after, *loudnessTarget) << '\n';
        } catch (const ffmpeg::CameraMediaException& e) {
            io.err << e.message() << '\n';
        }
    }
    co_return Done;
}

} // namespace orvane::cli

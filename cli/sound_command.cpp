#include "cli/command.h"
#include "orvane_audio_editor/core/audio_steps.h"
#include "orvane_audio_editor/core/audio_tools.h"
#include "orvane_ffmpeg/audio_operations.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/ffmpeg_runner.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>

namespace orvane::cli {

namespace {

// A wrong word on the command line: the sentence says what was expected.
struct WrongWords {
    QString sentence;
};

int msOf(const QString& word) {
    bool ok = false;
    const int ms = word.toInt(&ok);
    if (!ok || ms < 0)
        throw WrongWords{QStringLiteral("\"%1\" is no time: times are whole milliseconds, 0 or "
                                        "more.")
                             .arg(word)};
    return ms;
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
    int a = 0;
    int b = 0;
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
    return s;
}

// The filter of an effect on a range `rangeMs` long; nothing when the value changes nothing.
QString effectFilter(const StepWords& s, int rangeMs) {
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
        return name == QLatin1String("fade-in") ? audio::SoundEffects::fadeIn(rangeMs)
                                                : audio::SoundEffects::fadeOut(rangeMs);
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

// What the graph needs to know of the current sound.
struct SoundShape {
    int channels = 0;
    int lengthMs = 0;
};

// The editor's own sounds are WAV files: their header says it all, without starting the probe
// (which would cost as much again as the start of this program).
std::optional<SoundShape> wavShape(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(12);
    if (head.size() != 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return std::nullopt;
    quint16 channels = 0, bits = 0;
    quint32 rate = 0;
    qint64 pos = 12;
    while (file.size() - pos >= 8 && file.seek(pos)) {
        const QByteArray header = file.read(8);
        if (header.size() != 8)
            return std::nullopt;
        const quint32 size = qFromLittleEndian<quint32>(header.constData() + 4);
        if (header.startsWith("fmt ")) {
            const QByteArray body = file.read(16);
            if (body.size() != 16)
                return std::nullopt;
            channels = qFromLittleEndian<quint16>(body.constData() + 2);
            rate = qFromLittleEndian<quint32>(body.constData() + 4);
            bits = qFromLittleEndian<quint16>(body.constData() + 14);
        } else if (header.startsWith("data")) {
            if (channels == 0 || rate == 0 || bits == 0 || bits % 8 != 0)
                return std::nullopt;
            const qint64 bytes = std::min<qint64>(size, file.size() - (pos + 8));
            const qint64 frames = bytes / (qint64(channels) * (bits / 8));
            if (frames == 0)
                return std::nullopt;
            // Rounded to whole milliseconds as the editor's reader does.
            return SoundShape{channels, int((frames * 2000 + rate) / (2 * qint64(rate)))};
        }
        pos += 8 + qint64(size) + (size % 2);
    }
    return std::nullopt;
}

QCoro::Task<std::optional<SoundShape>> probedShape(QString path) {
    QCoro::Task<std::optional<ffmpeg::MediaInformation>> probe =
        ffmpeg::FFmpegRunner::instance().probe(std::move(path));
    const std::optional<ffmpeg::MediaInformation> info = co_await std::move(probe);
    const ffmpeg::MediaStream* sound = info ? info->firstStream(QStringLiteral("audio")) : nullptr;
    bool ok = false;
    const double seconds = info ? info->duration.value_or(QString()).toDouble(&ok) : 0;
    if (!sound || !ok || !(seconds > 0))
        co_return std::nullopt;
    co_return SoundShape{sound->properties.value("channels", 2), int(std::llround(seconds * 1000))};
}

bool sameFile(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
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
    if (sameFile(out, in) || (!step.other.isEmpty() && sameFile(out, step.other))) {
        io.err << "The result must go to a new file, not over one it is made from.\n";
        co_return WrongUse;
    }

    std::optional<SoundShape> shape = wavShape(in);
    if (!shape) {
        QCoro::Task<std::optional<SoundShape>> probing = probedShape(in);
        try {
            shape = co_await std::move(probing);
        } catch (const ffmpeg::CameraMediaException& e) {
            io.err << e.message() << '\n';
            co_return Failed;
        }
    }
    if (!shape) {
        io.err << "That is not a sound this editor can read.\n";
        co_return Failed;
    }
    const int lengthMs = shape->lengthMs;
    const int channels = shape->channels;
    QString layout = channels == 1 ? QStringLiteral("mono") : QStringLiteral("stereo");

    // Like the editor's selection, a span never reaches past the end of the sound.
    const int a = std::min(step.a, lengthMs);
    const int b = std::min(step.b, lengthMs);
    audio::SoundPieces pieces;
    QStringList inputs;
    inputs << in;
    try {
        const audio::SoundTool* tool = audio::soundToolNamed(step.kind);
        if (tool && tool->kind == audio::ToolKind::selectionStep) {
            pieces = audio::selectionStep(tool->id, a, b).pieces;
        } else if (step.kind == QLatin1String("insert-silence")) {
            pieces = audio::SoundSteps::insertSilence(a, step.b);
        } else if (step.kind == QLatin1String("paste")) {
            if (!QFileInfo(step.other).isFile())
                throw WrongWords{QStringLiteral("There is no file %1 to paste.").arg(step.other)};
            pieces = audio::SoundSteps::paste(a, b);
            inputs << step.other;
        } else if (step.effect == QLatin1String("mono")) {
            if (!step.effectValue.isEmpty())
                throw WrongWords{QStringLiteral("mono takes no value.")};
            if (channels == 1) {
                io.err << "It is already one channel (mono).\n";
                co_return Failed;
            }
            audio::PartOf whole;
            whole.filter = QString::fromUtf8(audio::soundTool(audio::ToolId::makeMono).filter);
            pieces.append(whole);
            layout = QStringLiteral("mono");
        } else {
            pieces = audio::SoundSteps::effect(a, b, effectFilter(step, b - a));
        }
    } catch (const WrongWords& w) {
        io.err << w.sentence << '\n';
        co_return WrongUse;
    }
    const QString graph = audio::soundGraph(pieces, layout, lengthMs);
    try {
        QCoro::Task<> run = ffmpeg::runAudioGraph(inputs, graph, out);
        co_await std::move(run);
    } catch (const ffmpeg::CameraMediaException& e) {
        io.err << e.message() << '\n';
        co_return Failed;
    }
    io.out << out << '\n';
    co_return Done;
}

} // namespace orvane::cli

#include "cli/command.h"
#include "cli/command_files.h"
#include "cli/command_options.h"
#include "cli/sound_shape.h"
#include "orvane_ffmpeg/audio_operations.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/work_files.h"

#include <QSet>
#include <cmath>

namespace orvane::cli {

namespace {

struct FinishWords {
    ffmpeg::SoundSettings settings;
    qint64 from = 0;
    std::optional<qint64> to;
};

// The options, each within the range the editor's controls allow; a sentence when not.
std::optional<QString> readOptions(const QStringList& words, FinishWords& f) {
    QSet<QString> seen;
    for (qsizetype i = 0; i < words.size(); i += 2) {
        const QString& name = words.at(i);
        if (seen.contains(name))
            return givenTwice(name);
        seen.insert(name);
        if (i + 1 >= words.size())
            return QStringLiteral("%1 needs a value.").arg(name);
        const QString& word = words.at(i + 1);
        bool ok = false;
        const double v = word.toDouble(&ok);
        const bool number = ok && std::isfinite(v);
        const auto within = [&](double lo, double hi) { return number && v >= lo && v <= hi; };
        if (name == QLatin1String("--volume")) {
            if (!within(0.1, 3.0))
                return QStringLiteral("The volume is a factor from 0.1 to 3.");
            f.settings.volume = v;
        } else if (name == QLatin1String("--speed")) {
            if (!within(0.5, 2.0))
                return QStringLiteral("The speed is a factor from 0.5 to 2.");
            f.settings.speed = v;
        } else if (name == QLatin1String("--semitones")) {
            if (!within(-12, 12))
                return QStringLiteral("The pitch goes from -12 to 12 semitones.");
            f.settings.semitones = v;
        } else if (name == QLatin1String("--keep-pitch")) {
            if (word != QLatin1String("yes") && word != QLatin1String("no"))
                return QStringLiteral("--keep-pitch takes yes or no.");
            f.settings.keepPitch = word == QLatin1String("yes");
        } else if (name == QLatin1String("--from") || name == QLatin1String("--to")) {
            const auto time = millisecondsOf(word);
            if (!time)
                return QStringLiteral("\"%1\" is no time: times are %2, 0 or more.")
                    .arg(word, QString::fromLatin1(timeForms));
            const qint64 ms = time->count();
            if (name == QLatin1String("--from"))
                f.from = ms;
            else
                f.to = ms;
        } else {
            return QStringLiteral("There is no option \"%1\".").arg(name);
        }
    }
    if (f.to && *f.to <= f.from)
        return QStringLiteral("--to must come after --from.");
    return std::nullopt;
}

} // namespace

// What the sound editor's Done writes: the span with volume, speed and pitch, as AAC.
QCoro::Task<int> finishSoundCommand(const QStringList& arguments, CommandIo& io) {
    const QString in = arguments.at(0);
    const QString out = arguments.at(1);
    FinishWords f;
    if (const auto wrong = readOptions(arguments.mid(2), f)) {
        io.err << *wrong << '\n';
        co_return WrongUse;
    }
    if (const auto refused = checkFiles(io, QStringList() << in, out))
        co_return *refused;
    // Whatever the name, the file is an MP4 container of AAC: only the name that says so.
    if (const auto refused =
            checkEnding(io, "finish-sound", out, {QStringLiteral("m4a")}, "an M4A sound"))
        co_return *refused;
    // The sound's length, so that a span outside it is refused instead of written as a file
    // with no sound in it; and a sound beyond the editor's limits is refused before its run.
    SoundShape shape;
    try {
        QCoro::Task<SoundShape> reading = soundShape(in);
        shape = co_await std::move(reading);
    } catch (const ffmpeg::CameraMediaException& e) {
        io.err << e.message() << '\n';
        co_return Failed;
    }
    if (f.from >= shape.lengthMs) {
        io.err << QStringLiteral("--from lies after the end of the sound, which is %1 ms long.")
                      .arg(shape.lengthMs)
               << '\n';
        co_return WrongUse;
    }
    // Without an end the whole sound is kept. The length is rounded to the nearest
    // millisecond, so the end lies one past it; an end beyond the sound ends where it does.
    const qint64 to = f.to.value_or(shape.lengthMs + 1);
    QString made;
    try {
        QCoro::Task<QString> editing = ffmpeg::editAudio(in, f.from, to, f.settings);
        made = co_await std::move(editing);
    } catch (const ffmpeg::CameraMediaException& e) {
        io.err << e.message() << '\n';
        co_return Failed;
    }
    // Made in the work folder, then moved: a half-written file never stands under the name the
    // user gave, and an older file there is replaced in one step.
    if (const auto failed = placeResult(io, made, out))
        co_return *failed;
    io.out << out << '\n';
    co_return Done;
}

} // namespace orvane::cli

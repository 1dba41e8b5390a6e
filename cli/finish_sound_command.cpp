#include "cli/command.h"
#include "orvane_ffmpeg/audio_operations.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/ffmpeg_runner.h"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace orvane::cli {

namespace {

struct FinishWords {
    ffmpeg::SoundSettings settings;
    qint64 from = 0;
    std::optional<qint64> to;
};

// The options, each within the range the editor's controls allow; a sentence when not.
std::optional<QString> readOptions(const QStringList& words, FinishWords& f) {
    for (qsizetype i = 0; i < words.size(); i += 2) {
        const QString& name = words.at(i);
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
            const qint64 ms = word.toLongLong(&ok);
            if (!ok || ms < 0)
                return QStringLiteral("\"%1\" is no time: times are whole milliseconds, 0 or "
                                      "more.")
                    .arg(word);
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

// The encoded file is made in the work folder; moving it keeps a half-written file from ever
// standing under the name the user gave, and replaces an older file there in one step.
std::optional<QString> moveTo(const QString& made, const QString& out) {
    namespace fs = std::filesystem;
    const fs::path from(made.toStdString());
    const fs::path to(out.toStdString());
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec)
        return std::nullopt;
    // Another file system: copy beside the target, then rename over it.
    const fs::path part(to.string() + ".part");
    fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(part, to, ec);
    if (ec) {
        fs::remove(part, ec);
        return QStringLiteral("Could not write %1.").arg(out);
    }
    fs::remove(from, ec);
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
    if (!f.to) {
        // Without an end the whole sound is kept; the end of the run is the end of the source.
        std::optional<ffmpeg::MediaInformation> info;
        try {
            QCoro::Task<std::optional<ffmpeg::MediaInformation>> probe =
                ffmpeg::FFmpegRunner::instance().probe(in);
            info = co_await std::move(probe);
        } catch (const ffmpeg::CameraMediaException& e) {
            io.err << e.message() << '\n';
            co_return Failed;
        }
        bool ok = false;
        const double seconds = info ? info->duration.value_or(QString()).toDouble(&ok) : 0;
        if (!info || !info->firstStream(QStringLiteral("audio")) || !ok || !(seconds > 0)) {
            io.err << "That is not a sound this editor can read.\n";
            co_return Failed;
        }
        f.to = qint64(std::ceil(seconds * 1000));
        if (*f.to <= f.from) {
            io.err << "--from lies after the end of the sound.\n";
            co_return WrongUse;
        }
    }
    QString made;
    try {
        QCoro::Task<QString> editing = ffmpeg::editAudio(in, f.from, *f.to, f.settings);
        made = co_await std::move(editing);
    } catch (const ffmpeg::CameraMediaException& e) {
        io.err << e.message() << '\n';
        co_return Failed;
    }
    if (const auto failed = moveTo(made, out)) {
        io.err << *failed << '\n';
        co_return Failed;
    }
    io.out << out << '\n';
    co_return Done;
}

} // namespace orvane::cli

// How a project becomes one FFmpeg run: a single filter graph lines up the main video, lays the
// photo layers over it, delays, loops, trims and mixes the sounds, and cuts the cut spans out of
// picture and sound together.

#include "orvane_ffmpeg/work_files.h"
#include "orvane_video_editor_advanced/core/edit_project.h"

#include <algorithm>
#include <cmath>

namespace orvane::timeline {

namespace {

// Times, lengths, opacities and crop fractions.
QString n(double value) {
    // Fixed notation never yields an exponent, and the decimal sign is a point in every locale: a
    // third becomes 0.333.
    return QString::number(value, 'f', 3);
}

// Ends shorter than this are rounding noise, not a hold or a lead-in worth a filter.
constexpr double negligible = 0.01;
// Opacities this close to 1 are left alone.
constexpr double opaque = 0.995;

// A picture repeated at 24 frames a second.
void stillLoop(QStringList& inputs) {
    // FFmpeg applies these options to the next input named, so the picture must be appended
    // straight after. The loop has no end of its own; each caller has to limit it.
    inputs << QStringLiteral("-loop") << QStringLiteral("1") << QStringLiteral("-framerate")
           << QStringLiteral("24");
}

} // namespace

// The first reason found is the one returned. The length checks use what is left after the cuts,
// so a long project with enough cut out still passes.
std::optional<QString> EditProject::problem(bool soundOnly) const {
    if (soundOnly && audio.empty())
        return QString::fromUtf8(noSoundToSave);
    if (!soundOnly && !video)
        return QString::fromUtf8(noVideoToSave);
    if (savedLength() < 0.2)
        return QString::fromUtf8(everythingCut);
    if (savedLength() > kLongestExport)
        return QStringLiteral("The %1 would last %2; the longest file made here lasts %3. Cut "
                              "some of it out or shorten a track.")
            .arg(soundOnly ? QStringLiteral("sound") : QStringLiteral("video"),
                 spokenLength(savedLength()), spokenLength(kLongestExport));
    return std::nullopt;
}

QString spokenLength(double seconds) {
    // Written as a negation so that NaN becomes 0 along with negative lengths.
    if (!(seconds >= 0))
        seconds = 0;
    // Fractions are spoken only below a minute, to three significant digits: 12.34 gives "12.3
    // seconds".
    if (seconds < 60 && seconds != std::floor(seconds))
        return QStringLiteral("%1 seconds").arg(QString::number(seconds, 'g', 3));
    // The cap keeps huge or infinite lengths within what the integer can hold.
    const qint64 whole = qint64(std::llround(std::min(seconds, 1e12)));
    const auto part = [](qint64 count, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
    };
    QStringList parts;
    if (whole >= 3600)
        parts << part(whole / 3600, "hour", "hours");
    if (whole % 3600 >= 60)
        parts << part(whole % 3600 / 60, "minute", "minutes");
    // Parts that are zero are left out, but a length of 0 still says "0 seconds". 3661 gives "1
    // hour 1 minute 1 second".
    if (whole % 60 || whole == 0)
        parts << part(whole % 60, "second", "seconds");
    return parts.join(QLatin1Char(' '));
}

QString EditProject::cutExpression() const {
    const double first = origin();
    QStringList parts;
    // With the origin at 2, a cut from 5 to 7 becomes between(t,3.000,5.000). The sum of the terms
    // is non-zero whenever t lies in one of the spans.
    for (const auto& s : keptCuts())
        parts << QStringLiteral("between(t,%1,%2)").arg(n(s.start - first), n(s.end - first));
    return parts.join(QLatin1Char('+'));
}

// Inputs are numbered in the order they are appended, and the graph refers to them by that number,
// so `input` must advance with each one. `picture` and `sound` hold the label of the latest stage
// of each stream; an empty label means there is no such stream.
QStringList EditProject::ffmpegArgs(const QString& output, bool soundOnly,
                                    const QStringList& videoEncoder) const {
    const double first = origin();
    const double projectEnd = first + span();
    QStringList inputs;
    QStringList graph;
    int input = 0;
    QString picture;
    QString sound;

    if (video && !soundOnly) {
        const EditTrack& v = *video;
        if (v.isStill) {
            stillLoop(inputs);
            inputs << ffmpeg::pictureInput(v.path);
        } else {
            inputs << QStringLiteral("-i") << ffmpeg::mediaArg(v.path);
        }

        const double play = v.playLength();
        QStringList chain;
        if (v.isStill)
            chain << QStringLiteral("trim=duration=") + n(play);
        else if (v.trimmedTo)
            chain << QStringLiteral("trim=duration=") + n(*v.trimmedTo);
        chain << QStringLiteral("setpts=PTS-STARTPTS");
        // A video that is extended, or ends before the other tracks do, freezes on its last
        // frame until the project's end.
        const double content = v.isStill ? play : v.trimmedTo.value_or(v.length);
        const double hold = v.extendedTo ? std::max(0.0, *v.extendedTo - content) : 0.0;
        // For a 10 s file extended to 15 s from 0, in a project ending at 20, the hold is 5 and
        // the gap after the track is 5, so the last frame is cloned for 10 s.
        const double tail = projectEnd - (v.start + play) + hold;
        if (tail > negligible)
            chain << QStringLiteral("tpad=stop_mode=clone:stop_duration=") + n(tail);
        // Black frames while earlier sounds already play.
        const double lead = v.start - first;
        if (lead > negligible)
            chain
                << QStringLiteral("tpad=start_mode=add:start_duration=%1:color=black").arg(n(lead));
        // The crop filter takes width, height, x, y. A left of 0.25 and a right of 0.75 give a
        // width of iw*0.500 at x iw*0.250.
        if (crop)
            chain << QStringLiteral("crop=iw*%1:ih*%2:iw*%3:ih*%4")
                         .arg(n(crop->right - crop->left), n(crop->bottom - crop->top),
                              n(crop->left), n(crop->top));
        // Nothing lies beneath the main video, so its opacity dims the colours towards black: 0.5
        // halves each channel.
        if (v.opacity < opaque) {
            const QString o = n(std::clamp(v.opacity, 0.0, 1.0));
            chain << QStringLiteral("format=rgb24,colorchannelmixer=rr=%1:gg=%1:bb=%1").arg(o);
        }
        chain << QStringLiteral("format=yuv420p");
        graph << QStringLiteral("[0:v]") + chain.join(QLatin1Char(',')) + QStringLiteral("[v0]");
        picture = QStringLiteral("v0");
        input = 1;

        // Lower layers first, so higher ones are drawn on top.
        std::vector<TrackPtr> sorted = overlays;
        // Photos equal in both layer and start keep the order they were added in.
        std::stable_sort(sorted.begin(), sorted.end(), [](const TrackPtr& a, const TrackPtr& b) {
            return a->layer != b->layer ? a->layer < b->layer : a->start < b->start;
        });
        for (size_t j = 0; j < sorted.size(); ++j) {
            const EditTrack& o = *sorted[j];
            const double offset = o.start - first;
            const double end = offset + o.playLength();
            // Skipped before its input is appended, so the input numbers stay in step.
            if (end <= 0)
                continue;
            const QString from = n(std::max(offset, 0.0));
            stillLoop(inputs);
            // -t ends the looped picture; without it this input would never finish.
            inputs << QStringLiteral("-t") << n(o.playLength()) << ffmpeg::pictureInput(o.path);
            QStringList own;
            own << QStringLiteral("format=rgba");
            if (o.opacity < opaque)
                own << QStringLiteral("colorchannelmixer=aa=") + n(std::clamp(o.opacity, 0.0, 1.0));
            // Moves the photo's frames to its place on the output's clock: one starting at 3 for 2
            // s has frames stamped 3 to 5, matching the span in which the overlay is enabled.
            own << QStringLiteral("setpts=PTS-STARTPTS+%1/TB").arg(from);
            graph << QStringLiteral("[%1:v]%2[p%3r]")
                         .arg(input)
                         .arg(own.join(QLatin1Char(',')))
                         .arg(j);
            // The photo keeps its own proportions, as large as fits in the picture. Inside
            // scale2ref the photo being scaled is main_w x main_h and the picture it is fitted
            // to is iw x ih.
            graph << QStringLiteral("[p%1r][%2]scale2ref=w='min(iw,ih*main_w/main_h)':"
                                    "h='min(ih,iw*main_h/main_w)'[p%1][b%1]")
                         .arg(j)
                         .arg(picture);
            // Each overlay draws on the result of the one before and becomes the new picture. When
            // a photo's frames run out, eof_action=pass lets the picture beneath go on alone.
            graph << QStringLiteral("[b%1][p%1]overlay=x=(W-w)/2:y=(H-h)/2:eof_action=pass:"
                                    "enable='between(t,%2,%3)'%4[o%1]")
                         .arg(j)
                         .arg(from, n(end),
                              j + 1 == sorted.size() ? QStringLiteral(",format=yuv420p")
                                                     : QString());
            picture = QStringLiteral("o%1").arg(j);
            ++input;
        }
    }

    for (size_t j = 0; j < audio.size(); ++j) {
        const EditTrack& s = *audio[j];
        inputs << QStringLiteral("-i") << ffmpeg::mediaArg(s.path);
        QStringList chain;
        const double content = s.trimmedTo.value_or(s.length);
        // The loop is endless, so atrim sets the length: a 4 s sound extended to 10 s plays two
        // and a half times. An extension no longer than the content falls through to the plain
        // trim.
        if (s.extendedTo && *s.extendedTo > content)
            chain << QStringLiteral("aloop=loop=-1:size=2147483647")
                  << QStringLiteral("atrim=duration=") + n(*s.extendedTo);
        else if (s.trimmedTo)
            chain << QStringLiteral("atrim=duration=") + n(*s.trimmedTo);
        chain << QStringLiteral("asetpts=PTS-STARTPTS");
        if (std::abs(s.volume - 1) > 0.01)
            chain << QStringLiteral("volume=") + QString::number(s.volume, 'f', 2);
        // The delay comes after the trim, so the silence does not use up the sound's length. A
        // start of 2.5 with the origin at 1 gives 1500 ms, and all=1 delays every channel alike.
        const long long delayMs = std::llround((s.start - first) * 1000.0);
        if (delayMs > 0)
            chain << QStringLiteral("adelay=%1:all=1").arg(delayMs);
        graph
            << QStringLiteral("[%1:a]%2[a%3]").arg(input).arg(chain.join(QLatin1Char(','))).arg(j);
        ++input;
    }
    // A single sound goes through the mix too, since that is where it gets the project's length.
    if (!audio.empty()) {
        QString labels;
        for (size_t j = 0; j < audio.size(); ++j)
            labels += QStringLiteral("[a%1]").arg(j);
        // The sounds are added without lowering their levels, then padded or cut to the span.
        graph << labels +
                     QStringLiteral("amix=inputs=%1:normalize=0:duration=longest,apad=whole_dur=%2,"
                                    "atrim=duration=%2,asetpts=PTS-STARTPTS[am]")
                         .arg(audio.size())
                         .arg(n(span()));
        sound = QStringLiteral("am");
    }

    // Cutting comes last, when picture and mix both count time from the origin, so one expression
    // fits both.
    if (const QString cut = cutExpression(); !cut.isEmpty()) {
        if (!picture.isEmpty()) {
            // select leaves gaps in the timestamps where frames were dropped. Renumbering the
            // remaining frames closes them, and the sound is renumbered by samples in the same
            // way, which keeps the two in step.
            graph << QStringLiteral("[%1]select='not(%2)',setpts=N/FRAME_RATE/TB[vc]")
                         .arg(picture, cut);
            picture = QStringLiteral("vc");
        }
        if (!sound.isEmpty()) {
            graph << QStringLiteral("[%1]aselect='not(%2)',asetpts=N/SR/TB[ac]").arg(sound, cut);
            sound = QStringLiteral("ac");
        }
    }

    QStringList args;
    // -y overwrites an existing output without asking; a prompt would leave the run waiting for an
    // answer.
    args << QStringLiteral("-y") << inputs;
    if (!graph.isEmpty())
        args << QStringLiteral("-filter_complex") << graph.join(QLatin1Char(';'));
    // The label must not be empty here: problem(true) has to have found a sound first.
    if (soundOnly) {
        args << QStringLiteral("-map") << QStringLiteral("[%1]").arg(sound) << QStringLiteral("-vn")
             << QStringLiteral("-c:a") << QStringLiteral("libmp3lame") << QStringLiteral("-q:a")
             << QStringLiteral("2");
    } else {
        // A stream that comes out of the graph is mapped by its label in brackets. The caller's
        // encoder options apply to the picture only when there is one.
        if (!picture.isEmpty())
            args << QStringLiteral("-map") << QStringLiteral("[%1]").arg(picture) << videoEncoder;
        if (!sound.isEmpty())
            args << QStringLiteral("-map") << QStringLiteral("[%1]").arg(sound)
                 << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
                 << QStringLiteral("192k");
        // Puts the MP4 index at the front, so playback can begin before the whole file has been
        // read.
        args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    }
    // The output comes last because FFmpeg applies output options to the file named after them.
    args << ffmpeg::mediaArg(output);
    return args;
}

} // namespace orvane::timeline

/*
 * Works out what a set of edit choices means, both for the saved video and for the page.
 * shapeChain gives the ffmpeg filters, remade and changed tell how much there is to do, and the
 * rest derives clock texts, frame numbers, picture proportions, the panel's place and button
 * labels. The functions keep no state between calls and mostly just compute a value from their
 * arguments. Only chooseMirror and chooseTurns alter the choices, and they drop a crop that no
 * longer fits the picture.
 */
#include "orvane_video_editor_minimal/core/video_edit_state.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace orvane::video {

// Drafts store these names, so changing one makes existing drafts fall back to no mirror.
QString mirrorName(Mirror mirror) {
    switch (mirror) {
    case Mirror::selfie:
        return QStringLiteral("selfie");
    case Mirror::vertical:
        return QStringLiteral("vertical");
    case Mirror::none:
        break;
    }
    return QStringLiteral("none");
}

std::optional<Mirror> mirrorFromName(const QString& name) {
    // Searching through mirrorName keeps both directions in step. A new mirror must be added to
    // this list, or its name will not be read back.
    for (Mirror m : {Mirror::none, Mirror::selfie, Mirror::vertical})
        if (mirrorName(m) == name)
            return m;
    return std::nullopt;
}

namespace {
QString fraction(double value) {
    // Fixed notation with a point in every locale, so ffmpeg never gets an exponent or a decimal
    // comma: 0.5 becomes "0.5000".
    return QString::number(value, 'f', 4);
}
} // namespace

// The order is mirror, turn, crop. The crop comes last because its fractions are measured on the
// picture as already mirrored and turned. No choice of shape gives an empty text.
QString shapeChain(const VideoEditChoices& c) {
    QStringList parts;
    if (c.mirror == Mirror::selfie)
        parts << QStringLiteral("hflip");
    if (c.mirror == Mirror::vertical)
        parts << QStringLiteral("vflip");
    if (c.turns == 1)
        parts << QStringLiteral("transpose=1");
    if (c.turns == 2)
        parts << QStringLiteral("hflip,vflip");
    if (c.turns == 3)
        parts << QStringLiteral("transpose=2");
    if (c.crop) {
        const edit::CropRect& r = *c.crop;
        // iw and ih are the size that reaches the crop, after any turn. Halving and doubling
        // around trunc makes width and height even, as 4:2:0 video needs: half of a 90 wide
        // picture is 45, and trunc(22.5) * 2 gives 44.
        parts << QStringLiteral("crop=trunc(iw*%1/2)*2:trunc(ih*%2/2)*2:trunc(iw*%3):trunc(ih*%4)")
                     .arg(fraction(r.width()), fraction(r.height()), fraction(r.left),
                          fraction(r.top));
    }
    return parts.join(QLatin1Char(','));
}

namespace {
bool trimmed(const VideoEditChoices& c, TimeMs length) {
    return c.trim && (c.trim->start > TimeMs(0) || c.trim->end < length);
}
} // namespace

// Wider than `remade`: a shape or spoken lines alone count here but not there.
bool changed(const VideoEditChoices& c, TimeMs length) {
    return remade(c, length) || !shapeChain(c).isEmpty() || c.spoken.has_value();
}

bool remade(const VideoEditChoices& c, TimeMs length) {
    return c.mute || trimmed(c, length) || c.song.has_value() || !c.captions.empty();
}

std::optional<TimeSpan> movedTrim(TimeSpan wanted) {
    // A span of exactly kShortestTrim is allowed. A shorter one is refused, not stretched, so the
    // caller can keep the trim it had.
    if (wanted.length() < kShortestTrim)
        return std::nullopt;
    return wanted;
}

TimeMs trimSeekTarget(TimeSpan before, TimeSpan after) {
    // When both ends moved, the start wins.
    return after.start != before.start ? after.start : after.end;
}

QString trimClock(TimeMs time) {
    const qint64 ms = std::max<qint64>(0, time.count());
    // Tenths are cut off, not rounded: 61990 ms shows as 1:01.9. Minutes run on past 59, as there
    // is no hour part.
    return QStringLiteral("%1:%2.%3")
        .arg(ms / 60000)
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'))
        .arg((ms % 1000) / 100);
}

qint64 frameAt(TimeMs time, double fps, TimeMs length) {
    // The negated comparison also catches NaN, which `fps <= 0` would let through.
    if (!(fps > 0) || !std::isfinite(fps))
        return 0;
    // The small addition keeps a time exactly on a frame's start from slipping to the frame before
    // when the product comes out a hair too low.
    qint64 index = qint64(std::floor(std::max<qint64>(0, time.count()) * fps / 1000.0 + 1e-6));
    if (length > TimeMs(0)) {
        // A time at the very end has no frame of its own and gets the last one: 3000 ms at 25 a
        // second is index 75, held to ceil(75) - 1 = 74. A length of 0 sets no upper limit.
        const qint64 last = qint64(std::ceil(length.count() * fps / 1000.0 - 1e-6)) - 1;
        index = std::min(index, std::max<qint64>(last, 0));
    }
    return index;
}

namespace {

QString msClock(TimeMs time) {
    const qint64 ms = std::max<qint64>(0, time.count());
    return QStringLiteral("%1:%2.%3")
        .arg(ms / 60000)
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

} // namespace

QString frameClock(TimeMs time, double fps, TimeMs length) {
    if (!(fps > 0) || !std::isfinite(fps))
        return msClock(time);
    const qint64 index = frameAt(time, fps, length);
    // The second is the one the frame starts in: at 29.97 a second the frame on screen at
    // 1.000 s started at 0.968 s and is the last of second 0.
    const qint64 second = qint64(std::floor(index / fps + 1e-9));
    // At 29.97, second 1 begins with frame ceil(29.97) = 30. Frame 29 thus shows as 0:00:29 and
    // frame 30 as 0:01:00.
    const qint64 firstOfSecond = qint64(std::ceil(second * fps - 1e-9));
    // Above 100 frames a second the number within a second can reach 100 and needs a third digit.
    const int digits = fps > 100 ? 3 : 2;
    return QStringLiteral("%1:%2:%3")
        .arg(second / 60)
        .arg(second % 60, 2, 10, QLatin1Char('0'))
        .arg(index - firstOfSecond, digits, 10, QLatin1Char('0'));
}

QString frameHoverText(TimeMs time, double fps, TimeMs length) {
    if (!(fps > 0) || !std::isfinite(fps))
        return msClock(time);
    // The frame number counts from 0 over the whole video, unlike the one in frameClock, which
    // starts again each second.
    return msClock(time) + QStringLiteral(" \u00b7 frame ") +
           QString::number(frameAt(time, fps, length));
}

std::span<const KeyLine> videoKeys() {
    // Static, because the returned span only points at the lines and must stay valid after the
    // call.
    static const std::array<KeyLine, 9> lines{{
        {"Space", "Play or pause"},
        {"I", "Trim start at the play line"},
        {"O", "Trim end at the play line"},
        {"Left / Right", "One frame back / on"},
        {"Shift+Left / Shift+Right", "One second back / on"},
        {"Home / End", "To the first / the last frame"},
        {"Drag a caption line's edge", "Move its start or end"},
        {"F1 / ?", "This list of keys"},
        {"Escape", "Close this list"},
    }};
    return lines;
}

double turnedAspect(double playerAspect, int turns) {
    if (!(playerAspect > 0) || !std::isfinite(playerAspect))
        playerAspect = 1;
    // A quarter turn either way swaps the sides, so 16:9 becomes 9:16; a half turn changes
    // nothing.
    return turns % 2 == 1 ? 1.0 / playerAspect : playerAspect;
}

double shownAspect(double playerAspect, int turns, const std::optional<edit::CropRect>& crop) {
    const double turned = turnedAspect(playerAspect, turns);
    if (!crop || !(crop->height() > 0) || !(crop->width() > 0))
        return turned;
    // The crop's fractions are of the turned picture. Half the width at full height of a 2:1
    // picture gives 2 * (0.5 / 1) = 1, a square.
    return turned * (crop->width() / crop->height());
}

namespace {
// The area of the largest picture of `aspect` inside w × h.
double fittedArea(double w, double h, double aspect) {
    if (w <= 0 || h <= 0)
        return 0;
    // Either the width or the height is the limit. In 800x600 a 2:1 picture gets min(800, 1200) =
    // 800 by 400.
    const double width = std::min(w, h * aspect);
    return width * (width / aspect);
}
} // namespace

PanelPlace panelPlace(QSize page, double aspect, int rows, int wanted, int tallest) {
    if (!(aspect > 0) || !std::isfinite(aspect))
        aspect = 16.0 / 9.0;
    const int under = std::clamp(wanted, 0, std::max(0, tallest));
    const double below = fittedArea(page.width(), page.height() - rows - under, aspect);
    // Beside, the controls need room of their own and the picture at least as much.
    const bool roomBeside = page.width() >= 2 * kPanelColumnWidth;
    const double beside =
        fittedArea(page.width() - kPanelColumnWidth, page.height() - rows, aspect);
    // The panel goes beside only when that makes the picture strictly larger, so a tie keeps it
    // below. The height is 0 there because it applies only to a panel under the picture.
    if (roomBeside && beside > below)
        return PanelPlace{true, 0};
    return PanelPlace{false, under};
}

QString mirrorButtonLabel(Mirror mirror) {
    switch (mirror) {
    case Mirror::selfie:
        return QStringLiteral("Mirror: Selfie");
    case Mirror::vertical:
        return QStringLiteral("Mirror: Vertical");
    case Mirror::none:
        break;
    }
    return QStringLiteral("Mirror");
}

QString rotateButtonLabel(int turns) {
    switch (turns) {
    case 1:
        return QStringLiteral("Rotate: Right");
    case 2:
        return QStringLiteral("Rotate: 180°");
    case 3:
        return QStringLiteral("Rotate: Left");
    default:
        return QStringLiteral("Rotate");
    }
}

QString cropButtonLabel(bool cropped) {
    return cropped ? QStringLiteral("Crop: change") : QStringLiteral("Crop");
}

QString songButtonLabel(bool hasSong) {
    return hasSong ? QStringLiteral("Change song") : QStringLiteral("Add a song");
}

QString spokenLinesText(std::size_t count) {
    return QStringLiteral("Captions go on when you click Done (%1 %2).")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("line") : QStringLiteral("lines"));
}

QString muteSwitchLabel(bool hasSong) {
    return hasSong ? QStringLiteral("Remove the video's own sound")
                   : QStringLiteral("Remove the sound");
}

double videoVolume(const VideoEditChoices& c) {
    // keepSound matters only while there is a song; without one, mute alone decides.
    return c.mute || (c.song && !c.keepSound) ? 0.0 : 1.0;
}

void chooseMirror(VideoEditChoices& c, Mirror mirror) {
    // The crop was chosen on the picture as it was mirrored then, and the same fractions would now
    // cut out another part. Choosing the current mirror again keeps the crop.
    if (mirror != c.mirror)
        c.crop.reset();
    c.mirror = mirror;
}

void chooseTurns(VideoEditChoices& c, int turns) {
    if (turns != c.turns)
        c.crop.reset();
    c.turns = turns;
}

} // namespace orvane::video

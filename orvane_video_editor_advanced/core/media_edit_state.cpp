/*
 * Turns project times into timeline pixels and pointer actions into project changes. Rows, blocks
 * and cuts are placed from the view origin and the zoom, and hit testing asks the same rectangles.
 * Edits run between beginStep() and endStep(): the first copies the project, the second compares
 * the stored forms and records a step only when they differ. Undo and redo replace the whole
 * project, after which the selection has to be found again, because it points at objects of the
 * project that left.
 */
#include "orvane_video_editor_advanced/core/media_edit_state.h"

#include "orvane_video_editor_advanced/core/timeline_view_rules.h"

#include <algorithm>
#include <cmath>

namespace orvane::timeline {

namespace zoom {

// Non-finite input is caught first because clamping NaN would hand NaN back, and every x worked
// out from it would be NaN as well.
double limited(double pixelsPerSecond) {
    if (!std::isfinite(pixelsPerSecond))
        return initial;
    return std::clamp(pixelsPerSecond, least, most);
}

// From 40 the steps are 60, 90, 135, then 160 instead of 202.5. Once a limit has cut a step short,
// out() does not lead back over the same values.
double in(double pixelsPerSecond) {
    return limited(pixelsPerSecond * step);
}

double out(double pixelsPerSecond) {
    return limited(pixelsPerSecond / step);
}

// The negated comparison also catches NaN. A span of 10 s in 928 px gives (928 - 96 - 32) / 10 =
// 80; a width below 128 px makes the quotient negative, and `least` takes over.
double fit(double span, double width) {
    if (!(span > 0) || !std::isfinite(span))
        return fitEmpty;
    return std::max(least, (width - measure::gutter - 32) / span);
}

} // namespace zoom

QString timeText(double seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds))
        seconds = 0;
    const auto minutes = qint64(std::floor(seconds / 60));
    double rest = seconds - double(minutes) * 60;
    // 59.96 s rounds to "60.0" in one decimal; carry it into the minutes instead.
    qint64 tenths = std::llround(rest * 10);
    qint64 wholeMinutes = minutes;
    if (tenths >= 600) {
        tenths -= 600;
        ++wholeMinutes;
    }
    // Width 4 pads the seconds to "ss.s", so 65 s reads "1:05.0".
    return QStringLiteral("%1:%2")
        .arg(wholeMinutes)
        .arg(QString::number(double(tenths) / 10, 'f', 1), 4, QLatin1Char('0'));
}

// The sign is taken off first and put back in front, since dividing a negative number would put a
// minus in both parts: -65 reads "-1:05".
QString rulerLabel(double seconds) {
    const bool before = seconds < 0;
    const qint64 whole = std::llround(std::abs(seconds));
    return QStringLiteral("%1%2:%3")
        .arg(before ? QStringLiteral("-") : QString())
        .arg(whole / 60)
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// At 40 px a second, 1 s marks would be 40 px apart, so the answer is 2 s (80 px). At the least
// zoom of 1 it is 60 s; the final 600 is reached only below about 0.19.
double rulerStep(double pixelsPerSecond) {
    for (double step : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0})
        if (step * pixelsPerSecond >= 56)
            return step;
    return 600;
}

std::vector<double> rulerMarks(double pixelsPerSecond, double width) {
    std::vector<double> marks;
    if (!(pixelsPerSecond > 0))
        return marks;
    const double step = rulerStep(pixelsPerSecond);
    // The last whole step at or before x = 0, so marks fall on multiples of the step. At 40 px a
    // second with 2 s steps, -96 / 40 / 2 = -1.2 floors to -2, giving -4 s at x = -64; that one is
    // skipped and -2 s at x = 16 is the first kept.
    const double first = step * std::floor(-measure::gutter / pixelsPerSecond / step);
    for (qint64 i = 0;; ++i) {
        // Multiplied out from the first mark rather than summed, so rounding errors do not build
        // up along a long ruler.
        const double time = first + double(i) * step;
        const double x = time * pixelsPerSecond + measure::gutter;
        if (x >= width)
            break;
        if (x >= 0)
            marks.push_back(time);
    }
    return marks;
}

int MediaEditState::rowCount() const {
    return (m_project.video ? 1 : 0) + int(m_project.layers().size()) + int(m_project.audio.size());
}

// The main video and the sounds are matched by identity, an overlay only by its layer number, so
// overlays of one layer share a row. With a video and layers 1 and 3, an overlay on layer 3 lands
// in row 2. The binary search needs layers() in ascending order. A sound that is not in the
// project gives -1.
int MediaEditState::rowOf(const EditTrack& track) const {
    const int videoRows = m_project.video ? 1 : 0;
    if (m_project.video.get() == &track)
        return 0;
    if (track.kind == TrackKind::audio) {
        for (std::size_t i = 0; i < m_project.audio.size(); ++i)
            if (m_project.audio[i].get() == &track)
                return videoRows + int(m_project.layers().size()) + int(i);
        return -1;
    }
    const std::vector<int> layers = m_project.layers();
    const auto at = std::lower_bound(layers.begin(), layers.end(), track.layer);
    return videoRows + int(at - layers.begin());
}

// The least width keeps short tracks easy to grab: 0.2 s at 40 px a second would be 8 px and
// becomes 24. The right edge of such a block therefore does not stand for the track's end.
QRectF MediaEditState::blockRect(const EditTrack& track) const {
    const TimelineGeometry g = geometry();
    const double top = rowOf(track) * rowPitch() + measure::rulerHeight + blockInset();
    const double width = std::max(measure::smallestBlock, track.playLength() * pixelsPerSecond);
    return {g.xOf(track.start), top, width, blockHeight()};
}

// Reaches from under the ruler down through all rows, whichever tracks the cut crosses.
QRectF MediaEditState::cutRect(const TrimSection& cut) const {
    const TimelineGeometry g = geometry();
    const double width = std::max(measure::smallestCut, (cut.end - cut.start) * pixelsPerSecond);
    return {g.xOf(cut.start), measure::rulerHeight, width,
            rowCount() * rowPitch() + measure::bottomMargin};
}

QSizeF MediaEditState::contentSize(QSizeF available) const {
    const double from = viewOrigin();
    // A frozen origin can lie after the project's end; taking the later of the two keeps the
    // length from going negative.
    const double shown = std::max(m_project.endTime(), from) - from;
    // A widget cannot be wider than this; a 10-hour video at the closest zoom still fits.
    constexpr double widest = 16'000'000;
    const double width =
        std::min(widest, std::max(available.width(), shown * pixelsPerSecond + measure::gutter +
                                                         measure::rightMargin));
    const double height = std::max(
        available.height(), rowCount() * rowPitch() + measure::rulerHeight + measure::bottomMargin);
    return {width, height};
}

// Repeats the sums of rowOf() and blockRect(), so a change to row order or block size has to be
// made in both places, or drawing and hit testing drift apart.
std::vector<PlacedTrack> MediaEditState::placedTracks() const {
    // One pass with the origin and the layers worked out once: a project may hold hundreds of
    // tracks and this runs on every frame of a drag.
    const TimelineGeometry g = geometry();
    const std::vector<int> layers = m_project.layers();
    const int videoRows = m_project.video ? 1 : 0;
    std::vector<PlacedTrack> placed;
    placed.reserve(1 + m_project.overlays.size() + m_project.audio.size());
    auto place = [&](const TrackPtr& track, int row) {
        const double top = row * rowPitch() + measure::rulerHeight + blockInset();
        const double width =
            std::max(measure::smallestBlock, track->playLength() * pixelsPerSecond);
        placed.push_back({track, QRectF(g.xOf(track->start), top, width, blockHeight())});
    };
    if (m_project.video)
        place(m_project.video, 0);
    for (const auto& overlay : m_project.overlays) {
        const auto at = std::lower_bound(layers.begin(), layers.end(), overlay->layer);
        place(overlay, videoRows + int(at - layers.begin()));
    }
    for (std::size_t i = 0; i < m_project.audio.size(); ++i)
        place(m_project.audio[i], videoRows + int(layers.size()) + int(i));
    return placed;
}

// Tests from the top down: the ruler, then the cuts, then the tracks. Both lists are walked
// backwards so that the one lying on top answers first.
TimelineHit MediaEditState::hitAt(QPointF point, double rulerTop) const {
    if (point.y() < rulerTop + measure::rulerHeight)
        return {TimelineHit::Kind::ruler, nullptr, nullptr};
    for (auto it = m_project.cuts.rbegin(); it != m_project.cuts.rend(); ++it) {
        const QRectF r = cutRect(**it);
        if (!r.contains(point))
            continue;
        // Handles take at most a third each, so a narrow cut can still be grabbed by its middle:
        // at 16 px wide they are about 5.3 px instead of 16.
        const double handle = std::min(measure::cutHandle, r.width() / 3);
        if (point.x() < r.left() + handle)
            return {TimelineHit::Kind::cutStart, nullptr, *it};
        if (point.x() >= r.right() - handle)
            return {TimelineHit::Kind::cutEnd, nullptr, *it};
        return {TimelineHit::Kind::cut, nullptr, *it};
    }
    const std::vector<PlacedTrack> placed = placedTracks();
    for (auto it = placed.rbegin(); it != placed.rend(); ++it)
        if (it->rect.contains(point))
            return {TimelineHit::Kind::track, it->track, nullptr};
    return {};
}

TrackPtr MediaEditState::trackWithId(qint64 id) const {
    for (const TrackPtr& track : m_project.tracks())
        if (track->id == id)
            return track;
    return nullptr;
}

// At most one of track and cut is selected, so choosing either lets the other go; a null track
// clears both.
void MediaEditState::selectTrack(TrackPtr track) {
    selectedTrack = std::move(track);
    selectedCut.reset();
}

void MediaEditState::selectCut(SectionPtr cut) {
    selectedCut = std::move(cut);
    selectedTrack.reset();
}

void MediaEditState::clearSelection() {
    selectedTrack.reset();
    selectedCut.reset();
}

namespace {
// The shift that snaps `edges`, or 0; `line` is set where they met.
double snapShift(const MediaEditState& state, const std::vector<double>& edges,
                 const EditTrack* moving, const TrimSection* movingCut,
                 std::optional<double>& line) {
    line.reset();
    const std::optional<Snapped> snapped =
        snapEdges(edges, snapTargets(state, moving, movingCut), state.pixelsPerSecond);
    if (!snapped)
        return 0;
    line = snapped->at;
    return snapped->shift;
}
} // namespace

// The new start is worked out from the value at the press and the whole travel, not from the last
// position, so repeated moves add no drift. From 5 s, 80 px at 40 px a second gives 7 s.
void MediaEditState::dragTrack(const TrackPtr& track, double from, double dx, bool snap) {
    if (!track || !std::isfinite(dx))
        return;
    beginStep(EditStep::move);
    const double earliest = viewOrigin() - measure::gutter / pixelsPerSecond;
    double to = from + dx / pixelsPerSecond;
    snapLine.reset();
    // Both ends are offered, so either the start or the end may meet a target; the shift then
    // moves the whole track.
    if (snap)
        to += snapShift(*this, {to, to + track->playLength()}, track.get(), nullptr, snapLine);
    // The limit comes after snapping because a snap can pull the track past it. The line goes too,
    // as the edge no longer sits there.
    if (to < earliest) {
        to = earliest;
        snapLine.reset();
    }
    if (track == m_project.video)
        m_project.moveVideo(to);
    else
        track->start = to;
    endStep();
}

// Only the start is moved and limited; the end is rebuilt from it, which keeps the length even at
// the view origin.
void MediaEditState::dragCut(const SectionPtr& cut, TrimSection from, double dx, bool snap) {
    if (!cut || !std::isfinite(dx))
        return;
    beginStep(EditStep::cutSpan);
    const double length = from.end - from.start;
    double start = from.start + dx / pixelsPerSecond;
    snapLine.reset();
    if (snap)
        start += snapShift(*this, {start, start + length}, nullptr, cut.get(), snapLine);
    if (start < viewOrigin()) {
        start = viewOrigin();
        snapLine.reset();
    }
    cut->start = start;
    cut->end = cut->start + length;
    endStep();
}

void MediaEditState::dragCutStart(const SectionPtr& cut, TrimSection from, double dx, bool snap) {
    if (!cut || !std::isfinite(dx))
        return;
    beginStep(EditStep::cutSpan);
    double wanted = from.start + dx / pixelsPerSecond;
    snapLine.reset();
    if (snap)
        wanted += snapShift(*this, {wanted}, nullptr, cut.get(), snapLine);
    // The end bound wins when the cut is already shorter than allowed.
    cut->start = std::min(std::max(wanted, viewOrigin()), from.end - shortestCut);
    if (snapLine && cut->start != *snapLine)
        snapLine.reset();
    endStep();
}

// Only the near side is bounded: with the start at 3 s the end stops at 3.2 s, while nothing here
// holds it back to the right.
void MediaEditState::dragCutEnd(const SectionPtr& cut, TrimSection from, double dx, bool snap) {
    if (!cut || !std::isfinite(dx))
        return;
    beginStep(EditStep::cutSpan);
    double wanted = from.end + dx / pixelsPerSecond;
    snapLine.reset();
    if (snap)
        wanted += snapShift(*this, {wanted}, nullptr, cut.get(), snapLine);
    cut->end = std::max(wanted, from.start + shortestCut);
    if (snapLine && cut->end != *snapLine)
        snapLine.reset();
    endStep();
}

// Only sounds are listed in the result, so removing an overlay returns an empty list. The by-value
// pointer keeps the track alive after its list entry is erased, which the later reads of its id
// rely on.
std::vector<qint64> MediaEditState::removeTrack(TrackPtr track) {
    std::vector<qint64> gone;
    if (!track)
        return gone;
    beginStep(EditStep::remove);
    if (track == m_project.video) {
        // Sounds separated from the video stay; only those still linked leave with it.
        std::erase_if(m_project.audio, [&](const TrackPtr& sound) {
            if (!sound->linked)
                return false;
            gone.push_back(sound->id);
            return true;
        });
        m_project.video.reset();
        videoReady = false;
        cropping = false;
    } else if (track->kind == TrackKind::audio) {
        std::erase(m_project.audio, track);
        gone.push_back(track->id);
    } else {
        std::erase(m_project.overlays, track);
        m_project.tidyLayers();
    }
    for (qint64 id : gone)
        started.erase(id);
    // Needed besides the loop, since `gone` does not hold the id of a video or an overlay.
    started.erase(track->id);
    // The selection may be a linked sound that left with the video, not just the track that was
    // asked for.
    if (selectedTrack == track ||
        (selectedTrack && std::find(gone.begin(), gone.end(), selectedTrack->id) != gone.end()))
        selectedTrack.reset();
    endStep();
    return gone;
}

void MediaEditState::removeCut(SectionPtr cut) {
    change(EditStep::remove, [&] { std::erase(m_project.cuts, cut); });
    if (selectedCut == cut)
        selectedCut.reset();
}

void MediaEditState::addCutHere() {
    if (m_project.isEmpty())
        return;
    beginStep(EditStep::cutSpan);
    selectCut(m_project.addCut(playhead));
    endStep();
}

void MediaEditState::setVolume(const TrackPtr& track, double volume) {
    if (!track || track->kind != TrackKind::audio || !std::isfinite(volume))
        return;
    change(EditStep::volume, [&] { track->volume = std::clamp(volume, 0.0, 2.0); });
}

void MediaEditState::separate(const TrackPtr& track) {
    if (track)
        change(EditStep::separate, [&] { track->linked = false; });
}

// The whole picture is stored as no crop, so both have one stored form and resetting an uncropped
// video records no step.
void MediaEditState::setCrop(std::optional<CropRect> crop) {
    if (crop && *crop == CropRect{})
        crop.reset();
    change(EditStep::crop, [&] { m_project.crop = crop; });
}

// The result comes from the project's own answer, not from change(), which returns false whenever
// this runs inside an open step.
bool MediaEditState::moveLayer(const TrackPtr& track, bool up) {
    if (!track || track->layer < 1)
        return false;
    bool moved = false;
    change(EditStep::layerOrder, [&] { moved = m_project.moveLayer(track->layer, up); });
    return moved;
}

// Only the outermost call takes the copy and sets the kind; inner ones just raise the count. Each
// call needs its endStep(), or the step stays open and undo and redo do nothing.
void MediaEditState::beginStep(EditStep step) {
    if (m_openSteps++ > 0)
        return;
    m_openStep = step;
    m_before = m_project;
}

// An inner end returns false even if its writes changed something; only the one that brings the
// count to 0 compares and records.
bool MediaEditState::endStep() {
    if (m_openSteps == 0 || --m_openSteps > 0)
        return false;
    // The stored form holds all a project is, so a step that left it as it was is no step.
    const bool changed = m_before.toJson() != m_project.toJson();
    if (changed) {
        history.record(m_openStep, std::move(m_before));
        unsaved = true;
    }
    m_before = EditProject{};
    return changed;
}

// Refused while a step is open: the copy in m_before would belong to the replaced project, and
// endStep() would record the swap as a new edit. The dereference relies on nextUndo() having found
// a step.
std::optional<EditStep> MediaEditState::undo() {
    const std::optional<EditStep> step = history.nextUndo();
    if (stepOpen() || !step)
        return std::nullopt;
    takeBack(*history.undo(m_project));
    return step;
}

std::optional<EditStep> MediaEditState::redo() {
    const std::optional<EditStep> step = history.nextRedo();
    if (stepOpen() || !step)
        return std::nullopt;
    takeBack(*history.redo(m_project));
    return step;
}

void MediaEditState::forgetHistory() {
    history.clear();
}

// The assertion is active in debug builds only. A write outside a step gets no copy of its own
// beforehand, so undo could not take it back by itself.
EditProject& MediaEditState::edit() {
    Q_ASSERT_X(m_openSteps > 0, "MediaEditState::edit", "a change of the project outside a step");
    return m_project;
}

// Replaces the project and the history only; selection, flags and `unsaved` keep their values for
// the caller to set. Call it with no step open, or endStep() would record the replacement.
void MediaEditState::reset(EditProject project) {
    m_project = std::move(project);
    forgetHistory();
}

void MediaEditState::takeBack(EditProject taken) {
    // The selection points at objects of the project that goes; it follows the same track (by
    // id) or the cut at the same place into the one that comes.
    const qint64 trackId = selectedTrack ? selectedTrack->id : -1;
    const auto cutAt = selectedCut
                           ? std::find(m_project.cuts.begin(), m_project.cuts.end(), selectedCut)
                           : m_project.cuts.end();
    // Worked out before the project is replaced, while the selected cut can still be found in its
    // list; -1 means no cut to restore.
    const std::ptrdiff_t cutIndex =
        cutAt == m_project.cuts.end() ? -1 : cutAt - m_project.cuts.begin();
    m_project = std::move(taken);
    clearSelection();
    for (const TrackPtr& track : m_project.tracks())
        if (track->id == trackId)
            selectedTrack = track;
    if (cutIndex >= 0 && cutIndex < std::ptrdiff_t(m_project.cuts.size()))
        selectedCut = m_project.cuts[std::size_t(cutIndex)];
    // The project that comes may have no main video, and then neither flag has anything to refer
    // to.
    if (!m_project.video) {
        cropping = false;
        videoReady = false;
    }
    started.clear();
    unsaved = true;
}

} // namespace orvane::timeline

#pragma once
#include "orvane_video_editor_advanced/core/edit_project.h"
#include "orvane_video_editor_advanced/core/timeline_history.h"

#include <QRectF>
#include <QString>
#include <optional>
#include <set>
#include <vector>

namespace orvane::timeline {

// The timeline's fixed measures, in pixels.
namespace measure {
inline constexpr double gutter = 96; // room left of the view origin to drag a track earlier
inline constexpr double rulerHeight = 28;
inline constexpr double rowPitch = 52;
inline constexpr double blockHeight = 44;
inline constexpr double blockInset = 4; // a block's top below its row's top
inline constexpr double bottomMargin = 8;
inline constexpr double rightMargin = 160;
inline constexpr double smallestBlock = 24;
inline constexpr double smallestCut = 16;
inline constexpr double cutHandle = 16;
// Compact rows: twenty tracks in under 450 px.
inline constexpr double compactPitch = 20;
inline constexpr double compactBlock = 18;
inline constexpr double compactInset = 1;
} // namespace measure

// Zoom, in pixels per second.
namespace zoom {
inline constexpr double initial = 40;
inline constexpr double least = 1;
inline constexpr double most = 160;
inline constexpr double step = 1.5;
// Zoom to fit on a project without length.
inline constexpr double fitEmpty = 8;
double in(double pixelsPerSecond);
double out(double pixelsPerSecond);
double limited(double pixelsPerSecond);
// The zoom that shows `span` seconds in a timeline `width` pixels wide; never below 1.
double fit(double span, double width);
} // namespace zoom

// A shortest cut: its ends never come closer than this while dragged.
inline constexpr double shortestCut = 0.2;
// The main video holds its last frame from this long before its file ends.
inline constexpr double holdBeforeEnd = 0.05;

// "m:ss.s" of a time in seconds; anything not above 0 reads as 0:00.0.
QString timeText(double seconds);
// A ruler mark's label, relative to the view origin: "m:ss"; marks inside the gutter before
// the origin read "-m:ss".
QString rulerLabel(double seconds);
// Seconds between ruler marks at this zoom: the first of 1, 2, 5 ... 300 s at least 56 px apart.
double rulerStep(double pixelsPerSecond);
// The ruler's marks (seconds relative to the view origin) that fall on 0 <= x < width.
std::vector<double> rulerMarks(double pixelsPerSecond, double width);

// Time and x on the timeline's content.
struct TimelineGeometry {
    double origin = 0;
    double pixelsPerSecond = zoom::initial;
    double xOf(double time) const { return (time - origin) * pixelsPerSecond + measure::gutter; }
    double timeAt(double x) const { return origin + (x - measure::gutter) / pixelsPerSecond; }
};

// What a point on the timeline's content lands on.
struct TimelineHit {
    enum class Kind { nothing, ruler, track, cut, cutStart, cutEnd };
    Kind kind = Kind::nothing;
    TrackPtr track;
    SectionPtr cut;
};

// A track's block and the row it sits in.
struct PlacedTrack {
    TrackPtr track;
    QRectF rect;
};

// The page state of the timeline editor: what the page shows and what its rules read. The
// players, the timer and the clock stay with the page.
struct MediaEditState {
    // The project, to read. It changes only inside a step, through edit(), or whole, through
    // reset(): the one door, so every change can be undone.
    const EditProject& project() const { return m_project; }
    // The project to write, while a step is open (see beginStep).
    EditProject& edit();
    // A project that came from elsewhere (the draft, New project, the page opened on one),
    // without history.
    void reset(EditProject project);
    bool loaded = false;
    QString savedJson;
    bool holding = false;
    TrackPtr selectedTrack;
    SectionPtr selectedCut;
    double pixelsPerSecond = zoom::initial;
    std::optional<double> frozenOrigin;
    std::optional<QString> busyText;
    std::optional<double> progress;
    bool unsaved = false;
    bool videoReady = false;
    std::set<qint64> started;
    double playStart = 0;
    double playhead = 0;
    bool playing = false;
    double timelineWidth = 300;
    bool cropping = false;
    CropRect cropRect;
    // Tracks whose files were found gone when the project was last saved; marked on the
    // timeline until the file is back or the track goes.
    std::set<qint64> missing;
    // Rows at half height, so many tracks fit the view at once.
    bool compact = false;
    double rowPitch() const { return compact ? measure::compactPitch : measure::rowPitch; }
    double blockHeight() const { return compact ? measure::compactBlock : measure::blockHeight; }
    double blockInset() const { return compact ? measure::compactInset : measure::blockInset; }
    // Where the edge being dragged snapped, for the line drawn there; nothing when it did not.
    std::optional<double> snapLine;
    // The folder of the files the program made for this project (see projectsFolder()); empty
    // until the first one is made.
    QString folder;

    double viewOrigin() const { return frozenOrigin.value_or(m_project.origin()); }
    TimelineGeometry geometry() const { return {viewOrigin(), pixelsPerSecond}; }

    // Rows: the main video, then one per overlay layer (ascending), then one per sound.
    int rowCount() const;
    int rowOf(const EditTrack& track) const;
    QRectF blockRect(const EditTrack& track) const;
    // Every track's block, in the order of the project's tracks (later ones lie on top).
    std::vector<PlacedTrack> placedTracks() const;
    QRectF cutRect(const TrimSection& cut) const;
    // The content's size in a viewport of `available`.
    QSizeF contentSize(QSizeF available) const;
    // Cuts win over tracks (they lie on top), the later of overlapping blocks wins. The ruler
    // is drawn `rulerTop` down, at the top of the rows scrolled into view, and covers them.
    TimelineHit hitAt(QPointF point, double rulerTop = 0) const;

    // The project's track of this id, or nothing. An undo or redo brings back copies, so a step
    // that waited (for a sheet, another editor, a probe) finds its track again by id.
    TrackPtr trackWithId(qint64 id) const;

    void selectTrack(TrackPtr track);
    void selectCut(SectionPtr cut);
    void clearSelection();

    // Drags: `from` is the value when the drag began, `dx` the pointer's travel in pixels.
    // A track stops at the gutter's left edge; the main video takes its linked sounds along.
    // With `snap`, the dragged edges meet the playhead, the other tracks' ends and the cut
    // spans' ends within a few pixels (see snapTargets) and `snapLine` says where.
    void dragTrack(const TrackPtr& track, double from, double dx, bool snap = false);
    // A whole cut stops at the view origin and keeps its length.
    void dragCut(const SectionPtr& cut, TrimSection from, double dx, bool snap = false);
    void dragCutStart(const SectionPtr& cut, TrimSection from, double dx, bool snap = false);
    void dragCutEnd(const SectionPtr& cut, TrimSection from, double dx, bool snap = false);

    // Removes a track or a cut (and drops it from the selection). Taken by value: the caller
    // may pass the very list element that goes. Removing the main video
    // takes its linked sounds along; returns the ids of the sounds that left.
    std::vector<qint64> removeTrack(TrackPtr track);
    void removeCut(SectionPtr cut);
    // Adds a cut at the playhead and selects it.
    void addCutHere();

    // A sound's volume, 0 to 2; a non-finite value changes nothing.
    void setVolume(const TrackPtr& track, double volume);
    // The sound no longer moves with the main video.
    void separate(const TrackPtr& track);
    // The main video's crop; the whole picture is no crop.
    void setCrop(std::optional<CropRect> crop);
    // A photo's layer swaps with the one above or below; false at an end.
    bool moveLayer(const TrackPtr& track, bool up);

    // The undo history of this page's project; it lasts while the page is open.
    TimelineHistory history;

    // Every change of the project is one step, begun before its first write and ended after its
    // last. A step begun inside an open one joins it, so a rule made of rules (placing a video
    // drops the old one first) and a drag from press to let-go are each one step. A step that
    // changed nothing is not kept; one that did marks the work unsaved.
    void beginStep(EditStep step);
    bool endStep();
    bool stepOpen() const { return m_openSteps > 0; }
    // Names the open step once its writes show what it was (a sheet's answer may move or trim).
    void nameStep(EditStep step) {
        if (m_openSteps == 1)
            m_openStep = step;
    }
    template <class Write> bool change(EditStep step, Write&& write) {
        beginStep(step);
        write();
        return endStep();
    }
    // Back or forward one step: the whole project as it was, the selection kept on the same
    // track or cut when it is still there. Nothing while a step is open (mid-drag).
    std::optional<EditStep> undo();
    std::optional<EditStep> redo();
    // A project that came from elsewhere (the draft, New project) starts without history.
    void forgetHistory();

private:
    void takeBack(EditProject project);

    EditProject m_project;
    int m_openSteps = 0;
    EditStep m_openStep = EditStep::place;
    EditProject m_before;
};

} // namespace orvane::timeline

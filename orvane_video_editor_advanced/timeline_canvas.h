#pragma once
#include "orvane_video_editor_advanced/core/media_edit_state.h"

#include <QHash>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <optional>

namespace orvane::timeline {

class TrackPictures;

// The timeline's content, drawn in one widget: the ruler, a block per track, the cut spans and
// the playhead. One painter pass over what is exposed keeps a project of hundreds of tracks as
// cheap to scroll and drag as a small one. It reads the page's state and changes it only
// through the state's own rules.
class TimelineCanvas : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(double)> seek; // a tap or a drag on the ruler
        std::function<void()> changed;    // the state changed: the page refreshes
        std::function<void()> dragEnded;  // a drag ended: the page keeps its draft
    };

    TimelineCanvas(MediaEditState& state, Hooks hooks, QWidget* parent = nullptr);

    // The content's size for a viewport of `available`.
    void fitTo(QSize available);
    bool isDragging() const { return m_drag.has_value(); }
    // Repaints only the strips the playhead left and reached: playback moves it 25 times a
    // second and nothing else changes.
    void playheadMoved();
    // What draws the frames along the videos and the waves of the sounds; none draws bare
    // blocks.
    void setPictures(TrackPictures* pictures);
    // How far down the ruler is drawn: the top of what is scrolled into view.
    int rulerTop() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Drag {
        TimelineHit hit;
        double pressX = 0;
        double trackStart = 0;
        TrimSection cut;
        bool moving = false;
    };
    void paintRuler(QPainter& p, const QRect& exposed) const;
    void paintTrack(QPainter& p, const PlacedTrack& placed, const QRect& exposed) const;
    // Inside a block, under its name: the frames of a video, a photo, the wave of a sound.
    // True when something was drawn there.
    bool paintFrames(QPainter& p, const EditTrack& track, const QRectF& r,
                     const QRect& exposed) const;
    bool paintWave(QPainter& p, const EditTrack& track, const QRectF& r,
                   const QRect& exposed) const;
    void paintCut(QPainter& p, const TrimSection& cut, bool selected) const;
    const QPixmap& icon(char16_t code, int size, const QColor& colour) const;
    void endDrag();

    MediaEditState& m_state;
    TrackPictures* m_pictures = nullptr;
    mutable bool m_startPending = false;
    Hooks m_hooks;
    std::optional<Drag> m_drag;
    mutable QHash<QString, QPixmap> m_icons;
    double m_paintedPlayheadX = -1;
};

} // namespace orvane::timeline

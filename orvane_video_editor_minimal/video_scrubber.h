#pragma once
#include "orvane_edit/scrubber_model.h"
#include "platform/video_player/video_player.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace orvane::video {

// The seek bar under a playing video: follows the player's position, seeks while dragged (at
// most once per 150 ms, and exactly where the drag ends) and shows position and length as
// clock times. `light` is for a light page; otherwise it is drawn for a picture on black.
class VideoScrubber : public QWidget {
    Q_OBJECT
public:
    VideoScrubber(platform::VideoPlayer* player, bool light, QWidget* parent = nullptr);

    platform::VideoPlayer* player() const { return m_player; }
    bool isLight() const { return m_light; }
    // What the bar shows now.
    edit::ScrubberLayout layout() const;
    // The clock texts under the slider.
    QString leftText() const;
    QString rightText() const;
    // With a frame rate the clocks read out to the frame ("m:ss:ff") and hovering the bar
    // tells the time under the pointer to the millisecond; without, whole seconds as before.
    void setFrameRate(double fps);
    QString hoverText(double x) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    edit::ScrubberInput input() const;
    double valueAt(double x) const;
    void playerChanged();
    void describe();
    void seek(const edit::ScrubberSeek& seek);
    int textRowHeight() const;

    QPointer<platform::VideoPlayer> m_player;
    bool m_light;
    double m_fps = 0;
    edit::ScrubberModel m_model;
    // Moves the thin bar while the length is missing and the video plays.
    QTimer m_run;
    QElapsedTimer m_runClock;
};

} // namespace orvane::video

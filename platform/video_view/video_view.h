#pragma once
#include "platform/video_player/video_player.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace orvane::platform {

// Paints a player's picture as large as fits, centred, on a plain background. While shown it
// asks the player to draw frames at exactly the size painted, so no second scaling happens.
class VideoView : public QWidget {
    Q_OBJECT
public:
    explicit VideoView(QWidget* parent = nullptr);
    explicit VideoView(VideoPlayer* player, QWidget* parent = nullptr);

    void setPlayer(VideoPlayer* player);
    VideoPlayer* player() const { return m_player; }

    // The picture mirrored left to right first, then turned clockwise by quarter turns.
    void setShape(bool mirrored, int quarterTurns);
    bool mirrored() const { return m_mirrored; }
    int quarterTurns() const { return m_quarterTurns; }

    void setBackground(const QColor& colour);

    // Width over height of the picture as painted (shape applied).
    double shownAspect() const;
    // Where the picture is painted in this widget.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void askForSize();

    QPointer<VideoPlayer> m_player;
    QMetaObject::Connection m_frameConnection;
    QMetaObject::Connection m_changeConnection;
    bool m_mirrored = false;
    int m_quarterTurns = 0;
    QColor m_background = Qt::black;
};

// The largest rectangle of `aspect` (width over height) that fits in `box`, centred.
QRectF fitCentred(const QRectF& box, double aspect);

} // namespace orvane::platform

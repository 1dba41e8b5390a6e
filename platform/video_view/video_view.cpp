/*
 * Draws a player's frames and feeds the drawn size back to that player. A new frame leads to a
 * repaint through update(), while resizing, showing, reshaping or a change in the player goes
 * through askForSize(), which tells the player what size to render. Painting and asking both start
 * from pictureRect(), which keeps the two sizes in step.
 */
#include "platform/video_view/video_view.h"

#include "platform/video_player/video_player.h"

#include <QPainter>
#include <cmath>

namespace orvane::platform {

QRectF fitCentred(const QRectF& box, double aspect) {
    // Written as !(aspect > 0) so that NaN is refused along with zero and negative values.
    if (box.isEmpty() || !(aspect > 0))
        return {};
    // Full width is tried first: aspect 2 in a 400x400 box gives 400x200, while a 400x100 box is
    // too low for that and falls back to 200x100 at x = 100.
    QSizeF size(box.width(), box.width() / aspect);
    if (size.height() > box.height())
        size = QSizeF(box.height() * aspect, box.height());
    return QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                  size.width(), size.height());
}

VideoView::VideoView(QWidget* parent) : VideoView(nullptr, parent) {}

VideoView::VideoView(VideoPlayer* player, QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the widget beforehand, so paintEvent() has to fill the background before
    // any early return.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setPlayer(player);
}

void VideoView::setPlayer(VideoPlayer* player) {
    if (player == m_player)
        return;
    disconnect(m_frameConnection);
    disconnect(m_changeConnection);
    m_player = player;
    if (player) {
        m_frameConnection =
            connect(player, &VideoPlayer::frameChanged, this, qOverload<>(&QWidget::update));
        // The picture's size is known only once the file is loaded.
        m_changeConnection = connect(player, &VideoPlayer::changed, this, &VideoView::askForSize);
    }
    askForSize();
    update();
}

void VideoView::setShape(bool mirrored, int quarterTurns) {
    // The remainder keeps its sign in C++, so the added 4 brings -1 to 3 and leaves 5 at 1.
    quarterTurns = ((quarterTurns % 4) + 4) % 4;
    if (mirrored == m_mirrored && quarterTurns == m_quarterTurns)
        return;
    m_mirrored = mirrored;
    m_quarterTurns = quarterTurns;
    askForSize();
    update();
}

void VideoView::setBackground(const QColor& colour) {
    m_background = colour;
    update();
}

double VideoView::shownAspect() const {
    const double aspect = m_player ? m_player->aspectRatio() : 1.0;
    return m_quarterTurns % 2 ? 1.0 / aspect : aspect;
}

QRect VideoView::pictureRect() const {
    const QRectF fit = fitCentred(QRectF(rect()), shownAspect());
    return QRect(qRound(fit.x()), qRound(fit.y()), qRound(fit.width()), qRound(fit.height()));
}

void VideoView::askForSize() {
    if (!m_player || !isVisible() || m_player->displaySize().isEmpty())
        return;
    QSizeF size = QSizeF(pictureRect().size()) * devicePixelRatioF();
    // The player draws the unturned picture, so a 90x160 area at pixel ratio 2 becomes 180x320 and
    // is asked for as 320x180.
    if (m_quarterTurns % 2)
        size.transpose();
    const QSize pixels(std::max(1, int(std::lround(size.width()))),
                       std::max(1, int(std::lround(size.height()))));
    m_player->setRenderSize(pixels);
}

void VideoView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    askForSize();
}

void VideoView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Another view of the same player may have asked for another size meanwhile.
    askForSize();
}

void VideoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    if (!m_player)
        return;
    const QImage frame = m_player->currentFrame();
    if (frame.isNull())
        return;
    const QRect placed = pictureRect();
    if (!m_mirrored && m_quarterTurns == 0 && frame.size() == placed.size() &&
        devicePixelRatioF() == 1.0) {
        // The frame was drawn at the size shown: a plain copy, where the turning path below
        // would filter every pixel of every frame.
        painter.drawImage(placed.topLeft(), frame);
        return;
    }
    const QRectF target = placed;
    QSizeF unturned = target.size();
    if (m_quarterTurns % 2)
        unturned.transpose();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(target.center());
    painter.rotate(90.0 * m_quarterTurns);
    // The latest transform reaches the points first: mirror, then turn, then move to the centre.
    // Swapping scale and rotate would reverse the direction of odd turns in a mirrored picture.
    painter.scale(m_mirrored ? -1 : 1, 1);
    painter.drawImage(QRectF(QPointF(-unturned.width() / 2, -unturned.height() / 2), unturned),
                      frame);
}

} // namespace orvane::platform

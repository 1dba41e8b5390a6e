/*
 * Paints the editor's preview: the main picture at the playhead, the photo layers over it, and
 * crop mode with its own bar. The widget only reads the edit state, through a const reference;
 * refresh() brings the height and the child widgets into line with it, and paintEvent() reads it
 * afresh on each paint. Geometry runs from cropShown() through pictureArea() to shownPicture(), so
 * painting and outside callers agree on where the picture lies. Decoded files and their scaled
 * copies are kept in two hashes, and the user's crop actions leave through the hooks.
 */
#include "orvane_video_editor_advanced/media_preview.h"

#include "orvane_ui/app_bar.h"
#include "orvane_ui/crop_overlay.h"
#include "orvane_ui/icons.h"
#include "orvane_ui/theme.h"
#include "orvane_ui/typography.h"
#include "orvane_video_editor_advanced/core/preview_picture.h"
#include "orvane_video_editor_advanced/core/timeline_playback.h"
#include "platform/video_player/video_player.h"
#include "platform/video_view/video_view.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

namespace orvane::timeline {
namespace {

constexpr char16_t kEqualiserIcon = 0xe01d; // equalizer
constexpr char16_t kFilmIcon = 0xe02c;      // movie
constexpr char16_t kBrokenIcon = 0xe3ad;    // broken image
constexpr char16_t kAspectIcon = 0xe85b;    // aspect ratio
// Pictures are kept no larger than this: the preview is small and redrawn every tick.
constexpr int kLargestPicture = 1280;

double opacityOf(const EditTrack& track) {
    return std::isfinite(track.opacity) ? std::clamp(track.opacity, 0.0, 1.0) : 1.0;
}

// The always-ticked box: the crop's corners move freely, whatever it says. Painted in the
// theme's primary colour of the moment.
class TickedBox : public QWidget {
public:
    TickedBox() {
        setFixedSize(18, 18);
        setAccessibleName(QStringLiteral("Lock aspect ratio"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ui::Theme::scheme().primary);
        p.drawRoundedRect(QRectF(1, 1, 16, 16), 3, 3);
        p.drawPixmap(1, 1, ui::iconPixmap(ui::Icon::check, 16, Qt::white, devicePixelRatioF()));
    }
};

// Made without a parent: adding it to the bar's layout makes the bar its parent, which then
// deletes it.
QWidget* tickedBox() {
    return new TickedBox;
}

} // namespace

// The state is held by reference, so it must outlive this widget. Each hook may be empty and is
// tested before it is called.
MediaPreview::MediaPreview(const MediaEditState& state, Hooks hooks, QWidget* parent)
    : QWidget(parent), m_state(state), m_hooks(std::move(hooks)) {
    // Qt no longer clears the background before a paint, so paintEvent() must cover the whole
    // widget itself; its first step is the black fill.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedHeight(normalHeight);

    // These starting values are placeholders: refresh() sets the real aspect and crop whenever
    // crop mode shows.
    m_crop = new ui::CropOverlay(
        edit::CropRect{}, 1.0,
        [this](edit::CropRect crop) {
            if (m_hooks.cropChanged)
                m_hooks.cropChanged(crop);
        },
        this);
    m_crop->hide();

    m_bar = new QWidget(this);
    m_bar->setAutoFillBackground(false);
    m_bar->setAttribute(Qt::WA_StyledBackground);
    m_bar->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 138);"));
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(12, 0, 0, 0);
    row->setSpacing(8);
    auto* aspect = new ui::IconView(ui::Icon(kAspectIcon), ui::Ink::whiteDim, 18);
    row->addWidget(aspect);
    row->addWidget(tickedBox());
    auto* lock = new QLabel(QStringLiteral("Lock aspect ratio"));
    ui::Typography::style(lock, ui::TextRole::bodySmall);
    lock->setStyleSheet(
        QStringLiteral("background: transparent; color: rgba(255, 255, 255, 179);"));
    row->addWidget(lock);
    row->addStretch(1);
    m_reset = new QPushButton(QStringLiteral("Reset"));
    m_reset->setFlat(true);
    // Without focus on click, pressing Reset leaves the keyboard focus where it was.
    m_reset->setFocusPolicy(Qt::NoFocus);
    m_reset->setCursor(Qt::PointingHandCursor);
    m_reset->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; border: none; color: rgba(255, 255, 255, 179);"
        " padding: 4px 10px; }"));
    connect(m_reset, &QPushButton::clicked, this, [this] {
        if (m_hooks.cropReset)
            m_hooks.cropReset();
    });
    row->addWidget(m_reset);
    m_done = new ui::OrvaneBarConfirm(QStringLiteral("Done"), ui::Icon::check, [this] {
        if (m_hooks.cropDone)
            m_hooks.cropDone();
    });
    m_done->setReady(true);
    row->addWidget(m_done);
    m_bar->hide();
}

// Swaps the frame source; null is accepted and leaves the preview without one. The old connection
// is cut first, or the previous player would go on causing repaints.
void MediaPreview::setPlayer(platform::VideoPlayer* player) {
    if (m_frames)
        disconnect(m_frames);
    m_player = player;
    if (player)
        m_frames = connect(player, &platform::VideoPlayer::frameChanged, this,
                           qOverload<>(&QWidget::update));
    update();
}

// Asking for crop mode is not enough: the overlay takes its aspect from the player, so a ready one
// is required. Callers rely on this and use m_player without a test of their own once it returns
// true.
bool MediaPreview::cropShown() const {
    return m_state.cropping && m_state.videoReady && m_player && m_player->isInitialised();
}

// Empty means that there is nothing to say. A still skips the player's error, since its picture
// comes from the file and not from a player.
QString MediaPreview::message() const {
    const EditProject& p = m_state.project();
    if (!p.video)
        return p.audio.empty() ? QStringLiteral("Nothing loaded") : QStringLiteral("Sound only");
    if (!p.video->isStill && !m_state.videoReady && m_player && !m_player->errorText().isEmpty())
        return QStringLiteral("No preview picture on this device; saving still works.");
    return {};
}

void MediaPreview::refresh() {
    // The height follows the request to crop, not cropShown(), so the area can already be 260 high
    // while the player is still getting ready and the bar is hidden.
    setFixedHeight(m_state.cropping ? croppingHeight : normalHeight);
    const bool crop = cropShown();
    m_crop->setVisible(crop);
    m_bar->setVisible(crop);
    if (crop) {
        m_crop->setAspect(m_player->aspectRatio());
        m_crop->setCrop(m_state.cropRect);
    }
    // A resize event comes only when the size really changes, so the children are placed here as
    // well.
    place();
    update();
}

void MediaPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// The bar takes the bottom 56 pixels and the overlay the rest: at height 260 the bar starts at
// 204. The max keeps the overlay's height from going negative in a widget lower than the bar.
void MediaPreview::place() {
    m_bar->setGeometry(0, height() - cropBarHeight, width(), cropBarHeight);
    m_crop->setGeometry(0, 0, width(), std::max(0, height() - cropBarHeight));
}

// The overlay's rectangle is shifted by the overlay's position into this widget's coordinates,
// which stays right if place() ever moves it from the corner.
QRectF MediaPreview::pictureArea() const {
    if (cropShown())
        return m_crop->pictureRect().translated(m_crop->pos());
    return QRectF(rect());
}

// The first call reads the file at once; later calls return the kept copy, even if the file has
// changed since. A failed read is kept as a null image, so a broken file is not tried again on
// each paint. Use the reference before asking for another path, because an insertion may move the
// hash's contents.
const QImage& MediaPreview::picture(const QString& path) const {
    auto it = m_pictures.find(path);
    if (it == m_pictures.end()) {
        // Upright, as FFmpeg turns a photo by its EXIF orientation before the export uses it.
        QImageReader reader(path);
        reader.setAutoTransform(true);
        QImage image = reader.read();
        // A 4000 by 3000 photo becomes 1280 by 960; smaller ones are not enlarged. For a still,
        // mainSize() reports this reduced size, so its crop is worked out in these pixels too.
        if (!image.isNull() &&
            (image.width() > kLargestPicture || image.height() > kLargestPicture))
            image = image.scaled(kLargestPicture, kLargestPicture, Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
        it = m_pictures.insert(path, image);
    }
    return *it;
}

const QImage& MediaPreview::fitted(const QString& path, QSize size, QRectF part) const {
    const QString key = QStringLiteral("%1|%2x%3|%4,%5,%6,%7")
                            .arg(path)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(part.x())
                            .arg(part.y())
                            .arg(part.width())
                            .arg(part.height());
    auto it = m_fitted.find(key);
    if (it == m_fitted.end()) {
        const QImage& source = picture(path);
        QImage image;
        if (!source.isNull() && !size.isEmpty()) {
            // Rounded outwards to whole pixels: an x of 10.4 with a width of 99.2 ends at 109.6
            // and becomes 10 to 110.
            const QImage kept = part.isEmpty() ? source : source.copy(part.toAlignedRect());
            // The aspect is ignored because the caller has already worked out the target's shape.
            // Premultiplied ARGB is the format QPainter blends quickly.
            image = kept.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        // Sizes change only when the window does; a few stay.
        if (m_fitted.size() > 64)
            m_fitted.clear();
        it = m_fitted.insert(key, image);
    }
    return *it;
}

QSizeF MediaPreview::mainSize() const {
    const TrackPtr& video = m_state.project().video;
    if (!video)
        return {};
    if (video->isStill)
        return picture(video->path).size();
    if (m_player && m_player->isInitialised())
        return m_player->displaySize();
    return {};
}

QRectF MediaPreview::shownPicture() const {
    if (cropShown())
        return pictureArea();
    return pictureRect(pictureArea(), mainSize(), m_state.project().crop);
}

// Paints from back to front: black, the main picture or an icon, then the overlays. Opacity is put
// back to 1 after the main picture so that it does not leak into later drawing.
void MediaPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const EditProject& project = m_state.project();
    const TrackPtr& video = project.video;
    // The export's picture: the crop is always applied, except while it is being chosen.
    const bool cropping = cropShown();
    const std::optional<CropRect> crop = cropping ? std::nullopt : project.crop;
    const QRectF shown = shownPicture();
    const QSizeF source = mainSize();
    const MainPicture main = mainPictureAt(project, m_state.playhead);

    // Icon and text are centred as one block. With a text height of 17 the block is 48 + 8 + 17 =
    // 73 high, so it starts 36.5 above the centre.
    auto centredIcon = [&](char16_t code, const QString& text) {
        const QColor dim(255, 255, 255, 138);
        const QPixmap icon = ui::iconPixmap(ui::Icon(code), 48, dim, devicePixelRatioF());
        QFont font = ui::Typography::font(ui::TextRole::bodyMedium);
        const QFontMetricsF metrics(font);
        const double textHeight = text.isEmpty() ? 0 : 8 + metrics.height();
        const double top = rect().center().y() - (48 + textHeight) / 2;
        p.drawPixmap(QPointF(rect().center().x() - 24, top), icon);
        if (!text.isEmpty()) {
            p.setFont(font);
            p.setPen(dim);
            p.drawText(QRectF(8, top + 56, width() - 16, metrics.height()),
                       Qt::AlignHCenter | Qt::AlignTop, text);
        }
    };

    if (video && !video->isStill && m_state.videoReady && m_player && m_player->isInitialised()) {
        // The whole frame is drawn at the size it has on screen, so that its cropped part
        // fills the picture.
        const QRectF part = croppedPart(source, crop);
        // If 960 of 1920 source pixels fill 320 on screen, the scale is 1/3 and the whole frame is
        // asked for at 640 wide, or 1280 on a display with ratio 2. An empty part falls back to 1
        // instead of dividing by zero.
        const double scale = part.width() > 0 ? shown.width() / part.width() : 1.0;
        m_player->setRenderSize((source * scale * devicePixelRatioF()).toSize());
        const QImage frame = m_player->currentFrame();
        // Before a moved video starts, the export shows black there.
        if (!frame.isNull() && main.kind == MainPicture::Kind::frame) {
            // The frame may differ in size from the source, so the part is converted to frame
            // pixels: a 1280 wide frame of a 1920 source turns x 480 into 320.
            const double fx = frame.width() / source.width();
            const double fy = frame.height() / source.height();
            p.setOpacity(opacityOf(*video));
            p.drawImage(
                shown, frame,
                QRectF(part.x() * fx, part.y() * fy, part.width() * fx, part.height() * fy));
            p.setOpacity(1);
        }
    } else if (video && video->isStill) {
        // fitted() has already cut and scaled the still, so it is drawn at the corner with no
        // further scaling.
        const QImage& still = fitted(video->path, shown.size().toSize(), croppedPart(source, crop));
        if (still.isNull()) {
            centredIcon(kBrokenIcon, {});
        } else if (main.kind == MainPicture::Kind::frame) {
            p.setOpacity(opacityOf(*video));
            p.drawImage(shown.topLeft(), still);
            p.setOpacity(1);
        }
    } else {
        centredIcon(video ? kFilmIcon : kEqualiserIcon, message());
    }

    // While cropping, only the main picture shows: the crop is of the video alone.
    if (cropping)
        return;
    for (const TrackPtr& overlay : overlaysAt(project, m_state.playhead)) {
        const QImage& photo = picture(overlay->path);
        // An unreadable photo is left out and the remaining layers still show.
        if (photo.isNull())
            continue;
        const QRectF placed = overlayRect(shown, photo.size());
        const QImage& image = fitted(overlay->path, placed.size().toSize(), {});
        if (image.isNull())
            continue;
        p.setOpacity(opacityOf(*overlay));
        p.drawImage(placed.topLeft(), image);
    }
    p.setOpacity(1);
}

} // namespace orvane::timeline

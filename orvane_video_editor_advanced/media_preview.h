#pragma once
#include "orvane_video_editor_advanced/core/media_edit_state.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>

class QCheckBox;
class QPushButton;

namespace orvane::platform {
class VideoPlayer;
}
namespace orvane::ui {
class CropOverlay;
class OrvaneBarConfirm;
} // namespace orvane::ui

namespace orvane::timeline {

// The black area above the timeline: the main video's picture (or its still), the overlays
// shown at the playhead stacked by layer, and crop mode with its bar.
class MediaPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int normalHeight = 190;
    static constexpr int croppingHeight = 260;
    static constexpr int cropBarHeight = 56;

    struct Hooks {
        std::function<void(CropRect)> cropChanged;
        std::function<void()> cropReset;
        std::function<void()> cropDone;
    };

    MediaPreview(const MediaEditState& state, Hooks hooks, QWidget* parent = nullptr);

    void setPlayer(platform::VideoPlayer* player);
    // Takes the state as it is now.
    void refresh();

    // What the main picture shows when there is no picture: the message under the icon.
    QString message() const;
    ui::CropOverlay* cropOverlay() const { return m_crop; }
    QPushButton* resetButton() const { return m_reset; }
    ui::OrvaneBarConfirm* doneButton() const { return m_done; }
    QWidget* cropBar() const { return m_bar; }
    // Pictures are read once per path, upright; one that cannot be read stays null.
    const QImage& picture(const QString& path) const;
    // Where the export's picture (the main picture after its crop) shows in the preview.
    QRectF shownPicture() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool cropShown() const;
    QRectF pictureArea() const;
    void place();

    const MediaEditState& m_state;
    Hooks m_hooks;
    QPointer<platform::VideoPlayer> m_player;
    QMetaObject::Connection m_frames;
    ui::CropOverlay* m_crop = nullptr;
    QWidget* m_bar = nullptr;
    QPushButton* m_reset = nullptr;
    ui::OrvaneBarConfirm* m_done = nullptr;
    // The main picture's upright size before the crop; empty until known.
    QSizeF mainSize() const;
    // The picture's `part` (all of it when empty) scaled to a size, made once per size: drawing
    // a large photo scaled anew on every tick of playback costs more than the whole rest of
    // the tick.
    const QImage& fitted(const QString& path, QSize size, QRectF part) const;

    mutable QHash<QString, QImage> m_pictures;
    mutable QHash<QString, QImage> m_fitted;
};

} // namespace orvane::timeline

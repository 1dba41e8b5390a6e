#pragma once
#include "orvane_edit/crop_rules.h"
#include "orvane_ui/navigator.h"
#include "platform/video_player/video_player.h"

#include <QCoro/QCoroTask>
#include <QMetaType>
#include <QPointer>
#include <QPushButton>
#include <optional>

class QLabel;
class QToolButton;

namespace orvane::platform {
class VideoView;
}

namespace orvane::ui {
class OrvaneBarConfirm;
}

namespace orvane::video {

class VideoScrubber;

// What the crop page closes with when the user decides: the chosen rectangle, or none when
// the crop was removed. Leaving by Cancel or Back gives no result at all.
struct CropResult {
    std::optional<edit::CropRect> rect;
};

// How the opener shows the picture: mirrored left to right first, then turned clockwise.
struct PictureShape {
    bool mirrored = false;
    int quarterTurns = 0;
};

struct CropPageState {
    edit::CropRect rect = edit::defaultCrop;
    std::optional<edit::CropGrip> grip;
};

class CropDrawing;

// Choosing a crop on the playing video: the box over the picture is dragged or sized by its
// corners while the video plays underneath. The player belongs to the opener; the page only
// plays and pauses it, and pauses it when it goes away.
class CropPage : public ui::Page {
    Q_OBJECT
public:
    // `aspect` is the picture's width over height as shown (after `shape`); `crop` the one
    // chosen before, if any.
    CropPage(platform::VideoPlayer* player, double aspect, PictureShape shape,
             std::optional<edit::CropRect> crop, QWidget* parent = nullptr);
    ~CropPage() override;

    // Pushes a crop page over the page that holds `context` and waits for it: a result (whose
    // rectangle may be none) or nothing when the user cancels or leaves.
    static QCoro::Task<std::optional<CropResult>> open(QWidget* context,
                                                       platform::VideoPlayer* player, double aspect,
                                                       PictureShape shape,
                                                       std::optional<edit::CropRect> crop);

    const CropPageState& state() const { return m_state; }

    // The parts, for tests and the screen hints.
    QWidget* pictureBox() const;
    QWidget* cropArea() const;
    platform::VideoView* view() const { return m_view; }
    VideoScrubber* scrubber() const { return m_scrubber; }
    ui::OrvaneBarConfirm* okButton() const { return m_ok; }
    QPushButton* removeButton() const { return m_remove; }
    QToolButton* playButton() const { return m_play; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    friend class CropDrawing;
    void refresh();
    void restyle();
    void place();
    void finish(std::optional<CropResult> result);
    // Stops following the player and pauses it.
    void leave();
    void press(QPointF at);
    void drag(QPointF delta);
    void release();

    CropPageState m_state;
    QPointer<platform::VideoPlayer> m_player;
    double m_aspect;
    bool m_hadCrop;
    bool m_closing = false;
    bool m_left = false;
    std::optional<bool> m_shownPlaying;

    QWidget* m_area;
    QWidget* m_box;
    platform::VideoView* m_view;
    CropDrawing* m_drawing;
    QLabel* m_hint;
    VideoScrubber* m_scrubber;
    ui::OrvaneBarConfirm* m_ok;
    QPushButton* m_remove;
    QToolButton* m_play;
    QPushButton* m_cancel;
};

} // namespace orvane::video

Q_DECLARE_METATYPE(orvane::video::CropResult)

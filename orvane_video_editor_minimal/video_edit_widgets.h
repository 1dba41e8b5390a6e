#pragma once
#include "orvane_video_editor_minimal/core/video_edit_state.h"
#include "orvane_video_editor_minimal/core/words_picture.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace orvane::platform {
class VideoPlayer;
class VideoView;
} // namespace orvane::platform

namespace orvane::video {

class CaptionLayer;

// A tool button: its icon above a centred label of at most two lines.
class ToolTile : public QAbstractButton {
    Q_OBJECT
public:
    ToolTile(char16_t icon, const QString& label, QWidget* parent = nullptr);
    void setLabel(const QString& label);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    char16_t m_icon;
};

// The trim range slider: two handles over 0..maximum milliseconds with their times above them.
// It only asks; the owner decides whether a move is taken (setSpan) or refused.
class TrimSlider : public QWidget {
    Q_OBJECT
public:
    explicit TrimSlider(QWidget* parent = nullptr);
    void setMaximum(TimeMs maximum);
    void setSpan(TimeSpan span);
    // With a frame rate the handles read out the frames they keep ("m:ss:ff"), and hovering
    // one tells its time to the millisecond.
    void setFrameRate(double fps);
    QString handleText(TimeMs time) const;
    QString hoverText(double x) const;
    TimeMs maximum() const { return m_maximum; }
    TimeSpan span() const { return m_span; }
    // Where a handle at `time` is drawn, for tests that drag it.
    QPointF handleCentre(TimeMs time) const;

    QSize sizeHint() const override { return {320, 52}; }
    QSize minimumSizeHint() const override { return {120, 52}; }

signals:
    void moveAsked(orvane::edit::TimeSpan wanted);
    void released();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    double xOf(TimeMs time) const;
    TimeMs timeAt(double x) const;
    TimeMs m_maximum{0};
    TimeSpan m_span;
    double m_fps = 0;
    enum class Handle { none, start, end } m_held = Handle::none;
};

// The words over the picture: draws them and lets them be dragged (each move reported as
// fractions of the layer) or tapped.
class WordsLayer : public QWidget {
    Q_OBJECT
public:
    explicit WordsLayer(QWidget* parent = nullptr);
    void setCaptions(std::vector<Caption> captions);
    const std::vector<Caption>& captions() const { return m_captions; }
    // The topmost piece under `at`, if any.
    std::optional<std::size_t> pieceAt(QPointF at) const;

signals:
    void dragged(std::size_t index, QPointF delta);
    void dragEnded(std::size_t index);
    void tapped(std::size_t index);
    void tappedOutside();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    std::vector<Caption> m_captions;
    WordsCache m_cache;
    std::optional<std::size_t> m_held;
    QPointF m_last;
    double m_travel = 0;
};

// The live picture: the player's picture mirrored and turned, the crop filling the box, the
// words on top and a play button in the middle while the video does not play.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    PictureBox(platform::VideoPlayer* player, QWidget* parent = nullptr);
    void setShape(Mirror mirror, int turns, std::optional<edit::CropRect> crop);
    void setPlaying(bool playing);
    platform::VideoView* view() const { return m_view; }
    WordsLayer* words() const { return m_words; }
    // The caption line at the play line, as it will be burnt in; over the words, as on Done.
    CaptionLayer* captions() const { return m_captions; }
    QWidget* playButton() const { return m_play; }
    // The shown picture's box in this widget.
    QRect pictureRect() const { return m_frame->geometry(); }

signals:
    void playPauseAsked();

protected:
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    void place();
    QPointer<platform::VideoPlayer> m_player;
    Mirror m_mirror = Mirror::none;
    int m_turns = 0;
    std::optional<edit::CropRect> m_crop;
    QWidget* m_frame;
    platform::VideoView* m_view;
    WordsLayer* m_words;
    CaptionLayer* m_captions;
    QAbstractButton* m_play;
};

// The view's own shape (mirrored left to right, then turned) for a mirror and turns: a
// vertical mirror is a left-right one turned half way round.
struct ViewShape {
    bool mirrored = false;
    int turns = 0;
};
ViewShape viewShape(Mirror mirror, int turns);

// The answer of a shape chooser.
struct ShapeAnswer {
    Mirror mirror = Mirror::none;
    int turns = 0;
};
struct ShapeTile {
    QString label;
    ShapeAnswer shape;
};

// The mirror or rotate chooser: live tiles of the player's picture in each shape and a plain
// button for no change (which answers no mirror and no turn); nothing when dismissed.
QCoro::Task<std::optional<ShapeAnswer>> chooseShape(const QWidget* context,
                                                    platform::VideoPlayer* player, QString title,
                                                    std::vector<ShapeTile> tiles, QString noChange);

} // namespace orvane::video

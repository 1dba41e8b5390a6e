#pragma once
#include "orvane_video_editor_minimal/core/caption_lines.h"

#include <QImage>
#include <QPushButton>
#include <QWidget>
#include <optional>
#include <vector>

namespace orvane::video {

// The caption lines as blocks on a strip under the seek bar, on the seek bar's own scale. A tap
// on a block chooses its line; a drag from near a block's edge moves that edge. It only asks:
// the page decides what the line becomes (setLines).
class CaptionStrip : public QWidget {
    Q_OBJECT
public:
    explicit CaptionStrip(QWidget* parent = nullptr);
    void setMaximum(TimeMs maximum);
    void setLines(std::vector<TimedWords> lines);
    void setChosen(std::optional<std::size_t> index);
    const std::vector<TimedWords>& lines() const { return m_lines; }
    // Where a time is drawn, for tests that drag an edge.
    double xOf(TimeMs time) const;
    TimeMs timeAt(double x) const;

    QSize sizeHint() const override { return {320, 28}; }
    QSize minimumSizeHint() const override { return {120, 28}; }

signals:
    void chosen(std::size_t index);
    void edgeMoved(std::size_t index, orvane::video::LineEdge edge, orvane::edit::TimeMs to);
    void released();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    TimeMs m_maximum{0};
    std::vector<TimedWords> m_lines;
    std::optional<std::size_t> m_chosen;
    struct Held {
        std::size_t index;
        LineEdge edge;
    };
    std::optional<Held> m_held;
};

// One line of the list: its times and first row of words, cut with "…" to the room there is,
// so a long line never widens the panel past a narrow window.
class CaptionRow : public QPushButton {
    Q_OBJECT
public:
    explicit CaptionRow(const QString& text, QWidget* parent = nullptr);
    const QString& fullText() const { return m_full; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void elide();
    QString m_full;
};

// The caption strip as the burn-in will lay it over the picture, scaled to the shown picture;
// mouse events pass through to the words below.
class CaptionLayer : public QWidget {
    Q_OBJECT
public:
    explicit CaptionLayer(QWidget* parent = nullptr);
    // `strip` drawn for a `video`-sized picture; a null image shows nothing.
    void setStrip(QImage strip, QSize video);
    const QImage& strip() const { return m_strip; }
    // Where the strip lands in this layer.
    QRectF stripRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage m_strip;
    QSize m_video;
    // The strip at the size it is drawn, made once per strip and size: a playing video repaints
    // this layer with every frame.
    QImage m_scaled;
};

} // namespace orvane::video

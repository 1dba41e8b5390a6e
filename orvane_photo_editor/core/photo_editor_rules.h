#pragma once
// What the photo editor sets on the image-editing component: the one configuration, the rules
// between a text layer and the text entry's choice, and the highlighter's drawing.

#include "orvane_edit/text_choice.h"
#include "platform/image_editor/image_editor_config.h"

#include <QPainterPath>
#include <QPen>

namespace orvane::photo {

// The configuration of every photo editor of the process, made on first use.
const platform::ImageEditorConfig& photoEditorConfigs();

// The layer the text entry's choice makes: centred words in the choice's ink, on a box of its
// colour when boxed (else on nothing), at its size. Everything else (where the layer stands,
// its turn and scale) comes from `base`.
platform::TextLayer textLayerFrom(const edit::TextChoice& choice, platform::TextLayer base = {});

// The text entry's start value for an existing layer: boxed only when it has a box that can be
// seen, in the box's colour when boxed, else in the words' colour.
edit::TextChoice textChoiceOf(const platform::TextLayer& layer);

// One highlighter stroke: a translucent polyline through the recorded points (each multiplied
// by `scale`), a new part after every lift, stroked with flat ends and round joints so that
// where it crosses itself it is no darker.
class HighlighterPathBuilder {
public:
    HighlighterPathBuilder(const platform::PaintStroke& stroke, double scale);

    const QPainterPath& path() const { return m_path; }
    const QPen& paint() const { return m_paint; }
    platform::StrokeDrawing drawing() const { return {m_path, m_paint, Qt::NoBrush}; }

    static constexpr double kOpacity = 0.4;

private:
    QPainterPath m_path;
    QPen m_paint;
};

} // namespace orvane::photo

/*
 * Holds what the photo editor decides on top of the image-editing component: one shared
 * configuration, the conversions between a text layer and the text entry's choice, and the drawing
 * of a highlighter stroke. The configuration carries a callback that sends highlighter strokes to
 * the path builder. The two conversions mirror each other, so changing a layer starts from the
 * words, colour, box and size it has.
 */
#include "orvane_photo_editor/core/photo_editor_rules.h"

namespace orvane::photo {

using namespace orvane::platform;

const ImageEditorConfig& photoEditorConfigs() {
    // A function-local static: the lambda runs on the first call, once even when threads race for
    // it, and later calls return the same object.
    static const ImageEditorConfig configs = [] {
        ImageEditorConfig c;
        c.tools = {ImageEditorTool::text, ImageEditorTool::cropRotate, ImageEditorTool::paint};
        c.paintModes = {
            {PaintMode::freehand, QStringLiteral("Pen"), QStringLiteral("edit")},
            {PaintMode::highlighter, QStringLiteral("Highlighter"), QStringLiteral("border_color")},
            {PaintMode::eraser, QStringLiteral("Eraser"), QStringLiteral("auto_fix_normal")},
            {PaintMode::moveAndZoom, QStringLiteral("Move and zoom"), QStringLiteral("pan_tool")},
        };
        c.initialPaintMode = PaintMode::freehand;
        c.strokeDrawer = [](PaintMode mode) -> std::optional<StrokeDrawer> {
            // The other modes get an empty optional, so no drawing is supplied for them here.
            if (mode != PaintMode::highlighter)
                return std::nullopt;
            return StrokeDrawer([](const PaintStroke& stroke, double scale) {
                return HighlighterPathBuilder(stroke, scale).drawing();
            });
        };
        c.hostTextEntry = true;
        c.cropTools = {CropRotateTool::rotate, CropRotateTool::flip, CropRotateTool::tilt,
                       CropRotateTool::aspectRatio, CropRotateTool::reset};
        // Free and Original both carry no ratio; the last flag is what tells them apart. The rest
        // divide doubles, as 4 / 3 in integers would give 1.
        c.aspectRatios = {
            {QStringLiteral("Free"), std::nullopt, false},
            {QStringLiteral("Original"), std::nullopt, true},
            {QStringLiteral("1*1"), 1.0, false},
            {QStringLiteral("4*3"), 4.0 / 3.0, false},
            {QStringLiteral("3*4"), 3.0 / 4.0, false},
            {QStringLiteral("16*9"), 16.0 / 9.0, false},
            {QStringLiteral("9*16"), 9.0 / 16.0, false},
        };
        c.historyLimit = 1000;
        c.jpegQuality = 90;
        c.fullChroma = true;
        c.maxOutputSize = QSize(2000, 2000);
        c.texts.closeTitle = QStringLiteral("Close Image Editor?");
        c.texts.closeMessage = QStringLiteral(
            "Are you sure you want to close the Image Editor? Your changes will not be saved.");
        c.texts.closeOk = QStringLiteral("OK");
        c.texts.closeCancel = QStringLiteral("Cancel");
        c.texts.textTool = QStringLiteral("Text");
        c.texts.paintTool = QStringLiteral("Paint");
        c.texts.lineWidth = QStringLiteral("Line width");
        c.texts.toggleFill = QStringLiteral("Toggle fill");
        c.texts.changeOpacity = QStringLiteral("Change opacity");
        c.texts.opacity = QStringLiteral("Opacity");
        c.texts.color = QStringLiteral("Color");
        c.texts.strokeWidth = QStringLiteral("Stroke Width");
        c.texts.fill = QStringLiteral("Fill");
        c.texts.cancel = QStringLiteral("Cancel");
        c.texts.undo = QStringLiteral("Undo");
        c.texts.redo = QStringLiteral("Redo");
        c.texts.done = QStringLiteral("Done");
        c.texts.back = QStringLiteral("Back");
        c.texts.more = QStringLiteral("More");
        c.texts.remove = QStringLiteral("Remove");
        c.texts.edit = QStringLiteral("Edit");
        c.texts.rotateScale = QStringLiteral("Rotate and Scale");
        // One tag for every opening, so the photo flies in the same way each time.
        c.heroTag = QStringLiteral("orvane-photo-editor");
        return c;
    }();
    return configs;
}

TextLayer textLayerFrom(const edit::TextChoice& choice, TextLayer base) {
    base.text = choice.text;
    base.alignment = Qt::AlignHCenter;
    base.textColour = choice.ink();
    // `base` may be a layer that had a box, so its colour and its mode are both overwritten: a
    // yellow box with an unboxed choice ends as colourOnly with alpha 0.
    base.backgroundColour = choice.boxed ? choice.colour : QColor(Qt::transparent);
    base.backgroundMode =
        choice.boxed ? TextBackgroundMode::boxAndColour : TextBackgroundMode::colourOnly;
    base.fontScale = choice.sizeFactor;
    return base;
}

edit::TextChoice textChoiceOf(const TextLayer& layer) {
    // Without the alpha test a see-through box would start the text entry on a colour that does
    // not show.
    const bool boxed = layer.backgroundMode == TextBackgroundMode::boxAndColour &&
                       layer.backgroundColour.alpha() > 0;
    return {layer.text, boxed ? layer.backgroundColour : layer.textColour, boxed, layer.fontScale};
}

HighlighterPathBuilder::HighlighterPathBuilder(const PaintStroke& stroke, double scale) {
    // Starting as lifted makes the first point a move; a line there would begin at the origin.
    // Points A, B, gap, C give move A, line B, move C.
    bool lifted = true;
    for (const auto& p : stroke.points) {
        if (!p) {
            lifted = true;
            continue;
        }
        if (lifted)
            m_path.moveTo(*p * scale);
        else
            m_path.lineTo(*p * scale);
        lifted = false;
    }
    QColor colour = stroke.colour;
    // An opaque colour at opacity 0.5 gets 1 × 0.5 × 0.4 = 0.2. The clamp keeps the product in the
    // range of an alpha: an opacity of 3 counts as 1.
    colour.setAlphaF(float(colour.alphaF() * std::clamp(stroke.opacity, 0.0, 1.0) * kOpacity));
    // The width is taken as recorded; `scale` applies to the points alone.
    m_paint = QPen(colour, stroke.width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
}

} // namespace orvane::photo

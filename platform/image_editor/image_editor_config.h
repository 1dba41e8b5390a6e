#pragma once
// What a host sets when it opens the image editor: which tools and modes it offers and in which
// order, their labels, the crop ratios, the history length, the final image's size and
// encoding, the close question, and its own drawing for the highlighter.

#include "platform/image_editor/image_document.h"

#include <QBrush>
#include <QPainterPath>
#include <QPen>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace orvane::platform {

enum class ImageEditorTool { text, cropRotate, paint, filter, tune, blur, emoji, sticker };
enum class CropRotateTool { rotate, flip, tilt, aspectRatio, reset };

struct PaintModeChoice {
    PaintMode mode;
    QString label;
    QString icon; // a Material icon name
};

struct AspectRatioChoice {
    QString label;
    std::optional<double> ratio; // width over height; none is free
    bool original = false;       // the picture's own ratio, whatever it is
};

// How a stroke is drawn: the outline to stroke and the paint to stroke and fill it with.
struct StrokeDrawing {
    QPainterPath outline;
    QPen pen;
    QBrush brush = Qt::NoBrush;
};
// Draws one stroke of a mode in the host's own way; `scale` multiplies its points.
using StrokeDrawer = std::function<StrokeDrawing(const PaintStroke& stroke, double scale)>;

struct ImageEditorTexts {
    QString closeTitle = QStringLiteral("Close Editor?");
    QString closeMessage = QStringLiteral("Your changes will not be saved.");
    QString closeOk = QStringLiteral("OK");
    QString closeCancel = QStringLiteral("Cancel");
    // Back or Escape in a tool after something was done in it.
    QString leaveToolTitle = QStringLiteral("Discard Changes?");
    QString leaveToolMessage =
        QStringLiteral("Going back takes away what you did in this tool. Done keeps it.");
    QString leaveToolOk = QStringLiteral("Discard");
    QString textTool = QStringLiteral("Text");
    QString cropTool = QStringLiteral("Crop/ Rotate");
    QString paintTool = QStringLiteral("Paint");
    QString lineWidth = QStringLiteral("Line width");
    QString toggleFill = QStringLiteral("Toggle fill");
    QString changeOpacity = QStringLiteral("Change opacity");
    QString opacity = QStringLiteral("Opacity");
    QString color = QStringLiteral("Color");
    QString strokeWidth = QStringLiteral("Stroke Width");
    QString fill = QStringLiteral("Fill");
    QString cancel = QStringLiteral("Cancel");
    QString undo = QStringLiteral("Undo");
    QString redo = QStringLiteral("Redo");
    QString done = QStringLiteral("Done");
    QString back = QStringLiteral("Back");
    QString more = QStringLiteral("More");
    QString remove = QStringLiteral("Remove");
    QString edit = QStringLiteral("Edit");
    QString rotateScale = QStringLiteral("Rotate and Scale");
    QString rotate = QStringLiteral("Rotate");
    QString flip = QStringLiteral("Flip");
    QString tilt = QStringLiteral("Tilt");
    QString ratio = QStringLiteral("Ratio");
    QString reset = QStringLiteral("Reset");
};

struct ImageEditorConfig {
    std::vector<ImageEditorTool> tools{ImageEditorTool::text, ImageEditorTool::cropRotate,
                                       ImageEditorTool::paint};
    std::vector<PaintModeChoice> paintModes{
        {PaintMode::freehand, QStringLiteral("Freehand"), QStringLiteral("gesture")},
        {PaintMode::eraser, QStringLiteral("Eraser"), QStringLiteral("auto_fix_normal")},
        {PaintMode::moveAndZoom, QStringLiteral("Move and zoom"), QStringLiteral("pan_tool")}};
    PaintMode initialPaintMode = PaintMode::freehand;
    // The host's drawing for a mode in place of the component's own (the highlighter).
    std::function<std::optional<StrokeDrawer>(PaintMode)> strokeDrawer;
    // True when text layers are made and changed by the host's callbacks.
    bool hostTextEntry = true;
    std::vector<CropRotateTool> cropTools{CropRotateTool::rotate, CropRotateTool::flip,
                                          CropRotateTool::tilt, CropRotateTool::aspectRatio,
                                          CropRotateTool::reset};
    std::vector<AspectRatioChoice> aspectRatios{{QStringLiteral("Free"), std::nullopt, false}};
    std::size_t historyLimit = 1000;
    int jpegQuality = 90;
    bool fullChroma = true;
    QSize maxOutputSize{2000, 2000};
    ImageEditorTexts texts;
    QString heroTag = QStringLiteral("image-editor");
};

} // namespace orvane::platform

#pragma once
#include "platform/image_editor/image_editor_config.h"
#include "platform/image_editor/image_edits.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QSlider;
class QStackedWidget;
class QToolButton;

namespace orvane::platform {

class ImageCanvas;

// The editor that is open: the main editor or one of its tools.
enum class ImageEditorMode { main, text, cropRotate, paint };

// What the host hears from the editor, and what it answers for text layers.
struct ImageEditorCallbacks {
    // Done: the final image, encoded as the configuration asks.
    std::function<void(QByteArray bytes)> onImageEditingComplete;
    // An editor closes: a tool going back to the main editor, or the main editor itself.
    std::function<void(ImageEditorMode mode)> onCloseEditor;
    // A new text layer, or nothing when the user changed their mind.
    std::function<QCoro::Task<std::optional<TextLayer>>()> createTextLayer;
    // The layer's new content, or nothing to keep it as it is.
    std::function<QCoro::Task<std::optional<TextLayer>>(TextLayer layer)> editTextLayer;
};

// The image editor: a dark editing surface with the picture as edited so far, the main
// editor's tools (text, crop and rotate, paint, as configured), undo and redo of every step,
// and Done, which renders the final image off the UI thread.
class ImageEditor : public QWidget {
    Q_OBJECT
public:
    ImageEditor(QByteArray bytes, ImageEditorConfig config, ImageEditorCallbacks callbacks,
                QWidget* parent = nullptr);
    ~ImageEditor() override;

    const ImageEditorConfig& config() const { return m_config; }
    const ImageEdits& edits() const { return m_edits; }
    const ImageEditState& state() const { return m_edits.state(); }
    ImageEditorMode mode() const { return m_mode; }
    PaintMode paintMode() const { return m_paintMode; }
    QSizeF sourceSize() const { return m_sourceSize; }
    // Set when the picture cannot be opened or the final image cannot be made.
    const QString& error() const { return m_error; }
    bool isReady() const;
    bool isBusy() const { return m_busy; }
    std::optional<int> selectedLayer() const { return m_selected; }
    std::optional<double> aspectRatio() const { return m_ratio; }
    bool tiltLineMode() const { return m_tiltLine; }
    QWidget* canvas() const;
    // The button showing `text` (tooltips count), in the bar that is shown; for tests.
    QAbstractButton* button(const QString& text) const;
    // Whether a question is up: closing the editor with changes, or leaving a tool with what
    // was done in it.
    bool isAsking() const;
    // Frame pixels to the canvas's pixels, as drawn now.
    QPointF toCanvas(QPointF frame) const;

    // What the buttons do.
    void openTool(ImageEditorTool tool);
    void setPaintMode(PaintMode mode);
    void setPaintColour(const QColor& colour);
    void setPaintWidth(double screenPixels);
    void setPaintOpacity(double opacity);
    void toggleFill();
    void undo();
    void redo();
    void turn();
    void flip();
    void setTilt(double degrees);
    void setTiltLineMode(bool on);
    void chooseAspect(const AspectRatioChoice& choice);
    void resetGeometry();
    void closeTool(bool keep);
    // Close or Back, the Escape key and the window's back: in a tool where something was done
    // it asks before taking that away, in the main editor with changes it asks before closing.
    void requestClose();
    QCoro::Task<> addText();
    QCoro::Task<> editText(int layer);
    void removeLayer(int layer);
    void toggleRotateScale();
    QCoro::Task<> done();
    // One step, as if the user had made it (for hosts that script the editor).
    void applyStep(ImageEditState next) { commit(std::move(next)); }
    void selectLayer(std::optional<int> layer) { select(layer); }
    // The surface shows this many screen pixels per picture pixel: decode more when needed.
    void showDetail(double screenPixelsPerSourcePixel);

signals:
    // The picture has been drawn for the first time.
    void firstFrameDrawn();
    void stateChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class ImageCanvas;
    void build();
    void refresh();
    QWidget* buildMainBar();
    QWidget* buildPaintBar();
    QWidget* buildCropBar();
    enum class Question { close, leaveTool };
    void ask(Question question);
    QCoro::Task<> load(QSize wanted);
    QSize screenDecodeSize() const;
    void commit(ImageEditState next);
    void select(std::optional<int> layer);
    QToolButton* toolButton(const QString& icon, const QString& label, QWidget* parent);

    ImageEditorConfig m_config;
    ImageEditorCallbacks m_callbacks;
    QByteArray m_bytes;
    QSizeF m_sourceSize;
    QImage m_picture; // upright, scaled for the screen
    QString m_error;
    ImageEdits m_edits;
    ImageEditorMode m_mode = ImageEditorMode::main;
    std::size_t m_toolStart = 0;     // the history's index when a tool was opened
    ImageEditState m_toolStartState; // ... and the edit then
    PaintMode m_paintMode;
    QColor m_paintColour = Qt::white;
    double m_paintWidth = 6; // screen pixels
    double m_paintOpacity = 1;
    bool m_fill = false;
    std::optional<int> m_selected;
    bool m_rotateScale = false;
    std::optional<double> m_ratio;
    bool m_tiltLine = false;
    QRectF m_tiltCropStart; // the crop the present tilting started with
    bool m_busy = false;
    bool m_loading = false;

    ImageCanvas* m_canvas = nullptr;
    QWidget* m_topBar = nullptr;
    QToolButton* m_close = nullptr;
    QToolButton* m_undo = nullptr;
    QToolButton* m_redo = nullptr;
    QToolButton* m_done = nullptr;
    QLabel* m_title = nullptr;
    QStackedWidget* m_bars = nullptr;
    QWidget* m_mainBar = nullptr;
    QWidget* m_layerBar = nullptr;
    QWidget* m_paintBar = nullptr;
    QWidget* m_cropBar = nullptr;
    QSlider* m_tiltSlider = nullptr;
    QSlider* m_widthSlider = nullptr;
    QSlider* m_opacitySlider = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_question = nullptr;
    QLabel* m_questionTitle = nullptr;
    QLabel* m_questionText = nullptr;
    QPushButton* m_questionOk = nullptr;
    Question m_asking = Question::close;
    std::vector<std::pair<PaintMode, QToolButton*>> m_modeButtons;
    std::vector<std::pair<QString, QToolButton*>> m_ratioButtons;
    std::vector<std::pair<QRgb, QToolButton*>> m_swatches;
};

} // namespace orvane::platform

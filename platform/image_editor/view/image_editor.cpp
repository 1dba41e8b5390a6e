/*
 * Keeps the picture's bytes, its edit history and the open tool, and builds the bars around the
 * canvas. An edit made here copies state(), changes the copy and hands it to commit(), which
 * records it in m_edits, has the canvas redraw and calls refresh(); refresh() then sets buttons,
 * sliders and bars from the members. Decoding and the final render run on worker threads and come
 * back through co_await, with m_loading and m_busy holding off a second run. openTool() notes the
 * history position and state, so that closeTool() can go back to them.
 */
#include "platform/image_editor/view/image_editor.h"

#include "platform/image_editor/image_render.h"
#include "platform/image_editor/view/image_canvas.h"

#include <QButtonGroup>
#include <QCoro/QCoroFuture>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace orvane::platform {
namespace {

const QColor kSurface(0x0A, 0x0A, 0x0A);
const QColor kBar(0x16, 0x16, 0x16);
const QColor kInk(0xEE, 0xEE, 0xEE);
const QColor kAccent(0x42, 0xA5, 0xF5);

// Written as 0xAARRGGBB, alpha first. refresh() compares the full value with m_paintColour.rgba(),
// so a colour that differs only in alpha marks no swatch.
const QRgb kPaintColours[] = {0xFFFFFFFF, 0xFF000000, 0xFFE53935, 0xFFFB8C00, 0xFFFDD835,
                              0xFF43A047, 0xFF1E88E5, 0xFF8E24AA, 0xFFEC407A};

// A Material icon by its ligature name.
QIcon namedIcon(const QString& name, const QColor& colour, int size = 24) {
    // Draws the glyph once per pixel ratio, so a 24 px icon carries pixmaps of 24 and 48 device
    // pixels and Qt can choose the one that suits the screen. With the ratio set on the pixmap
    // before painting, the font size and rectangle below stay in logical pixels for both.
    QIcon icon;
    for (qreal dpr : {1.0, 2.0}) {
        QPixmap pixmap(QSize(size, size) * dpr);
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        QFont font(QStringLiteral("Material Icons"));
        font.setPixelSize(size);
        // Keeps Qt from filling in glyphs from other fonts when this one has none for a character.
        font.setStyleStrategy(QFont::NoFontMerging);
        p.setFont(font);
        p.setPen(colour);
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, name);
        // The painter has to let go of the pixmap before the icon takes it.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon swatchIcon(const QColor& colour) {
    // The bitmap is 44 device pixels wide for 22 logical ones. The circle starts 1 px in, so its 1
    // px outline, half of it outside the 20 px circle, is not cut off at the edge.
    QPixmap pixmap(QSize(22, 22) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x88, 0x88, 0x88), 1));
    p.setBrush(colour);
    p.drawEllipse(QRectF(1, 1, 20, 20));
    return QIcon(pixmap);
}

// Decoding off the UI thread: a plain function, so nothing is captured inside a coroutine.
DecodedPicture decodeFor(QByteArray bytes, QSize atLeast) {
    return decodePicture(bytes, atLeast);
}

// Takes its arguments by value: the worker renders its own copies of the state and the config,
// apart from the editor's members.
RenderedPhoto renderFor(QByteArray bytes, ImageEditState state, ImageEditorConfig config) {
    return renderPhoto(bytes, state, config);
}

} // namespace

// m_edits and m_paintMode are initialised from m_config, because the config parameter has been
// moved from by then. Members are initialised in the order the class declares them, so m_config
// must be declared ahead of both.
ImageEditor::ImageEditor(QByteArray bytes, ImageEditorConfig config, ImageEditorCallbacks callbacks,
                         QWidget* parent)
    : QWidget(parent), m_config(std::move(config)), m_callbacks(std::move(callbacks)),
      m_bytes(std::move(bytes)), m_edits(m_config.historyLimit),
      m_paintMode(m_config.initialPaintMode) {
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(QStringLiteral("imageEditor"));
    // The header alone says how large the picture is, so the screen-sized decode can start
    // at once and the layout never waits for the pixels.
    if (const std::optional<QSize> size = pictureSize(m_bytes))
        m_sourceSize = QSizeF(*size);
    else
        m_error = QStringLiteral("This file is not a picture that can be opened.");
    // refresh() reaches into the widgets that build() makes, so build() has to come first.
    build();
    refresh();
    // The first decode waits for the event loop, by which time the canvas may have its real size
    // for screenDecodeSize() to measure. Having this as the context drops the call if the editor
    // is destroyed before then.
    QTimer::singleShot(0, this, [this] {
        QCoro::Task<> loading = load(screenDecodeSize());
        Q_UNUSED(loading);
    });
}

ImageEditor::~ImageEditor() = default;

// True once a first decode has delivered pixels. Knowing the size from the header is not enough.
bool ImageEditor::isReady() const {
    return !m_picture.isNull();
}

QWidget* ImageEditor::canvas() const {
    return m_canvas;
}

bool ImageEditor::isAsking() const {
    return m_question && m_question->isVisible();
}

QPointF ImageEditor::toCanvas(QPointF frame) const {
    return m_canvas->frameToWidget().map(frame);
}

// Finds a button by its exact text or tooltip. Only buttons not hidden within the editor count, so
// those on a bar that is not the current page are passed over; with several matches the first in
// child order is returned, and nullptr with none.
QAbstractButton* ImageEditor::button(const QString& text) const {
    for (QAbstractButton* b : findChildren<QAbstractButton*>())
        if (b->isVisibleTo(this) && (b->text() == text || b->toolTip() == text))
            return b;
    return nullptr;
}

// An empty label gives an icon-only button with no tooltip; the top bar's callers set the tooltip
// afterwards. The button takes no focus, so clicking it leaves the keyboard focus where it was.
QToolButton* ImageEditor::toolButton(const QString& icon, const QString& label, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setIcon(namedIcon(icon, kInk));
    b->setIconSize(QSize(24, 24));
    b->setText(label);
    b->setToolTip(label);
    b->setToolButtonStyle(label.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumSize(48, 48);
    return b;
}

// Runs once, from the constructor. The close question is made last and belongs to no layout, so
// resizeEvent() and ask() have to give it its geometry.
void ImageEditor::build() {
    setStyleSheet(QStringLiteral(
        "#imageEditor { background: #0a0a0a; }"
        "#imageEditor QWidget#bar { background: #161616; }"
        "#imageEditor QLabel { color: #eeeeee; }"
        "#imageEditor QToolButton { color: #eeeeee; border: none; border-radius: 8px; "
        "padding: 4px 8px; }"
        "#imageEditor QToolButton:checked { background: #2c3e50; color: #90caf9; }"
        "#imageEditor QToolButton:disabled { color: #555555; }"
        "#imageEditor QToolButton:hover { background: #262626; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Top bar: close or back, the title, undo, redo and done.
    m_topBar = new QWidget(this);
    m_topBar->setObjectName(QStringLiteral("bar"));
    m_topBar->setAttribute(Qt::WA_StyledBackground);
    auto* top = new QHBoxLayout(m_topBar);
    top->setContentsMargins(8, 4, 8, 4);
    m_close = toolButton(QStringLiteral("close"), QString(), m_topBar);
    connect(m_close, &QToolButton::clicked, this, [this] { requestClose(); });
    m_title = new QLabel(m_topBar);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(18);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_undo = toolButton(QStringLiteral("undo"), QString(), m_topBar);
    m_undo->setToolTip(m_config.texts.undo);
    connect(m_undo, &QToolButton::clicked, this, [this] { undo(); });
    m_redo = toolButton(QStringLiteral("redo"), QString(), m_topBar);
    m_redo->setToolTip(m_config.texts.redo);
    connect(m_redo, &QToolButton::clicked, this, [this] { redo(); });
    m_done = toolButton(QStringLiteral("done"), QString(), m_topBar);
    m_done->setToolTip(m_config.texts.done);
    connect(m_done, &QToolButton::clicked, this, [this] {
        QCoro::Task<> finishing = done();
        Q_UNUSED(finishing);
    });
    top->addWidget(m_close);
    top->addSpacing(8);
    top->addWidget(m_title, 1);
    top->addWidget(m_undo);
    top->addWidget(m_redo);
    top->addWidget(m_done);
    column->addWidget(m_topBar);

    m_canvas = new ImageCanvas(this);
    column->addWidget(m_canvas, 1);

    m_message = new QLabel(this);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setStyleSheet(QStringLiteral("color: #ff8a80; padding: 6px;"));
    m_message->setWordWrap(true);
    column->addWidget(m_message);

    // The selected words' actions.
    m_layerBar = new QWidget(this);
    m_layerBar->setObjectName(QStringLiteral("bar"));
    m_layerBar->setAttribute(Qt::WA_StyledBackground);
    auto* layerRow = new QHBoxLayout(m_layerBar);
    layerRow->setContentsMargins(8, 0, 8, 0);
    layerRow->addStretch();
    auto* remove = toolButton(QStringLiteral("delete"), m_config.texts.remove, m_layerBar);
    connect(remove, &QToolButton::clicked, this, [this] {
        // The selection is read at the click, not when the button is made, so the action falls on
        // whichever layer is selected then.
        if (m_selected)
            removeLayer(*m_selected);
    });
    auto* editWords = toolButton(QStringLiteral("edit"), m_config.texts.edit, m_layerBar);
    connect(editWords, &QToolButton::clicked, this, [this] {
        if (m_selected) {
            QCoro::Task<> editing = editText(*m_selected);
            Q_UNUSED(editing);
        }
    });
    auto* turnScale = toolButton(QStringLiteral("360"), m_config.texts.rotateScale, m_layerBar);
    turnScale->setObjectName(QStringLiteral("rotateScale"));
    turnScale->setCheckable(true);
    connect(turnScale, &QToolButton::clicked, this, [this] { toggleRotateScale(); });
    layerRow->addWidget(remove);
    layerRow->addWidget(editWords);
    layerRow->addWidget(turnScale);
    layerRow->addStretch();
    // Its room is kept while hidden: the picture must not move when words are picked up.
    QSizePolicy keepRoom = m_layerBar->sizePolicy();
    // A hidden widget normally gives up its space in a layout. With this flag the row's height
    // stays reserved while refresh() hides it.
    keepRoom.setRetainSizeWhenHidden(true);
    m_layerBar->setSizePolicy(keepRoom);

    m_bars = new QStackedWidget(this);
    m_bars->setObjectName(QStringLiteral("bar"));
    m_bars->setAttribute(Qt::WA_StyledBackground);
    m_mainBar = new QWidget;
    auto* mainColumn = new QVBoxLayout(m_mainBar);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(0);
    // The row sits on the main page of m_bars, so switching to the paint or crop page takes it off
    // the screen as well.
    m_layerBar->setParent(m_mainBar);
    mainColumn->addWidget(m_layerBar);
    mainColumn->addWidget(buildMainBar());
    m_paintBar = buildPaintBar();
    m_cropBar = buildCropBar();
    m_bars->addWidget(m_mainBar);
    m_bars->addWidget(m_paintBar);
    m_bars->addWidget(m_cropBar);
    column->addWidget(m_bars);

    // The close question, over everything.
    m_question = new QWidget(this);
    m_question->setAttribute(Qt::WA_StyledBackground);
    m_question->setObjectName(QStringLiteral("closeScrim"));
    m_question->setStyleSheet(QStringLiteral(
        "#closeScrim { background: rgba(0,0,0,150); }"
        "#closePanel { background: #262626; border-radius: 16px; }"
        "#closePanel QLabel { color: #eeeeee; background: transparent; }"
        "#closePanel QPushButton { background: transparent; color: #90caf9; border: none; "
        "border-radius: 8px; padding: 8px 16px; font-weight: 600; }"
        "#closePanel QPushButton:hover { background: #333333; }"));
    auto* questionLayout = new QVBoxLayout(m_question);
    auto* panel = new QWidget(m_question);
    panel->setObjectName(QStringLiteral("closePanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setFixedWidth(420);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(24, 20, 24, 12);
    m_questionTitle = new QLabel(m_config.texts.closeTitle, panel);
    QFont qf = m_questionTitle->font();
    qf.setPixelSize(20);
    qf.setWeight(QFont::DemiBold);
    m_questionTitle->setFont(qf);
    m_questionText = new QLabel(m_config.texts.closeMessage, panel);
    m_questionText->setWordWrap(true);
    // A wrapped label in a layout only gets its height right at a known width.
    m_questionText->setFixedWidth(420 - 48);
    auto* questionButtons = new QHBoxLayout;
    questionButtons->addStretch();
    auto* cancel = new QPushButton(m_config.texts.closeCancel, panel);
    m_questionOk = new QPushButton(m_config.texts.closeOk, panel);
    questionButtons->addWidget(cancel);
    questionButtons->addWidget(m_questionOk);
    panelLayout->addWidget(m_questionTitle);
    panelLayout->addSpacing(8);
    panelLayout->addWidget(m_questionText);
    panelLayout->addSpacing(12);
    panelLayout->addLayout(questionButtons);
    questionLayout->addStretch();
    questionLayout->addWidget(panel, 0, Qt::AlignHCenter);
    questionLayout->addStretch();
    m_question->hide();
    connect(cancel, &QPushButton::clicked, this, [this] { m_question->hide(); });
    // One button answers both questions. m_asking, set by ask(), says which is open: leaving a
    // tool drops that tool's changes, while closing the editor reports ImageEditorMode::main
    // without handing over an image.
    connect(m_questionOk, &QPushButton::clicked, this, [this] {
        m_question->hide();
        if (m_asking == Question::leaveTool)
            closeTool(false);
        else if (m_callbacks.onCloseEditor)
            m_callbacks.onCloseEditor(ImageEditorMode::main);
    });

    auto* undoKey = new QShortcut(QKeySequence::Undo, this);
    undoKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(undoKey, &QShortcut::activated, this, [this] { undo(); });
    // Both key combinations are bound by hand, so redo answers to either one whatever the
    // platform's standard key is.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}) {
        auto* redoKey = new QShortcut(keys, this);
        redoKey->setContext(Qt::WidgetWithChildrenShortcut);
        connect(redoKey, &QShortcut::activated, this, [this] { redo(); });
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    // With the question open, Escape only takes it away, the same as Cancel. Otherwise it acts
    // like the close button: it leaves the open tool or asks to close the editor.
    connect(escape, &QShortcut::activated, this, [this] {
        if (isAsking())
            m_question->hide();
        else
            requestClose();
    });
}

// Buttons appear in the order the config lists the tools. A tool without a case here leaves b null
// and gets no button.
QWidget* ImageEditor::buildMainBar() {
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 10);
    row->addStretch();
    for (ImageEditorTool tool : m_config.tools) {
        QToolButton* b = nullptr;
        switch (tool) {
        case ImageEditorTool::text:
            b = toolButton(QStringLiteral("title"), m_config.texts.textTool, bar);
            break;
        case ImageEditorTool::cropRotate:
            b = toolButton(QStringLiteral("crop_rotate"), m_config.texts.cropTool, bar);
            break;
        case ImageEditorTool::paint:
            b = toolButton(QStringLiteral("brush"), m_config.texts.paintTool, bar);
            break;
        default:
            break; // filters, tuning, blur, emoji and stickers are not part of this component
        }
        if (!b)
            continue;
        b->setMinimumWidth(88);
        connect(b, &QToolButton::clicked, this, [this, tool] { openTool(tool); });
        row->addWidget(b);
    }
    row->addStretch();
    return bar;
}

QWidget* ImageEditor::buildPaintBar() {
    auto* bar = new QWidget;
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(8, 4, 8, 8);
    auto* modes = new QHBoxLayout;
    modes->addStretch();
    // A button group is exclusive by default, so checking one mode releases the one before it.
    auto* group = new QButtonGroup(bar);
    for (const PaintModeChoice& choice : m_config.paintModes) {
        QToolButton* b = toolButton(choice.icon, choice.label, bar);
        b->setCheckable(true);
        b->setMinimumWidth(88);
        group->addButton(b);
        const PaintMode mode = choice.mode;
        connect(b, &QToolButton::clicked, this, [this, mode] { setPaintMode(mode); });
        m_modeButtons.emplace_back(mode, b);
        modes->addWidget(b);
    }
    modes->addStretch();
    column->addLayout(modes);

    auto* settings = new QHBoxLayout;
    settings->setSpacing(10);
    auto* widthLabel = new QLabel(m_config.texts.lineWidth, bar);
    m_widthSlider = new QSlider(Qt::Horizontal, bar);
    // The same limits that setPaintWidth() clamps to. Range and value are set before valueChanged
    // is connected, so setting up the slider does not call back into the editor.
    m_widthSlider->setRange(1, 40);
    m_widthSlider->setValue(int(m_paintWidth));
    m_widthSlider->setToolTip(m_config.texts.strokeWidth);
    m_widthSlider->setMaximumWidth(160);
    connect(m_widthSlider, &QSlider::valueChanged, this, [this](int v) { setPaintWidth(v); });
    auto* opacityLabel = new QLabel(m_config.texts.opacity, bar);
    m_opacitySlider = new QSlider(Qt::Horizontal, bar);
    // Whole percent: 5 to 100 becomes 0.05 to 1.0 in the handler, which matches the clamp in
    // setPaintOpacity().
    m_opacitySlider->setRange(5, 100);
    m_opacitySlider->setValue(100);
    m_opacitySlider->setToolTip(m_config.texts.changeOpacity);
    m_opacitySlider->setMaximumWidth(160);
    connect(m_opacitySlider, &QSlider::valueChanged, this,
            [this](int v) { setPaintOpacity(v / 100.0); });
    auto* fill = toolButton(QStringLiteral("format_color_fill"), m_config.texts.fill, bar);
    fill->setToolTip(m_config.texts.toggleFill);
    fill->setObjectName(QStringLiteral("fill"));
    fill->setCheckable(true);
    fill->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(fill, &QToolButton::clicked, this, [this] { toggleFill(); });
    auto* colourLabel = new QLabel(m_config.texts.color, bar);
    // The sliders and the colours take a row each, so the bar fits a narrow window (600 px)
    // with the sliders long enough to use; in one row it held the window at 665 px.
    for (QSlider* slider : {m_widthSlider, m_opacitySlider}) {
        slider->setMinimumWidth(100);
        slider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    settings->addStretch();
    settings->addWidget(widthLabel);
    settings->addWidget(m_widthSlider, 1);
    settings->addWidget(opacityLabel);
    settings->addWidget(m_opacitySlider, 1);
    settings->addWidget(fill);
    settings->addStretch();
    column->addLayout(settings);
    auto* colours = new QHBoxLayout;
    colours->setSpacing(6);
    colours->addStretch();
    colours->addWidget(colourLabel);
    for (QRgb rgb : kPaintColours) {
        auto* swatch = new QToolButton(bar);
        swatch->setIcon(swatchIcon(QColor::fromRgba(rgb)));
        swatch->setAutoRaise(true);
        swatch->setFocusPolicy(Qt::NoFocus);
        swatch->setToolTip(QColor::fromRgba(rgb).name());
        swatch->setFixedSize(30, 30);
        // The swatches are in no button group. A click on the one already chosen unchecks it, and
        // the refresh() that setPaintColour() runs checks it again.
        swatch->setCheckable(true);
        m_swatches.emplace_back(rgb, swatch);
        connect(swatch, &QToolButton::clicked, this,
                [this, rgb] { setPaintColour(QColor::fromRgba(rgb)); });
        colours->addWidget(swatch);
    }
    colours->addStretch();
    column->addLayout(colours);
    return bar;
}

QWidget* ImageEditor::buildCropBar() {
    auto* bar = new QWidget;
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(8, 4, 8, 8);
    auto* tools = new QHBoxLayout;
    tools->addStretch();
    for (CropRotateTool tool : m_config.cropTools) {
        switch (tool) {
        case CropRotateTool::rotate: {
            auto* b = toolButton(QStringLiteral("rotate_right"), m_config.texts.rotate, bar);
            connect(b, &QToolButton::clicked, this, [this] { turn(); });
            tools->addWidget(b);
            break;
        }
        case CropRotateTool::flip: {
            auto* b = toolButton(QStringLiteral("flip"), m_config.texts.flip, bar);
            connect(b, &QToolButton::clicked, this, [this] { flip(); });
            tools->addWidget(b);
            break;
        }
        case CropRotateTool::tilt: {
            auto* b = toolButton(QStringLiteral("straighten"), m_config.texts.tilt, bar);
            b->setObjectName(QStringLiteral("tilt"));
            b->setCheckable(true);
            b->setToolTip(QStringLiteral("Tilt: draw a line along the horizon to level it"));
            connect(b, &QToolButton::toggled, this, [this](bool on) { setTiltLineMode(on); });
            tools->addWidget(b);
            m_tiltSlider = new QSlider(Qt::Horizontal, bar);
            // The slider only holds whole numbers, so it counts tenths of a degree: a value of 35
            // means 3.5 degrees.
            m_tiltSlider->setRange(int(-kTiltLimit * 10), int(kTiltLimit * 10));
            m_tiltSlider->setToolTip(m_config.texts.tilt);
            m_tiltSlider->setFixedWidth(180);
            // Remembers the crop as it stood when the drag began. setTilt() works from this crop
            // for each value of the drag, not from the crop that the previous value produced.
            connect(m_tiltSlider, &QSlider::sliderPressed, this,
                    [this] { m_tiltCropStart = state().geometry.crop; });
            connect(m_tiltSlider, &QSlider::valueChanged, this, [this](int v) {
                // Skips a value the state already has. The small tolerance is there because v /
                // 10.0 and the stored tilt are floating-point numbers.
                if (std::abs(v / 10.0 - state().geometry.tilt) > 1e-9)
                    setTilt(v / 10.0);
            });
            tools->addWidget(m_tiltSlider);
            break;
        }
        case CropRotateTool::aspectRatio:
            for (const AspectRatioChoice& choice : m_config.aspectRatios) {
                auto* b = new QToolButton(bar);
                b->setText(choice.label);
                b->setCheckable(true);
                b->setAutoRaise(true);
                b->setFocusPolicy(Qt::NoFocus);
                b->setMinimumHeight(40);
                connect(b, &QToolButton::clicked, this, [this, choice] { chooseAspect(choice); });
                // The ratio buttons are only collected here. They get a row of their own once the
                // loop is done, so their place in cropTools does not put them among the other
                // tools.
                m_ratioButtons.emplace_back(choice.label, b);
            }
            break;
        case CropRotateTool::reset: {
            auto* b = toolButton(QStringLiteral("restore"), m_config.texts.reset, bar);
            connect(b, &QToolButton::clicked, this, [this] { resetGeometry(); });
            tools->addWidget(b);
            break;
        }
        }
    }
    tools->addStretch();
    column->addLayout(tools);
    if (!m_ratioButtons.empty()) {
        auto* ratios = new QHBoxLayout;
        ratios->addStretch();
        auto* label = new QLabel(m_config.texts.ratio, bar);
        ratios->addWidget(label);
        for (auto& [label_, b] : m_ratioButtons)
            ratios->addWidget(b);
        ratios->addStretch();
        column->addLayout(ratios);
    }
    return bar;
}

// Scales the source to fit the canvas in device pixels, never above its own size. For a 4000 by
// 2000 source and a 1000 by 800 area, k is the least of 1, 0.25 and 0.4, so 1000 by 500 is asked
// for. Rounding up keeps the decode from falling a pixel short.
QSize ImageEditor::screenDecodeSize() const {
    // Decode only as much as the surface shows; the final image decodes what it needs.
    QSizeF area = QSizeF(m_canvas->size()) * devicePixelRatioF();
    // A canvas this small has most likely not been laid out yet, so the whole screen stands in for
    // it, or a fixed size when there is no screen.
    if (area.width() < 64 || area.height() < 64)
        area =
            screen() ? QSizeF(screen()->size()) * screen()->devicePixelRatio() : QSizeF(1920, 1080);
    const double k =
        std::min({1.0, area.width() / m_sourceSize.width(), area.height() / m_sourceSize.height()});
    return QSize(int(std::ceil(m_sourceSize.width() * k)),
                 int(std::ceil(m_sourceSize.height() * k)));
}

// Does nothing while a decode is running, and the request is not queued: a later call has to ask
// again. It also stops once the decoded picture is as wide as the source, since no more detail can
// be had.
void ImageEditor::showDetail(double screenPixelsPerSourcePixel) {
    if (m_picture.isNull() || m_loading || m_picture.width() >= m_sourceSize.width())
        return;
    const double k = std::min(1.0, screenPixelsPerSourcePixel * devicePixelRatioF());
    // Zooming in or a larger window gets a sharper decode, up to the whole picture.
    if (m_sourceSize.width() * k > m_picture.width() * 1.1) {
        QCoro::Task<> loading = load(QSize(int(std::ceil(m_sourceSize.width() * k)),
                                           int(std::ceil(m_sourceSize.height() * k))));
        Q_UNUSED(loading);
    }
}

// Runs on the UI thread up to co_await, leaves the decoding to a worker and carries on here with
// the result. Callers drop the task and do not wait for it, so the editor may be destroyed in
// between; the guard has to be checked before any member is touched again.
QCoro::Task<> ImageEditor::load(QSize wanted) {
    if (m_sourceSize.isEmpty() || m_loading)
        co_return;
    QPointer<ImageEditor> guard(this);
    m_loading = true;
    QFuture<DecodedPicture> decoding = QtConcurrent::run(&decodeFor, m_bytes, wanted);
    DecodedPicture decoded = co_await std::move(decoding);
    if (!guard)
        co_return;
    m_loading = false;
    // A failed decode is reported only when there is nothing to show. If a sharper version fails,
    // the picture already on screen stays and no error is set.
    if (decoded.image.isNull()) {
        if (m_picture.isNull())
            m_error = decoded.error;
    } else if (decoded.image.width() > m_picture.width()) {
        // Only a wider picture replaces the current one, so a decode that brings no more detail
        // changes nothing. The source size is then taken from the decoder along with the pixels.
        m_picture = std::move(decoded.image);
        m_sourceSize = QSizeF(decoded.sourceSize);
    }
    m_canvas->invalidate();
    refresh();
}

void ImageEditor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_question->setGeometry(rect());
    if (!m_picture.isNull())
        showDetail(m_canvas->viewScale());
}

// Sets the widgets from the members and changes no edit state, so it can be called after any
// change. Methods that alter a member shown in the bars have to end here, or the buttons will show
// the old value.
void ImageEditor::refresh() {
    const bool ready = isReady() && !m_busy;
    const bool main = m_mode == ImageEditorMode::main;
    m_close->setIcon(
        namedIcon(main ? QStringLiteral("close") : QStringLiteral("arrow_back"), kInk));
    m_close->setToolTip(main ? QStringLiteral("Close") : m_config.texts.back);
    switch (m_mode) {
    case ImageEditorMode::main:
    case ImageEditorMode::text:
        m_title->setText(QString());
        break;
    case ImageEditorMode::paint:
        m_title->setText(m_config.texts.paintTool);
        break;
    case ImageEditorMode::cropRotate:
        m_title->setText(m_config.texts.cropTool);
        break;
    }
    m_undo->setEnabled(ready && m_edits.canUndo());
    m_redo->setEnabled(ready && m_edits.canRedo());
    m_done->setEnabled(ready);
    m_bars->setCurrentWidget(m_mode == ImageEditorMode::paint        ? m_paintBar
                             : m_mode == ImageEditorMode::cropRotate ? m_cropBar
                                                                     : m_mainBar);
    m_bars->setEnabled(ready);
    // The index is checked against the present layers before it is used, and the order of the &&
    // terms matters: the layer is only looked up once the index is known to be in range. Layers
    // that are not text get no action row.
    const bool layerChosen = main && m_selected && *m_selected < int(state().layers.size()) &&
                             std::holds_alternative<TextLayer>(state().layers[size_t(*m_selected)]);
    m_layerBar->setVisible(layerChosen);
    if (auto* rs = m_layerBar->findChild<QToolButton*>(QStringLiteral("rotateScale")))
        rs->setChecked(m_rotateScale);
    // In an exclusive group Qt ignores setChecked(false) on the checked button. The old mode's
    // button is released when the new one is checked, so the order of the loop does not matter.
    for (auto& [mode, b] : m_modeButtons)
        b->setChecked(mode == m_paintMode);
    for (auto& [rgb, swatch] : m_swatches)
        swatch->setChecked(m_paintColour.rgba() == rgb);
    if (auto* fill = m_paintBar->findChild<QToolButton*>(QStringLiteral("fill")))
        fill->setChecked(m_fill);
    // Apart from the original-ratio choice, the comparison is between optionals: a choice that has
    // no ratio is marked when m_ratio is empty.
    for (auto& [label, b] : m_ratioButtons) {
        bool chosen = false;
        for (const AspectRatioChoice& c : m_config.aspectRatios)
            if (c.label == label)
                chosen = c.original
                             ? (m_ratio &&
                                std::abs(*m_ratio - m_sourceSize.width() / m_sourceSize.height()) <
                                    1e-9 &&
                                state().geometry.turns % 2 == 0)
                             : c.ratio == m_ratio;
        b->setChecked(chosen);
    }
    if (m_tiltSlider) {
        // The slider shows the tilt rounded to tenths. A tilt of 3.27 puts it at 33, and without
        // the blocker its handler would see 3.3, find that it differs from the state and write it
        // back as a new edit.
        const QSignalBlocker block(m_tiltSlider);
        m_tiltSlider->setValue(int(std::lround(state().geometry.tilt * 10)));
    }
    if (auto* tilt = m_cropBar->findChild<QToolButton*>(QStringLiteral("tilt"))) {
        // The button listens to toggled, which setChecked() also emits, so without the blocker
        // this line would call setTiltLineMode() and from there refresh() again.
        const QSignalBlocker block(tilt);
        tilt->setChecked(m_tiltLine);
    }
    // This label only shows errors that come up while a picture is open, such as a failed final
    // render.
    m_message->setVisible(!m_error.isEmpty() && isReady());
    m_message->setText(m_error);
    m_canvas->setCursor(m_mode == ImageEditorMode::paint && m_paintMode == PaintMode::moveAndZoom
                            ? Qt::OpenHandCursor
                        : m_mode == ImageEditorMode::paint ? Qt::CrossCursor
                                                           : Qt::ArrowCursor);
    m_canvas->update();
}

// The common way in for a changed state. When the history does not take it, nothing is redrawn and
// no signal goes out, so a caller that also changed something outside the state has to call
// refresh() itself.
void ImageEditor::commit(ImageEditState next) {
    if (!m_edits.apply(std::move(next)))
        return;
    // Only an index past the end is dropped here. One that is still in range is kept even if it
    // now names another layer, so callers that shift the layers must clear or set the selection
    // themselves.
    if (m_selected && *m_selected >= int(state().layers.size()))
        m_selected.reset();
    m_canvas->invalidate();
    refresh();
    emit stateChanged();
}

// Choosing another layer, or none, ends the rotate and scale mode. Selecting the same layer again
// keeps it.
void ImageEditor::select(std::optional<int> layer) {
    if (layer != m_selected)
        m_rotateScale = false;
    m_selected = layer;
    refresh();
}

// Tools open only from the main mode, one at a time. The text tool has no mode of its own: it
// starts addText() and returns before the start of a tool is recorded.
void ImageEditor::openTool(ImageEditorTool tool) {
    if (!isReady() || m_busy || m_mode != ImageEditorMode::main)
        return;
    select(std::nullopt);
    switch (tool) {
    case ImageEditorTool::text: {
        QCoro::Task<> adding = addText();
        Q_UNUSED(adding);
        return;
    }
    case ImageEditorTool::cropRotate:
        m_mode = ImageEditorMode::cropRotate;
        m_tiltCropStart = state().geometry.crop;
        break;
    case ImageEditorTool::paint:
        m_mode = ImageEditorMode::paint;
        m_paintMode = m_config.initialPaintMode;
        break;
    default:
        return;
    }
    // What closeTool(false) goes back to. The index counts the steps to undo, and the copy of the
    // state shows whether undoing them was enough.
    m_toolStart = m_edits.index();
    m_toolStartState = state();
    m_canvas->resetView();
    refresh();
}

// With keep the edits simply stay in the history. Without it they are undone one step at a time: a
// tool opened at index 3 with four strokes made stands at 7, and four undos bring it back to 3.
// The loop also ends if undo() refuses.
void ImageEditor::closeTool(bool keep) {
    if (m_mode == ImageEditorMode::main)
        return;
    if (!keep) {
        while (m_edits.index() > m_toolStart && m_edits.undo()) {
        }
        // Past the history's limit the oldest steps go and the index no longer marks the
        // tool's start: the edit it opened on is put back as a step of its own.
        if (!(state() == m_toolStartState))
            m_edits.apply(m_toolStartState);
        m_selected.reset();
        m_canvas->invalidate();
    }
    m_question->hide();
    const ImageEditorMode closing = m_mode;
    m_mode = ImageEditorMode::main;
    m_tiltLine = false;
    m_canvas->resetView();
    refresh();
    // The mode is already main when the signal and then the callback go out, so a listener that
    // looks at the editor finds the tool closed. The callback is given the mode that was left.
    emit stateChanged();
    if (m_callbacks.onCloseEditor)
        m_callbacks.onCloseEditor(closing);
}

void ImageEditor::setPaintMode(PaintMode mode) {
    m_paintMode = mode;
    refresh();
}

void ImageEditor::setPaintColour(const QColor& colour) {
    m_paintColour = colour;
    refresh();
}

// The member keeps fractions but the slider does not. A width of 12.7 puts the slider at 12, and
// without the blocker valueChanged would call back with 12 and lose the 0.7.
void ImageEditor::setPaintWidth(double screenPixels) {
    m_paintWidth = std::clamp(screenPixels, 1.0, 40.0);
    if (m_widthSlider && m_widthSlider->value() != int(m_paintWidth)) {
        const QSignalBlocker block(m_widthSlider);
        m_widthSlider->setValue(int(m_paintWidth));
    }
}

void ImageEditor::setPaintOpacity(double opacity) {
    m_paintOpacity = std::clamp(opacity, 0.05, 1.0);
}

void ImageEditor::toggleFill() {
    m_fill = !m_fill;
    refresh();
}

// Undo is not held to the open tool: it can step back past the point where the tool was opened.
// Leaving with closeTool(false) then finds a state other than m_toolStartState and applies that
// one as a new step.
void ImageEditor::undo() {
    if (m_busy || !m_edits.undo())
        return;
    // The selection is an index, and after the step it could point to different words or to none.
    m_selected.reset();
    m_canvas->invalidate();
    refresh();
    emit stateChanged();
}

void ImageEditor::redo() {
    if (m_busy || !m_edits.redo())
        return;
    m_selected.reset();
    m_canvas->invalidate();
    refresh();
    emit stateChanged();
}

void ImageEditor::turn() {
    ImageEditState next = state();
    next.geometry = turned(next.geometry, m_sourceSize);
    // A fixed ratio turns with the picture: 16*9 becomes 9*16.
    if (m_ratio)
        m_ratio = 1.0 / *m_ratio;
    // The next tilt has to start from the turned crop. The one stored earlier belongs to the
    // picture's former orientation.
    m_tiltCropStart = next.geometry.crop;
    commit(std::move(next));
}

void ImageEditor::flip() {
    ImageEditState next = state();
    next.geometry = flippedOver(next.geometry, m_sourceSize);
    m_tiltCropStart = next.geometry.crop;
    commit(std::move(next));
}

// Works from the crop in m_tiltCropStart, not the current one, so passing through many angles does
// not build each crop on the last. Whatever else changes the crop has to update that member too,
// as turn(), flip() and chooseAspect() do.
void ImageEditor::setTilt(double degrees) {
    ImageEditState next = state();
    next.geometry = tilted(next.geometry, m_sourceSize, degrees, m_tiltCropStart);
    commit(std::move(next));
}

void ImageEditor::setTiltLineMode(bool on) {
    m_tiltLine = on;
    refresh();
}

// The ratio is width over height of the frame as turned now, so for the original choice a 3000 by
// 4000 frame gives 0.75. A choice without a ratio leaves the crop as it is and only lifts the
// constraint.
void ImageEditor::chooseAspect(const AspectRatioChoice& choice) {
    const QSizeF frame = turnedSize(m_sourceSize, state().geometry.turns);
    m_ratio = choice.original ? std::optional(frame.width() / frame.height()) : choice.ratio;
    ImageEditState next = state();
    if (m_ratio) {
        next.geometry.crop = aspectCrop(m_ratio, frame, next.geometry.tilt);
        // A crop that covers the whole frame is stored as an empty rectangle, the same value
        // resetGeometry() starts from, so that an uncropped picture has one form and compares
        // equal.
        if (next.geometry.crop == QRectF(QPointF(0, 0), frame))
            next.geometry.crop = QRectF();
    }
    m_tiltCropStart = next.geometry.crop;
    commit(std::move(next));
    // commit() returns early when the history takes no step, but m_ratio may have changed all the
    // same and the ratio buttons have to show it.
    refresh();
}

// Puts back the crop, turns and tilt in a single step that can be undone. The layers are not
// touched.
void ImageEditor::resetGeometry() {
    m_ratio.reset();
    m_tiltCropStart = QRectF();
    ImageEditState next = state();
    next.geometry = ImageGeometry{};
    commit(std::move(next));
    refresh();
}

// Ignored while the final image is being rendered. In a tool it compares with the state the tool
// opened on, so strokes made and then undone leave without a question; in the main mode any change
// in the history brings one up.
void ImageEditor::requestClose() {
    if (m_busy)
        return;
    if (m_mode != ImageEditorMode::main) {
        // Strokes and turns are work: Back never drops them without a word.
        if (state() == m_toolStartState)
            closeTool(false);
        else
            ask(Question::leaveTool);
        return;
    }
    if (m_edits.hasChanges()) {
        ask(Question::close);
        return;
    }
    if (m_callbacks.onCloseEditor)
        m_callbacks.onCloseEditor(ImageEditorMode::main);
}

void ImageEditor::ask(Question question) {
    m_asking = question;
    const bool leaving = question == Question::leaveTool;
    const ImageEditorTexts& t = m_config.texts;
    m_questionTitle->setText(leaving ? t.leaveToolTitle : t.closeTitle);
    m_questionText->setText(leaving ? t.leaveToolMessage : t.closeMessage);
    // The two messages can wrap to different heights, so the label's height is worked out anew for
    // each text at its fixed width.
    m_questionText->setMinimumHeight(m_questionText->heightForWidth(m_questionText->width()));
    m_questionOk->setText(leaving ? t.leaveToolOk : t.closeOk);
    m_question->setGeometry(rect());
    m_question->raise();
    m_question->show();
}

// The words come from a callback that may take as long as it likes, so the editor is checked for
// again after the wait. No layer, or one with empty text, adds nothing.
QCoro::Task<> ImageEditor::addText() {
    if (!m_callbacks.createTextLayer || !isReady())
        co_return;
    QPointer<ImageEditor> guard(this);
    QCoro::Task<std::optional<TextLayer>> asking = m_callbacks.createTextLayer();
    std::optional<TextLayer> layer = co_await std::move(asking);
    if (!guard || !layer || layer->text.isEmpty())
        co_return;
    // New words stand in the middle of what is shown.
    const ImageGeometry& g = state().geometry;
    // Layer positions are in source coordinates, while the centre of the crop is in frame
    // coordinates, so it is mapped back through the inverse transform.
    layer->position =
        sourceToFrame(g, m_sourceSize).inverted().map(effectiveCrop(g, m_sourceSize).center());
    ImageEditState next = state();
    next.layers.push_back(*layer);
    const int index = int(next.layers.size()) - 1;
    // The layer has to be in the state before it is selected: refresh() checks the index against
    // state() and would not show the action row for one past the end.
    commit(std::move(next));
    select(index);
}

QCoro::Task<> ImageEditor::editText(int index) {
    if (!m_callbacks.editTextLayer || index < 0 || index >= int(state().layers.size()))
        co_return;
    const TextLayer* current = std::get_if<TextLayer>(&state().layers[size_t(index)]);
    if (!current)
        co_return;
    QPointer<ImageEditor> guard(this);
    // A copy, because the pointer leads into the current state, which may be replaced while the
    // callback is waiting. The copy also serves to find the layer again afterwards.
    const TextLayer before = *current;
    QCoro::Task<std::optional<TextLayer>> asking = m_callbacks.editTextLayer(before);
    std::optional<TextLayer> changed = co_await std::move(asking);
    if (!guard || !changed)
        co_return;
    ImageEditState next = state();
    // The layers may have changed while the question was open: find the same words again.
    auto at = std::find(next.layers.begin(), next.layers.end(), ImageLayer(before));
    // The words were changed or removed in the meantime, so the answer has no layer to go to and
    // is dropped.
    if (at == next.layers.end())
        co_return;
    // Worked out before the erase below, which makes the iterator invalid.
    const int found = int(at - next.layers.begin());
    const bool emptied = changed->text.isEmpty();
    if (emptied)
        next.layers.erase(at); // emptied words are taken away
    else
        *at = *changed;
    commit(std::move(next));
    if (!emptied)
        select(found);
}

void ImageEditor::removeLayer(int index) {
    if (index < 0 || index >= int(state().layers.size()))
        return;
    ImageEditState next = state();
    next.layers.erase(next.layers.begin() + index);
    // Cleared before commit(), whose own check would not catch it: with three layers and the
    // second removed, index 1 is still in range but now names the former third.
    m_selected.reset();
    commit(std::move(next));
}

// Can only be switched on with a layer selected. The click has already flipped the button by
// itself, and refresh() sets it to what the member says.
void ImageEditor::toggleRotateScale() {
    m_rotateScale = !m_rotateScale && m_selected.has_value();
    refresh();
}

// In a tool this keeps the edits and returns to the main mode; only from there does it render the
// final image. While m_busy is set, refresh() turns off the bars, and undo, redo, opening tools
// and closing are refused.
QCoro::Task<> ImageEditor::done() {
    if (m_mode != ImageEditorMode::main) {
        closeTool(true);
        co_return;
    }
    if (m_busy || !isReady())
        co_return;
    QPointer<ImageEditor> guard(this);
    m_busy = true;
    // Clears the message of an earlier failed try before the new one starts.
    m_error.clear();
    refresh();
    QFuture<RenderedPhoto> rendering = QtConcurrent::run(&renderFor, m_bytes, state(), m_config);
    RenderedPhoto photo = co_await std::move(rendering);
    if (!guard)
        co_return;
    m_busy = false;
    // An empty result means the render failed. The editor stays open with its edits and shows the
    // error, and Done can be pressed again.
    if (photo.jpeg.isEmpty()) {
        m_error = photo.error;
        refresh();
        co_return;
    }
    refresh();
    // The image is handed over before the editor is reported closed. The handler may destroy the
    // editor, so the guard is checked once more before m_callbacks is read again.
    if (m_callbacks.onImageEditingComplete)
        m_callbacks.onImageEditingComplete(photo.jpeg);
    if (!guard)
        co_return;
    if (m_callbacks.onCloseEditor)
        m_callbacks.onCloseEditor(ImageEditorMode::main);
}

} // namespace orvane::platform

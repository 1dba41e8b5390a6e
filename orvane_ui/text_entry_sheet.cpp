/*
 * Lets the user type a text and choose its colour, box and size, with the typing field itself
 * serving as the preview. The choices are held in m_state: each control writes its own part there
 * and calls refresh(), which then sets the look of the field and the controls from the state. As
 * refresh() also moves the switch and the slider, it blocks their signals meanwhile. OK,
 * Ctrl+Enter and Remove close the sheet with a choice made by the state, while Cancel dismisses
 * it, and askForText() hands the outcome to its caller.
 */
#include "orvane_ui/text_entry_sheet.h"

#include "orvane_ui/dialogs.h"
#include "orvane_ui/icons.h"
#include "orvane_ui/text_field.h"
#include "orvane_ui/theme.h"
#include "orvane_ui/typography.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace orvane::ui {
namespace {

constexpr QRgb previewGrey = 0xFF424242;

// A rounded panel in one colour (none: transparent) around its layout.
class Panel : public QWidget {
public:
    Panel(double radius, QMargins inner, QWidget* parent = nullptr)
        : QWidget(parent), m_radius(radius) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(inner);
        layout->setSpacing(0);
    }
    void setFill(const QColor& fill) {
        m_fill = fill;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // A QColor never set is invalid, so a panel without setFill() paints nothing and what lies
        // behind shows through.
        if (!m_fill.isValid() || m_fill.alpha() == 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill);
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    double m_radius;
    QColor m_fill;
};

// One colour to choose: a 34 px circle, ringed in the primary colour when chosen.
class Swatch : public QAbstractButton {
public:
    Swatch(const edit::TextSwatch& swatch, QWidget* parent = nullptr)
        : QAbstractButton(parent), m_colour(QColor::fromRgba(swatch.colour)) {
        setCheckable(true);
        setFixedSize(34, 34);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(swatch.name);
        setToolTip(swatch.name);
    }
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ColorScheme& s = Theme::scheme();
        const double ring = isChecked() ? 3 : 1;
        const QColor edge =
            isChecked() ? s.primary : (s.outline.isValid() ? s.outline : s.onSurface);
        p.setPen(QPen(edge, ring));
        p.setBrush(m_colour);
        // A pen is drawn half on each side of its path, so the circle shrinks by half the ring.
        // With a 3 px ring it runs from 1.5 to 32.5, and the stroke ends exactly at 0 and 34.
        p.drawEllipse(QRectF(rect()).adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
        if (hasFocus()) {
            // Keyboard focus: a dot in the colour that reads on the swatch.
            p.setPen(Qt::NoPen);
            p.setBrush(edit::onColor(m_colour));
            p.drawEllipse(QRectF(rect()).center(), 4, 4);
        }
    }

private:
    QColor m_colour;
};

// Children in rows, wrapped to the width, `gap` apart both ways.
class WrapRow : public QWidget {
public:
    explicit WrapRow(int gap, QWidget* parent = nullptr) : QWidget(parent), m_gap(gap) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // The child is only adopted here and gets its place at the next resize. Its size must be
    // settled already, because rows are measured from size() and not from a size hint.
    void add(QWidget* child) {
        child->setParent(this);
        m_children.push_back(child);
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layoutFor(width, false); }
    // The preferred size is a single row: three 34 px children with a gap of 8 ask for 118 x 34.
    QSize sizeHint() const override {
        int w = 0;
        for (QWidget* c : m_children)
            w += c->width() + (w ? m_gap : 0);
        return {w, layoutFor(w, false)};
    }
    QSize minimumSizeHint() const override { return {34, 34}; }

protected:
    void resizeEvent(QResizeEvent*) override { layoutFor(width(), true); }

private:
    // Measures and, with apply, also moves the children, so the height promised by
    // heightForWidth() always fits the placing in resizeEvent(). For 34 px children, a gap of 8
    // and a width of 120, the third sits at x = 84 and ends at 118; the fourth would start at 126,
    // so it goes to x = 0, y = 42, and the height becomes 76. The test for x > 0 keeps a child
    // wider than the row from leaving an empty row above it.
    int layoutFor(int width, bool apply) const {
        int x = 0, y = 0, rowHeight = 0;
        for (QWidget* c : m_children) {
            const QSize size = c->size();
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += rowHeight + m_gap;
                rowHeight = 0;
            }
            if (apply)
                c->move(x, y);
            x += size.width() + m_gap;
            rowHeight = std::max(rowHeight, size.height());
        }
        return y + rowHeight;
    }
    int m_gap;
    std::vector<QWidget*> m_children;
};

// A row that flips its switch wherever it is tapped.
class SwitchRow : public QWidget {
public:
    SwitchRow(const QString& label, QAbstractButton* toggle, QWidget* parent = nullptr)
        : QWidget(parent), m_toggle(toggle) {
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(48);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        auto* text = new QLabel(label);
        text->setWordWrap(true);
        Typography::style(text, TextRole::bodyLarge);
        row->addWidget(text, 1);
        row->addWidget(toggle);
        toggle->setAccessibleName(label);
    }

protected:
    // Clicks on the label arrive here because a plain QLabel ignores them. The switch accepts its
    // own clicks, so they do not reach the row and flip it twice. click() makes the switch emit
    // its usual signals.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            m_toggle->click();
    }

private:
    QAbstractButton* m_toggle;
};

} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& s = Theme::scheme();
    // Inset by 1 so that the 2 px outline of the off state is not cut at the widget's edge.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const bool on = isChecked();
    p.setPen(on ? QPen(Qt::NoPen) : QPen(s.outline, 2));
    p.setBrush(on ? s.primary : s.surfaceContainerHighest);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double d = on ? 24 : 16;
    // The knob sits half a track height from its end, the centre of the rounded cap, so both knob
    // sizes stay evenly spaced inside it.
    const QPointF centre(on ? track.right() - track.height() / 2
                            : track.left() + track.height() / 2,
                         track.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(on ? s.onPrimary : s.outline);
    p.drawEllipse(centre, d / 2, d / 2);
    if (on) {
        const QRectF mark(centre.x() - 8, centre.y() - 8, 16, 16);
        p.setBrush(s.onPrimaryContainer);
        p.drawPath(iconPath(Icon::check, mark));
    }
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(s.primary, 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0,
                          height() / 2.0);
    }
}

// Controls are filled before their signals are connected, so that setting them up does not write
// back into m_state. The state has to exist first, as it decides the title, the text and whether
// Remove is offered.
TextEntrySheet::TextEntrySheet(std::optional<edit::TextChoice> start, QWidget* parent)
    : QWidget(parent), m_state(edit::TextEntryState::from(start)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(0);

    auto* title = new QLabel(m_state.title());
    Typography::style(title, TextRole::titleMedium);
    column->addWidget(title);
    column->addSpacing(12);

    auto* preview = new Panel(12, {12, 12, 12, 12});
    preview->setFill(QColor::fromRgba(previewGrey));
    auto* box = new Panel(8, {8, 4, 8, 4});
    m_preview = box;
    preview->layout()->addWidget(box);
    m_field = new GrowingTextEdit(1, 5);
    m_field->setAccessibleName("Text");
    m_field->setPlainText(m_state.text);
    m_field->moveCursor(QTextCursor::End);
    m_field->setCentred(true);
    m_field->setFormatter(OrvaneEmoji::formatter());
    m_field->installEventFilter(this);
    ModalEntry::autofocus(m_field);
    m_preview->layout()->addWidget(m_field);
    column->addWidget(preview);
    column->addSpacing(12);

    auto* swatches = new WrapRow(8);
    auto* group = new QButtonGroup(this);
    for (const edit::TextSwatch& swatch : edit::textSwatches) {
        auto* button = new Swatch(swatch);
        group->addButton(button);
        swatches->add(button);
        m_swatches.push_back(button);
        // clicked comes from the user and not from setChecked(), so refresh() can mark the chosen
        // swatch without ending up here again.
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            m_state.colour = static_cast<Swatch*>(button)->colour();
            refresh();
        });
    }
    column->addWidget(swatches);

    m_box = new ToggleSwitch;
    // toggled covers a click on the switch, the keyboard and a tap anywhere on its row.
    connect(m_box, &QAbstractButton::toggled, this, [this](bool on) {
        m_state.boxed = on;
        refresh();
    });
    column->addWidget(new SwitchRow("On a box of that colour", m_box));

    auto* sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(8);
    auto* sizeIcon = new IconView(Icon::textSize, Ink::onSurfaceVariant, 24);
    sizeIcon->setToolTip("Size");
    sizeRow->addWidget(sizeIcon);
    m_slider = new QSlider(Qt::Horizontal);
    // A slider holds whole numbers, so the size factor is stored times sliderScale. The range is
    // set before valueChanged is connected: a slider starts at 0, and a minimum above that moves
    // it at once, which would overwrite the size in m_state.
    m_slider->setRange(int(edit::TextEntryState::minSize * sliderScale),
                       int(edit::TextEntryState::maxSize * sliderScale));
    m_slider->setAccessibleName("Size");
    m_slider->setToolTip("Size");
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        m_state.sizeFactor = double(value) / sliderScale;
        refresh();
    });
    sizeRow->addWidget(m_slider, 1);
    column->addLayout(sizeRow);
    column->addSpacing(8);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    if (m_state.offersRemove()) {
        m_remove = textButton("Remove");
        m_remove->setIcon(makeIcon(Icon::trash, Ink::primary, 20));
        connect(m_remove, &QPushButton::clicked, this,
                [this] { ModalEntry::closeWith(this, m_state.removed()); });
        buttons->addWidget(m_remove);
    }
    buttons->addStretch(1);
    m_cancel = textButton("Cancel");
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (ModalEntry* entry = ModalEntry::of(this))
            entry->dismiss();
    });
    buttons->addWidget(m_cancel);
    buttons->addSpacing(8);
    m_ok = filledButton("OK");
    m_ok->setMinimumSize(88, 48);
    connect(m_ok, &QPushButton::clicked, this, &TextEntrySheet::done);
    buttons->addWidget(m_ok);
    column->addLayout(buttons);

    connect(m_field, &QTextEdit::textChanged, this, [this] {
        m_state.text = m_field->toPlainText();
        refresh();
    });
    // Comes last because refresh() reaches for the field, the swatches, the switch and the slider,
    // which must all exist by then.
    followTheme(this, [this] { refresh(); });
}

// Brings what is shown in line with m_state and may be called at any time after construction. The
// casts to Panel and Swatch hold because the constructor puts nothing else into m_preview and
// m_swatches.
void TextEntrySheet::refresh() {
    const QColor ink = m_state.ink();
    static_cast<Panel*>(m_preview)->setFill(m_state.boxed ? m_state.colour
                                                          : QColor(Qt::transparent));
    QFont font = Typography::font(TextRole::titleLarge, 600);
    const double titleSize = Typography::baseSize(TextRole::titleLarge) * Typography::scale();
    // Qt takes no pixel size below 1, so a size that rounds to 0 is raised.
    font.setPixelSize(std::max(1, qRound(m_state.previewFontSize(titleSize))));
    // This runs on each keystroke too, so an unchanged font is left alone. The document keeps a
    // default font of its own and is told separately.
    if (m_field->font() != font) {
        m_field->setFont(font);
        m_field->document()->setDefaultFont(font);
        m_field->updateGeometry();
    }
    // HexArgb keeps the alpha of the ink, which the plain "#rrggbb" form would drop.
    m_field->setStyleSheet(QString("QTextEdit { background: transparent; border: none;"
                                   " padding: 0; color: %1; }")
                               .arg(ink.name(QColor::HexArgb)));
    m_field->setHint("Type here", withAlpha(ink, 0.5));
    for (QAbstractButton* swatch : m_swatches) {
        // Compared as 8-bit rgba, so the way a QColor stores its parts does not matter. The group
        // is exclusive and ignores unchecking its checked button; the old swatch goes off when the
        // new one is checked. A colour that is not on offer at the start leaves them all
        // unchecked.
        const bool chosen = static_cast<Swatch*>(swatch)->colour().rgba() == m_state.colour.rgba();
        swatch->setChecked(chosen);
        // Repaints a swatch whose check did not change as well, because its edge takes its colour
        // from the theme.
        swatch->update();
    }
    {
        const QSignalBlocker block(m_box);
        m_box->setChecked(m_state.boxed);
    }
    {
        // Without the blocker, the rounded or clamped slider position would come back through
        // valueChanged and replace the exact size in m_state, though the user never touched the
        // slider.
        const QSignalBlocker block(m_slider);
        m_slider->setValue(qRound(m_state.sizeFactor * sliderScale));
    }
}

// When the state has no choice to give, OK ends the sheet just as Cancel does. The optional is
// unwrapped so that closeWith() gets a TextChoice, the type askForText() waits for.
void TextEntrySheet::done() {
    if (const std::optional<edit::TextChoice> choice = m_state.done())
        ModalEntry::closeWith(this, *choice);
    else if (ModalEntry* entry = ModalEntry::of(this))
        entry->dismiss();
}

bool TextEntrySheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Plain Enter passes on to the field and makes a new line. Returning true for Ctrl+Enter
        // keeps the key from a field whose sheet is closing.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            done();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// An empty result means that the sheet was left without a choice. Remove is not such a case: it
// closes with the value of m_state.removed(), so callers have to handle it as an answer.
QCoro::Task<std::optional<edit::TextChoice>> askForText(const QWidget* context,
                                                        std::optional<edit::TextChoice> start) {
    SheetBuilder builder = [start]() -> QWidget* { return new TextEntrySheet(start); };
    QCoro::Task<std::optional<edit::TextChoice>> shown =
        orvaneSheet<edit::TextChoice>(context, std::move(builder), false);
    co_return co_await std::move(shown);
}

} // namespace orvane::ui

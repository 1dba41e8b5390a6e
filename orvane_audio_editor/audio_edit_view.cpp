// The sound editor's widgets: built once, then made to show the state by refresh().
#include "orvane_audio_editor/audio_edit_page.h"
#include "orvane_audio_editor/audio_waveform.h"
#include "orvane_audio_editor/core/audio_keys.h"
#include "orvane_audio_editor/core/audio_log.h"
#include "orvane_edit/owned_task.h"
#include "orvane_ui/app_bar.h"
#include "orvane_ui/busy_overlay.h"
#include "orvane_ui/dialogs.h"
#include "orvane_ui/fold_card.h"
#include "orvane_ui/look.h"
#include "orvane_ui/text_entry_sheet.h"
#include "orvane_ui/text_size.h"
#include "orvane_ui/theme.h"
#include "orvane_ui/typography.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane::audio {
namespace {

// Material icon code points the kit's short list does not name.
namespace Glyph {
// The tools' own icons are in their table.
constexpr char16_t cut = 0xe14e, equalizer = 0xe01d, volumeUp = 0xe050, tune = 0xe429,
                   speed = 0xe9e4, undo = 0xe166, redo = 0xe15a, zoomIn = 0xe8ff, zoomOut = 0xe900,
                   selectAll = 0xe162, deselect = 0xe14c, spectrogram = 0xe1b8, waveform = 0xe6e1;
} // namespace Glyph

ui::Icon icon(char16_t glyph) {
    return ui::Icon(glyph);
}

// The label starts without a parent; the layout it is added to gives it one, and with that an
// owner. Wrapping is on by default, so a caller whose text must stay on one line has to turn it
// off, as build() does for the position.
QLabel* bodyLabel(const QString& text, ui::TextRole role = ui::TextRole::bodyMedium) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    ui::Typography::style(label, role);
    return label;
}

// The button shows no words, so the tip doubles as the accessible name; without it a screen reader
// would have nothing to read out.
QToolButton* barIcon(char16_t glyph, const QString& tip) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(ui::makeIcon(icon(glyph), ui::Ink::onSurface, 24));
    button->setIconSize({24, 24});
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

// Tool buttons in as many columns (up to three) as the width holds: the list never needs a
// sideways scroll, whatever the window's width and the text size.
class ToolGrid : public QWidget {
public:
    explicit ToolGrid(QWidget* parent = nullptr)
        : QWidget(parent), m_layout(new QGridLayout(this)) {
        m_layout->setContentsMargins(0, 4, 0, 4);
        m_layout->setHorizontalSpacing(8);
        m_layout->setVerticalSpacing(8);
        // Ignored makes the layout disregard the grid's preferred width, so the buttons adapt to
        // the width given and never ask for more.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // Takes the button into the grid at the current column count; the grid layout makes this
    // widget its parent. Each call lays out all the buttons again, which is fine for a short list
    // filled once. The width is judged later, in reflow().
    void add(QPushButton* button) {
        m_buttons.push_back(button);
        place(m_columns);
    }
    int columns() const { return m_columns; }
    // The minimum width is zero so that the scroll area can shrink the list to its viewport.
    // Reporting the layout's own width would hold the list wider than a narrow window, and the
    // columns would never get the chance to drop.
    QSize minimumSizeHint() const override { return {0, m_layout->minimumSize().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        reflow();
    }
    bool event(QEvent* event) override {
        // A new text size changes the buttons' widths.
        if (event->type() == QEvent::LayoutRequest)
            reflow();
        return QWidget::event(event);
    }

private:
    // Picks the column count from the widest shown button, as all columns are equally wide. It
    // runs on resizes and on layout requests, and leaves the layout alone unless the count
    // changes.
    void reflow() {
        int widest = 0;
        // isHidden() looks at the button's own flag, not at whether it is on screen, so buttons in
        // a card that is not showing still count towards the width.
        for (QPushButton* b : m_buttons)
            if (!b->isHidden())
                widest = std::max(widest, b->sizeHint().width());
        const int spacing = m_layout->horizontalSpacing();
        // N columns need N widths and N-1 gaps, so one gap is added to the width before dividing.
        // With a widest button of 150 and a gap of 8, a width of 466 gives 474 / 158 = 3 columns,
        // while 465 gives 2. With no shown button there is nothing to divide by, and 3 is used.
        const int fits = widest > 0 ? (width() + spacing) / (widest + spacing) : 3;
        const int columns = std::clamp(fits, 1, 3);
        // This test also ends the loop: place() changes the layout, which posts another
        // LayoutRequest, and that one finds the same count and stops here.
        if (columns != m_columns)
            place(columns);
    }
    // Empties the grid and fills it again row by row in the order the buttons were added. A hidden
    // button keeps its cell, so showing or hiding one moves none of the others.
    void place(int columns) {
        m_columns = columns;
        for (QPushButton* b : m_buttons)
            m_layout->removeWidget(b);
        // QGridLayout keeps a column's stretch even after its widgets have gone, so unused columns
        // are set back to 0. With two columns the stretches are 1, 1, 0; a leftover 1 would
        // reserve an empty third of the width.
        for (int c = 0; c < 3; ++c)
            m_layout->setColumnStretch(c, c < columns ? 1 : 0);
        int n = 0;
        for (QPushButton* b : m_buttons) {
            // A button may be narrower than its text wants rather than push the list wider.
            b->setMinimumWidth(0);
            b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            // Button 4 (counting from 0) in three columns goes to row 4 / 3 = 1, column 4 % 3 = 1.
            m_layout->addWidget(b, n / columns, n % columns);
            ++n;
        }
    }
    QGridLayout* m_layout;
    std::vector<QPushButton*> m_buttons;
    int m_columns = 3;
};

// Icon sizes follow the text size.
int scaled(int size) {
    // For example 18 at a text scale of 1.5 gives 27.
    return qRound(size * ui::Typography::scale());
}

} // namespace

// Makes every widget and connection before any state is shown. refresh(), restyleIcons() and
// placeViewButtons() use the members set here, so the order matters: the cards fill m_tools before
// restyleIcons() runs at the end.
void AudioEditPage::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_undo = barIcon(Glyph::undo, "Undo");
    m_redo = barIcon(Glyph::redo, "Redo");
    connect(m_undo, &QToolButton::clicked, this,
            [this] { orvane::edit::startOwned(this, lcSound(), "sound edit", undo()); });
    connect(m_redo, &QToolButton::clicked, this,
            [this] { orvane::edit::startOwned(this, lcSound(), "sound edit", redo()); });
    m_done = new ui::OrvaneBarConfirm("Done", ui::Icon::check, [this] {
        orvane::edit::startOwned(this, lcSound(), "sound edit", done());
    });
    std::vector<ui::BarItem> actions;
    actions.push_back(static_cast<QWidget*>(m_undo));
    actions.push_back(static_cast<QWidget*>(m_redo));
    actions.push_back(static_cast<QWidget*>(m_done));
    // The title names the file being edited; what the page is stays at hand as its tooltip.
    m_appBar = new ui::OrvaneAppBar(QFileInfo(m_path).fileName(), true, std::move(actions), this);
    m_appBar->setTitleToolTip("Edit sound");
    layout->addWidget(m_appBar);

    m_stack = new QStackedWidget;
    layout->addWidget(m_stack, 1);

    auto* centre = new QWidget;
    auto* centreColumn = new QVBoxLayout(centre);
    centreColumn->addStretch(1);
    m_spinner = new ui::OrvaneBusyDot(centre, 36);
    centreColumn->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_centreMessage = bodyLabel(QString(), ui::TextRole::bodyLarge);
    m_centreMessage->setAlignment(Qt::AlignCenter);
    m_centreMessage->setContentsMargins(24, 0, 24, 0);
    centreColumn->addWidget(m_centreMessage);
    centreColumn->addStretch(1);
    // Added first, so this is stack page 0, for loading and for failure to load; the editor added
    // later is page 1. refresh() switches between them by these numbers.
    m_stack->addWidget(centre);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 8, 12, 0);
    column->setSpacing(6);
    m_waveform = new SoundWaveform;
    m_waveform->setFixedHeight(160);
    // The waveform holds the focus for the keys; buttons pressed with the mouse leave it there.
    m_waveform->setFocusPolicy(Qt::StrongFocus);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // The callbacks turn gestures into calls on the page. The waveform is shown the result when
    // refresh() hands it the window, selection and play position from m_state, so the state stays
    // the one source for what is drawn.
    m_waveform->onView = [this](TimeSpan w) { setView(w); };
    m_waveform->onSelect = [this](std::optional<SoundSpan> s) { select(s); };
    m_waveform->onSeek = [this](SoundTime t) { moveTo(t); };
    // The ruler sits right on the view whose times it gives.
    auto* ruled = new QVBoxLayout;
    ruled->setSpacing(2);
    m_ruler = new SoundRuler;
    ruled->addWidget(m_ruler);
    ruled->addWidget(m_waveform);
    column->addLayout(ruled);
    m_overview = new SoundOverview;
    m_overview->setFixedHeight(40);
    m_overview->onView = [this](TimeSpan w) { setView(w); };
    column->addWidget(m_overview);

    m_viewRow = new QGridLayout;
    m_viewRow->setHorizontalSpacing(10);
    m_viewRow->setVerticalSpacing(4);
    m_play = new QToolButton;
    // The fixed 48 pixels go with the 24 pixel corner radius in the style sheet refresh() sets:
    // half the side makes the button round. A change to one needs a change to the other.
    m_play->setFixedSize(48, 48);
    m_play->setIconSize({28, 28});
    m_play->setObjectName("playButton");
    connect(m_play, &QToolButton::clicked, this, [this] { playPause(); });
    m_viewRow->addWidget(m_play, 0, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_positionLabel = bodyLabel(QString(), ui::TextRole::titleMedium);
    // Times are read as a whole: the line is never broken inside one.
    m_positionLabel->setWordWrap(false);
    m_selectionLabel = bodyLabel(QString());
    texts->addWidget(m_positionLabel);
    texts->addWidget(m_selectionLabel);
    // A QLabel has no clicked signal, so the page watches the events of both readouts through its
    // event filter.
    for (QLabel* readout : {m_positionLabel, m_selectionLabel}) {
        readout->setCursor(Qt::PointingHandCursor);
        readout->setToolTip("Type the selection's start and end");
        readout->installEventFilter(this);
    }
    m_viewRow->addLayout(texts, 0, 1);
    m_viewRow->setColumnStretch(1, 1);
    m_viewButtons = new QWidget;
    auto* viewButtons = new QHBoxLayout(m_viewButtons);
    viewButtons->setContentsMargins(0, 0, 0, 0);
    viewButtons->setSpacing(4);
    m_zoomOut = ui::textButton("Zoom out");
    m_zoomIn = ui::textButton("Zoom in");
    m_selectAll = ui::textButton("Select all");
    m_spectrogramButton = ui::textButton("Spectrogram");
    // One button names the view it switches to, as Select all names what it does.
    connect(m_spectrogramButton, &QPushButton::clicked, this,
            [this] { showSpectrogram(!m_state.spectrogram); });
    connect(m_zoomOut, &QPushButton::clicked, this,
            [this] { setView(zoomWindowBy(m_state.view.window, 2, length())); });
    connect(m_zoomIn, &QPushButton::clicked, this,
            [this] { setView(zoomWindowBy(m_state.view.window, 0.5, length())); });
    // The choice is made from the state at the moment of the click. Any selection, even a short
    // one, is cleared first; selecting the whole sound then takes a second click. refresh() words
    // the button by the same test.
    connect(m_selectAll, &QPushButton::clicked, this, [this] {
        if (m_state.view.selection)
            select(std::nullopt);
        else
            select(TimeSpan{TimeMs(0), length()});
    });
    m_zoomOut->setIcon(ui::makeIcon(icon(Glyph::zoomOut), ui::Ink::primary, 18));
    m_zoomIn->setIcon(ui::makeIcon(icon(Glyph::zoomIn), ui::Ink::primary, 18));
    viewButtons->addStretch(1);
    // The accessible name is also where the page keeps each button's words while its text is
    // blank. placeViewButtons() measures and restores the text from it, and refresh() compares
    // against it, so it must always hold the current wording.
    m_zoomOut->setAccessibleName("Zoom out");
    m_zoomIn->setAccessibleName("Zoom in");
    m_selectAll->setAccessibleName("Select all");
    m_spectrogramButton->setAccessibleName("Spectrogram");
    m_zoomOut->setToolTip("Zoom out (Ctrl+-)");
    m_zoomIn->setToolTip("Zoom in (Ctrl++)");
    for (QPushButton* b : {m_zoomOut, m_zoomIn, m_selectAll, m_spectrogramButton}) {
        b->setFocusPolicy(Qt::TabFocus);
        // Icons only until the page knows it has room for the words.
        b->setText(QString());
        viewButtons->addWidget(b);
    }
    m_play->setFocusPolicy(Qt::TabFocus);
    // Below the times to begin with, so they never make a narrow window wider; they move up
    // beside the times once the page knows there is room.
    m_viewRow->addWidget(m_viewButtons, 1, 0, 1, 3);
    column->addLayout(m_viewRow);

    m_busy = new ui::BusyOverlay(ui::BusyOverlay::Look::row, QStringLiteral("Cancel"));
    column->addWidget(m_busy);

    m_messageLabel = bodyLabel(QString());
    ui::followColour(m_messageLabel, [](const ui::ColorScheme& s) { return s.error; });
    column->addWidget(m_messageLabel);

    auto* scroll = new QScrollArea;
    m_toolScroll = scroll;
    // A click on a slider or a label in the list hands the focus to the nearest holder that
    // takes clicks; the list must not be it, or the arrows would scroll it instead of
    // moving the play line. Tab still reaches the controls inside, and the wheel scrolls.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    auto* cards = new QVBoxLayout(list);
    cards->setContentsMargins(0, 4, 0, 12);
    cards->setSpacing(8);
    // Adds one fold card and remembers it in m_cards in the order of the calls. The output card
    // has to stay last, because refresh() writes the current settings into the subtitle of
    // m_cards.back().
    auto addCard = [&](const char* key, char16_t glyph, const char* title, QWidget* body,
                       const QString& subtitle) {
        auto* card = new ui::OrvaneFoldCard(key, icon(glyph), title, body);
        card->setSubtitle(subtitle);
        cards->addWidget(card);
        m_cards.push_back(card);
    };
    addCard("audio_edit.tools.edit", Glyph::cut, "Edit", buildEditCard(),
            "Cut, copy, paste, delete, trim, silence, split");
    addCard("audio_edit.tools.effects", Glyph::tune, "Effects", buildEffectsCard(),
            "Fades, loudness, noise, bass and treble, echo and more");
    addCard("audio_edit.tools.output", Glyph::speed, "Volume, speed and pitch", buildOutputCard(),
            QString());
    cards->addStretch(1);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    list->setStyleSheet("background: transparent;");
    column->addWidget(scroll, 1);
    m_stack->addWidget(content);
    // Both remembered looks are forgotten before refresh(), which would otherwise skip the redraw.
    // m_playLook records only playing and dark, so a change of colours between two dark themes
    // would go unnoticed without the reset.
    connect(&ui::Theme::instance(), &ui::Theme::changed, this, [this] {
        m_playLook = -1;
        m_selectAllShowsNone.reset();
        restyleIcons();
        refresh();
    });
    // placeViewButtons() comes last because it measures the buttons with the icons and words the
    // calls before it have set. The play button keeps its fixed size, so m_playLook needs no reset
    // here.
    connect(&ui::TextSize::current(), &ui::TextSize::changed, this, [this] {
        m_selectAllShowsNone.reset();
        restyleIcons();
        refresh();
        placeViewButtons();
    });
    restyleIcons();
}

// The tools' and the view buttons' icons, at the size the text is drawn.
void AudioEditPage::restyleIcons() {
    // Select all gets only its icon size here. Its picture depends on the selection and is drawn
    // by refresh(), which is why callers reset m_selectAllShowsNone before the two calls.
    const ui::Ink colour = ui::Ink::primary;
    const int size = scaled(18);
    for (const auto& [id, button] : m_tools) {
        // m_tools holds only ids and buttons, so the glyph is looked up in the tool table by id.
        for (const SoundTool& tool : soundTools())
            if (tool.id == id)
                button->setIcon(ui::makeIcon(icon(tool.glyph), colour, size));
        button->setIconSize({size, size});
    }
    m_zoomOut->setIcon(ui::makeIcon(icon(Glyph::zoomOut), colour, size));
    m_zoomIn->setIcon(ui::makeIcon(icon(Glyph::zoomIn), colour, size));
    // The icon shows the view a click switches to: the waveform while the spectrogram is on, and
    // the other way round. refresh() uses the same rule.
    m_spectrogramButton->setIcon(ui::makeIcon(
        icon(m_state.spectrogram ? Glyph::waveform : Glyph::spectrogram), colour, size));
    for (QPushButton* b : {m_zoomOut, m_zoomIn, m_selectAll, m_spectrogramButton})
        b->setIconSize({size, size});
}

// The zoom and selection buttons stand beside the times while both fit, else on a line of
// their own below, so the times are never squeezed.
void AudioEditPage::placeViewButtons() {
    // A resize can arrive before build() has made the row; there is nothing to place then.
    if (!m_viewRow)
        return;
    // The 24 is the content column's left and right margins, 12 each. The stack's width is used
    // because it follows the window, whatever the row itself currently asks for.
    const int room = m_stack->width() - 24;
    // With words the three need this much; on a line of their own and still too wide, they
    // show their icons only (their names stay as tooltips and for screen readers).
    int withWords = 0;
    // Each button is measured with its words even while it shows only an icon, then given back
    // what it showed. Measuring the icon alone would make the words seem to fit and the row would
    // flip back and forth. The 4 is the spacing between the buttons.
    for (QPushButton* b : {m_zoomOut, m_zoomIn, m_selectAll, m_spectrogramButton}) {
        const QString shown = b->text();
        if (shown != b->accessibleName())
            b->setText(b->accessibleName());
        withWords += std::max(b->sizeHint().width(), b->minimumSizeHint().width()) + 4;
        if (shown != b->text())
            b->setText(shown);
    }
    // The words are tested against a whole line, not against the space beside the times. So in a
    // middling width the buttons move below and keep their words, and only a width too small for
    // that line drops them.
    const bool iconsOnly = withWords > room;
    for (QPushButton* b : {m_zoomOut, m_zoomIn, m_selectAll, m_spectrogramButton}) {
        const QString words = b->accessibleName();
        if (b->text() != (iconsOnly ? QString() : words))
            b->setText(iconsOnly ? QString() : words);
        // With the text blank the tooltip is the only visible name, so it follows the current
        // words. The zoom buttons keep theirs fixed to go on naming the keys.
        b->setToolTip(b == m_zoomOut  ? QString("Zoom out (Ctrl+-)")
                      : b == m_zoomIn ? QString("Zoom in (Ctrl++)")
                                      : words);
    }
    const QFontMetrics metrics(m_positionLabel->font());
    // The selection line is measured by a sample text rather than by what it says now, so making
    // or clearing a selection does not move the buttons. The sample also leaves room for that text
    // before there is a selection.
    const int times = std::max(
        metrics.horizontalAdvance(m_positionLabel->text()),
        m_selectionLabel->fontMetrics().horizontalAdvance("Selected 0:00.00 – 0:00.00 (0:00.00)"));
    // The texts must be settled before this line, since the size hint of the button box depends on
    // them. The 20 is the two gaps of 10 between the row's three columns. For example 48 + 250 +
    // 390 + 20 = 708, so a room of 600 sends the buttons below.
    const int wanted = m_play->width() + times + m_viewButtons->sizeHint().width() + 20;
    const bool below = wanted > room;
    const int index = m_viewRow->indexOf(m_viewButtons);
    int row = 0, col = 0, rows = 0, cols = 0;
    m_viewRow->getItemPosition(index, &row, &col, &rows, &cols);
    // The row the buttons stand in is read back from the layout, so no separate flag can disagree
    // with it. If they are already in the right place the layout is left untouched.
    if (below == (row == 1))
        return;
    m_viewRow->removeWidget(m_viewButtons);
    // Below, the box spans all three columns; beside the times it takes the third, and the stretch
    // on column 1 pushes it to the right edge.
    if (below)
        m_viewRow->addWidget(m_viewButtons, 1, 0, 1, 3);
    else
        m_viewRow->addWidget(m_viewButtons, 0, 2);
}

void AudioEditPage::resizeEvent(QResizeEvent* event) {
    ui::Page::resizeEvent(event);
    placeViewButtons();
}

// The buttons of one card, from the tool table in its order.
void AudioEditPage::addTools(QWidget* box, ToolCard card) {
    // The cast is unchecked: the box must be a ToolGrid, as it is in both callers.
    auto* grid = static_cast<ToolGrid*>(box);
    for (const SoundTool& tool : soundTools()) {
        // A tool that keeps its result as a new sound gets no button when m_keepAsNew is empty, so
        // that has to be set before build(). Such a tool is then absent from m_tools too.
        if (tool.card != card || (tool.keepsAsNew && !m_keepAsNew))
            continue;
        const QString label = QString::fromUtf8(tool.label);
        QPushButton* button = ui::outlinedButton(label);
        button->setAccessibleName(label);
        button->setFocusPolicy(Qt::TabFocus);
        // The tooltip only tells of the key, written the way the platform writes it; nothing is
        // bound to the key here.
        if (tool.shortcut)
            button->setToolTip(QStringLiteral("%1 (%2)").arg(
                label, QKeySequence(QString::fromLatin1(tool.shortcut))
                           .toString(QKeySequence::NativeText)));
        grid->add(button);
        // The handler takes a copy of the id, because the loop's reference does not outlive the
        // loop while the connection does.
        const ToolId id = tool.id;
        connect(button, &QPushButton::clicked, this, [this, id] {
            orvane::edit::startOwned(this, lcSound(), "sound edit", useTool(id));
        });
        m_tools.emplace_back(id, button);
    }
}

QWidget* AudioEditPage::buildEditCard() {
    auto* box = new ToolGrid;
    addTools(box, ToolCard::edit);
    return box;
}

QWidget* AudioEditPage::buildEffectsCard() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(
        bodyLabel("Each works on the selection, or on the whole sound when nothing is selected."));
    auto* box = new ToolGrid(body);
    addTools(box, ToolCard::effects);
    column->addWidget(box);
    // What the last Loudness step measured, and the A/B switch of the last clean-up.
    m_loudnessLabel = bodyLabel(QString());
    m_loudnessLabel->setObjectName("loudnessResult");
    m_loudnessLabel->hide();
    column->addWidget(m_loudnessLabel);
    m_compare = ui::outlinedButton("Hear the original");
    m_compare->setObjectName("compare");
    m_compare->setFocusPolicy(Qt::TabFocus);
    m_compare->setToolTip("Switch between the sound before the clean-up and after it (A/B)");
    m_compare->hide();
    connect(m_compare, &QPushButton::clicked, this, [this] { switchOriginal(); });
    column->addWidget(m_compare, 0, Qt::AlignLeft);
    return body;
}

QWidget* AudioEditPage::buildOutputCard() {
    // Kept as a member so that refresh() can disable all the settings at once while the page is
    // busy.
    m_outputBody = new QWidget;
    auto* column = new QVBoxLayout(m_outputBody);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(
        bodyLabel("Heard while it plays; put on the whole sound when you click Done."));

    // Builds a heading line with its value on the right. The label is handed back through the
    // pointer reference, and refresh() fills in its text.
    auto settingRow = [&](char16_t glyph, const QString& title, QLabel*& value) {
        auto* line = new QHBoxLayout;
        auto* picture = new ui::IconView(icon(glyph), ui::Ink::primary, 20);
        line->addWidget(picture);
        line->addWidget(bodyLabel(title, ui::TextRole::titleSmall));
        line->addStretch(1);
        value = bodyLabel(QString(), ui::TextRole::titleSmall);
        line->addWidget(value);
        column->addLayout(line);
    };
    auto slider = [&](int lower, int upper, const QString& name) {
        auto* s = new QSlider(Qt::Horizontal);
        s->setRange(lower, upper);
        s->setAccessibleName(name);
        // Dragged with the pointer, a slider leaves the keys where they were (the waveform's
        // play line); it takes Home, End and the arrows only when reached with Tab.
        s->setFocusPolicy(Qt::TabFocus);
        column->addWidget(s);
        return s;
    };

    settingRow(Glyph::volumeUp, "Volume", m_volumeValue);
    // Sliders hold whole numbers, so each stands for steps of its setting. Volume counts tenths: 1
    // to 30 is 10% to 300%, and 10 is the recorded level. The handlers below and refresh() must
    // convert in exactly opposite ways.
    m_volume = slider(1, 30, "Volume");
    column->addWidget(bodyLabel("Above 100% makes it louder than it was recorded."));
    settingRow(Glyph::speed, "Speed Adjustment", m_speedValue);
    // Steps of 0.05 from 0.5: position 0 is 0.5×, 10 is 1× and 30 is 2×.
    m_speed = slider(0, 30, "Speed Adjustment");
    auto* switchRow = new QHBoxLayout;
    m_keepPitch = new ui::ToggleSwitch;
    m_keepPitch->setAccessibleName("Keep Original Pitch");
    switchRow->addWidget(m_keepPitch);
    switchRow->addWidget(bodyLabel("Keep Original Pitch", ui::TextRole::titleSmall), 1);
    column->addLayout(switchRow);
    m_keepPitchLine = bodyLabel(QString());
    column->addWidget(m_keepPitchLine);
    m_savedLength = bodyLabel(QString());
    column->addWidget(m_savedLength);
    settingRow(Glyph::equalizer, "Pitch", m_pitchValue);
    // Whole semitones, an octave down to an octave up.
    m_pitch = slider(-12, 12, "Pitch");

    // What the kept undo history takes on disk, beside the way back to the untouched sound.
    m_historyLine = bodyLabel(QString());
    column->addWidget(m_historyLine);
    m_backToRecording = ui::outlinedButton("Back to the recording");
    connect(m_backToRecording, &QPushButton::clicked, this,
            [this] { orvane::edit::startOwned(this, lcSound(), "sound edit", backToRecording()); });
    column->addWidget(m_backToRecording, 0, Qt::AlignLeft);

    // Wraps a small setter into a slider handler: it copies the current settings, changes one
    // field and passes the whole set to setSettings(), so the other fields stay as they are.
    auto changed = [this](auto apply) {
        return [this, apply](int value) {
            OutputSettings s = m_state.settings;
            apply(s, value);
            // A slider moved by keys or the wheel is let go at once.
            auto* slider = qobject_cast<QSlider*>(sender());
            // sender() is valid only while the signal is being delivered, so this must stay a
            // direct call. The flag is false while the handle is held; the release then calls
            // keepDraft(), so a drag is kept once rather than at each step.
            setSettings(s, slider && !slider->isSliderDown());
        };
    };
    connect(m_volume, &QSlider::valueChanged, this,
            changed([](OutputSettings& s, int v) { s.volume = v / 10.0; }));
    connect(m_speed, &QSlider::valueChanged, this,
            changed([](OutputSettings& s, int v) { s.speed = 0.5 + v * 0.05; }));
    connect(m_pitch, &QSlider::valueChanged, this,
            changed([](OutputSettings& s, int v) { s.semitones = v; }));
    for (QSlider* s : {m_volume, m_speed, m_pitch})
        connect(s, &QSlider::sliderReleased, this, [this] { keepDraft(); });
    // A switch has no drag, so its change counts as finished at once.
    connect(m_keepPitch, &QAbstractButton::toggled, this, [this](bool on) {
        OutputSettings s = m_state.settings;
        s.keepPitch = on;
        setSettings(s, true);
    });
    return m_outputBody;
}

// Returns null for a tool that got no button, so callers have to check. The list is short and a
// plain search is enough.
QPushButton* AudioEditPage::toolButton(ToolId id) const {
    for (const auto& [toolId, button] : m_tools)
        if (toolId == id)
            return button;
    return nullptr;
}

// Lists the labels in table order, leaving out buttons hidden themselves; a button is not left out
// because a parent is out of view.
QStringList AudioEditPage::toolLabels() const {
    QStringList labels;
    for (const auto& [id, button] : m_tools)
        if (!button->isHidden())
            labels << button->text();
    return labels;
}

// Writes the whole of m_state into the widgets and can be called at any time after build(). It
// must not set off edits of its own, so the controls that report changes are blocked while they
// are set.
void AudioEditPage::refresh() {
    const bool isBusy = busy();
    const bool hasSound = m_state.sound.has_value();
    const ui::ColorScheme& scheme = ui::Theme::scheme();
    m_stack->setCurrentIndex(hasSound ? 1 : 0);
    // Without a sound, no message means it is still loading and the spinner shows; a message takes
    // its place. Once there is a sound, messages go to the line under the view row instead.
    m_spinner->setVisible(!hasSound && !m_state.message);
    m_centreMessage->setVisible(!hasSound && m_state.message);
    m_centreMessage->setText(m_state.message.value_or(QString()));

    m_undo->setEnabled(hasSound && !isBusy && m_state.history.canUndo());
    m_backToRecording->setEnabled(hasSound && !isBusy && m_state.history.canGoBackToRecording());
    // One history entry is not counted as a step: four entries give 3. The size is cast to int
    // before subtracting, so an empty history gives -1, raised to 0, and not a huge unsigned
    // number.
    m_historyLine->setText(historyText(std::max(int(m_state.history.entries().size()) - 1, 0),
                                       m_state.history.usedBytes(), m_state.history.budget()));
    m_redo->setEnabled(hasSound && !isBusy && m_state.history.canRedo());
    m_done->button()->setEnabled(hasSound && !isBusy);
    // Everything below reads *m_state.sound, which must not be touched while it is empty.
    if (!hasSound)
        return;

    const SoundWav& sound = *m_state.sound;
    const ViewState& view = m_state.view;
    for (SoundWaveform* w : {m_waveform}) {
        w->setSound(sound.peaks, sound.length, int(sound.rate));
        w->setWindow(view.window);
        w->setPlay(view.play);
        w->setSelection(view.selection);
    }
    requestSamples();
    m_ruler->setWindow(view.window);
    const QString viewWords = m_state.spectrogram ? QString("Waveform") : QString("Spectrogram");
    // The accessible name is compared, not the text, since the text is blank when only icons fit.
    // The words set here may turn out not to fit, and placeViewButtons() then blanks them again.
    if (m_spectrogramButton->accessibleName() != viewWords) {
        m_spectrogramButton->setAccessibleName(viewWords);
        m_spectrogramButton->setText(viewWords);
        m_spectrogramButton->setIcon(
            ui::makeIcon(icon(m_state.spectrogram ? Glyph::waveform : Glyph::spectrogram),
                         ui::Ink::primary, scaled(18)));
        placeViewButtons();
    }
    requestSpectrogram();
    m_overview->setSound(sound.peaks, sound.length);
    m_overview->setWindow(view.window);
    m_overview->setPlay(view.play);
    m_overview->setSelection(view.selection);

    m_play->setEnabled(!isBusy && m_state.source);
    // Icons and style are redrawn only when they change: this runs on every tick of the
    // play line.
    const int playLook = (m_state.playing ? 1 : 0) | (ui::Theme::isDark() ? 2 : 0);
    if (playLook != m_playLook) {
        m_playLook = playLook;
        m_play->setIcon(ui::makeIcon(m_state.playing ? ui::Icon::pause : ui::Icon::play,
                                     ui::Ink::onPrimary, 28));
        // The disabled colour is partly transparent, so it is written with HexArgb; the plain
        // colour name would lose the alpha.
        m_play->setStyleSheet(
            QString("QToolButton { background: %1; border: none; border-radius: 24px; }"
                    "QToolButton:disabled { background: %2; }")
                .arg(scheme.primary.name(),
                     ui::withAlpha(scheme.onSurface, 0.12).name(QColor::HexArgb)));
    }
    m_play->setToolTip(m_state.playing ? "Pause" : view.selection ? "Play the selection" : "Play");
    m_play->setAccessibleName(m_play->toolTip());
    // The precision follows the length of the visible window, and the position, total and
    // selection share it so that they can be compared at a glance.
    const int decimals = timeDecimals(view.window.length());
    m_positionLabel->setText(timeText(roundedMs(view.play), decimals) + " of " +
                             timeText(sound.length, decimals));
    m_selectionLabel->setText(selectionText(view.selection, decimals));
    const QString selectWords = view.selection ? "Select none" : "Select all";
    if (m_selectAll->accessibleName() != selectWords) {
        m_selectAll->setAccessibleName(selectWords);
        m_selectAll->setText(selectWords);
        placeViewButtons();
    }
    // The remembered value is optional: when empty it equals neither true nor false, so the icon
    // is drawn on the first run and after each reset.
    if (m_selectAllShowsNone != view.selection.has_value()) {
        m_selectAllShowsNone = view.selection.has_value();
        m_selectAll->setIcon(ui::makeIcon(icon(view.selection ? Glyph::deselect : Glyph::selectAll),
                                          ui::Ink::primary, scaled(18)));
    }

    m_messageLabel->setVisible(m_state.message.has_value());
    m_messageLabel->setText(m_state.message.value_or(QString()));

    // Disabling the pressed tool hands the focus on, and the list would scroll to wherever
    // it lands: the list stays where the user left it.
    QScrollBar* toolsBar = m_toolScroll->verticalScrollBar();
    const int scrolled = toolsBar->value();
    for (const auto& [id, tool] : m_tools)
        tool->setEnabled(!isBusy);
    // Mixing down to mono has no use for a sound with one channel, so the button is hidden then.
    // The channels can change with an edit, so this is decided anew on each refresh.
    if (QPushButton* mono = toolButton(ToolId::makeMono))
        mono->setVisible(sound.channels > 1);
    m_loudnessLabel->setVisible(m_state.loudnessResult.has_value());
    m_loudnessLabel->setText(m_state.loudnessResult.value_or(QString()));
    m_compare->setVisible(m_state.original.has_value());
    m_compare->setEnabled(!isBusy && m_originalSource != 0);
    const QString compareWords = m_state.hearingOriginal ? QStringLiteral("Hear the clean-up")
                                                         : QStringLiteral("Hear the original");
    if (m_compare->text() != compareWords) {
        m_compare->setText(compareWords);
        m_compare->setAccessibleName(compareWords);
    }

    const OutputSettings& s = m_state.settings;
    m_outputBody->setEnabled(!isBusy);
    // The position is put back only after both the tools and the output settings have been
    // switched, as either can move the focus.
    toolsBar->setValue(scrolled);
    {
        // Without the blockers, setting a slider would report a change and write its rounded
        // position back into the settings. A speed of 1.23 lands on qRound(14.6) = 15, which would
        // come back as 1.25.
        const QSignalBlocker a(m_volume), b(m_speed), c(m_pitch), d(m_keepPitch);
        m_volume->setValue(qRound(s.volume * 10));
        // Undoes the handler's 0.5 + v * 0.05. Rounding is needed because the division can land
        // just under a whole number, and cutting it off would show the slider one step too low.
        m_speed->setValue(qRound((s.speed - 0.5) / 0.05));
        m_pitch->setValue(qRound(s.semitones));
        m_keepPitch->setChecked(s.keepPitch);
    }
    m_volumeValue->setText(percentLabel(s.volume));
    m_volume->setToolTip(percentLabel(s.volume));
    m_speedValue->setText(speedLabel(s.speed));
    m_speed->setToolTip(speedLabel(s.speed));
    m_pitchValue->setText(pitchLabel(s.semitones));
    m_pitch->setToolTip(pitchLabel(s.semitones));
    m_keepPitchLine->setText(
        s.keepPitch
            ? "The pitch stays as recorded at every speed."
            : "The pitch moves with the speed: 2× is an octave higher, 0.5× an octave lower.");
    // A faster sound is shorter: 60 s at 1.5× is saved as 60000 / 1.5 = 40000 ms, or 40 s. The
    // slider keeps the speed at 0.5 or above, so it never sets a divisor of zero.
    m_savedLength->setText(
        "Saved length: " + timeText(TimeMs(std::llround(double(sound.length.count()) / s.speed))) +
        ".");
    // The last card is the output card, by the order of the calls in build(). Its subtitle lets
    // the settings be read while the card is folded.
    m_cards.back()->setSubtitle(percentLabel(s.volume) + " · " + speedLabel(s.speed) + " · " +
                                pitchLabel(s.semitones));
}

} // namespace orvane::audio

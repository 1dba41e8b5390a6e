/*
 * Builds two forms: a sheet for one track's times, level and layer, and a dialog asking how long
 * new photos should show. The sheet keeps typed times and the level to itself and hands them over
 * in a TrackAnswer when it closes through Done or the editor button, whereas a layer move changes
 * the edit state at once. In both, input handlers update the held values or read the widgets, and
 * a refresh method then brings labels and buttons into line, so it must run after anything they
 * depend on changes.
 */
#include "orvane_video_editor_advanced/track_sheet.h"

#include "orvane_ui/icons.h"
#include "orvane_ui/modal.h"
#include "orvane_ui/theme.h"
#include "orvane_ui/typography.h"
#include "orvane_video_editor_advanced/core/media_placing.h"

#include <QButtonGroup>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace orvane::timeline {
namespace {

// refresh swaps this icon with the next one as a sound's level leaves or reaches zero.
constexpr char16_t kVolumeOnIcon = 0xe050;
constexpr char16_t kVolumeOffIcon = 0xe04f;
constexpr char16_t kOpacityIcon = 0xe91c;
constexpr char16_t kLayersIcon = 0xe53b;
constexpr char16_t kDownIcon = 0xe5db;
constexpr char16_t kUpIcon = 0xe5d8;
constexpr char16_t kEditIcon = 0xe3c9;
constexpr char16_t kTimerIcon = 0xe425;

// Made without a parent: the layout it is added to gives it one, and with it an owner.
QLabel* small(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    ui::Typography::style(label, ui::TextRole::bodySmall);
    return label;
}

// A dense time field: its label above, "s" after it.
QWidget* timeField(const QString& label, QLineEdit*& field) {
    // The box comes back without a parent, and the caller's layout takes it over.
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* caption = new QLabel(label);
    ui::Typography::style(caption, ui::TextRole::labelMedium);
    column->addWidget(caption);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    // The field is handed back through the reference, which is how the constructor gets m_start,
    // m_end and m_length.
    field = new QLineEdit;
    // The caption is not tied to the field as its buddy, so a screen reader needs the name set
    // here.
    field->setAccessibleName(label);
    // Only a hint to on-screen keyboards. Other characters can still be typed, so the text has to
    // be checked where it is read.
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    row->addWidget(field, 1);
    row->addWidget(new QLabel(QStringLiteral("s")));
    column->addLayout(row);
    return box;
}

QToolButton* arrowButton(char16_t icon, const QString& tip) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setToolTip(tip);
    // The button shows only an icon, so the tip doubles as its name for screen readers.
    button->setAccessibleName(tip);
    button->setIcon(ui::makeIcon(ui::Icon(icon), ui::Ink::onSurfaceVariant, 22));
    button->setIconSize(QSize(22, 22));
    return button;
}

} // namespace

TrackEditSheet::TrackEditSheet(TrackPtr track, double origin,
                               std::function<MediaEditState*()> state,
                               std::function<void()> onChange, QWidget* parent)
    : QWidget(parent), m_track(std::move(track)), m_state(std::move(state)),
      m_onChange(std::move(onChange)) {
    // Read through the member: the track parameter was moved from in the initialiser list and must
    // not be used here.
    const EditTrack& t = *m_track;
    const bool sound = t.kind == TrackKind::audio;
    // Layer 0 is the base video; 1 and up are pictures lying over it, and only these get the layer
    // row below.
    const bool overlay = t.layer >= 1;
    m_fields = TrackSheetFields::of(t, origin);
    // One number serves both kinds: volume for a sound, opacity for anything else.
    m_level = sound ? t.volume : t.opacity;
    // A NaN or infinite level has no meaningful rounding to a slider step or a percentage, so it
    // falls back to 1, which is 100 %.
    if (!std::isfinite(m_level))
        m_level = 1;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(12);

    m_title = new QLabel;
    m_title->setWordWrap(true);
    // Room for two lines of text, so a long file name cannot push the fields down.
    m_title->setMaximumHeight(
        QFontMetrics(ui::Typography::font(ui::TextRole::titleMedium)).lineSpacing() * 2);
    ui::Typography::style(m_title, ui::TextRole::titleMedium);
    column->addWidget(m_title);

    auto* times = new QHBoxLayout;
    times->setSpacing(8);
    times->addWidget(timeField(QStringLiteral("Start"), m_start));
    times->addWidget(timeField(QStringLiteral("End"), m_end));
    times->addWidget(timeField(QStringLiteral("Length"), m_length));
    column->addLayout(times);
    // The first texts are set before the handlers are connected below, so filling the fields does
    // not count as typing.
    m_start->setText(m_fields.start);
    m_end->setText(m_fields.end);
    m_length->setText(m_fields.length);
    // Each field keeps the others consistent; the programme's own writes do not echo.
    auto follow = [this] {
        // Copied into the three handlers below, each of which first passes the typed text to
        // m_fields. A field whose text is already right is left alone, because setText would throw
        // the cursor to the end while the user is still typing in it.
        const QSignalBlocker a(m_start), b(m_end), c(m_length);
        if (m_start->text() != m_fields.start)
            m_start->setText(m_fields.start);
        if (m_end->text() != m_fields.end)
            m_end->setText(m_fields.end);
        if (m_length->text() != m_fields.length)
            m_length->setText(m_fields.length);
    };
    // textEdited is emitted for the user's typing and not for setText, so one field's update does
    // not run another field's handler.
    connect(m_start, &QLineEdit::textEdited, this, [this, follow](const QString& text) {
        m_fields.typeStart(text);
        follow();
    });
    connect(m_end, &QLineEdit::textEdited, this, [this, follow](const QString& text) {
        m_fields.typeEnd(text);
        follow();
    });
    connect(m_length, &QLineEdit::textEdited, this, [this, follow](const QString& text) {
        m_fields.typeLength(text);
        follow();
    });

    // A still picture has no length of its own to be cut, repeated or held, so it gets no such
    // note.
    if (!t.isStill)
        column->addWidget(small(sound ? QStringLiteral("Longer than the sound repeats it; shorter "
                                                       "cuts it.")
                                      : QStringLiteral("Longer than the video holds its last "
                                                       "frame; shorter cuts it.")));

    auto* levelRow = new QHBoxLayout;
    levelRow->setSpacing(8);
    m_levelIcon = new ui::IconView(ui::Icon(kOpacityIcon), ui::Ink::onSurfaceVariant, 22);
    levelRow->addWidget(m_levelIcon);
    auto* levelLabel = new QLabel(sound ? QStringLiteral("Volume") : QStringLiteral("Opacity"));
    levelRow->addWidget(levelLabel);
    m_slider = new QSlider(Qt::Horizontal);
    // Named apart from the timeline's own volume slider, which the sheet lies over.
    m_slider->setAccessibleName(sound ? QStringLiteral("Volume of this sound")
                                      : QStringLiteral("Opacity of this photo"));
    // 80 steps to 200 % for a sound, 40 steps to 100 % for a picture: 2.5 % each.
    m_slider->setRange(0, sound ? 80 : 40);
    // Set before the handler is connected, for two reasons. refresh needs labels that do not exist
    // yet, and m_level must keep its exact value until the user moves the slider: 0.333 shows as
    // step 13 but is still answered as 0.333, not 0.325. A level past the range is clamped in the
    // slider alone.
    m_slider->setValue(int(std::lround(m_level * 40)));
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        // The reverse of the step count above: step 50 gives 1.25, shown as 125 %.
        m_level = value / 40.0;
        refresh();
    });
    levelRow->addWidget(m_slider, 1);
    m_levelText = new QLabel;
    // A fixed width keeps the slider from changing its length as the text goes from "5%" to
    // "100%".
    m_levelText->setFixedWidth(44);
    m_levelText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    levelRow->addWidget(m_levelText);
    column->addLayout(levelRow);

    if (!sound)
        column->addWidget(small(t.layer == 0
                                    ? QStringLiteral("Less opacity fades the video toward black.")
                                    : QStringLiteral("Less opacity lets the layers under it show "
                                                     "through.")));

    // Without this row m_layerText is not created here, and refresh tests it before touching the
    // row's widgets.
    if (overlay) {
        auto* layerRow = new QHBoxLayout;
        layerRow->setSpacing(8);
        auto* icon = new ui::IconView(ui::Icon(kLayersIcon), ui::Ink::onSurfaceVariant, 20);
        layerRow->addWidget(icon);
        m_layerText = new QLabel;
        layerRow->addWidget(m_layerText, 1);
        m_lower = arrowButton(kDownIcon, QStringLiteral("Lower (under the next)"));
        m_higher = arrowButton(kUpIcon, QStringLiteral("Higher (on top of the next)"));
        // The arrows act on the edit state at once and are not part of the answer the sheet closes
        // with.
        connect(m_lower, &QToolButton::clicked, this, [this] { moveLayer(false); });
        connect(m_higher, &QToolButton::clicked, this, [this] { moveLayer(true); });
        layerRow->addWidget(m_lower);
        layerRow->addWidget(m_higher);
        column->addLayout(layerRow);
    }

    // isStill is tested before the kind of track, so a photo gets its own wording and only what is
    // neither still nor sound is called a video.
    m_editor = ui::outlinedButton(t.isStill ? QStringLiteral("Edit the photo…")
                                  : sound   ? QStringLiteral("Edit the sound…")
                                            : QStringLiteral("Edit the video (text, captions, "
                                                               "crop, trim)…"));
    m_editor->setIcon(ui::makeIcon(ui::Icon(kEditIcon), ui::Ink::primary, 18));
    // Closes with the same values as Done and only adds the wish to open the editor, so what was
    // typed is handed over too.
    connect(m_editor, &QPushButton::clicked, this,
            [this] { ui::ModalEntry::closeWith(this, answer(true)); });
    column->addWidget(m_editor);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = ui::textButton(QStringLiteral("Cancel"));
    // Cancel calls dismiss and builds no answer. The modal is looked up at the click, and a sheet
    // that stands in none ignores it.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (ui::ModalEntry* modal = ui::ModalEntry::of(this))
            modal->dismiss();
    });
    buttons->addWidget(cancel);
    m_done = ui::filledButton(QStringLiteral("Done"));
    m_done->setMinimumSize(96, 44);
    connect(m_done, &QPushButton::clicked, this,
            [this] { ui::ModalEntry::closeWith(this, answer(false)); });
    buttons->addWidget(m_done);
    column->addLayout(buttons);
    // Comes last because refresh writes to the title, the icon and the level text, which must all
    // exist by then.
    refresh();
}

// The end is left out because it follows from the start and the length. m_level is the held value,
// not the slider's rounded step.
TrackAnswer TrackEditSheet::answer(bool openEditor) const {
    return {m_fields.startAnswer(), m_fields.lengthAnswer(), m_level, openEditor};
}

void TrackEditSheet::moveLayer(bool up) {
    // The state is fetched anew for each use and not kept, since the callback may be unset or
    // return null.
    MediaEditState* state = m_state ? m_state() : nullptr;
    // A false result means that nothing moved, so neither the sheet nor the page has anything to
    // update.
    if (!state || !state->moveLayer(m_track, up))
        return;
    // The sheet shows its new layer number before the page is told of the change.
    refresh();
    if (m_onChange)
        m_onChange();
}

void TrackEditSheet::refresh() {
    // The track is read again on each call, because moveLayer may have given it another layer
    // number.
    const EditTrack& t = *m_track;
    const bool sound = t.kind == TrackKind::audio;
    // The name is filled in last, so a file name that itself contains "%1" is shown as it is.
    m_title->setText(t.layer >= 1 ? QStringLiteral("Photo layer #%1: %2").arg(t.layer).arg(t.name)
                                  : t.name);
    // Comparing with exactly 0 works because the slider's step 0 gives 0 / 40.0, which is exactly
    // zero.
    const char16_t icon = sound ? (m_level == 0 ? kVolumeOffIcon : kVolumeOnIcon) : kOpacityIcon;
    m_levelIcon->setIcon(ui::Icon(icon));
    m_levelText->setText(QStringLiteral("%1%").arg(std::lround(m_level * 100)));
    const MediaEditState* state = m_state ? m_state() : nullptr;
    const EditProject* project = state ? &state->project() : nullptr;
    // With no edit state the layer row keeps its last text and buttons; the title and the level
    // above need only the track.
    if (m_layerText && project) {
        const auto layers = project->layers();
        m_layerText->setText(QStringLiteral("Layer #%1 of %2  ·  higher shows on top")
                                 .arg(t.layer)
                                 .arg(layers.size()));
        // The empty test must come first, as front and back may not be called on an empty list.
        // With layers 1 to 3, layer 2 can go both ways, while layer 3 can only go lower.
        m_lower->setEnabled(!layers.empty() && t.layer > layers.front());
        m_higher->setEnabled(!layers.empty() && t.layer < layers.back());
    }
}

// The photo length dialog -------------------------------------------------------------------

struct PhotoLengthDialog::Parts {
    // These widgets are built apart from the dialog because its base class takes the content and
    // the buttons in its constructor, which runs before any member of the dialog is set. The
    // struct only carries the pointers across and deletes nothing.
    QWidget* content = nullptr;
    QLineEdit* field = nullptr;
    QRadioButton* forLength = nullptr;
    QRadioButton* untilEnd = nullptr;
    QLabel* error = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* next = nullptr;

    static Parts make(int count, const QString& fitTo) {
        Parts p;
        p.content = new QWidget;
        auto* column = new QVBoxLayout(p.content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        p.forLength = new QRadioButton(QStringLiteral("For a length"));
        // Checked before any handler is connected; the dialog's constructor calls refresh itself
        // to match this choice.
        p.forLength->setChecked(true);
        column->addWidget(p.forLength);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(28, 0, 0, 0);
        p.field = new QLineEdit(QStringLiteral("5"));
        // The preset 5 is selected, so the first digit typed replaces it instead of being added to
        // it.
        p.field->selectAll();
        p.field->setAccessibleName(QStringLiteral("seconds"));
        p.field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        ui::ModalEntry::autofocus(p.field);
        row->addWidget(p.field, 1);
        row->addWidget(new QLabel(QStringLiteral("seconds")));
        column->addLayout(row);
        // Starts empty: refresh gives it its text and hides it while the input is valid.
        p.error = new QLabel;
        p.error->setContentsMargins(28, 0, 0, 0);
        p.error->setStyleSheet(QStringLiteral("color: %1;").arg(ui::Theme::scheme().error.name()));
        ui::Typography::style(p.error, ui::TextRole::bodySmall);
        column->addWidget(p.error);
        p.untilEnd = new QRadioButton(QStringLiteral("Until the end of ") + fitTo);
        column->addWidget(p.untilEnd);
        // A single photo has nothing to share the time with, so the note appears from two photos
        // on.
        if (count >= 2) {
            auto* subtitle =
                new QLabel(QStringLiteral("One after another, sharing the time left equally"));
            subtitle->setContentsMargins(28, 0, 0, 0);
            subtitle->setWordWrap(true);
            ui::Typography::style(subtitle, ui::TextRole::bodySmall);
            column->addWidget(subtitle);
        }
        // The group lets only one of the two be checked at a time. It belongs to the content
        // widget and goes with it.
        auto* group = new QButtonGroup(p.content);
        group->addButton(p.forLength);
        group->addButton(p.untilEnd);
        p.cancel = ui::textButton(QStringLiteral("Cancel"));
        p.next = ui::filledButton(QStringLiteral("Next"));
        return p;
    }
};

// Runs Parts::make first and passes its result on, so the widgets exist when the base class is
// constructed.
PhotoLengthDialog::PhotoLengthDialog(int count, const QString& fitTo, QWidget* parent)
    : PhotoLengthDialog(Parts::make(count, fitTo), count, fitTo, parent) {}

// fitTo is unnamed because its text is already in the radio button that make built.
PhotoLengthDialog::PhotoLengthDialog(Parts parts, int count, const QString&, QWidget* parent)
    : ui::OrvaneDialogFrame(ui::DialogIcon{ui::Icon(kTimerIcon), std::nullopt},
                            photoLengthTitle(count), parts.content, {parts.cancel, parts.next},
                            parent),
      m_field(parts.field), m_forLength(parts.forLength), m_untilEnd(parts.untilEnd),
      m_next(parts.next), m_error(parts.error) {
    connect(parts.cancel, &QPushButton::clicked, this, [this] {
        if (ui::ModalEntry* modal = ui::ModalEntry::of(this))
            modal->dismiss();
    });
    connect(m_next, &QPushButton::clicked, this, &PhotoLengthDialog::next);
    // The field has no validator, so Enter arrives here with wrong text too, even while the Next
    // button is disabled; next therefore checks the input itself.
    connect(m_field, &QLineEdit::returnPressed, this, &PhotoLengthDialog::next);
    connect(m_field, &QLineEdit::textChanged, this, &PhotoLengthDialog::refresh);
    // Listening to one radio button is enough: choosing either one toggles both.
    connect(m_forLength, &QRadioButton::toggled, this, &PhotoLengthDialog::refresh);
    // Sets the error text and the Next button for the preset input before anything is typed.
    refresh();
}

void PhotoLengthDialog::next() {
    // Without an answer the dialog stays open, and the error from refresh tells why.
    if (const auto seconds = photoLengthAnswer(m_field->text(), m_untilEnd->isChecked()))
        ui::ModalEntry::closeWith(this, *seconds);
}

void PhotoLengthDialog::refresh() {
    const auto error = photoLengthError(m_field->text(), m_untilEnd->isChecked());
    // The length can be typed only while it is the chosen way. Its text stays in the field, so
    // switching back brings it back.
    m_field->setEnabled(m_forLength->isChecked());
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    // Follows the same check as the message, so Next is disabled exactly while an error is shown.
    m_next->setEnabled(!error);
}

} // namespace orvane::timeline

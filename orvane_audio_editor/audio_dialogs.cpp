/*
 * Builds the audio editor's modal questions and hands their answers back through coroutines. Each
 * ask function wraps a dialog builder in a lambda, passes it to ui::orvaneDialog with the answer's
 * type and awaits the result. The controls hold the user's choice until Apply, which reads them,
 * converts the values and closes the ModalEntry with a std::any; Cancel dismisses the entry
 * instead. Two agreements hold this together: the object names given to controls match the names
 * looked up on Apply, and the type put in the std::any is the one the ask function names.
 */
#include "orvane_audio_editor/audio_dialogs.h"

#include "orvane_audio_editor/core/audio_edit_rules.h"
#include "orvane_audio_editor/core/sound_loudness.h"
#include "orvane_ui/dialogs.h"
#include "orvane_ui/theme.h"
#include "orvane_ui/typography.h"

#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace orvane::audio {
namespace {

constexpr auto kTune = ui::Icon(0xe429);

// A labelled slider over the question's steps; the line follows the slider.
QWidget* sliderBlock(const NumberQuestion& question, const QString& name) {
    // The slider works in whole steps from 0 to divisions, not in the question's own unit; indexOf
    // and valueAt translate between the two. Whoever reads the slider later has to go through
    // valueAt as well.
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    auto* line = new QLabel(question.line(question.initial));
    line->setObjectName(name + "Line");
    ui::Typography::style(line, ui::TextRole::bodyLarge);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(name);
    slider->setAccessibleName(question.label);
    slider->setRange(0, question.divisions);
    slider->setValue(question.indexOf(question.initial));
    slider->setToolTip(question.format(question.initial));
    // The question is captured by value because the dialog lives on after the caller's reference
    // may have ended. The connection is made after setValue, so the first text and tooltip are set
    // by hand above.
    QObject::connect(slider, &QSlider::valueChanged, line, [line, slider, question](int index) {
        const double value = question.valueAt(index);
        line->setText(question.line(value));
        slider->setToolTip(question.format(value));
    });
    column->addWidget(line);
    column->addWidget(slider);
    return block;
}

// Makes the Cancel and Apply buttons for dialogs in which any state of the controls is a valid
// answer. `value` runs only when Apply is clicked and receives the entry's panel, under which it
// finds its controls by name.
std::vector<QWidget*> cancelApply(std::function<std::any(QWidget*)> value) {
    QPushButton* cancel = ui::textButton("Cancel");
    QPushButton* apply = ui::filledButton("Apply");
    // Enter on the slider or a typed number applies, as in any desktop dialog.
    ui::ModalEntry::markDefault(apply);
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] {
        // The entry is looked up on the click, since the buttons are made before the dialog that
        // will hold them.
        if (ui::ModalEntry* entry = ui::ModalEntry::of(cancel))
            entry->dismiss();
    });
    QObject::connect(apply, &QPushButton::clicked, apply, [apply, value] {
        ui::ModalEntry* entry = ui::ModalEntry::of(apply);
        if (entry)
            entry->close(value(entry->panel()));
    });
    std::vector<QWidget*> actions;
    actions.push_back(cancel);
    actions.push_back(apply);
    return actions;
}

QString dB(double value) {
    return decibelLabel(value);
}

// Describes one tone slider: -12 to 12 dB in 24 divisions is one step per decibel, starting at 0,
// the middle of the track. Bass and treble share it and differ only in the label.
NumberQuestion bassQuestion(const QString& label) {
    return {QString(), label, -12, 12, 24, 0, &dB};
}

} // namespace

QWidget* numberQuestionDialog(const NumberQuestion& question) {
    auto value = [question](QWidget* root) -> std::any {
        auto* slider = root->findChild<QSlider*>("value");
        // The line's label is named "valueLine", so the name "value" finds the slider alone.
        // Without a slider the answer is the initial value, still a double as askSoundNumber
        // expects.
        return slider ? question.valueAt(slider->value()) : question.initial;
    };
    return new ui::OrvaneDialogFrame(ui::DialogIcon{kTune, std::nullopt}, question.title,
                                     sliderBlock(question, "value"), cancelApply(value));
}

QWidget* bassTrebleDialog() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sliderBlock(bassQuestion("Bass"), "bass"));
    column->addWidget(sliderBlock(bassQuestion("Treble"), "treble"));
    // A slider that is not found leaves its field of BassTreble as constructed. Treble is read
    // with the bass question because both sliders were built on the same scale; giving one of them
    // another range means changing it both where it is built and here.
    auto value = [](QWidget* root) -> std::any {
        BassTreble chosen;
        if (auto* bass = root->findChild<QSlider*>("bass"))
            chosen.bass = bassQuestion("Bass").valueAt(bass->value());
        if (auto* treble = root->findChild<QSlider*>("treble"))
            chosen.treble = bassQuestion("Treble").valueAt(treble->value());
        return chosen;
    };
    return new ui::OrvaneDialogFrame(ui::DialogIcon{ui::Icon::graphicEq, std::nullopt},
                                     "Bass and treble", content, cancelApply(value));
}

QWidget* loudnessDialog(const ffmpeg::LoudnessReading& measured) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* now = new QLabel(QStringLiteral("Measured: ") + loudnessLine(measured));
    now->setObjectName("measured");
    now->setWordWrap(true);
    ui::Typography::style(now, ui::TextRole::bodyLarge);
    column->addWidget(now);
    auto* group = new QButtonGroup(content);
    // Button ids double as indexes into loudnessPresets(), and the user's own target takes the
    // next free one: with three presets they are 0, 1 and 2, and the own target is 3.
    int id = 0;
    for (const LoudnessPreset& preset : loudnessPresets()) {
        auto* choice = new QRadioButton(QString::fromUtf8(preset.label));
        choice->setObjectName(QStringLiteral("preset%1").arg(id));
        group->addButton(choice, id++);
        column->addWidget(choice);
    }
    // Needs at least one preset, as the own-target button has not joined the group yet. With one
    // button checked from the start, the exclusive group always has a choice for Apply to read.
    group->button(0)->setChecked(true);
    auto* ownRow = new QHBoxLayout;
    auto* own = new QRadioButton(QStringLiteral("Your own target"));
    own->setObjectName("own");
    group->addButton(own, id);
    auto* typed = new QLineEdit;
    typed->setObjectName("target");
    typed->setAccessibleName(QStringLiteral("Target in LUFS"));
    typed->setPlaceholderText(QStringLiteral("\u221218"));
    auto* unit = new QLabel(QStringLiteral("LUFS"));
    ownRow->addWidget(own);
    ownRow->addWidget(typed, 1);
    ownRow->addWidget(unit);
    column->addLayout(ownRow);
    auto* problem = new QLabel;
    problem->setObjectName("problem");
    problem->setWordWrap(true);
    ui::Typography::style(problem, ui::TextRole::bodyMedium);
    problem->setStyleSheet(QStringLiteral("color: %1").arg(ui::Theme::scheme().error.name()));
    problem->hide();
    column->addWidget(problem);
    auto* ceiling = new QLabel(QStringLiteral("One gain for the whole range; true peaks stay "
                                              "under \u22121 dBTP."));
    ceiling->setWordWrap(true);
    ui::Typography::style(ceiling, ui::TextRole::bodyMedium);
    column->addWidget(ceiling);
    // Typing a target means that one.
    QObject::connect(typed, &QLineEdit::textEdited, own, [own, problem] {
        // Checking this button unchecks the preset through the group. textEdited reports only the
        // user's edits, not text set by code.
        own->setChecked(true);
        problem->hide();
    });

    // These buttons are not made by cancelApply, whose Apply closes the dialog on every click;
    // here Apply must be able to refuse and stay open.
    QPushButton* cancel = ui::textButton("Cancel");
    QPushButton* apply = ui::filledButton("Apply");
    ui::ModalEntry::markDefault(apply);
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] {
        if (ui::ModalEntry* entry = ui::ModalEntry::of(cancel))
            entry->dismiss();
    });
    const int ownId = id;
    QObject::connect(apply, &QPushButton::clicked, apply, [apply, group, typed, problem, ownId] {
        ui::ModalEntry* entry = ui::ModalEntry::of(apply);
        if (!entry)
            return;
        const int chosen = group->checkedId();
        // With a preset chosen, whatever is in the text field is ignored, even if it would not
        // parse.
        if (chosen != ownId) {
            entry->close(std::any(loudnessPresets()[std::size_t(chosen)].lufs));
            return;
        }
        // A typo stays in the field, told what it takes, rather than closing the dialog.
        if (const std::optional<double> target = parseLoudnessTarget(typed->text())) {
            entry->close(std::any(*target));
            return;
        }
        problem->setText(loudnessTargetProblem());
        problem->show();
        typed->setFocus();
    });
    std::vector<QWidget*> actions;
    actions.push_back(cancel);
    actions.push_back(apply);
    return new ui::OrvaneDialogFrame(ui::DialogIcon{ui::Icon::graphicEq, std::nullopt}, "Loudness",
                                     content, actions);
}

// `measured` is taken by value: a coroutine keeps its parameters across the wait, whereas a
// reference could outlive what it refers to.
QCoro::Task<std::optional<double>> askLoudness(const QWidget* context,
                                               ffmpeg::LoudnessReading measured) {
    ui::DialogBuilder builder = [measured] { return loudnessDialog(measured); };
    QCoro::Task<std::optional<double>> asked =
        ui::orvaneDialog<double>(context, std::move(builder));
    co_return co_await std::move(asked);
}

QWidget* selectionDialog(edit::TimeSpan now, edit::TimeMs length) {
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    // Adds one labelled row that shows milliseconds as seconds, so 1500 ms appears as 1.500 s. It
    // captures by reference and is therefore called only while this function runs.
    auto field = [&](const char* name, const QString& title, edit::TimeMs t, int row) {
        auto* label = new QLabel(title);
        ui::Typography::style(label, ui::TextRole::bodyLarge);
        auto* box = new QDoubleSpinBox;
        box->setObjectName(name);
        box->setAccessibleName(title);
        // Decimals and range come before the value, because the box rounds and clamps what it is
        // given. With the default maximum of 99.99, a start at 150 s would be cut short.
        box->setDecimals(3);
        box->setSingleStep(0.01);
        box->setRange(0, double(length.count()) / 1000.0);
        box->setValue(double(t.count()) / 1000.0);
        box->setSuffix(" s");
        label->setBuddy(box);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
    };
    field("start", "Start", now.start, 0);
    field("end", "End", now.end, 1);
    grid->setColumnStretch(1, 1);
    auto value = [](QWidget* root) -> std::any {
        auto* start = root->findChild<QDoubleSpinBox*>("start");
        auto* end = root->findChild<QDoubleSpinBox*>("end");
        if (!start || !end)
            return std::any();
        // Rounding keeps the exact millisecond: 1.005 * 1000 comes out just under 1005 in floating
        // point, and truncating would give 1004. Each time is bounded by the length, not by the
        // other, and the pair keeps the order of the boxes.
        return std::pair(edit::TimeMs(std::llround(start->value() * 1000)),
                         edit::TimeMs(std::llround(end->value() * 1000)));
    };
    return new ui::OrvaneDialogFrame(ui::DialogIcon{kTune, std::nullopt}, "Select", content,
                                     cancelApply(value));
}

QCoro::Task<std::optional<std::pair<edit::TimeMs, edit::TimeMs>>>
askSelection(const QWidget* context, edit::TimeSpan now, edit::TimeMs length) {
    ui::DialogBuilder builder = [now, length] { return selectionDialog(now, length); };
    QCoro::Task<std::optional<std::pair<edit::TimeMs, edit::TimeMs>>> asked =
        ui::orvaneDialog<std::pair<edit::TimeMs, edit::TimeMs>>(context, std::move(builder));
    co_return co_await std::move(asked);
}

QCoro::Task<std::optional<double>> askSoundNumber(const QWidget* context, NumberQuestion question) {
    ui::DialogBuilder builder = [question] { return numberQuestionDialog(question); };
    QCoro::Task<std::optional<double>> asked =
        ui::orvaneDialog<double>(context, std::move(builder));
    co_return co_await std::move(asked);
}

QCoro::Task<std::optional<BassTreble>> askBassTreble(const QWidget* context) {
    ui::DialogBuilder builder = [] { return bassTrebleDialog(); };
    QCoro::Task<std::optional<BassTreble>> asked =
        ui::orvaneDialog<BassTreble>(context, std::move(builder));
    co_return co_await std::move(asked);
}

} // namespace orvane::audio

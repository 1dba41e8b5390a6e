// The tools of the "Edit" and "Effects" cards: each one step, or a short operation around one.
#include "orvane_audio_editor/audio_edit_page.h"
#include "orvane_audio_editor/sound_dialogs.h"
#include "orvane_ffmpeg/audio_operations.h"
#include "platform/file_chooser/file_chooser.h"

#include <QFile>
#include <memory>

namespace orvane::audio {

namespace {

// The effects that need nothing but their range: label, busy label, filter text.
struct PlainEffect {
    const char* label;
    const char* busy;
    const char* filter;
};

const PlainEffect plainEffects[] = {
    {"Normalize", "Normalizing…", "loudnorm=I=-16:TP=-1.5:LRA=11,aresample=44100"},
    {"Even out loudness", "Evening out…",
     "acompressor=threshold=0.1:ratio=4:attack=5:release=200:makeup=2"},
    {"Reduce noise", "Taking out noise…", "afftdn=nr=12:nf=-40"},
    {"Reduce noise (strong)", "Taking out noise…", "afftdn=nr=24:nf=-30"},
    {"Remove rumble", "Taking out rumble…", "highpass=f=80"},
    {"Remove hiss", "Taking out hiss…", "lowpass=f=7000"},
    {"Clearer voice", "Making the voice clearer…", "highpass=f=100,equalizer=f=3000:t=q:w=1:g=4"},
    {"Echo", "Adding echo…", "aecho=0.8:0.85:250:0.35"},
    {"Room", "Adding a room…", "aecho=0.8:0.9:40|70|110:0.3|0.25|0.2"},
    {"Reverse", "Reversing…", "areverse"},
    {"Remove pauses", "Taking out pauses…",
     "silenceremove=start_periods=1:start_threshold=-45dB:stop_periods=-1:stop_duration=0.5:"
     "stop_threshold=-45dB"},
};

const PlainEffect* plainEffect(const QString& label) {
    for (const PlainEffect& e : plainEffects)
        if (label == QString::fromUtf8(e.label))
            return &e;
    return nullptr;
}

QCoro::Task<> nothing() {
    co_return;
}

} // namespace

QCoro::Task<> AudioEditPage::useTool(QString label) {
    if (busy() || !m_state.sound)
        co_return;
    const std::optional<TimeSpan> selection = m_state.view.selection;
    const int length = lengthMs();
    QCoro::Task<> task = [&]() -> QCoro::Task<> {
        if (label == "Cut")
            return cutTool();
        if (label == "Copy")
            return copyTool();
        if (label == "Paste")
            return pasteTool();
        if (label == "Put in silence")
            return putInSilenceTool();
        if (label == "Add a sound")
            return addSoundTool();
        if (label == "Split at the play line")
            return splitTool();
        if (label == "Selection as a new sound")
            return selectionAsNewTool();
        if (label == "Louder or quieter")
            return louderTool();
        if (label == "Bass and treble")
            return bassTrebleTool();
        if (label == "Speed")
            return speedTool();
        if (label == "Make mono")
            return makeMonoTool();
        if (label == "Delete" || label == "Keep only the selection" || label == "Silence") {
            if (!needSelection())
                return nothing();
            const TimeSpan s = *selection;
            if (label == "Delete")
                return step("Deleting…", SoundSteps::deleteSpan(s.start, s.end),
                            {.moveTo = s.start});
            if (label == "Keep only the selection")
                return step("Trimming…", SoundSteps::keep(s.start, s.end), {.moveTo = 0});
            return step("Silencing…", SoundSteps::silence(s.start, s.end), {.select = s});
        }
        if (label == "Fade in") {
            const TimeSpan r = fadeInRange(selection, length);
            return effect("Fading in…", SoundEffects::fadeIn(r.length()), r);
        }
        if (label == "Fade out") {
            const TimeSpan r = fadeOutRange(selection, length);
            return effect("Fading out…", SoundEffects::fadeOut(r.length()), r);
        }
        if (const PlainEffect* e = plainEffect(label))
            return effect(QString::fromUtf8(e->busy), QString::fromUtf8(e->filter),
                          toolRange(selection, length));
        return nothing();
    }();
    co_await std::move(task);
}

QCoro::Task<> AudioEditPage::effect(QString label, QString filter, TimeSpan range) {
    StepOptions options;
    options.select = m_state.view.selection;
    QCoro::Task<> stepping =
        step(std::move(label), SoundSteps::effect(range.start, range.end, filter), options);
    co_await std::move(stepping);
}

QCoro::Task<> AudioEditPage::copyAction() {
    QPointer<AudioEditPage> guard(this);
    const TimeSpan s = m_state.view.selection.value_or(TimeSpan{0, lengthMs()});
    const QString out = freshName(QStringLiteral("clip"));
    QStringList inputs;
    inputs << m_state.history.current();
    QString graph = soundGraph(SoundSteps::keep(s.start, s.end), layoutOfSound(), lengthMs());
    QCoro::Task<> running = ffmpeg::runAudioGraph(inputs, graph, out);
    co_await std::move(running);
    if (!guard)
        co_return;
    if (const std::optional<QString> previous = m_state.history.replaceClip(out))
        QFile::remove(*previous);
    keepDraft();
}

QCoro::Task<> AudioEditPage::copyTool() {
    if (!needSelection())
        co_return;
    QPointer<AudioEditPage> guard(this);
    auto copied = std::make_shared<bool>(false);
    Action action = [this, copied]() -> QCoro::Task<> {
        QCoro::Task<> copying = copyAction();
        co_await std::move(copying);
        *copied = true;
    };
    QCoro::Task<> running = run(QStringLiteral("Copying…"), std::move(action));
    co_await std::move(running);
    if (guard && *copied)
        say(QStringLiteral("Copied. Paste puts it at the play line."));
}

QCoro::Task<> AudioEditPage::cutTool() {
    if (!needSelection())
        co_return;
    const TimeSpan s = *m_state.view.selection;
    Action action = [this, s]() -> QCoro::Task<> {
        QPointer<AudioEditPage> guard(this);
        QCoro::Task<> copying = copyAction();
        co_await std::move(copying);
        if (!guard)
            co_return;
        StepOptions options;
        options.moveTo = s.start;
        QCoro::Task<> stepping = stepAction(SoundSteps::deleteSpan(s.start, s.end), options);
        co_await std::move(stepping);
    };
    QCoro::Task<> running = run(QStringLiteral("Cutting…"), std::move(action));
    co_await std::move(running);
}

QCoro::Task<> AudioEditPage::pasteTool() {
    if (!m_state.history.clip) {
        say(QStringLiteral("Nothing copied yet: Copy or Cut first."));
        co_return;
    }
    QCoro::Task<> inserting = insert(QStringLiteral("Pasting…"), *m_state.history.clip);
    co_await std::move(inserting);
}

QCoro::Task<> AudioEditPage::insert(QString label, QString file) {
    const std::optional<TimeSpan> s = m_state.view.selection;
    const int a = s ? s->start : m_state.view.playMs;
    const int b = s ? s->end : m_state.view.playMs;
    StepOptions options;
    options.other = file;
    options.moveTo = a;
    QCoro::Task<> stepping = step(std::move(label), SoundSteps::paste(a, b), options);
    co_await std::move(stepping);
}

QCoro::Task<> AudioEditPage::putInSilenceTool() {
    QPointer<AudioEditPage> guard(this);
    QCoro::Task<std::optional<double>> asking = askSoundNumber(this, putInSilenceQuestion());
    const std::optional<double> seconds = co_await std::move(asking);
    if (!guard || !seconds)
        co_return;
    const int p = m_state.view.playMs;
    const int n = int(std::llround(*seconds * 1000));
    StepOptions options;
    options.select = TimeSpan{p, p + n};
    QCoro::Task<> stepping =
        step(QStringLiteral("Putting in silence…"), SoundSteps::insertSilence(p, n), options);
    co_await std::move(stepping);
}

QCoro::Task<> AudioEditPage::addSoundTool() {
    QPointer<AudioEditPage> guard(this);
    QCoro::Task<std::optional<QString>> choosing =
        platform::FileChooser::instance().openFile(this, platform::FileTypes::soundsToAdd());
    const std::optional<QString> file = co_await std::move(choosing);
    if (!guard || !file)
        co_return;
    QCoro::Task<> inserting = insert(QStringLiteral("Adding the sound…"), *file);
    co_await std::move(inserting);
}

QCoro::Task<> AudioEditPage::splitTool() {
    if (!m_keepAsNew)
        co_return;
    const int p = m_state.view.playMs;
    const int length = lengthMs();
    if (!canSplitAt(p, length)) {
        say(QStringLiteral("Put the play line where it should split: tap there."));
        co_return;
    }
    QPointer<AudioEditPage> guard(this);
    auto split = std::make_shared<bool>(false);
    Action action = [this, p, length, split]() -> QCoro::Task<> {
        QPointer<AudioEditPage> inner(this);
        QCoro::Task<QString> editing = ffmpeg::editAudio(m_state.history.current(), p, length);
        const QString after = co_await std::move(editing);
        if (!inner)
            co_return;
        KeepAsNew keep = m_keepAsNew;
        QCoro::Task<> keeping = keep(after);
        co_await std::move(keeping);
        if (!inner)
            co_return;
        StepOptions options;
        options.moveTo = 0;
        QCoro::Task<> stepping = stepAction(SoundSteps::keep(0, p), options);
        co_await std::move(stepping);
        *split = true;
    };
    QCoro::Task<> running = run(QStringLiteral("Splitting…"), std::move(action));
    co_await std::move(running);
    if (guard && *split)
        say(QStringLiteral("Split: the part after is its own sound."));
}

QCoro::Task<> AudioEditPage::selectionAsNewTool() {
    if (!m_keepAsNew || !needSelection())
        co_return;
    const TimeSpan s = *m_state.view.selection;
    QPointer<AudioEditPage> guard(this);
    auto saved = std::make_shared<bool>(false);
    Action action = [this, s, saved]() -> QCoro::Task<> {
        QPointer<AudioEditPage> inner(this);
        QCoro::Task<QString> editing = ffmpeg::editAudio(m_state.history.current(), s.start, s.end);
        const QString part = co_await std::move(editing);
        if (!inner)
            co_return;
        KeepAsNew keep = m_keepAsNew;
        QCoro::Task<> keeping = keep(part);
        co_await std::move(keeping);
        *saved = true;
    };
    QCoro::Task<> running = run(QStringLiteral("Saving the selection…"), std::move(action));
    co_await std::move(running);
    if (guard && *saved && !m_state.message)
        say(QStringLiteral("Saved as a new sound."));
}

QCoro::Task<> AudioEditPage::louderTool() {
    QPointer<AudioEditPage> guard(this);
    const bool hasSelection = m_state.view.selection.has_value();
    QCoro::Task<std::optional<double>> asking = askSoundNumber(this, louderQuestion(hasSelection));
    const std::optional<double> value = co_await std::move(asking);
    if (!guard || !value)
        co_return;
    const int dB = qRound(*value);
    if (dB == 0)
        co_return;
    QCoro::Task<> applying =
        effect(dB > 0 ? QStringLiteral("Making it louder…") : QStringLiteral("Making it quieter…"),
               SoundEffects::gain(dB), toolRange(m_state.view.selection, lengthMs()));
    co_await std::move(applying);
}

QCoro::Task<> AudioEditPage::bassTrebleTool() {
    QPointer<AudioEditPage> guard(this);
    QCoro::Task<std::optional<BassTreble>> asking = askBassTreble(this);
    const std::optional<BassTreble> value = co_await std::move(asking);
    if (!guard || !value)
        co_return;
    const int bass = qRound(value->bass);
    const int treble = qRound(value->treble);
    if (bass == 0 && treble == 0)
        co_return;
    QCoro::Task<> applying =
        effect(QStringLiteral("Changing bass and treble…"), SoundEffects::equalizer(bass, treble),
               toolRange(m_state.view.selection, lengthMs()));
    co_await std::move(applying);
}

QCoro::Task<> AudioEditPage::speedTool() {
    QPointer<AudioEditPage> guard(this);
    const bool hasSelection = m_state.view.selection.has_value();
    QCoro::Task<std::optional<double>> asking = askSoundNumber(this, speedQuestion(hasSelection));
    const std::optional<double> value = co_await std::move(asking);
    if (!guard || !value || std::abs(*value - 1.0) < 0.01)
        co_return;
    QCoro::Task<> applying =
        effect(QStringLiteral("Changing the speed…"), SoundEffects::speed(*value),
               toolRange(m_state.view.selection, lengthMs()));
    co_await std::move(applying);
}

QCoro::Task<> AudioEditPage::makeMonoTool() {
    if (m_state.sound && m_state.sound->channels == 1) {
        say(QStringLiteral("It is already one channel (mono)."));
        co_return;
    }
    SoundPieces pieces;
    pieces << SoundPiece(PartOf{0, std::nullopt, QStringLiteral("pan=mono|c0=0.5*c0+0.5*c1")});
    StepOptions options;
    options.layout = QStringLiteral("mono");
    options.select = m_state.view.selection;
    QCoro::Task<> stepping = step(QStringLiteral("Making it mono…"), pieces, options);
    co_await std::move(stepping);
}

} // namespace orvane::audio

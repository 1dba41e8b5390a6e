// The tools of the "Edit" and "Effects" cards: each one step, or a short operation around one.
#include "orvane_audio_editor/audio_dialogs.h"
#include "orvane_audio_editor/audio_edit_page.h"
#include "orvane_ffmpeg/audio_operations.h"
#include "platform/file_chooser/file_chooser.h"

#include <QFile>
#include <memory>

namespace orvane::audio {

namespace {

QString busyOf(ToolId id) {
    return QString::fromUtf8(soundTool(id).busy);
}

QCoro::Task<> nothing() {
    co_return;
}

} // namespace

QCoro::Task<> AudioEditPage::useTool(ToolId id) {
    if (busy() || !m_state.sound)
        co_return;
    const SoundTool& tool = soundTool(id);
    const std::optional<SoundSpan> selection = m_state.view.selection;
    const TimeMs length = this->length();
    const QString busyText = QString::fromUtf8(tool.busy);
    QCoro::Task<> task = [&]() -> QCoro::Task<> {
        if (tool.needsSelection && !needSelection())
            return nothing();
        switch (tool.kind) {
        case ToolKind::selectionStep: {
            const ToolStep s = selectionStep(id, selection->start, selection->end);
            StepOptions options;
            options.moveTo = s.moveTo;
            if (s.keepSelection)
                options.select = selection;
            return step(busyText, s.pieces, options);
        }
        case ToolKind::fade: {
            const bool in = id == ToolId::fadeIn;
            const SoundSpan r =
                in ? fadeInRange(selection, length) : fadeOutRange(selection, length);
            return effect(busyText,
                          in ? SoundEffects::fadeIn(r.length()) : SoundEffects::fadeOut(r.length()),
                          r);
        }
        case ToolKind::fixedEffect:
            return effect(busyText, QString::fromUtf8(tool.filter), toolRange(selection, length));
        case ToolKind::asksValue:
        case ToolKind::special:
            break;
        }
        switch (id) {
        case ToolId::cut:
            return cutTool();
        case ToolId::copy:
            return copyTool();
        case ToolId::paste:
            return pasteTool();
        case ToolId::putInSilence:
            return putInSilenceTool();
        case ToolId::addSound:
            return addSoundTool();
        case ToolId::split:
            return splitTool();
        case ToolId::selectionAsNew:
            return selectionAsNewTool();
        case ToolId::louder:
            return louderTool();
        case ToolId::bassTreble:
            return bassTrebleTool();
        case ToolId::speed:
            return speedTool();
        case ToolId::makeMono:
            return makeMonoTool();
        default:
            return nothing();
        }
    }();
    co_await std::move(task);
}

QCoro::Task<> AudioEditPage::effect(QString label, QString filter, SoundSpan range) {
    StepOptions options;
    options.select = m_state.view.selection;
    QCoro::Task<> stepping =
        step(std::move(label), SoundSteps::effect(range.start, range.end, filter), options);
    co_await std::move(stepping);
}

QCoro::Task<> AudioEditPage::copyAction() {
    QPointer<AudioEditPage> guard(this);
    const SoundSpan s = m_state.view.selection.value_or(TimeSpan{TimeMs(0), length()});
    const QString out = freshName(QStringLiteral("clip"));
    QStringList inputs;
    inputs << m_state.history.current();
    QString graph = soundGraph(SoundSteps::keep(s.start, s.end), layoutOfSound(), length());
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
    QCoro::Task<> running = run(busyOf(ToolId::copy), std::move(action));
    co_await std::move(running);
    if (guard && *copied)
        say(QStringLiteral("Copied. Paste puts it at the play line."));
}

QCoro::Task<> AudioEditPage::cutTool() {
    if (!needSelection())
        co_return;
    const SoundSpan s = *m_state.view.selection;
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
    QCoro::Task<> running = run(busyOf(ToolId::cut), std::move(action));
    co_await std::move(running);
}

QCoro::Task<> AudioEditPage::pasteTool() {
    if (!m_state.history.clip) {
        say(QStringLiteral("Nothing copied yet: Copy or Cut first."));
        co_return;
    }
    QCoro::Task<> inserting = insert(busyOf(ToolId::paste), *m_state.history.clip);
    co_await std::move(inserting);
}

QCoro::Task<> AudioEditPage::insert(QString label, QString file) {
    const std::optional<SoundSpan> s = m_state.view.selection;
    const SoundTime a = s ? s->start : m_state.view.play;
    const SoundTime b = s ? s->end : m_state.view.play;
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
    const SoundTime p = m_state.view.play;
    const TimeMs n(std::llround(*seconds * 1000));
    StepOptions options;
    options.select = SoundSpan{p, p + n};
    QCoro::Task<> stepping =
        step(busyOf(ToolId::putInSilence), SoundSteps::insertSilence(p, n), options);
    co_await std::move(stepping);
}

QCoro::Task<> AudioEditPage::addSoundTool() {
    QPointer<AudioEditPage> guard(this);
    QCoro::Task<std::optional<QString>> choosing =
        platform::FileChooser::instance().openFile(this, platform::FileTypes::soundsToAdd());
    const std::optional<QString> file = co_await std::move(choosing);
    if (!guard || !file)
        co_return;
    QCoro::Task<> inserting = insert(busyOf(ToolId::addSound), *file);
    co_await std::move(inserting);
}

QCoro::Task<> AudioEditPage::splitTool() {
    if (!m_keepAsNew)
        co_return;
    const SoundTime p = m_state.view.play;
    const TimeMs length = this->length();
    if (!canSplitAt(p, length)) {
        say(QStringLiteral("Put the play line where it should split: tap there."));
        co_return;
    }
    QPointer<AudioEditPage> guard(this);
    auto split = std::make_shared<bool>(false);
    Action action = [this, p, length, split]() -> QCoro::Task<> {
        QPointer<AudioEditPage> inner(this);
        QCoro::Task<QString> editing =
            ffmpeg::editAudio(m_state.history.current(), p, SoundTime(length));
        const QString after = co_await std::move(editing);
        if (!inner)
            co_return;
        KeepAsNew keep = m_keepAsNew;
        QCoro::Task<> keeping = keep(after);
        co_await std::move(keeping);
        if (!inner)
            co_return;
        StepOptions options;
        options.moveTo = SoundTime(0);
        QCoro::Task<> stepping = stepAction(SoundSteps::keep(SoundTime(0), p), options);
        co_await std::move(stepping);
        *split = true;
    };
    QCoro::Task<> running = run(busyOf(ToolId::split), std::move(action));
    co_await std::move(running);
    if (guard && *split)
        say(QStringLiteral("Split: the part after is its own sound."));
}

QCoro::Task<> AudioEditPage::selectionAsNewTool() {
    if (!m_keepAsNew || !needSelection())
        co_return;
    const SoundSpan s = *m_state.view.selection;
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
    QCoro::Task<> running = run(busyOf(ToolId::selectionAsNew), std::move(action));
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
    if (dB == 0 || !m_state.sound)
        co_return;
    const SoundSpan range = toolRange(m_state.view.selection, length());
    const GainPlan plan =
        gainWithoutClipping(dB, peakWithin(m_state.sound->peaks, m_state.sound->rate, range));
    if (plan.dB == 0) {
        say(*plan.notice);
        co_return;
    }
    const QString entry = m_state.history.current();
    QCoro::Task<> applying =
        effect(dB > 0 ? busyOf(ToolId::louder) : QStringLiteral("Making it quieter…"),
               SoundEffects::gain(plan.dB), range);
    co_await std::move(applying);
    // Said once the louder sound is there, and only then.
    if (guard && plan.notice && m_state.history.current() != entry)
        say(*plan.notice);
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
        effect(busyOf(ToolId::bassTreble), SoundEffects::equalizer(bass, treble),
               toolRange(m_state.view.selection, length()));
    co_await std::move(applying);
}

QCoro::Task<> AudioEditPage::speedTool() {
    QPointer<AudioEditPage> guard(this);
    const bool hasSelection = m_state.view.selection.has_value();
    QCoro::Task<std::optional<double>> asking = askSoundNumber(this, speedQuestion(hasSelection));
    const std::optional<double> value = co_await std::move(asking);
    if (!guard || !value || std::abs(*value - 1.0) < 0.01)
        co_return;
    QCoro::Task<> applying = effect(busyOf(ToolId::speed), SoundEffects::speed(*value),
                                    toolRange(m_state.view.selection, length()));
    co_await std::move(applying);
}

QCoro::Task<> AudioEditPage::makeMonoTool() {
    if (!m_state.sound)
        co_return;
    if (m_state.sound->channels == 1) {
        say(QStringLiteral("It is already one channel (mono)."));
        co_return;
    }
    // Every channel goes into the mix: a voice in the centre of a 5.1 sound stays.
    SoundPieces pieces;
    pieces << SoundPiece(
        PartOf{SoundTime(0), std::nullopt,
               SoundEffects::monoMix(m_state.sound->channels, m_state.sound->channelMask)});
    StepOptions options;
    options.layout = QStringLiteral("mono");
    options.select = m_state.view.selection;
    QCoro::Task<> stepping =
        step(QString::fromUtf8(soundTool(ToolId::makeMono).busy), pieces, options);
    co_await std::move(stepping);
}

} // namespace orvane::audio

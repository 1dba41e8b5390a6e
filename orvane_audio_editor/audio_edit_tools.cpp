// The tools of the "Edit" and "Effects" cards: each one step, or a short operation around one.
#include "orvane_audio_editor/audio_dialogs.h"
#include "orvane_audio_editor/audio_edit_page.h"
#include "orvane_audio_editor/core/sound_loudness.h"
#include "orvane_ffmpeg/audio_operations.h"
#include "orvane_ffmpeg/sound_measure.h"
#include "platform/file_chooser/file_chooser.h"

#include <QFile>
#include <memory>

namespace orvane::audio {

namespace {

// The table holds this text as UTF-8 bytes. The result becomes the label of the job that run()
// creates and hands to the busy overlay.
QString busyOf(ToolId id) {
    return QString::fromUtf8(soundTool(id).busy);
}

// A task that ends at once, so the paths of useTool with no work to do still have something to
// await.
QCoro::Task<> nothing() {
    co_return;
}

} // namespace

// Picks the tool's task in two stages: the kind in the table settles the plain steps, fades and
// fixed filters, and the id settles the rest. The lambda is an ordinary function that returns a
// task, not a coroutine, so its reference captures are read just while it is being called. The
// tools take their parameters by value, which keeps those alive across their own awaits.
QCoro::Task<> AudioEditPage::useTool(ToolId id) {
    // The tools that open a dialog first do so before any job exists, so this check has to come
    // before the dialog. run() checks again when the work itself starts.
    if (busy() || !m_state.sound)
        co_return;
    const SoundTool& tool = soundTool(id);
    const std::optional<SoundSpan> selection = m_state.view.selection;
    const TimeMs length = this->length();
    const QString busyText = QString::fromUtf8(tool.busy);
    QCoro::Task<> task = [&]() -> QCoro::Task<> {
        // The selectionStep case dereferences the selection without a test of its own, so a tool
        // of that kind must have needsSelection set in the table.
        if (tool.needsSelection && !needSelection())
            return nothing();
        switch (tool.kind) {
        case ToolKind::selectionStep: {
            const ToolStep s = selectionStep(id, selection->start, selection->end);
            StepOptions options;
            options.moveTo = s.moveTo;
            // stepAction overwrites the selection with options.select even when that is empty, so
            // leaving it unset here clears the selection.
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
        // These two kinds have no common recipe: they leave this switch and are told apart by id
        // in the next one.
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
        case ToolId::loudness:
            return loudnessTool();
        case ToolId::learnNoise:
            return learnNoiseTool();
        case ToolId::cleanUpVoice:
            return cleanUpVoiceTool();
        default:
            return nothing();
        }
    }();
    co_await std::move(task);
}

// Applies one filter to a range as a step of its own. The selection is passed along explicitly
// because stepAction would otherwise clear it. Failures do not come back to the caller: run()
// turns them into the page's message, so a caller that needs the outcome compares history entries.
QCoro::Task<> AudioEditPage::effect(QString label, QString filter, SoundSpan range) {
    StepOptions options;
    options.select = m_state.view.selection;
    QCoro::Task<> stepping =
        step(std::move(label), SoundSteps::effect(range.start, range.end, filter), options);
    co_await std::move(stepping);
}

// The copying shared by Copy and Cut. It expects to run inside a job and starts none itself. It
// takes the selection, or the whole sound when there is none, and writes it to a new clip file;
// the sound shown and the history's entries stay as they are.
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
    // The old clip file is removed after the new one has been written and registered. If the graph
    // throws, this is not reached and the earlier clip can still be pasted.
    if (const std::optional<QString> previous = m_state.history.replaceClip(out))
        QFile::remove(*previous);
    keepDraft();
}

QCoro::Task<> AudioEditPage::copyTool() {
    if (!needSelection())
        co_return;
    QPointer<AudioEditPage> guard(this);
    // run() returns normally after a failure or a Cancel too, so this flag is what tells success.
    // It is shared between this coroutine and the action, and set as the action's last act.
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

// Copy and delete in one job. It calls copyAction and stepAction directly, because step() goes
// through run(), which returns at once while a job is going. The copy comes first: if it throws,
// the deletion is not attempted and the sound keeps its part.
QCoro::Task<> AudioEditPage::cutTool() {
    if (!needSelection())
        co_return;
    const SoundSpan s = *m_state.view.selection;
    // The lambda is itself a coroutine and reads s after an await. Captures live in the lambda
    // object, not in the coroutine frame, so that object has to exist until the task ends.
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

// Shared by Paste and Add a sound. With a selection from 2 s to 5 s, paste gets 2 s and 5 s; with
// none and the play line at 4 s, it gets 4 s twice, an empty span. The file becomes the graph's
// second input through options.other. The play line goes to the start of the span, and the
// selection is cleared because options.select stays empty.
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
    // Read after the dialog has closed, so the silence goes where the play line is now, not where
    // it was when the tool was clicked.
    const SoundTime p = m_state.view.play;
    const TimeMs n(std::llround(*seconds * 1000));
    StepOptions options;
    // Selects the new silence: with the play line at 4 s and an answer of 1.5, n is 1500 ms and
    // the selection runs from 4 s to 5.5 s.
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

// Splits at the play line: the part after it is handed to m_keepAsNew, and the current sound is
// then cut down to the part before. For a 10 s sound split at 4 s, 4 s to 10 s goes out and 0 s to
// 4 s stays.
QCoro::Task<> AudioEditPage::splitTool() {
    if (!m_keepAsNew)
        co_return;
    const SoundTime p = m_state.view.play;
    const TimeMs length = this->length();
    if (!canSplitAt(p, length)) {
        say(QStringLiteral("Put the play line where it should split: click there."));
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
        // The copy sits in this coroutine's frame, so the callable outlasts the await even if the
        // page and its member are destroyed meanwhile.
        KeepAsNew keep = m_keepAsNew;
        QCoro::Task<> keeping = keep(after);
        co_await std::move(keeping);
        if (!inner)
            co_return;
        StepOptions options;
        options.moveTo = SoundTime(0);
        // Shortening comes last on purpose: if writing or keeping the second part throws, the
        // current sound still has its full length. stepAction is used because the job is already
        // running.
        QCoro::Task<> stepping = stepAction(SoundSteps::keep(SoundTime(0), p), options);
        co_await std::move(stepping);
        *split = true;
    };
    QCoro::Task<> running = run(busyOf(ToolId::split), std::move(action));
    co_await std::move(running);
    if (guard && *split)
        say(QStringLiteral("Split: the part after is its own sound."));
}

// Writes the selection to a file and hands it to m_keepAsNew. No step is made, so the history, the
// draft and the sound shown do not change.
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
    // run() clears the message when it starts, so one that is set here appeared during the run and
    // is not to be overwritten by this sentence.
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
    // Gains are whole decibels: an answer of 2.6 becomes 3, and 0.4 becomes 0, which ends the tool
    // without a step.
    const int dB = qRound(*value);
    if (dB == 0 || !m_state.sound)
        co_return;
    const SoundSpan range = toolRange(m_state.view.selection, length());
    // The limit comes from the loudest peak inside the range, not in the whole sound, so a quiet
    // selection may be raised further than a loud passage elsewhere would permit.
    const GainPlan plan =
        gainWithoutClipping(dB, peakWithin(m_state.sound->peaks, m_state.sound->rate, range));
    // No gain is left to apply. The notice is dereferenced untested, so a plan of 0 dB must carry
    // one.
    if (plan.dB == 0) {
        say(*plan.notice);
        co_return;
    }
    // effect() does not report failure, but a step that succeeds pushes a new file as the current
    // entry. Comparing with this name afterwards shows whether the gain was applied.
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
    // Tested after rounding: 0.3 and -0.4 both become 0 and make no step, while 0.3 and 2 still
    // apply the treble.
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
    // A factor closer than 0.01 to 1.0 counts as no change: 1.005 makes no step, 1.05 does.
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
    // Overrides the layout stepAction would otherwise take from the present sound, which has more
    // than one channel here.
    options.layout = QStringLiteral("mono");
    options.select = m_state.view.selection;
    QCoro::Task<> stepping =
        step(QString::fromUtf8(soundTool(ToolId::makeMono).busy), pieces, options);
    co_await std::move(stepping);
}

// Measure, ask for a target, level the range with one gain under the true-peak ceiling, and
// measure again: the result stands beside the target, so the user sees it was reached.
QCoro::Task<> AudioEditPage::loudnessTool() {
    // Two jobs with the dialog between them, so the page is not busy while the user chooses. The
    // range and entry are fixed before the first job, so the same span is measured, levelled and
    // measured again.
    QPointer<AudioEditPage> guard(this);
    const SoundSpan range = toolRange(m_state.view.selection, length());
    const QString entry = m_state.history.current();
    auto measured = std::make_shared<std::optional<ffmpeg::LoudnessReading>>();
    Action measuring = [entry, range, measured]() -> QCoro::Task<> {
        QCoro::Task<ffmpeg::LoudnessReading> reading = ffmpeg::measureLoudness(
            entry, roundedMs(range.start).count(), roundedMs(range.end).count());
        *measured = co_await std::move(reading);
    };
    QCoro::Task<> first = run(QStringLiteral("Measuring the loudness…"), std::move(measuring));
    co_await std::move(first);
    // Still empty when run() refused to start, the measurement failed or it was cancelled. In the
    // double dereferences below, the first star goes through the shared pointer and the second
    // through the optional.
    if (!guard || !*measured)
        co_return;
    QCoro::Task<std::optional<double>> asking = askLoudness(this, **measured);
    const std::optional<double> target = co_await std::move(asking);
    // The history can move while the dialog is open. The reading then describes another entry, and
    // a gain planned from it would be wrong for the current one.
    if (!guard || !target || m_state.history.current() != entry)
        co_return;
    const LoudnessPlan plan = planLoudness(**measured, *target);
    if (plan.refusal) {
        say(*plan.refusal);
        co_return;
    }
    auto after = std::make_shared<std::optional<ffmpeg::LoudnessReading>>();
    Action levelling = [this, plan, range, after]() -> QCoro::Task<> {
        QPointer<AudioEditPage> inner(this);
        const QString before = m_state.history.current();
        StepOptions options;
        options.select = m_state.view.selection;
        QCoro::Task<> stepping =
            stepAction(SoundSteps::effect(range.start, range.end, plan.filter), options);
        co_await std::move(stepping);
        // The second measurement is worth making just for a new entry; without one it would read
        // the old sound again.
        if (!inner || m_state.history.current() == before)
            co_return;
        QCoro::Task<ffmpeg::LoudnessReading> reading =
            ffmpeg::measureLoudness(m_state.history.current(), roundedMs(range.start).count(),
                                    roundedMs(range.end).count());
        *after = co_await std::move(reading);
    };
    QCoro::Task<> second = run(busyOf(ToolId::loudness), std::move(levelling));
    co_await std::move(second);
    if (!guard || !*after)
        co_return;
    // Set after run() has ended and done its own refresh, hence the extra refresh below. If the
    // second measurement fails, the levelled entry stays in the history and no new result is
    // written.
    m_state.loudnessResult = loudnessResult(**after, *target);
    refresh();
}

QCoro::Task<> AudioEditPage::learnNoiseTool() {
    if (!needSelection())
        co_return;
    const SoundSpan s = *m_state.view.selection;
    // The length is rounded to whole milliseconds before the comparison, the same unit in which
    // learnNoise gets its start and end.
    if (roundedMs(s.length()).count() < kShortestNoiseMs) {
        say(QStringLiteral("Select at least 0.3 s that holds only noise, then Learn the noise."));
        co_return;
    }
    QPointer<AudioEditPage> guard(this);
    const QString entry = m_state.history.current();
    auto profile = std::make_shared<std::optional<ffmpeg::NoiseProfile>>();
    // Captures no page, just values and the shared result, so it needs no guard inside.
    Action learning = [entry, s, profile]() -> QCoro::Task<> {
        QCoro::Task<ffmpeg::NoiseProfile> sampling =
            ffmpeg::learnNoise(entry, roundedMs(s.start).count(), roundedMs(s.end).count());
        *profile = co_await std::move(sampling);
    };
    QCoro::Task<> running = run(busyOf(ToolId::learnNoise), std::move(learning));
    co_await std::move(running);
    if (!guard || !*profile)
        co_return;
    // Replaces the earlier profile once a new one is complete; a failed or cancelled run leaves
    // the old one in use.
    m_state.noise = **profile;
    refresh();
    say(QStringLiteral("Noise learnt. Clean up the voice takes it out of the selection, or of "
                       "the whole sound."));
}

QCoro::Task<> AudioEditPage::cleanUpVoiceTool() {
    if (!m_state.noise) {
        say(QStringLiteral("Select a part that holds only noise and click Learn the noise first."));
        co_return;
    }
    QPointer<AudioEditPage> guard(this);
    const bool hasSelection = m_state.view.selection.has_value();
    QCoro::Task<std::optional<double>> asking = askSoundNumber(this, cleanUpQuestion(hasSelection));
    const std::optional<double> strength = co_await std::move(asking);
    // The noise is tested again because the page could change during the dialog, and it is
    // dereferenced just below.
    if (!guard || !strength || !m_state.noise)
        co_return;
    const SoundSpan range = toolRange(m_state.view.selection, length());
    // The filter text is built before the job starts, so the step works from this profile and
    // strength whatever happens to the state later.
    const QString filter = cleanUpFilter(*m_state.noise, *strength);
    Action cleaning = [this, range, filter]() -> QCoro::Task<> {
        QPointer<AudioEditPage> inner(this);
        const QString before = m_state.history.current();
        StepOptions options;
        options.select = m_state.view.selection;
        QCoro::Task<> stepping =
            stepAction(SoundSteps::effect(range.start, range.end, filter), options);
        co_await std::move(stepping);
        if (!inner || m_state.history.current() == before)
            co_return;
        // The entry before stays in the history, so A/B can play it beside the clean one.
        m_state.original = before;
        // m_state.original has to be set before this call: loadOriginal compares it with the file
        // and disposes of the loaded source when they differ. Awaiting it inside the job keeps the
        // page busy until the load ends. A failed load does not undo the clean-up; it leaves no
        // original source, and switchOriginal then does nothing.
        QCoro::Task<> loading = loadOriginal(before);
        co_await std::move(loading);
    };
    QCoro::Task<> running = run(busyOf(ToolId::cleanUpVoice), std::move(cleaning));
    co_await std::move(running);
}

} // namespace orvane::audio

#include "orvane_audio_editor/audio_edit_page.h"

#include "orvane_audio_editor/audio_waveform.h"
#include "orvane_audio_editor/core/audio_log.h"
#include "orvane_audio_editor/core/audio_samples.h"
#include "orvane_ffmpeg/audio_operations.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/ffmpeg_runner.h"
#include "orvane_media/media_drafts.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/notification_bar.h"
#include "orvane_ui/theme.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QPromise>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace orvane::audio {
namespace {

// Below this much free space a failed step is put down to a full disk.
constexpr qint64 kFullDiskBytes = 4 * 1024 * 1024;

platform::SoundEngine& engine() {
    return platform::SoundEngine::instance();
}

// The engine counts in seconds.
double seconds(SoundTime t) {
    return std::chrono::duration<double>(t).count();
}

// Moves the converted source into the work folder; a rename fails across file systems,
// and then the copy may take a while, so this runs on a worker. False when it could not.
bool moveInto(const QString& from, const QString& to) {
    if (QFile::rename(from, to))
        return true;
    if (!QFile::copy(from, to))
        return false;
    QFile::remove(from);
    return true;
}

// A sound's draft and work folder are forgotten in the background once its result is stored.
// Opening the same sound again meanwhile must wait for that, or the removal would take the
// new page's files; the futures of those still running, by source.
QHash<QString, QFuture<void>>& forgettings() {
    static QHash<QString, QFuture<void>> running;
    return running;
}

// Empties and removes a work folder, unless a page (of this or another copy of the program)
// holds its lock: the folder is that page's again.
void removeUnlessOpen(const QString& folder) {
    if (!QFileInfo::exists(folder))
        return;
    {
        QLockFile lock(QDir(folder).filePath(QStringLiteral(".lock")));
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            return;
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries)
            if (entry.fileName() != QLatin1String(".lock"))
                entry.isDir() ? void(QDir(entry.absoluteFilePath()).removeRecursively())
                              : void(QFile::remove(entry.absoluteFilePath()));
    }
    QDir().rmdir(folder);
}

} // namespace

QCoro::Task<std::optional<edit::EditResult<QString>>>
editAudioRecording(const QWidget* context, QString path, KeepAsNew keepAsNew) {
    ui::Navigator* nav = ui::Navigator::of(context);
    if (!nav)
        co_return std::nullopt;
    ui::PageBuilder builder = [path, keepAsNew]() -> QWidget* {
        return new AudioEditPage(path, keepAsNew);
    };
    ui::RouteSettings settings{QStringLiteral("/audio_edit"), {}};
    QCoro::Task<std::optional<QVariant>> pushed =
        nav->push(std::move(builder), std::move(settings), ui::RouteKind::result);
    const std::optional<QVariant> result = co_await std::move(pushed);
    if (!result || !result->canConvert<QString>())
        co_return std::nullopt;
    co_return edit::EditResult<QString>{result->toString(), [path] { forgetAudioEdit(path); }};
}

QCoro::Task<> forgetAudioEdit(QString source) {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    forgettings().insert(source, done->future());
    // Finished however this ends, so an opening never waits for ever.
    const std::shared_ptr<void> finish(nullptr, [done, source](void*) {
        done->finish();
        const auto it = forgettings().constFind(source);
        if (it != forgettings().constEnd() && it->isFinished())
            forgettings().erase(it);
    });
    QString editor = kAudioEditor;
    QCoro::Task<> clearing = media::MediaDrafts::instance().clear(editor, source);
    co_await std::move(clearing);
    const QString folder = workFolderOf(source);
    QFuture<void> removing = QtConcurrent::run(removeUnlessOpen, folder);
    co_await removing;
}

AudioEditPage::AudioEditPage(QString path, KeepAsNew keepAsNew, QWidget* parent)
    : ui::Page(parent), m_path(std::move(path)), m_keepAsNew(std::move(keepAsNew)),
      m_ticker(new QTimer(this)) {
    m_ticker->setInterval(50);
    connect(m_ticker, &QTimer::timeout, this, &AudioEditPage::onTick);
    build();
    installKeys();
    refresh();
    // Opened once the page is in place, so that a quick failure still finds it shown.
    QTimer::singleShot(0, this, [this] { open(); });
}

AudioEditPage::~AudioEditPage() {
    // Leaving by Back keeps the draft and the work folder, so the same source resumes.
    stopPlayback();
}

void AudioEditPage::stopPlayback() {
    m_ticker->stop();
    m_state.playing = false;
    if (m_state.voice)
        engine().stop(m_state.voice);
    if (m_state.source)
        engine().dispose(m_state.source);
    m_state.voice = 0;
    m_state.source = 0;
    dropOriginal();
}

platform::SoundSource AudioEditPage::heardSource() const {
    return m_state.hearingOriginal && m_originalSource ? m_originalSource : m_state.source;
}

void AudioEditPage::dropOriginal() {
    if (m_originalSource)
        engine().dispose(m_originalSource);
    m_originalSource = 0;
    m_state.original.reset();
    m_state.hearingOriginal = false;
}

QCoro::Task<> AudioEditPage::loadOriginal(QString file) {
    QPointer<AudioEditPage> guard(this);
    const int generation = m_showGeneration;
    QFuture<platform::SoundSource> loading = QtConcurrent::run([file]() -> platform::SoundSource {
        try {
            return engine().load(file);
        } catch (const std::exception& e) {
            qCDebug(lcSound).noquote() << "preview load:" << e.what();
            return 0;
        }
    });
    const platform::SoundSource loaded = co_await loading;
    // Another entry was shown meanwhile: this original belongs to no clean-up on screen.
    if (!guard || generation != m_showGeneration || m_state.original != file) {
        if (loaded)
            engine().dispose(loaded);
        co_return;
    }
    if (loaded)
        engine().activatePitchShift(loaded);
    m_originalSource = loaded;
    refresh();
}

void AudioEditPage::switchOriginal() {
    if (!m_state.original || !m_originalSource || busy())
        return;
    const bool wasPlaying = m_state.playing;
    // The same place in the other sound: both are as long, the clean-up moves nothing.
    double at = seconds(m_state.view.play);
    if (engine().isValidVoice(m_state.voice)) {
        at = engine().position(m_state.voice);
        engine().stop(m_state.voice);
    }
    m_state.voice = 0;
    m_state.hearingOriginal = !m_state.hearingOriginal;
    if (wasPlaying) {
        m_state.voice = engine().play(heardSource(), m_state.settings.volume, true);
        if (m_state.voice) {
            engine().seek(m_state.voice, at);
            applyAll();
            engine().setPaused(m_state.voice, false);
        } else {
            m_ticker->stop();
            m_state.playing = false;
        }
    }
    refresh();
}

QString AudioEditPage::freshName(const QString& kind) {
    const QString name = QStringLiteral("%1-%2-%3.wav")
                             .arg(kind)
                             .arg(QDateTime::currentMSecsSinceEpoch())
                             .arg(m_state.fileCounter++);
    return QDir(m_state.workFolder).filePath(name);
}

QString AudioEditPage::layoutOfSound() const {
    return m_state.sound && m_state.sound->channels == 1 ? QStringLiteral("mono")
                                                         : QStringLiteral("stereo");
}

void AudioEditPage::say(const QString& text) {
    ui::NotificationBar::show(this, text);
}

QCoro::Task<> AudioEditPage::open() {
    QPointer<AudioEditPage> guard(this);
    if (!engine().isInitialised())
        engine().init();
    QString failure;
    try {
        if (forgettings().contains(m_path)) {
            QFuture<void> forgetting = forgettings().value(m_path);
            co_await forgetting;
            if (!guard)
                co_return;
        }
        m_state.workFolder = workFolderOf(m_path);
        if (!QDir().mkpath(m_state.workFolder))
            throw ffmpeg::CameraMediaException(
                QStringLiteral("Its work folder could not be made."));
        // A second copy of the program on the same sound would delete this one's undo files
        // below; the lock is released with the page, or found stale after a crash.
        m_lock = std::make_unique<QLockFile>(QDir(m_state.workFolder).filePath(".lock"));
        m_lock->setStaleLockTime(0);
        if (!m_lock->tryLock(0)) {
            m_lock.reset();
            throw ffmpeg::CameraMediaException(
                QStringLiteral("This sound is open in another window."));
        }
        // Let go as soon as the page leaves, not when it is deleted later: reopening the same
        // sound right away must find it free.
        if (ui::Navigator* nav = ui::Navigator::of(this))
            if (ui::Route* route = nav->routeOf(this))
                connect(route, &ui::Route::finished, this, [this] { m_lock.reset(); });

        QString editor = kAudioEditor;
        QString source = m_path;
        QCoro::Task<std::optional<media::DraftDocument>> loading =
            media::MediaDrafts::instance().load(editor, source);
        const std::optional<media::DraftDocument> document = co_await std::move(loading);
        if (!guard)
            co_return;
        const DraftReading draft = document ? readDraft(*document) : DraftReading{};

        QString start;
        if (draft.work) {
            start = *draft.work;
        } else {
            const QString name = freshName(QStringLiteral("step"));
            QCoro::Task<QString> converting = ffmpeg::audioPreviewWav(source);
            const QString converted = co_await std::move(converting);
            if (!guard)
                co_return;
            QFuture<bool> moving = QtConcurrent::run(moveInto, converted, name);
            co_await moving;
            if (!guard)
                co_return;
            if (!moving.result())
                throw ffmpeg::CameraMediaException(
                    QStringLiteral("The sound could not be put in its work folder."));
            start = name;
            m_state.history.baseFile = name;
        }
        if (draft.clip)
            m_state.history.clip = *draft.clip;
        // The draft's history comes back whole, so Undo and Redo go on where they were left;
        // the base file with it, for "Back to the recording".
        QStringList entries;
        int index = 0;
        if (draft.work) {
            entries = draft.history;
            index = draft.index;
            m_state.history.baseFile = draft.base;
        } else {
            entries << start;
        }

        QStringList kept;
        for (const QString& entry : entries)
            kept << QFileInfo(entry).absoluteFilePath();
        if (draft.clip)
            kept << QFileInfo(*draft.clip).absoluteFilePath();
        if (m_state.history.baseFile)
            kept << QFileInfo(*m_state.history.baseFile).absoluteFilePath();
        const QFileInfoList files = QDir(m_state.workFolder).entryInfoList(QDir::Files);
        for (const QFileInfo& file : files)
            if (!kept.contains(file.absoluteFilePath()))
                QFile::remove(file.absoluteFilePath());

        QList<qint64> sizes;
        for (const QString& entry : entries)
            sizes << QFileInfo(entry).size();
        forget(m_state.history.restore(entries, index, sizes));
        start = m_state.history.current();
        if (document)
            m_state.settings = draft.settings;
        QCoro::Task<> showing = show(start);
        co_await std::move(showing);
        if (!guard)
            co_return;
        if (const std::optional<TimeSpan> selection = draftSelection(draft, length()))
            m_state.view.selection = selection;
        // The draft named the edited sound, but that file is gone or was replaced: the edits
        // are lost, and the user must not take the sound as recorded for them.
        if (draft.hasWorkKey && !draft.work)
            m_state.message =
                QStringLiteral("The edits kept for this sound are gone, so it opens as recorded.");
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!guard)
        co_return;
    m_opening = false;
    if (!failure.isNull()) {
        qCDebug(lcSound).noquote() << "sound open:" << failure;
        stopPlayback();
        m_state.sound.reset();
        m_state.message = failure == QStringLiteral("This sound is open in another window.")
                              ? failure
                              : QStringLiteral("Could not open the sound: ") + failure;
    }
    refresh();
    if (m_state.sound) {
        // Said on opening only: undoing back to the sound as recorded says nothing again.
        if (const std::optional<QString> notice = manyChannelsNotice(m_state.sound->channels))
            say(*notice);
        m_waveform->setFocus();
        // Now drawn in its own style: the buttons know their true widths.
        placeViewButtons();
    }
}

QCoro::Task<> AudioEditPage::show(QString file) {
    QPointer<AudioEditPage> guard(this);
    pausePreview();
    if (m_state.voice)
        engine().stop(m_state.voice);
    if (m_state.source)
        engine().dispose(m_state.source);
    m_state.voice = 0;
    m_state.source = 0;
    // A/B and the loudness figures belong to the step that made the entry shown until now.
    dropOriginal();
    m_state.loudnessResult.reset();

    auto why = std::make_shared<QString>();
    QFuture<platform::SoundSource> loading =
        QtConcurrent::run([file, why]() -> platform::SoundSource {
            try {
                return engine().load(file);
            } catch (const std::exception& e) {
                *why = QString::fromUtf8(e.what());
                qCDebug(lcSound).noquote() << "preview load:" << *why;
                return 0;
            }
        });
    const int generation = ++m_showGeneration;
    std::optional<SoundWav> wav;
    QString failure;
    try {
        QCoro::Task<SoundWav> reading = SoundWav::read(file);
        wav = co_await std::move(reading);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (guard && wav) {
        // The waveform shows as soon as it is read; playing waits for the engine's copy.
        const std::optional<TimeMs> oldLength =
            m_state.sound ? std::optional<TimeMs>(m_state.sound->length) : std::nullopt;
        m_state.view = viewAfterShow(m_state.view, oldLength, wav->length);
        m_state.sound = std::move(*wav);
        refresh();
    }
    const platform::SoundSource loaded = co_await loading;
    if (!guard || !failure.isNull() || generation != m_showGeneration) {
        if (loaded)
            engine().dispose(loaded);
        if (!failure.isNull())
            throw ffmpeg::CameraMediaException(failure);
        co_return;
    }
    if (loaded)
        engine().activatePitchShift(loaded);
    else
        say(QStringLiteral("This sound cannot be played here: ") + *why);
    m_state.source = loaded;
    refresh();
}

QCoro::Task<> AudioEditPage::run(QString label, Action action) {
    if (busy() || !m_state.sound)
        co_return;
    QPointer<AudioEditPage> guard(this);
    pausePreview();
    m_state.cancelling = false;
    m_state.busyLabel = label;
    m_state.message.reset();
    refresh();
    QString failure;
    bool failed = false;
    try {
        QCoro::Task<> acting = action();
        co_await std::move(acting);
    } catch (const std::exception& e) {
        failed = true;
        failure = QString::fromUtf8(e.what());
    }
    if (!guard)
        co_return;
    if (failed) {
        qCDebug(lcSound).noquote() << "sound edit:" << failure;
        m_state.message =
            m_state.cancelling ? QStringLiteral("Cancelled. Nothing was changed.") : failure;
    }
    m_state.busyLabel.reset();
    m_state.cancelling = false;
    refresh();
}

void AudioEditPage::cancel() {
    if (!busy() || m_state.cancelling)
        return;
    m_state.cancelling = true;
    refresh();
    ffmpeg::FFmpegRunner::instance().cancelAll();
}

QCoro::Task<> AudioEditPage::step(QString label, SoundPieces pieces, StepOptions options) {
    Action action = [this, pieces, options] { return stepAction(pieces, options); };
    QCoro::Task<> running = run(std::move(label), std::move(action));
    co_await std::move(running);
}

QCoro::Task<> AudioEditPage::stepAction(SoundPieces pieces, StepOptions options) {
    QPointer<AudioEditPage> guard(this);
    const QString out = freshName(QStringLiteral("step"));
    QStringList inputs;
    inputs << m_state.history.current();
    if (options.other)
        inputs << *options.other;
    const QString layout = options.layout.value_or(layoutOfSound());
    QString graph = soundGraph(pieces, layout, length());
    const ViewState before = m_state.view;
    std::optional<QString> failure;
    bool showing = false;
    try {
        QCoro::Task<> running = ffmpeg::runAudioGraph(inputs, graph, out);
        co_await std::move(running);
        if (!guard)
            co_return;
        showing = true;
        m_state.view.selection = options.select;
        if (options.moveTo)
            m_state.view.play = *options.moveTo;
        QCoro::Task<> shown = show(out);
        co_await std::move(shown);
    } catch (const std::exception& e) {
        failure = stepFailure(inputs, e);
    }
    if (failure) {
        QFile::remove(out);
        if (showing && guard) {
            QCoro::Task<> restoring = restore(before);
            co_await std::move(restoring);
        }
        throw ffmpeg::CameraMediaException(*failure);
    }
    if (!guard)
        co_return;
    forget(m_state.history.push(out, QFileInfo(out).size()));
    keepDraft();
}

// After a failed step: nothing moves. The history, the selection and the sound shown stay as
// they were, and the current entry plays again (showing the failed one let go of it).
QCoro::Task<> AudioEditPage::restore(ViewState before) {
    QPointer<AudioEditPage> guard(this);
    m_state.view = before;
    try {
        QCoro::Task<> showing = show(m_state.history.current());
        co_await std::move(showing);
    } catch (const std::exception& e) {
        qCDebug(lcSound).noquote() << "sound edit:" << e.what();
    }
    if (guard)
        m_state.view = before;
}

QString AudioEditPage::stepFailure(const QStringList& inputs, const std::exception& e) const {
    for (const QString& input : inputs)
        if (!QFileInfo::exists(input))
            return QStringLiteral("A work file of this sound is gone.");
    const QStorageInfo disk(m_state.workFolder);
    if (disk.isValid() && disk.bytesAvailable() < kFullDiskBytes)
        return QStringLiteral("The disk is full.");
    return QString::fromUtf8(e.what());
}

void AudioEditPage::forget(const QStringList& files) {
    for (const QString& file : files)
        if (m_state.history.mayDelete(file))
            QFile::remove(file);
}

QCoro::Task<> AudioEditPage::undo() {
    if (!m_state.history.canUndo())
        co_return;
    QCoro::Task<> moving = moveThroughHistory(QStringLiteral("Undoing…"), -1);
    co_await std::move(moving);
}

QCoro::Task<> AudioEditPage::redo() {
    if (!m_state.history.canRedo())
        co_return;
    QCoro::Task<> moving = moveThroughHistory(QStringLiteral("Redoing…"), +1);
    co_await std::move(moving);
}

// Shows `target`; when it cannot be shown, the view goes back to what it was and the step's
// sentence is thrown, so the caller moves the history only once the file is on screen.
QCoro::Task<> AudioEditPage::showOrRestore(QString target) {
    QPointer<AudioEditPage> guard(this);
    const ViewState before = m_state.view;
    std::optional<QString> failure;
    try {
        QCoro::Task<> showing = show(target);
        co_await std::move(showing);
    } catch (const std::exception& e) {
        failure = stepFailure({target}, e);
    }
    if (!guard || !failure)
        co_return;
    QCoro::Task<> restoring = restore(before);
    co_await std::move(restoring);
    throw ffmpeg::CameraMediaException(*failure);
}

// Undo and redo: the neighbouring entry is shown first; only then does the history move and
// the draft follow, so an entry that cannot be shown leaves everything where it was.
QCoro::Task<> AudioEditPage::moveThroughHistory(QString label, int by) {
    Action action = [this, by]() -> QCoro::Task<> {
        QPointer<AudioEditPage> guard(this);
        const QString target = m_state.history.entries().value(m_state.history.index() + by);
        QCoro::Task<> showing = showOrRestore(target);
        co_await std::move(showing);
        if (!guard)
            co_return;
        if (by < 0)
            m_state.history.undo();
        else
            m_state.history.redo();
        keepDraft();
    };
    QCoro::Task<> running = run(std::move(label), std::move(action));
    co_await std::move(running);
}

// "Back to the recording": the base file is shown first and only then becomes a new entry, so
// one Undo returns to the edits and a base that cannot be shown moves nothing.
QCoro::Task<> AudioEditPage::backToRecording() {
    if (!m_state.history.canGoBackToRecording())
        co_return;
    Action action = [this]() -> QCoro::Task<> {
        QPointer<AudioEditPage> guard(this);
        const QString target = *m_state.history.baseFile;
        QCoro::Task<> showing = showOrRestore(target);
        co_await std::move(showing);
        if (!guard)
            co_return;
        forget(m_state.history.backToRecording());
        keepDraft();
    };
    QCoro::Task<> running = run(QStringLiteral("Going back to the recording…"), std::move(action));
    co_await std::move(running);
}

void AudioEditPage::keepDraft() {
    if (m_state.history.index() < 0)
        return;
    media::MediaDrafts::instance().save(kAudioEditor, m_path,
                                        writeDraft(m_state.history, m_state.settings));
}

void AudioEditPage::playPause() {
    if (!m_state.source || busy())
        return;
    if (m_state.playing && m_state.voice) {
        pausePreview();
        refresh();
        return;
    }
    const SoundTime start = playStart(m_state.view.play, m_state.view.selection, length());
    if (!engine().isValidVoice(m_state.voice))
        m_state.voice = engine().play(heardSource(), m_state.settings.volume, true);
    if (!m_state.voice)
        return;
    engine().seek(m_state.voice, seconds(start));
    applyAll();
    engine().setPaused(m_state.voice, false);
    m_ticker->start();
    m_state.playing = true;
    m_state.view.play = start;
    refresh();
    // The play line still moves without a sound device; say once why nothing is heard.
    if (!m_toldSilent && engine().playsSilently()) {
        m_toldSilent = true;
        say(QStringLiteral("No sound device was found: the sound plays without being heard."));
    }
}

void AudioEditPage::pausePreview() {
    if (engine().isValidVoice(m_state.voice))
        engine().setPaused(m_state.voice, true);
    m_ticker->stop();
    m_state.playing = false;
}

void AudioEditPage::onTick() {
    if (!engine().isValidVoice(m_state.voice)) {
        m_ticker->stop();
        m_state.playing = false;
        refresh();
        // The sound is read from its work file as it plays; that file changing under it ends
        // the voice early, and the user is told rather than left with a silent play line.
        if (const std::optional<QString> why = engine().failure(m_state.voice))
            say(*why);
        return;
    }
    const SoundTime p(std::llround(engine().position(m_state.voice) * 1e6));
    const TickOutcome outcome = playTick(p, m_state.view, length());
    if (outcome.stop) {
        engine().setPaused(m_state.voice, true);
        m_ticker->stop();
        m_state.playing = false;
    }
    m_state.view.play = outcome.play;
    m_state.view.window = outcome.window;
    refresh();
}

void AudioEditPage::moveTo(SoundTime t) {
    m_state.view.play = std::clamp<SoundTime>(t, SoundTime(0), std::max(length(), TimeMs(0)));
    if (engine().isValidVoice(m_state.voice))
        engine().seek(m_state.voice, seconds(m_state.view.play));
    refresh();
}

void AudioEditPage::select(std::optional<SoundSpan> selection) {
    if (selection && selection->length() < kShortestSelection)
        selection.reset();
    m_state.view.selection = selection;
    refresh();
}

void AudioEditPage::setView(TimeSpan window) {
    m_state.view.window = window;
    refresh();
}

void AudioEditPage::applyAll() {
    if (!engine().isValidVoice(m_state.voice))
        return;
    engine().setRelativePlaySpeed(m_state.voice, m_state.settings.speed);
    engine().setVolume(m_state.voice, m_state.settings.volume);
    applyPitch();
}

void AudioEditPage::applyPitch() {
    if (!m_state.source || !m_state.voice)
        return;
    try {
        engine().setPitchShift(m_state.voice, previewShift(m_state.settings));
    } catch (const std::exception& e) {
        qCDebug(lcSound).noquote() << "preview pitch:" << e.what();
    }
}

void AudioEditPage::setSettings(const OutputSettings& settings, bool keep) {
    const bool pitchOnly =
        settings.volume == m_state.settings.volume && settings.speed == m_state.settings.speed;
    m_state.settings = settings;
    if (pitchOnly)
        applyPitch();
    else
        applyAll();
    if (keep)
        keepDraft();
    refresh();
}

QCoro::Task<> AudioEditPage::done() {
    if (!m_state.sound || busy())
        co_return;
    QPointer<AudioEditPage> guard(this);
    // Done while it plays means done: the sound stops and the work is saved.
    if (m_state.playing) {
        pausePreview();
        refresh();
    }
    const bool isBase = m_state.history.current() == m_state.history.baseFile;
    if (!workChanged(isBase, m_state.settings)) {
        stopPlayback();
        if (ui::Navigator* nav = ui::Navigator::of(this))
            nav->pop(this, QVariant(m_path));
        co_return;
    }
    auto result = std::make_shared<std::optional<QString>>();
    Action action = [this, result]() -> QCoro::Task<> {
        QPointer<AudioEditPage> inner(this);
        const ffmpeg::SoundSettings settings{m_state.settings.volume, m_state.settings.speed,
                                             m_state.settings.keepPitch,
                                             m_state.settings.semitones};
        QCoro::Task<QString> editing =
            ffmpeg::editAudio(m_state.history.current(), 0, length().count(), settings);
        *result = co_await std::move(editing);
    };
    QCoro::Task<> running = run(QStringLiteral("Saving…"), std::move(action));
    co_await std::move(running);
    if (!guard || !*result)
        co_return;
    stopPlayback();
    if (ui::Navigator* nav = ui::Navigator::of(this))
        nav->pop(this, QVariant(**result));
}

void AudioEditPage::requestSamples() {
    const TimeSpan window = m_state.view.window;
    const QString file = m_state.history.current();
    if (!m_state.sound || !showsSamples(window, m_waveform->width())) {
        if (m_waveform->samples())
            m_waveform->setSamples(nullptr);
        return;
    }
    const auto& shown = m_waveform->samples();
    if (shown && m_samplesFile == file && shown->covers(window))
        return;
    if (m_samplesReading)
        return; // asked again once the read under way is in
    m_samplesReading = true;
    m_samplesAsked = window;
    fetchSamples(file, window);
}

QCoro::Task<> AudioEditPage::fetchSamples(QString file, TimeSpan window) {
    QPointer<AudioEditPage> guard(this);
    QCoro::Task<std::shared_ptr<const SampleStretch>> reading = readSamplesLater(file, window);
    std::shared_ptr<const SampleStretch> samples = co_await std::move(reading);
    if (!guard)
        co_return;
    m_samplesReading = false;
    if (file == m_state.history.current() &&
        showsSamples(m_state.view.window, m_waveform->width())) {
        m_samplesFile = file;
        m_waveform->setSamples(std::move(samples));
    }
    // The view may have moved on while reading: one more read for where it is now.
    requestSamples();
}

bool AudioEditPage::needSelection() {
    if (m_state.view.selection)
        return true;
    say(QStringLiteral("Select part of the sound first: drag across the waveform."));
    return false;
}

} // namespace orvane::audio

namespace orvane::audio {

void AudioEditPage::showSpectrogram(bool on) {
    if (m_state.spectrogram == on)
        return;
    m_state.spectrogram = on;
    refresh();
}

// The spectrogram of the entry shown, from the cache or measured on a worker; its picture is
// coloured again only when the theme has changed.
void AudioEditPage::requestSpectrogram() {
    const QString file = m_state.history.current();
    if (!m_state.sound || !m_state.spectrogram) {
        if (m_waveform->spectrogram())
            m_waveform->setSpectrogram(nullptr, TimeMs(0));
        m_spectrumShown.clear();
        return;
    }
    const auto found = m_spectra.constFind(file);
    if (found == m_spectra.constEnd()) {
        // Until it is measured the wave stays, rather than the last entry's picture.
        if (m_waveform->spectrogram() && m_spectrumShown != file) {
            m_waveform->setSpectrogram(nullptr, TimeMs(0));
            m_spectrumShown.clear();
        }
        if (!m_spectrumMeasuring)
            measureSpectrum(file);
        return;
    }
    const int look = ui::Theme::isDark() ? 1 : 0;
    if (m_spectrumShown == file && m_spectrumLook == look && m_waveform->spectrogram())
        return;
    const Spectrogram& s = **found;
    QImage picture = spectrogramImage(s);
    // The waveform's own background for silence, its accent, then the text colour for the
    // loudest: in either theme the picture reads as the wave does.
    const ui::ColorScheme& scheme = ui::Theme::scheme();
    colourSpectrogram(picture, scheme.surfaceContainerLow, scheme.primary, scheme.onSurface);
    m_waveform->setSpectrogram(
        std::make_shared<const QImage>(picture.convertToFormat(QImage::Format_RGB32)), s.length);
    m_spectrumShown = file;
    m_spectrumLook = look;
}

QCoro::Task<> AudioEditPage::measureSpectrum(QString file) {
    QPointer<AudioEditPage> guard(this);
    m_spectrumMeasuring = true;
    std::shared_ptr<const Spectrogram> measured;
    try {
        QCoro::Task<std::shared_ptr<const Spectrogram>> measuring = measureSpectrogramLater(file);
        measured = co_await std::move(measuring);
    } catch (const std::exception& e) {
        qCDebug(lcSound).noquote() << "spectrogram:" << e.what();
    }
    if (!guard)
        co_return;
    m_spectrumMeasuring = false;
    if (!measured) {
        // The wave stays; saying so once is enough.
        if (m_state.spectrogram && file == m_state.history.current()) {
            m_state.spectrogram = false;
            say(QStringLiteral("The spectrogram of this sound could not be made."));
            refresh();
        }
        co_return;
    }
    // A few entries are kept, enough for Undo and Redo back and forth.
    if (m_spectra.size() >= 6)
        m_spectra.clear();
    m_spectra.insert(file, measured);
    // The entry may have changed meanwhile: measure the one shown now, if need be.
    requestSpectrogram();
}

} // namespace orvane::audio

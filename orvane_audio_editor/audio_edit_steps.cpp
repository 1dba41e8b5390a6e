// Steps: a step of the edit as a job with its Cancel, the history's undo, redo and back to the
// recording, and the work files a step leaves behind.
#include "orvane_audio_editor/audio_edit_page.h"

#include "orvane_audio_editor/core/audio_log.h"
#include "orvane_ffmpeg/audio_operations.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ui/busy_overlay.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStorageInfo>

namespace orvane::audio {
namespace {

// Below this much free space a failed step is put down to a full disk.
constexpr qint64 kFullDiskBytes = 4 * 1024 * 1024;

} // namespace

QCoro::Task<> AudioEditPage::run(QString label, Action action) {
    if (busy() || !m_state.sound)
        co_return;
    QPointer<AudioEditPage> guard(this);
    pausePreview();
    auto* job = new edit::Job(label, this);
    m_state.job = job;
    m_state.message.reset();
    m_busy->show(job);
    refresh();
    QCoro::Task<edit::JobEnd<>> running = job->run(std::move(action));
    const edit::JobEnd<> end = co_await std::move(running);
    if (!guard)
        co_return;
    if (!end.ok()) {
        qCDebug(lcSound).noquote() << "sound edit:" << end.sentence;
        m_state.message =
            end.stopped ? QStringLiteral("Cancelled. Nothing was changed.") : end.sentence;
    }
    m_state.job = nullptr;
    job->deleteLater();
    refresh();
}

void AudioEditPage::cancel() {
    // Only this page's runs: another page's export goes on.
    if (m_state.job)
        m_state.job->stop();
}

QPushButton* AudioEditPage::cancelButton() const {
    return m_busy->stopButton();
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

bool AudioEditPage::needSelection() {
    if (m_state.view.selection)
        return true;
    say(QStringLiteral("Select part of the sound first: drag across the waveform."));
    return false;
}

} // namespace orvane::audio

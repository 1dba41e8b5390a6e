// Playback: play and pause with the output settings heard live, the tick, the place and the
// selection, the sound before a clean-up beside the cleaned one, and the samples of a close view.
#include "orvane_audio_editor/audio_edit_page.h"

#include "orvane_audio_editor/audio_waveform.h"
#include "orvane_audio_editor/core/audio_log.h"
#include "orvane_audio_editor/core/audio_samples.h"
#include "orvane_edit/owned_task.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace orvane::audio {
namespace {

// The engine counts in seconds.
double seconds(SoundTime t) {
    return std::chrono::duration<double>(t).count();
}

} // namespace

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
    orvane::edit::startOwned(this, lcSound(), "sound edit", fetchSamples(file, window));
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

} // namespace orvane::audio

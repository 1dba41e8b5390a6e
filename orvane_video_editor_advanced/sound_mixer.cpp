/*
 * Plays the timeline's sounds through the shared engine, with one entry per track id that holds
 * its source, its voice and a turn number. prepare() writes the entry and starts open(), which
 * loads the file on worker threads, falls back to a converted WAV, and stores the source only if
 * the entry still carries the same turn. start() succeeds once that source is there; until then it
 * returns false, and prepared() tells listeners when to try again.
 */
#include "orvane_video_editor_advanced/sound_mixer.h"

#include "orvane_edit/owned_task.h"
#include "orvane_video_editor_advanced/core/timeline_log.h"
#include "orvane_video_editor_advanced/core/track_pictures_rules.h"
#include "orvane_video_editor_advanced/track_pictures.h"
#include "platform/sound_engine/sound_engine.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace orvane::timeline {
namespace {

platform::SoundEngine& engine() {
    return platform::SoundEngine::instance();
}

// The engine's source of a file it reads as it is, else 0.
platform::SoundSource loaded(const QString& path) {
    // An exception becomes 0 here, so the worker's future simply yields "no source" and open() can
    // go on to the conversion.
    try {
        return engine().load(path);
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

SoundMixer::SoundMixer(QObject* parent) : QObject(parent) {
    // Started with the page: the device opens while the user looks at the project, not on
    // the first press of Play.
    engine().init();
}

SoundMixer::~SoundMixer() {
    releaseAll();
}

// A new entry has turn 0, which tells it from one already asked for. The same path returns early
// even while it is opening or after it failed, so a bad file is not retried until it is released
// or its path changes.
void SoundMixer::prepare(qint64 id, const QString& path) {
    Entry& entry = m_entries[id];
    if (entry.path == path && entry.turn != 0)
        return;
    // The voice reads from the source, so it stops before the source is disposed of.
    if (entry.voice)
        engine().stop(entry.voice);
    if (entry.source)
        engine().dispose(entry.source);
    // The counter is shared by all ids, so a track released and prepared again also gets a fresh
    // turn, and an older open() cannot mistake the new entry for its own.
    entry = Entry{path, 0, 0, false, true, ++m_turns};
    orvane::edit::startOwned(this, lcTimeline(), "timeline", open(id, path, entry.turn));
}

// The arguments are taken by value because the coroutine outlives the call. The mixer may be
// deleted during any co_await, so the guard is tested before members are touched again.
QCoro::Task<> SoundMixer::open(qint64 id, QString path, int turn) {
    QPointer<SoundMixer> guard(this);
    QFuture<platform::SoundSource> opening = QtConcurrent::run([path] { return loaded(path); });
    platform::SoundSource source = co_await opening;
    if (guard && !source) {
        // No WAV: ffmpeg makes one, kept by the file's content.
        QFuture<QString> keying = QtConcurrent::run([path] { return contentKey(path); });
        const QString key = co_await keying;
        if (!guard)
            co_return;
        if (!key.isEmpty()) {
            QCoro::Task<QString> making = TrackPictures::soundWav(path, key);
            const QString wav = co_await std::move(making);
            if (!guard)
                co_return;
            if (!wav.isEmpty()) {
                QFuture<platform::SoundSource> reopening =
                    QtConcurrent::run([wav] { return loaded(wav); });
                source = co_await reopening;
            }
        }
    }
    const auto it = guard ? m_entries.find(id) : decltype(m_entries.find(id)){};
    // No entry owns this source, so it must be disposed of here or it would stay open in the
    // engine.
    if (!guard || it == m_entries.end() || it->second.turn != turn) {
        // Let go meanwhile, or another file asked for.
        if (source)
            engine().dispose(source);
        co_return;
    }
    it->second.source = source;
    it->second.failed = source == 0;
    if (source)
        emit prepared(id);
}

bool SoundMixer::isReady(qint64 id) const {
    const auto it = m_entries.find(id);
    return it != m_entries.end() && it->second.source != 0;
}

bool SoundMixer::start(qint64 id, const QString& path, double position, double volume) {
    prepare(id, path);
    Entry& entry = m_entries[id];
    if (!entry.source)
        return false;
    // A voice that is still valid is reused; one that has ended is replaced. Volume and position
    // are set before the pause is lifted, so nothing sounds from the old place.
    if (!engine().isValidVoice(entry.voice))
        entry.voice = engine().play(entry.source, volume, true);
    if (!entry.voice)
        return false;
    engine().setVolume(entry.voice, volume);
    engine().seek(entry.voice, std::max(0.0, position));
    engine().setPaused(entry.voice, false);
    entry.paused = false;
    return true;
}

void SoundMixer::pause(qint64 id) {
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    // The flag is set even without a valid voice, because isPlaying() and playingCount() read it.
    it->second.paused = true;
    if (engine().isValidVoice(it->second.voice))
        engine().setPaused(it->second.voice, true);
}

void SoundMixer::pauseAll() {
    for (auto& [id, entry] : m_entries) {
        entry.paused = true;
        if (engine().isValidVoice(entry.voice))
            engine().setPaused(entry.voice, true);
    }
}

void SoundMixer::setVolume(qint64 id, double volume) {
    const auto it = m_entries.find(id);
    if (it != m_entries.end() && engine().isValidVoice(it->second.voice))
        engine().setVolume(it->second.voice, volume);
}

bool SoundMixer::isPlaying(qint64 id) const {
    const auto it = m_entries.find(id);
    return it != m_entries.end() && !it->second.paused && engine().isValidVoice(it->second.voice);
}

double SoundMixer::position(qint64 id) const {
    const auto it = m_entries.find(id);
    return it == m_entries.end() ? 0 : engine().position(it->second.voice);
}

void SoundMixer::seek(qint64 id, double position) {
    const auto it = m_entries.find(id);
    if (it != m_entries.end() && engine().isValidVoice(it->second.voice))
        engine().seek(it->second.voice, std::max(0.0, position));
}

// An open() still under way finds no entry afterwards and disposes of its own source.
void SoundMixer::release(qint64 id) {
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    if (it->second.voice)
        engine().stop(it->second.voice);
    if (it->second.source)
        engine().dispose(it->second.source);
    m_entries.erase(it);
}

void SoundMixer::releaseAll() {
    // release() erases the entry, so the loop takes the first one each time instead of holding an
    // iterator.
    while (!m_entries.empty())
        release(m_entries.begin()->first);
}

std::size_t SoundMixer::sourceCount() const {
    return std::size_t(std::count_if(m_entries.begin(), m_entries.end(),
                                     [](const auto& e) { return e.second.source != 0; }));
}

std::size_t SoundMixer::playingCount() const {
    return std::size_t(std::count_if(m_entries.begin(), m_entries.end(), [](const auto& e) {
        return !e.second.paused && engine().isValidVoice(e.second.voice);
    }));
}

} // namespace orvane::timeline

#include "orvane_audio_editor/audio_edit_page.h"

#include "orvane_audio_editor/audio_waveform.h"
#include "orvane_audio_editor/core/audio_log.h"
#include "orvane_audio_editor/core/audio_samples.h"
#include "orvane_edit/owned_task.h"
#include "orvane_ffmpeg/audio_operations.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/ffmpeg_runner.h"
#include "orvane_media/media_drafts.h"
#include "orvane_ui/busy_overlay.h"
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

// Moves the converted source into the work folder; a rename fails across file systems,
// and then the copy may take a while, so this runs on a worker. False when it could not.
bool moveInto(const QString& from, const QString& to) {
    if (QFile::rename(from, to))
        return true;
    // A failed copy leaves the source where it was. Once the copy stands, the move counts as done
    // even if the source cannot be removed.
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
        // Zero turns off staleness by age, so a page open for hours still holds its folder; a lock
        // left by a dead process can still be taken over. tryLock(0) does not wait, since a held
        // lock means there is nothing to remove.
        QLockFile lock(QDir(folder).filePath(QStringLiteral(".lock")));
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            return;
        // The lock file is left out of the removal: deleting it halfway would let a page take the
        // folder while its files are still being deleted.
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries)
            if (entry.fileName() != QLatin1String(".lock"))
                entry.isDir() ? void(QDir(entry.absoluteFilePath()).removeRecursively())
                              : void(QFile::remove(entry.absoluteFilePath()));
    }
    // Runs after the block has released the lock and with it the lock file, because rmdir removes
    // only an empty folder. If a page has moved in since, its files make this fail and the folder
    // stays.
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
    co_return edit::EditResult<QString>{
        result->toString(), [path] {
            orvane::edit::startOwned(nullptr, lcSound(), "sound edit", forgetAudioEdit(path));
        }};
}

QCoro::Task<> forgetAudioEdit(QString source) {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    // Registered before the first wait, so an open() that follows straight away already finds it.
    forgettings().insert(source, done->future());
    // Finished however this ends, so an opening never waits for ever.
    const std::shared_ptr<void> finish(nullptr, [done, source](void*) {
        done->finish();
        // A later call for the same source replaces the entry. If A registers, then B, and A ends
        // first, the entry is B's unfinished future and stays; B's own end removes it.
        const auto it = forgettings().constFind(source);
        if (it != forgettings().constEnd() && it->isFinished())
            forgettings().erase(it);
    });
    QString editor = kAudioEditor;
    // The draft goes before the files. The other way round, a failure in between would leave a
    // draft naming a sound that no longer exists.
    QCoro::Task<> clearing = media::MediaDrafts::instance().clear(editor, source);
    co_await std::move(clearing);
    const QString folder = workFolderOf(source);
    QFuture<void> removing = QtConcurrent::run(removeUnlessOpen, folder);
    co_await removing;
}

platform::SoundEngine& AudioEditPage::engine() {
    return platform::SoundEngine::instance();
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
    QTimer::singleShot(0, this,
                       [this] { orvane::edit::startOwned(this, lcSound(), "sound edit", open()); });
}

AudioEditPage::~AudioEditPage() {
    // Leaving by Back keeps the draft and the work folder, so the same source resumes.
    stopPlayback();
}

// The counter separates names made within the same millisecond, for example
// "step-1700000000000-0.wav" and "step-1700000000000-1.wav"; the time separates them from files of
// an earlier page.
QString AudioEditPage::freshName(const QString& kind) {
    const QString name = QStringLiteral("%1-%2-%3.wav")
                             .arg(kind)
                             .arg(QDateTime::currentMSecsSinceEpoch())
                             .arg(m_state.fileCounter++);
    return QDir(m_state.workFolder).filePath(name);
}

// Anything but a single channel counts as stereo, and so does having no sound yet.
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

void AudioEditPage::keepDraft() {
    if (m_state.history.index() < 0)
        return;
    media::MediaDrafts::instance().save(kAudioEditor, m_path,
                                        writeDraft(m_state.history, m_state.settings));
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
            orvane::edit::startOwned(this, lcSound(), "sound edit", measureSpectrum(file));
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
    m_spectra.insert(file, std::move(measured));
    // The entry may have changed meanwhile: measure the one shown now, if need be.
    requestSpectrogram();
}

} // namespace orvane::audio

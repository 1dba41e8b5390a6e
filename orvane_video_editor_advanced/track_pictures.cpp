#include "orvane_video_editor_advanced/track_pictures.h"

#include "orvane_audio_editor/core/audio_wav.h"
#include "orvane_edit/owned_task.h"
#include "orvane_ffmpeg/run_ffmpeg.h"
#include "orvane_ffmpeg/work_files.h"
#include "orvane_video_editor_advanced/core/timeline_log.h"
#include "orvane_video_editor_advanced/core/track_pictures_rules.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace orvane::timeline {
namespace {

// Readers on the worker threads at once, and ffmpeg runs: the machine's other work (playback,
// an export) keeps its share.
constexpr int kReaders = 2;
// Counts frame jobs alone. The ffmpeg run that makePeaks may need for a sound stays under the
// reader slot it already holds.
constexpr int kRuns = 3;

// Names one job in m_busy and m_failed. startAsked and the coroutine build the id separately, so
// both must pass the same parts: a frame at 1500 ms gives "2/<key>/1500", 2 being the place of
// Kind::frame in its enum.
QString askId(const QString& kind, const QString& key, qint64 ms = 0) {
    return kind + QLatin1Char('/') + key + QLatin1Char('/') + QString::number(ms);
}

QString peaksFile(const QString& key) {
    return TrackPictures::cacheFolder() + QStringLiteral("/peaks/") + key + QStringLiteral(".f32");
}

QString frameFile(const QString& key, qint64 fileMs) {
    return TrackPictures::cacheFolder() + QStringLiteral("/frames/") + key + QLatin1Char('/') +
           QString::number(fileMs) + QStringLiteral(".jpg");
}

// Kept whole or not at all: written beside, then renamed.
void keepPeaks(const QString& key, const QList<float>& peaks) {
    // QSaveFile does not create missing folders, so the path has to exist before open.
    QDir().mkpath(QFileInfo(peaksFile(key)).path());
    QSaveFile file(peaksFile(key));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(reinterpret_cast<const char*>(peaks.constData()),
               qint64(peaks.size()) * qint64(sizeof(float)));
    // After a failed write, commit gives up the new file and leaves the old one as it was.
    file.commit();
}

// Kept once the wave is on screen: the writing is no part of the wait for it.
void keepLater(const QString& key, QList<float> peaks) {
    // Copies are captured and the global pool is used, so the write needs no TrackPictures to be
    // alive and takes no reader's thread.
    QThreadPool::globalInstance()->start([key, peaks] { keepPeaks(key, peaks); });
}

// The file is bare floats with no header, so its size is the only check: 400 bytes give 100 peaks,
// while 0 or 10 bytes count as no kept copy and makePeaks goes back to the sound.
std::optional<QList<float>> keptPeaks(const QString& key) {
    QFile file(peaksFile(key));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty() || bytes.size() % qsizetype(sizeof(float)) != 0)
        return std::nullopt;
    QList<float> peaks(bytes.size() / qsizetype(sizeof(float)));
    std::memcpy(peaks.data(), bytes.constData(), std::size_t(bytes.size()));
    return peaks;
}

// The peaks of a plain 16-bit WAV read straight from it, as the sound editor reads them;
// nothing for any other file.
std::optional<QList<float>> wavPeaks(const QString& path) {
    // A file that cannot be read this way is an expected case here: it becomes nullopt, which
    // sends makePeaks on to ffmpeg.
    try {
        return audio::SoundWav::readNow(path).peaks;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Nothing read and an empty list both become null, the one sign of failure that makePeaks tests
// for.
std::shared_ptr<const SoundPeaks> summed(std::optional<QList<float>> peaks) {
    if (!peaks || peaks->isEmpty())
        return nullptr;
    return std::make_shared<const SoundPeaks>(std::move(*peaks), audio::SoundWav::peaksPerSecond);
}

} // namespace

TrackPictures::TrackPictures(QObject* parent) : QObject(parent) {
    m_pool.setMaxThreadCount(kReaders);
    // Once a run, away from the UI thread: the cache is cut back to its limit, the longest
    // unused files first, before it takes more.
    static std::once_flag pruned;
    std::call_once(pruned, [] {
        // The folder is captured by value, so this job does not depend on the object whose
        // constructor happened to start it.
        QThreadPool::globalInstance()->start([folder = cacheFolder()] {
            std::vector<CachedFile> files;
            // Goes through the subfolders too, so peaks, frames and sounds share a single limit.
            QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QFileInfo info(it.next());
                // The later of the two times, because many file systems update the read time
                // seldom or not at all.
                const QDateTime used = std::max(info.lastRead(), info.lastModified());
                files.push_back({info.filePath(), info.size(), used.toMSecsSinceEpoch()});
            }
            for (const QString& path : overLimit(std::move(files), cacheLimitBytes))
                QFile::remove(path);
        });
    });
}

TrackPictures::~TrackPictures() {
    // Queued work is dropped first, so the wait is only for the jobs a worker has already begun.
    m_asked.clear();
    m_pool.clear();
    m_pool.waitForDone();
}

QString TrackPictures::cacheFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/timeline");
}

// Both are needed: startAsked empties m_asked at once, while an id stays in m_busy until its
// coroutine has finished.
bool TrackPictures::idle() const {
    return m_asked.empty() && m_busy.isEmpty();
}

std::size_t TrackPictures::frameCount() const {
    std::size_t count = 0;
    for (const auto& made : m_frames)
        count += made.size();
    return count;
}

// Only queues. The same ask may come several times in one paint; startAsked lets the first through
// and its id in m_busy stops the rest.
void TrackPictures::ask(Ask wanted) {
    m_asked.push_back(std::move(wanted));
}

// An empty result means "not yet": the caller must give up for this paint and call again on a
// later one.
QString TrackPictures::keyOf(const QString& path, double priority) {
    const auto it = m_keys.constFind(path);
    if (it != m_keys.constEnd())
        return *it;
    ask({Kind::key, path, {}, 0, priority});
    return {};
}

std::shared_ptr<const SoundPeaks> TrackPictures::peaks(const QString& path, double priority) {
    // The key is worked out by the same job as the peaks: one trip to a worker, not two.
    const QString key = m_keys.value(path);
    // Without a key there is nothing to look up, so the end iterator sends the call straight on to
    // the ask.
    const auto it = key.isEmpty() ? m_peaks.constEnd() : m_peaks.constFind(key);
    if (it != m_peaks.constEnd())
        return *it;
    ask({Kind::peaks, path, key, 0, priority});
    return nullptr;
}

// Takes two rounds for a new file: the first only asks for its key, and the frame itself can be
// asked for once that key has arrived.
QImage TrackPictures::frame(const QString& path, qint64 fileMs, double priority) {
    const QString key = keyOf(path, priority);
    if (key.isEmpty())
        return {};
    const auto it = m_frames.constFind(key);
    if (it == m_frames.constEnd() || !it->contains(fileMs))
        ask({Kind::frame, path, key, fileMs, priority});
    if (it == m_frames.constEnd() || it->empty())
        return {};
    // The nearest made frame stands in.
    const std::map<qint64, QImage>& made = *it;
    // The first made frame at or after the moment. With frames at 1000 and 3000 ms, asking for
    // 1800 finds 3000 here, and 1000 wins below because 800 is less than 1200. At 2000 the tie
    // goes to the earlier frame.
    auto after = made.lower_bound(fileMs);
    // The moment lies past the last made frame. The map is not empty here, so std::prev is valid.
    if (after == made.end())
        return std::prev(after)->second;
    if (after == made.begin() || after->first == fileMs)
        return after->second;
    const auto before = std::prev(after);
    return fileMs - before->first <= after->first - fileMs ? before->second : after->second;
}

// Photos are kept by path, with no content key, so the path also serves as the ask's key.
QImage TrackPictures::photo(const QString& path, double priority) {
    const auto it = m_photos.constFind(path);
    if (it != m_photos.constEnd())
        return *it;
    ask({Kind::photo, path, path, 0, priority});
    return {};
}

void TrackPictures::startAsked() {
    // The list is taken whole and not put back: an ask that finds no slot below is forgotten, and
    // returns only if a later paint still wants it.
    std::vector<Ask> asked = std::exchange(m_asked, {});
    // The lowest priority value starts first; the stable sort keeps equal ones in the order they
    // were asked.
    std::stable_sort(asked.begin(), asked.end(),
                     [](const Ask& a, const Ask& b) { return a.priority < b.priority; });
    for (const Ask& a : asked) {
        const bool run = a.kind == Kind::frame;
        // Goes on rather than stopping, because the two limits are separate: with all frame slots
        // taken, a key or a photo further down may still start.
        if (run ? m_runningRuns >= kRuns : m_running >= kReaders)
            continue;
        // Peaks asked for before the key is known go under the path, as in makePeaks.
        const QString id =
            askId(QString::number(int(a.kind)), a.key.isEmpty() ? a.path : a.key, a.fileMs);
        if (m_busy.contains(id) || m_failed.contains(id))
            continue;
        m_busy.insert(id);
        // Increments the counter of the ask's own kind; the coroutine must decrement the same one
        // on each way out while the object lives.
        ++(run ? m_runningRuns : m_running);
        switch (a.kind) {
        case Kind::key:
            orvane::edit::startOwned(this, lcTimeline(), "timeline", makeKey(a.path));
            break;
        case Kind::peaks:
            orvane::edit::startOwned(this, lcTimeline(), "timeline", makePeaks(a.path, a.key));
            break;
        case Kind::frame:
            orvane::edit::startOwned(this, lcTimeline(), "timeline",
                                     makeFrame(a.path, a.key, a.fileMs));
            break;
        case Kind::photo:
            orvane::edit::startOwned(this, lcTimeline(), "timeline", makePhoto(a.path, a.key));
            break;
        }
    }
}

void TrackPictures::done() {
    emit arrived();
}

// The path is taken by value because the coroutine runs on after startAsked's list of asks is
// gone.
QCoro::Task<> TrackPictures::makeKey(QString path) {
    QPointer<TrackPictures> guard(this);
    const QString id = askId(QString::number(int(Kind::key)), path);
    QFuture<QString> hashing = QtConcurrent::run(&m_pool, [path] { return contentKey(path); });
    const QString key = co_await hashing;
    // The object may have been destroyed during the wait. The guard is then null and no member may
    // be touched, which is why this test follows each wait that leads back to them.
    if (!guard)
        co_return;
    m_busy.remove(id);
    --m_running;
    if (key.isEmpty())
        m_failed.insert(id);
    else
        m_keys.insert(path, key);
    done();
}

QCoro::Task<> TrackPictures::makePeaks(QString path, QString key) {
    QPointer<TrackPictures> guard(this);
    // Fixed before key is replaced below: the ask was marked busy under this id, and removing
    // another would leave it busy for ever.
    const QString id = askId(QString::number(int(Kind::peaks)), key.isEmpty() ? path : key);
    // A kept copy, else the file itself when it is a plain WAV.
    using Read = std::pair<QString, std::shared_ptr<const SoundPeaks>>;
    QFuture<Read> reading = QtConcurrent::run(&m_pool, [path, key] {
        const QString known = key.isEmpty() ? contentKey(path) : key;
        if (known.isEmpty())
            return Read{};
        std::optional<QList<float>> read = keptPeaks(known);
        // The assignment is meant: the sound is read only when no kept copy was found, and written
        // to the cache only if that worked.
        if (!read && (read = wavPeaks(path)))
            keepLater(known, *read);
        return Read{known, summed(std::move(read))};
    });
    const Read found = co_await reading;
    if (!guard)
        co_return;
    key = found.first;
    std::shared_ptr<const SoundPeaks> peaks = found.second;
    // Stored even when the peaks are still missing, so other requests for this path have their
    // key.
    if (!key.isEmpty())
        m_keys.insert(path, key);
    if (!peaks && !key.isEmpty()) {
        // Any other sound: read from the WAV that ffmpeg makes of it, the one the mixer plays.
        QCoro::Task<QString> making = soundWav(path, key);
        const QString wav = co_await std::move(making);
        if (!guard)
            co_return;
        if (!wav.isEmpty()) {
            QFuture<std::shared_ptr<const SoundPeaks>> rereading =
                QtConcurrent::run(&m_pool, [wav, key] {
                    std::optional<QList<float>> read = wavPeaks(wav);
                    if (read)
                        keepLater(key, *read);
                    return summed(std::move(read));
                });
            peaks = co_await rereading;
            if (!guard)
                co_return;
        }
    }
    m_busy.remove(id);
    --m_running;
    if (peaks)
        m_peaks.insert(key, std::move(peaks));
    else
        m_failed.insert(id);
    done();
}

QCoro::Task<QString> TrackPictures::soundWav(QString path, QString key) {
    const QString wav = cacheFolder() + QStringLiteral("/sounds/") + key + QStringLiteral(".wav");
    // A kept sound is returned without running ffmpeg.
    if (QFileInfo(wav).isFile())
        co_return wav;
    QDir().mkpath(QFileInfo(wav).path());
    // A name of its own beside the kept one: the mixer and the waves may make the same sound
    // at once, and whichever ends first is kept.
    const QString part =
        wav + QStringLiteral(".%1-%2.part.wav")
                  .arg(QCoreApplication::applicationPid())
                  .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    bool made = false;
    try {
        QString logs;
        QCoro::Task<bool> decoding = ffmpeg::runFFmpeg(
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
             ffmpeg::mediaInput(path), QStringLiteral("-vn"), QStringLiteral("-ac"),
             QStringLiteral("2"), QStringLiteral("-ar"), QStringLiteral("44100"),
             QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), QStringLiteral("-y"), part},
            logs);
        made = co_await std::move(decoding);
        if (!made)
            qCDebug(lcTimeline).noquote() << "timeline sound:" << ffmpeg::lastError(logs);
    } catch (const std::exception& e) {
        qCDebug(lcTimeline).noquote() << "timeline sound:" << e.what();
    }
    // QFile::rename does not replace an existing file, so a sound that another run finished first
    // is kept.
    if (made && !QFileInfo(wav).isFile())
        QFile::rename(part, wav);
    QFile::remove(part);
    // Looks at the file rather than at the rename's result, since the kept sound may come from the
    // other run.
    co_return made&& QFileInfo(wav).isFile() ? wav : QString();
}

// A frame kept on disk skips ffmpeg and is only loaded. Otherwise 1500 ms is passed as "1.500",
// and the scale keeps the shape with an even width: 1920x1080 becomes 128x72.
QCoro::Task<> TrackPictures::makeFrame(QString path, QString key, qint64 fileMs) {
    QPointer<TrackPictures> guard(this);
    const QString id = askId(QString::number(int(Kind::frame)), key, fileMs);
    const QString target = frameFile(key, fileMs);

    if (!QFileInfo::exists(target)) {
        QDir().mkpath(QFileInfo(target).path());
        // Kept whole or not at all: a run cut short leaves only its part file, which goes.
        const QString part = target + QStringLiteral(".part");
        bool made = false;
        try {
            QString logs;
            // -ss before the input: ffmpeg goes to the keyframe before and decodes on from
            // there, never the whole file up to the moment.
            QCoro::Task<bool> running = ffmpeg::runFFmpeg(
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-threads"),
                 QStringLiteral("1"), QStringLiteral("-ss"),
                 QString::number(double(fileMs) / 1000.0, 'f', 3), QStringLiteral("-i"),
                 ffmpeg::mediaInput(path), QStringLiteral("-an"), QStringLiteral("-frames:v"),
                 QStringLiteral("1"), QStringLiteral("-vf"),
                 QStringLiteral("scale=-2:%1").arg(frameHeight), QStringLiteral("-q:v"),
                 QStringLiteral("5"), QStringLiteral("-f"), QStringLiteral("mjpeg"),
                 QStringLiteral("-y"), part},
                logs);
            made = co_await std::move(running);
        } catch (const std::exception& e) {
            qCDebug(lcTimeline).noquote() << "timeline frame:" << e.what();
        }
        // ffmpeg can end without an error and still write no picture, for example when the moment
        // lies past the video's end, so an empty file counts as a failure.
        if (made && QFileInfo(part).size() > 0) {
            QFile::remove(target);
            made = QFile::rename(part, target);
        } else {
            made = false;
        }
        // Done before the guard is tested, so the part file goes even when the object is gone.
        QFile::remove(part);
        if (!guard)
            co_return;
        if (!made) {
            m_busy.remove(id);
            --m_runningRuns;
            m_failed.insert(id);
            done();
            co_return;
        }
    }
    // Decoding the picture stays off the UI thread. The frame's slot is held until this is over as
    // well.
    QFuture<QImage> loading = QtConcurrent::run(&m_pool, [target] { return QImage(target); });
    const QImage image = co_await loading;
    if (!guard)
        co_return;
    m_busy.remove(id);
    --m_runningRuns;
    if (image.isNull())
        m_failed.insert(id);
    else
        m_frames[key][fileMs] = image;
    done();
}

QCoro::Task<> TrackPictures::makePhoto(QString path, QString key) {
    QPointer<TrackPictures> guard(this);
    const QString id = askId(QString::number(int(Kind::photo)), key);
    QFuture<QImage> reading = QtConcurrent::run(&m_pool, [path] {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        // Only taller photos are scaled, and while decoding, which saves memory. The box is
        // 576x72: 4000x3000 becomes 96x72, while a 10000x500 panorama is bound by the width and
        // becomes 576x28.
        if (size.isValid() && size.height() > frameHeight)
            reader.setScaledSize(
                size.scaled(QSize(frameHeight * 8, frameHeight), Qt::KeepAspectRatio));
        return reader.read();
    });
    const QImage image = co_await reading;
    if (!guard)
        co_return;
    m_busy.remove(id);
    --m_running;
    if (image.isNull())
        m_failed.insert(id);
    else
        m_photos.insert(path, image);
    done();
}

} // namespace orvane::timeline

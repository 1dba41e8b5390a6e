#pragma once
#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <map>
#include <memory>
#include <vector>

namespace orvane::timeline {

class SoundPeaks;

// Makes what the timeline draws inside its blocks: the pictures along a video, a photo scaled
// to its block, the peaks of a sound. Everything is made away from the UI thread (ffmpeg for
// a video's frames and a sound that is no plain WAV, a worker for reading) and kept by the
// file's content (contentKey), in memory and in a cache folder, so a reopened project, or the
// same file under another name, draws at once. The canvas asks while it paints; what it asks
// is started after the paint, nearest the playhead first, and `arrived` says when to paint
// again. Asks no longer repeated (scrolled out of view) are dropped before they start.
class TrackPictures : public QObject {
    Q_OBJECT
public:
    explicit TrackPictures(QObject* parent = nullptr);
    ~TrackPictures() override;

    // Where the made pictures and peaks are kept between runs.
    static QString cacheFolder();
    // The frames' height in pixels, whatever the rows' height: a compact row scales them down.
    static constexpr int frameHeight = 72;

    // The peaks of the sound at `path` (100 a second, 0 to 1), or nothing yet.
    std::shared_ptr<const SoundPeaks> peaks(const QString& path, double priority);
    // The frame of the video at `path` made nearest `fileMs`, or a null picture while none is.
    // A frame other than the one asked for (another zoom's) stands in until that one comes.
    QImage frame(const QString& path, qint64 fileMs, double priority);
    // The photo at `path`, scaled to the frames' height; null while it is read.
    QImage photo(const QString& path, double priority);

    // The sound of `path` (its content key `key`) as a 16-bit stereo WAV at 44.1 kHz, kept in
    // the cache: made by ffmpeg once, for the waves and the mixer alike. Empty when ffmpeg
    // cannot read a sound from it.
    static QCoro::Task<QString> soundWav(QString path, QString key);

    // Starts what was asked since the last call (the canvas calls this after each paint).
    void startAsked();
    // Nothing asked and nothing being made.
    bool idle() const;
    // The video frames made so far (for the benchmarks).
    std::size_t frameCount() const;

signals:
    void arrived();

private:
    enum class Kind { key, peaks, frame, photo };
    struct Ask {
        Kind kind;
        QString path;
        QString key;
        qint64 fileMs = 0;
        double priority = 0;
    };
    // The file's content key, or empty while it is worked out (asked for then).
    QString keyOf(const QString& path, double priority);
    void ask(Ask ask);
    QCoro::Task<> makeKey(QString path);
    QCoro::Task<> makePeaks(QString path, QString key);
    QCoro::Task<> makeFrame(QString path, QString key, qint64 fileMs);
    QCoro::Task<> makePhoto(QString path, QString key);
    void done();

    QThreadPool m_pool;
    QHash<QString, QString> m_keys; // by path and the file's size and time
    QHash<QString, std::shared_ptr<const SoundPeaks>> m_peaks;
    QHash<QString, std::map<qint64, QImage>> m_frames;
    QHash<QString, QImage> m_photos;
    // What is being made, and what could not be (not asked again while the page is open).
    QSet<QString> m_busy;
    QSet<QString> m_failed;
    std::vector<Ask> m_asked;
    int m_running = 0;
    int m_runningRuns = 0;
};

} // namespace orvane::timeline

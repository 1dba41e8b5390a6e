#pragma once
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <map>

namespace orvane::timeline {

// Every sound track of the timeline through the one sound engine of the program (the sound
// editor's): a voice per playing track, mixed on the engine's own audio thread. A track's file
// is opened as the engine's source once, in the background, as soon as the track is there:
// the file itself when the engine reads it (a WAV), else a WAV ffmpeg makes of it, kept in the
// cache by the file's content, so neither the first play nor a second opening waits for it.
// A voice reads its file a piece at a time, so twenty sounds cost a few megabytes, not a
// media player each.
class SoundMixer : public QObject {
    Q_OBJECT
public:
    explicit SoundMixer(QObject* parent = nullptr);
    ~SoundMixer() override;

    // Opens the track's sound (at once when it is open already); a new path starts over.
    void prepare(qint64 id, const QString& path);
    bool isReady(qint64 id) const;
    // Plays the track from `position` seconds of its file; false while it is not ready yet
    // (it is being opened then) or cannot be read.
    bool start(qint64 id, const QString& path, double position, double volume);
    void pause(qint64 id);
    void pauseAll();
    void setVolume(qint64 id, double volume);
    // A voice is playing for the track, not paused (false once it reached its file's end).
    bool isPlaying(qint64 id) const;
    // Where its voice is in its file, in seconds; 0 without one.
    double position(qint64 id) const;
    void seek(qint64 id, double position);
    // The track's voice stops and its source closes.
    void release(qint64 id);
    void releaseAll();
    std::size_t sourceCount() const;
    std::size_t playingCount() const;

signals:
    void prepared(qint64 id);

private:
    struct Entry {
        QString path;
        quint32 source = 0;
        quint32 voice = 0;
        bool failed = false;
        bool paused = true;
        int turn = 0;
    };
    QCoro::Task<> open(qint64 id, QString path, int turn);

    std::map<qint64, Entry> m_entries;
    int m_turns = 0;
};

} // namespace orvane::timeline

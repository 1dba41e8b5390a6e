#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>

namespace orvane::platform {

// An open WAV file that voices read piece by piece as they play. Only the header is read when
// it opens, so a long sound costs the mixer a few pieces of a voice instead of all its samples
// (a 45-minute stereo sound would be 476 MB held as 16-bit samples).
//
// Reading is positional (no shared file position), so any thread may read; the mixer does, on
// the audio thread, from the page cache that the read-ahead it asks for has filled.
class WavSource {
public:
    // Opens a RIFF/WAVE file with integer PCM of 8, 16, 24 or 32 bits or 32-bit float, plain or
    // in the extensible format. Throws SoundEngineError with a sentence for the user.
    static std::shared_ptr<WavSource> open(const QString& path);
    ~WavSource();
    WavSource(const WavSource&) = delete;
    WavSource& operator=(const WavSource&) = delete;

    int channels() const { return m_channels; }
    int sampleRate() const { return m_rate; }
    qint64 frames() const { return m_frames; }
    const QString& path() const { return m_path; }

    // The most frames one read() takes, and the scratch bytes it needs for them.
    int pieceFrames() const { return m_pieceFrames; }
    int pieceBytes() const { return m_pieceFrames * m_frameBytes; }

    // Reads `count` frames (at most pieceFrames()) from frame `first` into `out` as 16-bit
    // samples of the first `keep` channels, interleaved; `scratch` holds pieceBytes(). Returns
    // false when the file no longer holds them as it did when opened: cut short, written over
    // with another length, replaced or removed.
    bool read(qint64 first, int count, int keep, char* scratch, qint16* out) const;
    // Asks the system to start reading these frames in the background, so the read that needs
    // them next finds them in memory instead of waiting for the disk on the audio thread.
    void readAhead(qint64 first, qint64 count) const;

private:
    WavSource() = default;
    bool unchanged() const;

    QString m_path;
    QByteArray m_nativePath;
    int m_fd = -1;
    qint64 m_fileSize = 0;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    int m_channels = 0;
    int m_rate = 0;
    int m_bits = 0;
    bool m_float = false;
    int m_frameBytes = 0;
    qint64 m_dataStart = 0;
    qint64 m_frames = 0;
    int m_pieceFrames = 0;
};

} // namespace orvane::platform

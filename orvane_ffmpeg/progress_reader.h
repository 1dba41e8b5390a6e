#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <optional>

namespace orvane::ffmpeg {

// Reads what `-progress pipe:1` writes: blocks of key=value lines, each block closed by a
// "progress=continue" or "progress=end" line. Chunks may split lines anywhere.
class ProgressReader {
public:
    // Feeds one chunk of output; calls `onTime` with the output time in milliseconds once
    // for every block that completes with a usable time.
    void feed(QByteArrayView chunk, const std::function<void(qint64)>& onTime);

private:
    void line(QByteArrayView text, const std::function<void(qint64)>& onTime);

    QByteArray m_partial;
    std::optional<qint64> m_timeUs;
};

} // namespace orvane::ffmpeg

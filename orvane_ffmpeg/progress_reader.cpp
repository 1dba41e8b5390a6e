/*
 * Rebuilds lines from chunks and turns them into time reports. feed passes on complete lines and
 * keeps an unfinished tail in m_partial for the next call; line holds a block's time in m_timeUs
 * until the closing progress line reports it.
 */
#include "orvane_ffmpeg/progress_reader.h"

namespace orvane::ffmpeg {

void ProgressReader::feed(QByteArrayView chunk, const std::function<void(qint64)>& onTime) {
    qsizetype from = 0;
    while (from < chunk.size()) {
        const qsizetype nl = chunk.indexOf('\n', from);
        if (nl < 0) {
            m_partial.append(chunk.sliced(from));
            return;
        }
        if (m_partial.isEmpty()) {
            line(chunk.sliced(from, nl - from), onTime);
        } else {
            m_partial.append(chunk.sliced(from, nl - from));
            line(m_partial, onTime);
            m_partial.clear();
        }
        from = nl + 1;
    }
}

void ProgressReader::line(QByteArrayView text, const std::function<void(qint64)>& onTime) {
    text = text.trimmed();
    const qsizetype eq = text.indexOf('=');
    if (eq <= 0)
        return;
    const QByteArrayView key = text.first(eq);
    const QByteArrayView value = text.sliced(eq + 1).trimmed();
    // FFmpeg writes microseconds under both names ("out_time_ms" has always been a misnomer);
    // either may read "N/A" before the first frame is out.
    if (key == "out_time_us" || (key == "out_time_ms" && !m_timeUs)) {
        bool ok = false;
        const qint64 us = value.toLongLong(&ok);
        if (ok && us >= 0)
            m_timeUs = us;
    } else if (key == "progress") {
        if (m_timeUs && onTime)
            onTime(*m_timeUs / 1000);
        // Cleared so that a block without a usable time reports nothing instead of repeating the
        // last one. A block with 1500000 microseconds has just reported 1500.
        m_timeUs.reset();
    }
}

} // namespace orvane::ffmpeg

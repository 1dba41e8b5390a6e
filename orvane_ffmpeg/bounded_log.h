#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <deque>

namespace orvane::ffmpeg {

// FFmpeg's standard error as it arrives, kept to its first and its last lines: a run caught
// repeating an error writes megabytes a second for as long as it is let, and only the start
// (what was opened, how) and the end (why it failed) are worth reading. Lines end at "\n",
// "\r" or "\r\n", wherever the chunks split them; a line too long is cut.
class BoundedLog {
public:
    struct Limits {
        int headLines = 200;
        qsizetype headBytes = 64 * 1024;
        int tailLines = 200;
        qsizetype tailBytes = 64 * 1024;
        // Well under the tail's bytes, so the tail always holds the last few lines whole.
        qsizetype lineBytes = 4 * 1024;
    };

    BoundedLog() = default;
    explicit BoundedLog(Limits limits) : m_limits(limits) {}

    void feed(QByteArrayView chunk);

    // Lines ended so far, those left out included.
    qint64 lineCount() const { return m_lines; }

    // The first lines, one line saying how many were left out (when some were), the last
    // lines, and the line still unended, if any.
    QString text() const;

private:
    void append(QByteArrayView bytes);
    void endLine();

    Limits m_limits;
    QByteArray m_head;
    int m_headLines = 0;
    bool m_headClosed = false;
    std::deque<QByteArray> m_tail;
    qsizetype m_tailBytes = 0;
    qint64 m_leftOut = 0;
    qint64 m_lines = 0;
    QByteArray m_partial;
    bool m_partialCut = false;
    // A "\r\n" split between two chunks is one line end, not two.
    bool m_afterCr = false;
};

} // namespace orvane::ffmpeg

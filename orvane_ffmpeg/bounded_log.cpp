#include "orvane_ffmpeg/bounded_log.h"

#include <algorithm>

namespace orvane::ffmpeg {

namespace {
const QByteArray cutMark = QByteArrayLiteral("\xE2\x80\xA6"); // "…"

bool continuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Drops a character whose last bytes are missing from the end of `text`.
void dropBrokenEnd(QByteArray& text) {
    qsizetype lead = text.size() - 1;
    while (lead >= 0 && lead > text.size() - 4 && continuationByte(text[lead]))
        --lead;
    if (lead < 0)
        return;
    const auto first = static_cast<unsigned char>(text[lead]);
    const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (lead + length > text.size())
        text.truncate(lead);
}
} // namespace

void BoundedLog::feed(QByteArrayView chunk) {
    const char* at = chunk.data();
    const char* const end = at + chunk.size();
    while (at < end) {
        if (m_afterCr && *at == '\n') {
            ++at;
            m_afterCr = false;
            continue;
        }
        m_afterCr = false;
        const char* stop = std::find_if(at, end, [](char c) { return c == '\n' || c == '\r'; });
        append(QByteArrayView(at, stop - at));
        if (stop == end)
            return;
        m_afterCr = *stop == '\r';
        endLine();
        at = stop + 1;
    }
}

void BoundedLog::append(QByteArrayView bytes) {
    if (m_partialCut || bytes.isEmpty())
        return;
    const qsizetype room = m_limits.lineBytes - m_partial.size();
    if (bytes.size() <= room) {
        m_partial.append(bytes);
        return;
    }
    m_partial.append(bytes.first(std::max<qsizetype>(room, 0)));
    // Cut before a character, never inside one (the cut may also fall where an earlier chunk
    // ended), so the kept part still reads as text.
    dropBrokenEnd(m_partial);
    m_partial.append(cutMark);
    m_partialCut = true;
}

void BoundedLog::endLine() {
    QByteArray line = std::exchange(m_partial, {});
    m_partialCut = false;
    ++m_lines;
    if (!m_headClosed) {
        if (m_headLines < m_limits.headLines &&
            m_head.size() + line.size() + 1 <= m_limits.headBytes) {
            m_head.append(line).append('\n');
            ++m_headLines;
            return;
        }
        // The head stays the run's first lines in one piece; all later ones go to the tail.
        m_headClosed = true;
    }
    m_tailBytes += line.size() + 1;
    m_tail.push_back(std::move(line));
    while (m_tail.size() > size_t(m_limits.tailLines) || m_tailBytes > m_limits.tailBytes) {
        m_tailBytes -= m_tail.front().size() + 1;
        m_tail.pop_front();
        ++m_leftOut;
    }
}

QString BoundedLog::text() const {
    QByteArray all;
    all.reserve(m_head.size() + m_tailBytes + m_partial.size() + 64);
    all.append(m_head);
    if (m_leftOut > 0)
        all.append("[" + QByteArray::number(m_leftOut) + " lines left out]\n");
    for (const QByteArray& line : m_tail)
        all.append(line).append('\n');
    all.append(m_partial);
    return QString::fromUtf8(all);
}

} // namespace orvane::ffmpeg

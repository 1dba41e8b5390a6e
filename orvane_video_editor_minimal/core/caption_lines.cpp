/*
 * Holds the rules for timed caption lines: adding one, moving an edge, finding the one showing,
 * and writing or reading them as SubRip text. Times are whole milliseconds, and a line shows from
 * its start up to, but not including, its end. The editing functions change the caller's list in
 * place and refuse by returning nothing or false, leaving it as it was. Reading is all or nothing:
 * one bad entry empties the result and leaves an error naming the row. The picture helpers at the
 * end give the drawn strip and the size of the picture it is burnt into.
 */
#include "orvane_video_editor_minimal/core/caption_lines.h"

#include "orvane_media/caption_picture.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace orvane::video {

// The new line runs for kNewLineLength, cut short by the next line or the end of the video. Added
// at 2000 with another line starting at 2600, it can last 600 ms at most. A time past the end is
// pulled back to the end, where no room is left.
std::optional<std::size_t> addLineAt(std::vector<CaptionLine>& lines, TimeMs at, TimeMs length) {
    const TimeMs start = std::clamp(at, TimeMs(0), std::max(TimeMs(0), length));
    TimeMs end = std::min(start + kNewLineLength, length);
    for (const CaptionLine& line : lines) {
        // A line already showing here would hide the new one under it.
        if (line.start <= start && start < line.end)
            return std::nullopt;
        if (line.start > start)
            end = std::min(end, line.start);
    }
    if (end - start < kShortestLine)
        return std::nullopt;
    // Placed before the first line that starts later, which keeps a list ordered by start in
    // order; moveLineEdge relies on that to find the neighbours.
    const auto at_ = std::find_if(lines.begin(), lines.end(),
                                  [&](const CaptionLine& line) { return line.start > start; });
    const auto placed = lines.insert(at_, CaptionLine{start, end, QString()});
    return std::size_t(placed - lines.begin());
}

bool moveLineEdge(std::vector<CaptionLine>& lines, std::size_t index, LineEdge edge, TimeMs to,
                  TimeMs length) {
    if (index >= lines.size())
        return false;
    CaptionLine& line = lines[index];
    const CaptionLine before = line;
    if (edge == LineEdge::start) {
        TimeMs lowest(0);
        // A line that already overlaps the one before may keep its start but not move it earlier.
        // If the previous line ends at 3000 and this one starts at 2800, the limit is 2800.
        if (index > 0)
            lowest = std::min(lines[index - 1].end, line.start);
        const TimeMs highest = line.end - kShortestLine;
        // No room for the shortest line between the limits. std::clamp is undefined when its
        // bounds are crossed, so this has to be tested first.
        if (highest < lowest)
            return false;
        line.start = std::clamp(to, lowest, highest);
    } else {
        TimeMs highest = std::max(length, line.end);
        if (index + 1 < lines.size())
            highest = std::max(lines[index + 1].start, line.end);
        // A next line that starts after the video ends must not let this one run past it. An end
        // already beyond the length may stay, but not grow.
        highest = std::min(highest, std::max(length, line.end));
        const TimeMs lowest = line.start + kShortestLine;
        if (highest < lowest)
            return false;
        line.end = std::clamp(to, lowest, highest);
    }
    // False also when the clamped edge lands where it was, so a caller can tell a real change from
    // none.
    return !(line == before);
}

// Lines without words are passed over, as they show nothing. Where lines overlap, the earliest
// start wins: with 0 to 3000 and 2000 to 5000, time 2500 gives the first and 3000 the second.
std::optional<std::size_t> lineAt(const std::vector<CaptionLine>& lines, TimeMs at) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const CaptionLine& line = lines[i];
        if (line.text.trimmed().isEmpty() || !(line.start <= at && at < line.end))
            continue;
        if (!found || line.start < lines[*found].start)
            found = i;
    }
    return found;
}

// Hours appear only when there are some: 65250 ms reads 1:05.250 and 3665250 ms reads 1:01:05.250.
// Negative times read as zero.
QString lineClock(TimeMs time) {
    const qint64 ms = std::max<qint64>(0, time.count());
    const qint64 hours = ms / 3600000;
    const qint64 minutes = ms / 60000 % 60;
    const QString rest = QStringLiteral("%1.%2")
                             .arg(ms / 1000 % 60, 2, 10, QChar('0'))
                             .arg(ms % 1000, 3, 10, QChar('0'));
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QChar('0')).arg(rest);
    return QStringLiteral("%1:%2").arg(minutes).arg(rest);
}

namespace {

QString subRipClock(TimeMs time) {
    const qint64 ms = std::max<qint64>(0, time.count());
    return QStringLiteral("%1:%2:%3,%4")
        .arg(ms / 3600000, 2, 10, QChar('0'))
        .arg(ms / 60000 % 60, 2, 10, QChar('0'))
        .arg(ms / 1000 % 60, 2, 10, QChar('0'))
        .arg(ms % 1000, 3, 10, QChar('0'));
}

// Players accept a dot for the comma and one or two hour digits, and some writers add a
// position after the times; all of that reads.
const QRegularExpression& timesLine() {
    // Groups 1 to 4 are the start's hours, minutes, seconds and fraction, and 5 to 8 the end's;
    // clockAt counts on this order.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(\d{1,3}):(\d{2}):(\d{2})[,.](\d{1,3})\s*-->\s*)"
                       R"((\d{1,3}):(\d{2}):(\d{2})[,.](\d{1,3})(\s.*)?$)"));
    return re;
}

TimeMs clockAt(const QRegularExpressionMatch& m, int first) {
    QString fraction = m.captured(first + 3);
    // Zeros go on the right because these digits are a decimal fraction: "5" means 500 ms and "05"
    // means 50 ms.
    while (fraction.size() < 3)
        fraction += QLatin1Char('0');
    return TimeMs(m.captured(first).toLongLong() * 3600000 +
                  m.captured(first + 1).toLongLong() * 60000 +
                  m.captured(first + 2).toLongLong() * 1000 + fraction.toLongLong());
}

QString wrongLine(int number, const QString& why, const QString& text) {
    return QStringLiteral("Line %1 of the file %2: \u201c%3\u201d.")
        .arg(number)
        .arg(why, text.trimmed().left(60));
}

} // namespace

QString subRipText(const std::vector<CaptionLine>& lines) {
    QString text;
    int number = 0;
    for (const CaptionLine& line : lines) {
        text += QString::number(++number) + QLatin1Char('\n');
        text += subRipClock(line.start) + QStringLiteral(" --> ") + subRipClock(line.end) +
                QLatin1Char('\n');
        // A blank line inside the words would end the entry early for every reader.
        QStringList words = line.text.split(QLatin1Char('\n'));
        // Rows of spaces go too, since readSubRip also ends an entry at one. A line with no words
        // still writes its number and times, and reads back as an empty line.
        words.removeIf([](const QString& w) { return w.trimmed().isEmpty(); });
        for (const QString& w : words)
            text += w + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    return text;
}

SubRipReading readSubRip(const QString& whole) {
    QString text = whole;
    // A byte order mark would stop the first row from matching as a number or as times.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // The pair is replaced before the lone return; the other way round, each Windows line break
    // would become two and put a blank row after every row.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList rows = text.split(QLatin1Char('\n'));

    SubRipReading reading;
    qsizetype i = 0;
    const qsizetype n = rows.size();
    while (i < n) {
        while (i < n && rows[i].trimmed().isEmpty())
            ++i;
        if (i >= n)
            break;
        // The entry's number is optional for most players; the times are not.
        qsizetype timesAt = i;
        static const QRegularExpression number(QStringLiteral(R"(^\s*\d+\s*$)"));
        if (number.match(rows[i]).hasMatch()) {
            timesAt = i + 1;
            if (timesAt >= n || rows[timesAt].trimmed().isEmpty()) {
                reading.lines.clear();
                reading.error = wrongLine(int(i + 1),
                                          QStringLiteral("has a number but no times "
                                                         "after it"),
                                          rows[i]);
                return reading;
            }
        }
        const QRegularExpressionMatch m = timesLine().match(rows[timesAt]);
        if (!m.hasMatch()) {
            reading.lines.clear();
            reading.error = wrongLine(
                int(timesAt + 1),
                QStringLiteral("is not a pair of times like 00:00:01,000 --> 00:00:03,500"),
                rows[timesAt]);
            return reading;
        }
        CaptionLine line{clockAt(m, 1), clockAt(m, 5), QString()};
        // The pattern takes any two digits, so 00:75:00,000 gets this far and is refused here. An
        // end equal to its start is refused too.
        if (m.captured(3).toInt() > 59 || m.captured(7).toInt() > 59 ||
            m.captured(2).toInt() > 59 || m.captured(6).toInt() > 59 || line.end <= line.start) {
            reading.lines.clear();
            reading.error =
                wrongLine(int(timesAt + 1),
                          line.end <= line.start ? QStringLiteral("ends before it starts")
                                                 : QStringLiteral("has minutes or seconds past 59"),
                          rows[timesAt]);
            return reading;
        }
        i = timesAt + 1;
        QStringList words;
        // Everything up to the next blank row is words, even a row of digits only.
        while (i < n && !rows[i].trimmed().isEmpty())
            words.append(rows[i++]);
        line.text = words.join(QLatin1Char('\n'));
        reading.lines.push_back(std::move(line));
    }
    if (reading.lines.empty())
        reading.error = QStringLiteral("The file holds no captions.");
    return reading;
}

QImage captionStripImage(const QString& text, QSize video) {
    if (video.isEmpty())
        return {};
    QByteArray tga;
    try {
        tga = media::captionPicture(text, video.width(), video.height());
    } catch (const std::exception&) {
        return {};
    }
    constexpr int header = 18;
    const int w = video.width();
    const int h = media::captionStripHeight(w, video.height());
    // Checked before the pixels are read, so a short buffer gives a null image rather than a read
    // past its end.
    if (tga.size() < header + qsizetype(w) * h * 4)
        return {};
    // The TGA's blue, green, red, alpha bytes are a little-endian ARGB32 pixel, unpremultiplied.
    return QImage(reinterpret_cast<const uchar*>(tga.constData()) + header, w, h, w * 4,
                  QImage::Format_ARGB32)
        .copy();
}

// The crop is a share of the picture after turning. Each side is rounded down to an even number:
// 1920x1080 turned once is 1080x1920, and a crop 0.5 wide and 0.333 high gives 540x638. Without a
// crop, odd sides stay odd.
QSize burntPictureSize(QSize source, int turns, const std::optional<edit::CropRect>& crop) {
    QSize size = (turns & 1) ? source.transposed() : source;
    if (crop && crop->width() > 0 && crop->height() > 0)
        size = QSize(int(size.width() * crop->width() / 2) * 2,
                     int(size.height() * crop->height() / 2) * 2);
    return size;
}

} // namespace orvane::video

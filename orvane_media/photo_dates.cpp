#include "orvane_media/photo_dates.h"

#include <QtEndian>
#include <array>

namespace orvane::media {
namespace {

constexpr quint16 kExifPointer = 0x8769;
constexpr quint16 kExifVersion = 0x9000;
constexpr quint16 kOriginal = 0x9003;
constexpr quint16 kDigitized = 0x9004;
constexpr quint16 kOriginalOffset = 0x9011;
constexpr quint16 kDigitizedOffset = 0x9012;
constexpr quint16 kAscii = 2;
constexpr quint16 kLong = 4;
constexpr quint16 kUndefined = 7;
// An IFD of more entries than this is damage, not a photo.
constexpr int kMostEntries = 1000;

const QByteArray& exifHeader() {
    static const QByteArray header("Exif\0\0", 6);
    return header;
}

// The TIFF block of an EXIF segment, read with its byte order.
class Tiff {
public:
    explicit Tiff(QByteArray data) : m_data(std::move(data)) {
        m_big = m_data.startsWith("MM\0*");
        m_valid = m_big || m_data.startsWith(QByteArray("II*\0", 4));
    }
    bool valid() const { return m_valid; }
    std::optional<quint32> u32(qint64 at) const {
        if (at < 0 || at + 4 > m_data.size())
            return std::nullopt;
        const auto* p = reinterpret_cast<const uchar*>(m_data.constData() + at);
        return m_big ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    }
    std::optional<quint16> u16(qint64 at) const {
        if (at < 0 || at + 2 > m_data.size())
            return std::nullopt;
        const auto* p = reinterpret_cast<const uchar*>(m_data.constData() + at);
        return m_big ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    }
    // Where the IFD at `offset` keeps the value of `tag`, and its type and count.
    struct Entry {
        quint16 type;
        quint32 count;
        qint64 valueAt; // the entry's own value field
    };
    std::optional<Entry> find(quint32 offset, quint16 tag) const {
        const std::optional<quint16> n = u16(offset);
        if (!n || *n > kMostEntries)
            return std::nullopt;
        for (int i = 0; i < *n; ++i) {
            const qint64 at = qint64(offset) + 2 + 12 * i;
            const std::optional<quint16> t = u16(at);
            const std::optional<quint16> type = u16(at + 2);
            const std::optional<quint32> count = u32(at + 4);
            if (!t || !type || !count)
                return std::nullopt;
            if (*t == tag)
                return Entry{*type, *count, at + 8};
        }
        return std::nullopt;
    }
    // An ASCII value without its closing NUL; empty when missing or not text.
    QByteArray text(quint32 ifd, quint16 tag) const {
        const std::optional<Entry> e = find(ifd, tag);
        if (!e || e->type != kAscii || e->count == 0 || e->count > 64)
            return {};
        qint64 at = e->valueAt;
        if (e->count > 4) {
            const std::optional<quint32> pointer = u32(e->valueAt);
            if (!pointer)
                return {};
            at = *pointer;
        }
        if (at < 0 || at + e->count > m_data.size())
            return {};
        QByteArray value = m_data.mid(at, e->count);
        const qsizetype nul = value.indexOf('\0');
        if (nul >= 0)
            value.truncate(nul);
        return value;
    }

private:
    QByteArray m_data;
    bool m_big = false;
    bool m_valid = false;
};

struct Segment {
    qsizetype start; // the marker's 0xFF
    qsizetype end;   // just after its data
    uchar marker;
};

// The segments before the picture data (start of scan), in order; nothing when `bytes` is no
// JPEG or a length runs past its end.
std::optional<std::vector<Segment>> headerSegments(const QByteArray& bytes) {
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return std::nullopt;
    std::vector<Segment> segments;
    qsizetype at = 2;
    while (at + 4 <= size) {
        if (b[at] != 0xFF)
            return std::nullopt;
        const uchar marker = b[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return segments;
        const qsizetype length = (qsizetype(b[at + 2]) << 8) | b[at + 3];
        if (length < 2 || at + 2 + length > size)
            return std::nullopt;
        segments.push_back(Segment{at, at + 2 + length, marker});
        at += 2 + length;
    }
    return std::nullopt;
}

bool isExif(const QByteArray& bytes, const Segment& s) {
    return s.marker == 0xE1 && bytes.mid(s.start + 4, exifHeader().size()) == exifHeader();
}

// A little-endian EXIF block holding only `date`.
QByteArray exifOf(const DateTaken& date) {
    struct Field {
        quint16 tag;
        quint16 type;
        QByteArray value; // ASCII values with their closing NUL
    };
    std::vector<Field> fields;
    fields.push_back({kExifVersion, kUndefined, QByteArray("0232")});
    for (const auto& [tag, text] :
         std::array<std::pair<quint16, QByteArray>, 4>{{{kOriginal, date.original},
                                                        {kDigitized, date.digitized},
                                                        {kOriginalOffset, date.originalOffset},
                                                        {kDigitizedOffset, date.digitizedOffset}}})
        if (!text.isEmpty())
            fields.push_back({tag, kAscii, text + '\0'});

    QByteArray tiff("II*\0", 4);
    const auto put16 = [&](quint16 v) {
        uchar b[2];
        qToLittleEndian(v, b);
        tiff.append(reinterpret_cast<const char*>(b), 2);
    };
    const auto put32 = [&](quint32 v) {
        uchar b[4];
        qToLittleEndian(v, b);
        tiff.append(reinterpret_cast<const char*>(b), 4);
    };
    put32(8);
    // IFD0: only the way to the EXIF IFD.
    put16(1);
    put16(kExifPointer);
    put16(kLong);
    put32(1);
    const quint32 exifIfd = 8 + 2 + 12 + 4;
    put32(exifIfd);
    put32(0);
    // The EXIF IFD, its longer values after it; entries go in the order of their tags.
    quint32 data = exifIfd + 2 + 12 * quint32(fields.size()) + 4;
    QByteArray values;
    put16(quint16(fields.size()));
    for (const Field& f : fields) {
        put16(f.tag);
        put16(f.type);
        put32(quint32(f.value.size()));
        if (f.value.size() <= 4) {
            tiff.append(f.value.leftJustified(4, '\0'));
        } else {
            put32(data + quint32(values.size()));
            values.append(f.value);
            if (values.size() % 2)
                values.append('\0'); // values start on even offsets
        }
    }
    put32(0);
    tiff.append(values);
    return exifHeader() + tiff;
}

} // namespace

std::optional<DateTaken> dateTaken(const QByteArray& bytes) {
    const std::optional<std::vector<Segment>> segments = headerSegments(bytes);
    if (!segments)
        return std::nullopt;
    for (const Segment& s : *segments) {
        if (!isExif(bytes, s))
            continue;
        const qsizetype from = s.start + 4 + exifHeader().size();
        const Tiff tiff(bytes.mid(from, s.end - from));
        if (!tiff.valid())
            continue;
        const std::optional<quint32> ifd0 = tiff.u32(4);
        if (!ifd0)
            continue;
        const std::optional<Tiff::Entry> pointer = tiff.find(*ifd0, kExifPointer);
        if (!pointer || pointer->count != 1)
            continue;
        const std::optional<quint32> exif =
            pointer->type == kLong ? tiff.u32(pointer->valueAt)
                                   : std::optional<quint32>(tiff.u16(pointer->valueAt));
        if (!exif)
            continue;
        DateTaken date{tiff.text(*exif, kOriginal), tiff.text(*exif, kDigitized),
                       tiff.text(*exif, kOriginalOffset), tiff.text(*exif, kDigitizedOffset)};
        if (date.original.isEmpty() && date.digitized.isEmpty())
            continue;
        return date;
    }
    return std::nullopt;
}

QByteArray withDateTaken(const QByteArray& source, const QByteArray& edited) {
    const std::optional<DateTaken> date = dateTaken(source);
    const std::optional<std::vector<Segment>> segments = headerSegments(edited);
    if (!date || !segments)
        return edited;
    const QByteArray exif = exifOf(*date);
    if (exif.size() + 2 > 0xFFFF)
        return edited;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xFF));
    segment.append(exif);

    // After a JFIF segment when the picture opens with one (JFIF must come first), else right
    // after the start; any EXIF already in the edited picture gives way to this one.
    QByteArray out = edited.left(2);
    qsizetype copied = 2;
    bool placed = false;
    for (const Segment& s : *segments) {
        if (!placed && !(s.marker == 0xE0 && s.start == 2)) {
            out.append(segment);
            placed = true;
        }
        if (!isExif(edited, s))
            out.append(edited.mid(s.start, s.end - s.start));
        copied = s.end;
    }
    if (!placed)
        out.append(segment);
    out.append(edited.mid(copied));
    return out;
}

} // namespace orvane::media

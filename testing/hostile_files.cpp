/*
 * Makes the awkward inputs that tests hand to file readers. The plain kinds are created directly
 * at the path, while the MP4 kinds start as a valid film encoded by ffmpeg, which is read into
 * memory, patched at offsets counted from its box names and written out. An unknown kind fails the
 * test.
 */
#include "testing/hostile_files.h"

#include "testing/media_fixtures.h"

#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::testing {

QByteArray deeplyNestedJson(int levels) {
    // Two levels give {"a":[[]]}.
    return "{\"a\":" + QByteArray(levels, '[') + QByteArray(levels, ']') + "}";
}

void makeHostileFile(const QString& path, const QString& kind) {
    const QByteArray name = QFile::encodeName(path);
    // mkfifo and link both fail on a path that exists, so whatever is there goes first.
    QFile::remove(path);
    if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    } else if (kind == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("huge")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(1) << 30));
    } else if (kind == QLatin1String("deep")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(deeplyNestedJson()) > 0);
    } else {
        QFAIL(qPrintable(QStringLiteral("no such hostile file: %1").arg(kind)));
    }
}

namespace {

// Where the first box of `type` starts; its fields are at fixed places from there.
qsizetype boxAt(const QByteArray& mp4, const char* type) {
    // A box starts with a 4-byte size and then its type, hence the step back. The search runs over
    // raw bytes; +faststart puts the index ahead of the media, so compressed data cannot match
    // first.
    const qsizetype at = mp4.indexOf(type);
    return at < 4 ? -1 : at - 4;
}

void put32(QByteArray& bytes, qsizetype at, quint32 value) {
    // Big-endian, as MP4 stores numbers: the shifts are 24, 16, 8 and 0.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

} // namespace

void makeCraftedMp4(const QString& path, const QString& kind) {
    QFile::remove(path);
    const QString plain = path + QStringLiteral(".plain.mp4");
    QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "testsrc=s=64x48:d=1:r=25", "-f", "lavfi", "-i",
                       "sine=d=1", "-shortest", "-c:v", "libx264", "-c:a", "aac", "-movflags",
                       "+faststart", plain}));
    QFile in(plain);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QByteArray mp4 = in.readAll();
    in.close();
    QFile::remove(plain);
    // The movie's header, then the first track's (the video's): version 0, so the time scale
    // is 20 bytes into each and the duration 24.
    const qsizetype movie = boxAt(mp4, "mvhd");
    const qsizetype track = boxAt(mp4, "mdhd");
    const qsizetype index = boxAt(mp4, "moov");
    QVERIFY(movie > 0 && track > 0 && index > 0);
    if (kind == QLatin1String("zero timescale")) {
        put32(mp4, movie + 20, 0);
        put32(mp4, track + 20, 0);
    } else if (kind == QLatin1String("cut moov")) {
        const quint32 size = quint32(quint8(mp4[index])) << 24 | quint8(mp4[index + 1]) << 16 |
                             quint8(mp4[index + 2]) << 8 | quint8(mp4[index + 3]);
        // Only the bytes go, while the box still states its full size: an index at 36 of 1000
        // bytes is cut at 536.
        mp4.truncate(index + qsizetype(size / 2));
    } else if (kind == QLatin1String("endless")) {
        for (const qsizetype header : {movie, track}) {
            // With a time scale of 1 the units are whole seconds, so the largest duration is also
            // the longest time.
            put32(mp4, header + 20, 1);
            put32(mp4, header + 24, 0xFFFFFFFF);
        }
    } else if (kind == QLatin1String("huge size")) {
        // The track's header and its sample entry claim 65535 x 65535 pixels.
        const qsizetype header = boxAt(mp4, "tkhd");
        const qsizetype entry = boxAt(mp4, "avc1");
        QVERIFY(header > 0 && entry > 0);
        // Width and height are 16.16 fixed point here, so 65535 stands in the upper half.
        put32(mp4, header + 84, 0xFFFF0000);
        put32(mp4, header + 88, 0xFFFF0000);
        // The sample entry keeps both as 16-bit integers side by side, so one write sets the two.
        put32(mp4, entry + 32, 0xFFFFFFFF);
    } else {
        QFAIL(qPrintable(QStringLiteral("no such crafted MP4: %1").arg(kind)));
    }
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(mp4) == mp4.size());
}

void releaseFifo(const QString& path) {
    // Succeeds only while a reader has the pipe open (or waits in opening it).
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
}

} // namespace orvane::testing

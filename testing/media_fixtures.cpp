/*
 * Makes small media files from ffmpeg's synthetic sources, and measures files by running ffmpeg or
 * ffprobe and parsing what they print. Makers of sound and video build an argument list and get
 * back the path, or an empty string when no file came out; the EXIF helpers build bytes by hand
 * and splice them into a JPEG. Each process is waited for in place, so calls block. The numbered
 * video's maker and its readers share one layout of ten 16-pixel bars and have to change together.
 */
#include "testing/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <cmath>

namespace orvane::testing {

// A program that cannot start makes the wait return false, just as one that runs over two minutes
// does, so both count as failure. The log is filled on success too.
bool runFfmpeg(const QStringList& args, QString* log) {
    QProcess p;
    QStringList all;
    all << "-hide_banner"
        << "-loglevel"
        << "error"
        << "-y" << args;
    p.start("ffmpeg", all);
    const bool ok =
        p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (log)
        *log = QString::fromUtf8(p.readAllStandardError());
    return ok;
}

// A failed run logs a warning and does not stop the test; callers learn of it from the empty
// string given when no file is at `out`.
static QString mustRun(const QStringList& args, const QString& out) {
    QString log;
    if (!runFfmpeg(args, &log))
        qWarning("fixture ffmpeg failed: %s", qPrintable(log));
    return QFile::exists(out) ? out : QString();
}

QString makeVideo(const QString& dir, const QString& name, double seconds, bool withSound,
                  int width, int height, int fps, const QStringList& extraOutputArgs) {
    const QString out = QDir(dir).filePath(name);
    QStringList args;
    args << "-f"
         << "lavfi"
         << "-i"
         << QString("testsrc2=size=%1x%2:rate=%3:duration=%4")
                .arg(width)
                .arg(height)
                .arg(fps)
                .arg(seconds);
    if (withSound)
        args << "-f"
             << "lavfi"
             << "-i" << QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds);
    args << "-c:v"
         << "libx264"
         << "-preset"
         << "ultrafast"
         << "-pix_fmt"
         << "yuv420p";
    if (withSound)
        args << "-c:a"
             << "aac"
             << "-ac"
             << "2";
    // ffmpeg applies output options to the file named after them and lets a later one override an
    // earlier, so the extra arguments go last but before the path and can replace the codec or
    // preset set above.
    args << extraOutputArgs << out;
    return mustRun(args, out);
}

QString makeTone(const QString& dir, const QString& name, double seconds, int channels,
                 int sampleRate, int frequency) {
    const QString out = QDir(dir).filePath(name);
    QStringList args;
    // No codec is named, so the extension in `name` picks it. The source is mono, and -ac spreads
    // it over the channels asked for.
    args << "-f"
         << "lavfi"
         << "-i"
         << QString("sine=frequency=%1:sample_rate=%2:duration=%3")
                .arg(frequency)
                .arg(sampleRate)
                .arg(seconds)
         << "-ac" << QString::number(channels) << out;
    return mustRun(args, out);
}

QString makePicture(const QString& dir, const QString& name, int width, int height) {
    const QString out = QDir(dir).filePath(name);
    QStringList args;
    // The source has no duration and would go on without end; one frame is what stops it.
    args << "-f"
         << "lavfi"
         << "-i" << QString("testsrc2=size=%1x%2").arg(width).arg(height) << "-frames:v"
         << "1" << out;
    return mustRun(args, out);
}

namespace {

// A big-endian TIFF IFD at `at` of (tag, type, count, value) entries; values over four bytes
// follow it, at even offsets.
struct IfdEntry {
    quint16 tag;
    quint16 type;
    // Counts values of the type, not bytes: three rationals are a count of 3 but 24 bytes.
    quint32 count;
    QByteArray value;
};

QByteArray be16(quint16 v) {
    QByteArray bytes;
    bytes.append(char(v >> 8)).append(char(v & 0xFF));
    return bytes;
}
QByteArray be32(quint32 v) {
    return be16(quint16(v >> 16)) + be16(quint16(v & 0xFFFF));
}

// Offsets inside TIFF data count from its first byte, so the directory has to be told where it
// will lie. A directory built for one position is wrong at another once it has long values.
QByteArray ifdAt(quint32 at, const QList<IfdEntry>& entries) {
    QByteArray table = be16(quint16(entries.size()));
    QByteArray data;
    // Two bytes of entry count, 12 for each entry and 4 for the link to the next directory: three
    // entries at 8 put the data at 50.
    const quint32 dataAt = at + 2 + 12 * quint32(entries.size()) + 4;
    for (const IfdEntry& e : entries) {
        table += be16(e.tag) + be16(e.type) + be32(e.count);
        // Short values sit in the entry itself, at the left of its four bytes; longer ones leave
        // their offset there instead.
        if (e.value.size() <= 4) {
            table += e.value.leftJustified(4, '\0');
        } else {
            table += be32(dataAt + quint32(data.size()));
            data += e.value;
            // The pad byte keeps the next value at an even offset; it is not part of the entry's
            // count.
            if (data.size() % 2)
                data += '\0';
        }
    }
    return table + be32(0) + data;
}

} // namespace

QString makeCameraPhoto(const QString& dir, const QString& name, int width, int height) {
    const QString plain = makePicture(dir, "plain-" + name, width, height);
    QFile in(plain);
    if (plain.isEmpty() || !in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray jpeg = in.readAll();
    in.close();
    QFile::remove(plain);
    constexpr quint16 ascii = 2, longType = 4, rational = 5;
    // The lengths are given because the terminating NUL belongs to an EXIF string and is counted
    // in its entry.
    const QByteArray taken("2021:06:05 14:03:09\0", 20);
    const QByteArray zone("+02:00\0", 7);
    // Laid out one after another: IFD0 at 8, then the EXIF IFD, then the GPS IFD.
    const auto ifd0 = [&](quint32 exifAt, quint32 gpsAt) {
        return ifdAt(8, {{0x010F, ascii, 7, QByteArray("Orvane\0", 7)},
                         {0x8769, longType, 1, be32(exifAt)},
                         {0x8825, longType, 1, be32(gpsAt)}});
    };
    // Both pointers take four bytes whatever they hold, so a trial run with zeros gives the true
    // size: 42 bytes of table and 8 for the padded make are 50, which puts the EXIF directory at
    // 58. That one is 58 bytes long too, so the GPS directory starts at 116.
    const quint32 exifAt = 8 + quint32(ifd0(0, 0).size());
    const QByteArray exif = ifdAt(exifAt, {{0x9003, ascii, 20, taken}, {0x9011, ascii, 7, zone}});
    const quint32 gpsAt = exifAt + quint32(exif.size());
    const QByteArray gps = ifdAt(
        gpsAt,
        {{0x0001, ascii, 2, QByteArray("N\0", 2)},
         {0x0002, rational, 3, be32(48) + be32(1) + be32(51) + be32(1) + be32(30) + be32(1)}});
    // The 8-byte header is why the first directory is at 8. Offsets count from "MM", not from the
    // "Exif" prefix added next.
    const QByteArray tiff = QByteArray("MM\0*", 4) + be32(8) + ifd0(exifAt, gpsAt) + exif + gps;
    const QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    // A JPEG segment's length includes its own two bytes but not the marker before them.
    const QByteArray segment = QByteArray("\xFF\xE1", 2) + be16(quint16(app1.size() + 2)) + app1;
    // The first two bytes are the start-of-image marker, which must stay in front; the EXIF
    // segment goes right behind it.
    return writeFile(dir, name, jpeg.left(2) + segment + jpeg.mid(2));
}

// The JPEG with an EXIF block saying `orientation`, as a phone camera writes it.
QByteArray withOrientation(const QByteArray& jpeg, quint16 orientation) {
    QByteArray tiff("MM\x00\x2a\x00\x00\x00\x08", 8);
    tiff += QByteArray("\x00\x01", 2);                         // one entry
    tiff += QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01", 8); // orientation, SHORT, 1
    // A SHORT fills the first two of the four value bytes, so orientation 6 is written 00 06 00
    // 00.
    tiff += char(orientation >> 8);
    tiff += char(orientation & 0xFF);
    tiff += QByteArray(2, '\0');
    tiff += QByteArray(4, '\0'); // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // The payload is 6 bytes of prefix and 26 of TIFF, so the length is 34, written 00 22.
    const int length = int(payload.size()) + 2;
    QByteArray app1("\xFF\xE1", 2);
    app1 += char(length >> 8);
    app1 += char(length & 0xFF);
    return jpeg.left(2) + app1 + payload + jpeg.mid(2);
}

QMap<QString, QString> pictureTags(const QString& path) {
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-show_frames", path});
    QMap<QString, QString> tags;
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return tags;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        if (!line.startsWith("TAG:"))
            continue;
        const qsizetype eq = line.indexOf('=');
        // Skips the four characters of "TAG:" and splits at the first equals sign, so a value may
        // hold more of them. A tag that comes again replaces the earlier one.
        tags.insert(line.mid(4, eq - 4), line.mid(eq + 1).trimmed());
    }
    return tags;
}

QString writeFile(const QString& dir, const QString& name, const QByteArray& bytes) {
    const QString out = QDir(dir).filePath(name);
    QFile f(out);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return out;
}

QString makeNumberedVideo(const QString& dir, const QString& name, const QString& rate,
                          bool variable, double seconds) {
    const QString out = QDir(dir).filePath(name);
    // Bar b (16 pixels wide) is white when bit b of the frame's number is set.
    QString picture = QString("color=black:s=160x90:r=%1:d=%2,format=gray,"
                              "geq=lum='255*mod(floor(N/pow(2,floor(X/16))),2)',format=yuv420p")
                          .arg(rate)
                          .arg(seconds);
    // Works in milliseconds: frames 0, 1, 2 and 3 start at 0, 30, 80 and 110. `rate` then only
    // decides how many frames there are, so 25 keeps the length near `seconds`, as the starts
    // average 40 ms apart.
    if (variable)
        picture += ",settb=1/1000,setpts='(floor(N/2)*0.08+mod(N,2)*0.03)/TB'";
    QStringList args;
    args << "-f"
         << "lavfi"
         << "-i" << picture << "-f"
         << "lavfi"
         << "-i" << QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds)
         << "-c:v"
         << "libx264"
         << "-preset"
         << "ultrafast"
         << "-g"
         << "12"
         << "-bf"
         << "2"
         << "-c:a"
         << "aac"
         << "-ac"
         << "2";
    // Passthrough keeps ffmpeg from dropping or repeating frames to even out the rate, and a track
    // scale of 1000 stores the millisecond starts exactly.
    if (variable)
        args << "-fps_mode"
             << "passthrough"
             << "-video_track_timescale"
             << "1000";
    args << out;
    return mustRun(args, out);
}

int frameNumber(const QImage& frame) {
    if (frame.isNull())
        return -1;
    const QImage grey = frame.convertToFormat(QImage::Format_Grayscale8);
    const int y = grey.height() / 2;
    int number = 0;
    for (int bit = 0; bit < 10; ++bit) {
        // The middle of each bar, scaled to the picture's width: at 320 pixels bar 0 is read at 16
        // and bar 9 at 304. Staying off the edges keeps scaling and compression blur out of the
        // sample.
        const int x = (bit * 16 + 8) * grey.width() / 160;
        const int level = qGray(grey.pixel(x, y));
        // Levels from 97 to 160 are refused, which leaves room for encoding loss on both sides.
        // Frame 5 has bars 0 and 2 white and gives 1 + 4. An all-black picture reads as 0, not as
        // -1.
        if (level > 160)
            number |= 1 << bit;
        else if (level > 96)
            return -1; // neither black nor white: not a numbered frame
    }
    return number;
}

std::vector<int> frameNumbers(const QString& path) {
    QProcess p;
    QStringList args;
    // Passthrough gives each decoded frame once, and the fixed size and single grey channel make
    // each exactly 14400 bytes, so the output can be cut up without any headers.
    args << "-v"
         << "error"
         << "-i" << path << "-map"
         << "0:v:0"
         << "-fps_mode"
         << "passthrough"
         << "-s"
         << "160x90"
         << "-f"
         << "rawvideo"
         << "-pix_fmt"
         << "gray"
         << "-";
    p.start("ffmpeg", args);
    std::vector<int> numbers;
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return numbers;
    const QByteArray raw = p.readAllStandardOutput();
    constexpr int size = 160 * 90;
    for (qsizetype at = 0; at + size <= raw.size(); at += size) {
        // The image borrows the bytes in `raw` and copies nothing, so it must not outlive that
        // buffer.
        const QImage frame(reinterpret_cast<const uchar*>(raw.constData() + at), 160, 90, 160,
                           QImage::Format_Grayscale8);
        // An unreadable frame stays in the list as -1, so positions still match the order of
        // showing.
        numbers.push_back(frameNumber(frame));
    }
    return numbers;
}

// ffprobe marks a packet to be discarded after decoding with a D among its flags, so lines with
// that letter are counted. A failed run gives -1, to tell it from a file that hides none.
int hiddenPictures(const QString& path) {
    QProcess p;
    QStringList args;
    args << "-v"
         << "error"
         << "-select_streams"
         << "v:0"
         << "-show_entries"
         << "packet=flags"
         << "-of"
         << "csv=p=0" << path;
    p.start("ffprobe", args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return -1;
    int hidden = 0;
    for (const QByteArray& flags : p.readAllStandardOutput().split('\n'))
        if (flags.contains('D'))
            ++hidden;
    return hidden;
}

QString makeSpeechLike(const QString& dir, const QString& name, double seconds, double leadSeconds,
                       double hiss, bool plosives, double level) {
    const QString out = QDir(dir).filePath(name);
    // Multiplies the voice by 2.5 during the first 30 ms of each 0.7 s. The clock runs from the
    // start of the file, so bursts that fall in the lead stay silent.
    const QString burst = plosives ? QString("*(1+1.5*lt(mod(t,0.7),0.03))") : QString();
    // The factor 0.55 + 0.4 sin swings between 0.15 and 0.95, so the voice dips between syllables
    // but does not stop. The single quotes keep the commas of the expression from being taken as
    // filter separators.
    const QString voice = QString("aevalsrc='%1*if(lt(t,%2),0,(0.55+0.4*sin(2*PI*4*t))%3*"
                                  "(0.20*sin(2*PI*150*t)+0.12*sin(2*PI*300*t)+0.08*sin(2*PI*450*t)+"
                                  "0.05*sin(2*PI*900*t)))':s=44100:d=%4")
                              .arg(level)
                              .arg(leadSeconds)
                              .arg(burst)
                              .arg(seconds);
    QString graph = voice + "[v];";
    // The fixed seed gives the same noise in each run, and the second highpass steepens the cut.
    // normalize=0 makes amix add the inputs as they are; otherwise mixing in hiss would also turn
    // the voice down. Both branches end in [out], so one -map serves them.
    if (hiss > 0)
        graph += QString("anoisesrc=r=44100:a=%1:c=white:d=%2:seed=7,highpass=f=3000,"
                         "highpass=f=3000[n];[v][n]amix=inputs=2:normalize=0[out]")
                     .arg(hiss)
                     .arg(seconds);
    else
        graph += "[v]anull[out]";
    QStringList args;
    args << "-filter_complex" << graph << "-map"
         << "[out]"
         << "-c:a"
         << "pcm_s16le" << out;
    return mustRun(args, out);
}

namespace {
// The measuring filters print their results to standard error at info level, which runFfmpeg would
// silence, so ffmpeg is run here without a log level. The sound itself goes to the null output.
QString infoLog(const QString& path, const QString& filters) {
    QProcess p;
    p.start("ffmpeg", QStringList() << "-hide_banner"
                                    << "-nostats"
                                    << "-i" << path << "-af" << filters << "-f"
                                    << "null"
                                    << "-");
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardError());
}

// Builds the filters that cut out the span and restart its clock at zero. Times are written as
// plain seconds with three decimals, 1500 as 1.500, and a negative end leaves the span open.
QString trim(qint64 fromMs, qint64 toMs) {
    QString t = QString("atrim=start=%1").arg(double(fromMs) / 1000, 0, 'f', 3);
    if (toMs >= 0)
        t += QString(":end=%1").arg(double(toMs) / 1000, 0, 'f', 3);
    return t + ",asetpts=PTS-STARTPTS";
}

// `pattern` needs one capture group around the number. The last match wins, and NaN stays when
// there is none, which also covers the empty log of a failed run.
double lastNumber(const QString& log, const QString& pattern) {
    QRegularExpressionMatchIterator it = QRegularExpression(pattern).globalMatch(log);
    double v = std::nan("");
    while (it.hasNext())
        v = it.next().captured(1).toDouble();
    return v;
}
} // namespace

R128 ebur128Of(const QString& path, qint64 fromMs, qint64 toMs) {
    // Without peak=true the summary has no peak line, and truePeak would be NaN.
    const QString log = infoLog(path, trim(fromMs, toMs) + ",ebur128=peak=true");
    // The summary comes last; the per-frame lines are not printed without framelog.
    return {lastNumber(log, "\\bI:\\s+(-?[0-9.]+) LUFS"),
            lastNumber(log, "Peak:\\s+(-?[0-9.]+) dBFS")};
}

// Filters away what lies outside the band and measures the rest. Each edge's filter runs twice for
// a steeper slope, so loud sound just outside adds less to the level.
double bandLevel(const QString& path, qint64 fromMs, qint64 toMs, int lowHz, int highHz) {
    const QString log = infoLog(
        path, trim(fromMs, toMs) + QString(",highpass=f=%1,highpass=f=%1,lowpass=f=%2,lowpass=f=%2,"
                                           "volumedetect")
                                       .arg(lowHz)
                                       .arg(highHz));
    return lastNumber(log, "mean_volume: (-?[0-9.]+) dB");
}

} // namespace orvane::testing

#include "testing/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace orvane::testing {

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
    args << extraOutputArgs << out;
    return mustRun(args, out);
}

QString makeTone(const QString& dir, const QString& name, double seconds, int channels,
                 int sampleRate, int frequency) {
    const QString out = QDir(dir).filePath(name);
    QStringList args;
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
    args << "-f"
         << "lavfi"
         << "-i" << QString("testsrc2=size=%1x%2").arg(width).arg(height) << "-frames:v"
         << "1" << out;
    return mustRun(args, out);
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
        const int x = (bit * 16 + 8) * grey.width() / 160;
        const int level = qGray(grey.pixel(x, y));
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
        const QImage frame(reinterpret_cast<const uchar*>(raw.constData() + at), 160, 90, 160,
                           QImage::Format_Grayscale8);
        numbers.push_back(frameNumber(frame));
    }
    return numbers;
}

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

} // namespace orvane::testing

/*
 * Tests captions from their JSON form to the finished video. The early tests compare values and
 * strip pictures in memory: parsing, strip sizes, TGA bytes, the drawn box and the cutting of
 * lines to a span. The later ones call the burn-in itself, first where it has nothing to draw or
 * no picture to draw on, then on a generated video whose frames are read back and measured. Media
 * files go into one folder inside the isolated environment, made before the first test.
 */
#include "orvane_ffmpeg/ffmpeg_runner.h"
#include "orvane_media/burn_captions.h"
#include "orvane_media/caption_picture.h"
#include "orvane_media/timed_words.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QtEndian>

using namespace orvane::media;
using namespace std::chrono_literals;
using orvane::ffmpeg::CaptionLine;
using orvane::testing::await;
using orvane::testing::awaitError;

namespace {

// A TGA as this program writes it, read back into an image with straight alpha.
QImage fromTga(const QByteArray& tga) {
    // Accepts only uncompressed true colour (type 2) with 32 bits a pixel. The 0x28 stands for 8
    // alpha bits and rows stored from the top, which is why the rows below are copied without
    // flipping.
    if (tga.size() < 18 || tga[2] != 2 || tga[16] != 32 || tga[17] != 0x28)
        return {};
    const auto* header = reinterpret_cast<const uchar*>(tga.constData());
    const int w = qFromLittleEndian<quint16>(header + 12);
    const int h = qFromLittleEndian<quint16>(header + 14);
    // Widened before multiplying, so large sizes cannot overflow an int.
    if (tga.size() != 18 + qsizetype(w) * h * 4)
        return {};
    // On a little-endian machine this format lies in memory as blue, green, red, alpha, the order
    // of a TGA pixel, so whole rows can be copied.
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), header + 18 + qsizetype(y) * w * 4, size_t(w) * 4);
    return image;
}

// The smallest rectangle holding every pixel that is not fully clear.
QRect paintedArea(const QImage& image) {
    // Starts null, and uniting a null rectangle with another gives the other; a fully clear image
    // therefore returns a null rectangle.
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                area |= QRect(x, y, 1, 1);
    return area;
}

// `within` must lie inside the image. QRect's bottom() and right() are the last row and column
// that belong to it, hence the <= in both loops.
int countPixels(const QImage& image, const QRect& within, QRgb colour) {
    int n = 0;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

} // namespace

// Qt Test runs the private slots in order; a slot ending in _data fills the table for its
// namesake, which then runs once per row.
class CaptionsTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QString dir;

private slots:
    // Runs once before the tests, which rely on `dir` existing.
    void initTestCase() {
        dir = env.path("media");
        QDir().mkpath(dir);
    }

    // The refused rows each break the expected shape in one way. 1200.0 parses as a floating-point
    // number although its value is whole, and 18446744073709551615 is 2^64 - 1, beyond a signed
    // 64-bit integer.
    void timedWordsReadOnlyWholeLines_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        QTest::newRow("line") << QByteArray(R"({"start":1200,"end":3400,"text":"Hi there"})")
                              << true;
        QTest::newRow("extra keys are fine")
            << QByteArray(R"({"text":"Hi there","end":3400,"start":1200,"who":"me"})") << true;
        QTest::newRow("real start")
            << QByteArray(R"({"start":1200.0,"end":3400,"text":"x"})") << false;
        QTest::newRow("start as text")
            << QByteArray(R"({"start":"1200","end":3400,"text":"x"})") << false;
        QTest::newRow("no end") << QByteArray(R"({"start":1200,"text":"x"})") << false;
        QTest::newRow("text a number") << QByteArray(R"({"start":1,"end":2,"text":5})") << false;
        QTest::newRow("too large")
            << QByteArray(R"({"start":1,"end":18446744073709551615,"text":"x"})") << false;
        QTest::newRow("array") << QByteArray(R"([1200,3400,"x"])") << false;
    }
    // Every row that reads is compared with the same line, so a new accepted row must also say
    // 1200, 3400 and "Hi there". Writing it back fixes the key order and drops "who".
    void timedWordsReadOnlyWholeLines() {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        const auto line = captionLineFromJson(nlohmann::ordered_json::parse(json.toStdString()));
        QCOMPARE(line.has_value(), reads);
        if (reads) {
            QCOMPARE(*line, (CaptionLine{1200ms, 3400ms, "Hi there"}));
            QCOMPARE(QByteArray::fromStdString(toJson(*line).dump()),
                     QByteArray(R"({"start":1200,"end":3400,"text":"Hi there"})"));
        }
    }

    // The bare 7 and the line starting at 0.5 are dropped without spoiling their neighbours.
    void aListKeepsTheLinesThatRead() {
        const auto json = nlohmann::ordered_json::parse(
            R"([{"start":0,"end":1000,"text":"a"}, 7, {"start":0.5,"end":1,"text":"b"},
                {"start":2000,"end":3000,"text":"c"}])");
        QCOMPARE(captionLinesFromJson(json),
                 (std::vector<CaptionLine>{{0ms, 1000ms, "a"}, {2000ms, 3000ms, "c"}}));
        // Anything read from an object instead of an array would be a mistake; the result is an
        // empty list, not an error.
        QVERIFY(captionLinesFromJson(nlohmann::ordered_json::object()).empty());
        // What a draft keeps is what the burn-in draws: the lines go to its rules as read.
        QCOMPARE(orvane::ffmpeg::captions::linesOfPiece(captionLinesFromJson(json), 0ms, 2500ms),
                 (std::vector<CaptionLine>{{0ms, 1000ms, "a"}, {2000ms, 2500ms, "c"}}));
        // The last line kept is "c", which stands at index 3 of the source array because two
        // entries before it were dropped.
        QCOMPARE(toJson(captionLinesFromJson(json).back()), json[3]);
    }

    // All rows fit x = shorter side / 18 and a height of 4.95 x + 0.08 of the video's height,
    // rounded up; the top is the video's height less the strip's.
    void stripSizes_data() {
        QTest::addColumn<QSize>("video");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("top");
        // x = 60: ceiling of 225 + 54 + 18 + 86.4.
        QTest::newRow("1080p") << QSize(1920, 1080) << 384 << 696;
        // Here x stays 60, but the bottom gap follows the longer side: 297 + 153.6 = 450.6, so
        // 451, and 1920 - 451 = 1469.
        QTest::newRow("portrait 1080p") << QSize(1080, 1920) << 451 << 1469;
        QTest::newRow("720p") << QSize(1280, 720) << 256 << 464;
        // With x = 0.5 this is 2.475 + 0.72 = 3.195, rounded up to 4.
        QTest::newRow("tiny") << QSize(16, 9) << 4 << 5;
    }
    void stripSizes() {
        QFETCH(QSize, video);
        QFETCH(int, height);
        QFETCH(int, top);
        QCOMPARE(captionStripHeight(video.width(), video.height()), height);
        QCOMPARE(captionStripTop(video.width(), video.height()), top);
    }

    // The pixel 1, 2, 3, 4 in red, green, blue, alpha order must come out as 3, 2, 1, 4. The
    // explicit lengths matter: the header contains zero bytes, which would otherwise end the text
    // early.
    void tgaOfTwoPixels() {
        const QByteArray tga = tgaFromRgba(QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8), 2, 1);
        // 18 header bytes and two pixels of 4 bytes.
        QCOMPARE(tga.size(), 26);
        QCOMPARE(tga.left(18), QByteArray("\0\0\x02\0\0\0\0\0\0\0\0\0\x02\0\x01\0\x20\x28", 18));
        QCOMPARE(tga.mid(18), QByteArray("\x03\x02\x01\x04\x07\x06\x05\x08", 8));
    }

    // Text of nothing but white space still yields a strip of full size, with every pixel clear.
    void blankCaptionIsAClearStrip() {
        const QImage strip = fromTga(captionPicture("  \n ", 1280, 720));
        QCOMPARE(strip.size(), QSize(1280, 256));
        QVERIFY(paintedArea(strip).isNull());
    }

    // The box: centred, its bottom at 8 % of the video's height above the strip's bottom, as
    // tall as the lines it holds plus its margins, black at 60 % with white words on it.
    void captionBoxHoldsItsLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("fullWidth");
        QTest::newRow("short") << "Hello there" << 1 << false;
        QTest::newRow("two lines") << "This sentence is rather long and has to wrap onto a "
                                      "second line of the caption"
                                   << 2 << true;
        QTest::newRow("cut after three lines")
            << QString("So many words that three lines cannot hold them. ").repeated(5) << 3
            << true;
    }
    void captionBoxHoldsItsLines() {
        QFETCH(QString, text);
        QFETCH(int, lines);
        QFETCH(bool, fullWidth);
        const int w = 1280, h = 720;
        // The type size for 720p is 720 / 18 = 40, and the margin around the words is 18.
        const double f = 40, p = 0.45 * f;
        const QImage strip = fromTga(captionPicture(text, w, h));
        QCOMPARE(strip.size(), QSize(w, 256));
        const QRect box = paintedArea(strip);
        QVERIFY(!box.isNull());
        // Compares the clear columns left and right of the box; one pixel is left for rounding.
        QVERIFY2(std::abs(box.left() - (w - 1 - box.right())) <= 1,
                 qPrintable(QString("%1 %2").arg(box.left()).arg(box.right())));
        // The edge just below the box should lie at 256 - 57.6 = 198.4.
        QVERIFY(std::abs(box.bottom() + 1 - (256 - 0.08 * h)) <= 1);
        // One line makes 50 + 36 = 86 pixels, two make 136 and three 186, so a fourth line drawn
        // would fail here.
        QVERIFY2(std::abs(box.height() - (lines * 1.25 * f + 2 * p)) <= 1.5,
                 qPrintable(QString::number(box.height())));
        // Wrapped text fills the whole width allowed, 1100.8 + 36 = 1136.8 pixels; a short line
        // must shrink its box to less than half the video.
        if (fullWidth)
            QVERIFY(std::abs(box.width() - (0.86 * w + 2 * p)) <= 1.5);
        else
            QVERIFY(box.width() < 0.5 * w);
        // Straight alpha: the box itself is black at 60 %, the words opaque white.
        const QRect inner = box.adjusted(int(p) - 4, 2, -int(p) + 4, -2);
        // Nine pixels in from the left is the middle of the margin, where no word reaches; 153 is
        // 60 % of 255.
        QCOMPARE(strip.pixel(box.left() + int(p) / 2, box.center().y()), qRgba(0, 0, 0, 153));
        // Only fully opaque white counts, so the softened edges of letters do not; the bound grows
        // with the number of lines.
        QVERIFY(countPixels(strip, inner, qRgba(255, 255, 255, 255)) > 50 * lines);
    }

    void linesAreCutToTheSpan() {
        // Against 1000 to 3000 ms, the line from 500 to 1500 is cut to 1000 to 1500 and shifted to
        // 0 to 500. The blank line goes although it lies inside the span, and those wholly outside
        // go too.
        const std::vector<CaptionLine> lines{{0ms, 900ms, "before"},
                                             {500ms, 1500ms, "across the start"},
                                             {1200ms, 1800ms, "  "},
                                             {2000ms, 2600ms, "inside"},
                                             {2800ms, 4000ms, "across the end"},
                                             {4000ms, 5000ms, "after"}};
        QCOMPARE(captionLinesWithin(lines, 1000ms, 3000ms),
                 (std::vector<CaptionLine>{{0ms, 500ms, "across the start"},
                                           {1000ms, 1600ms, "inside"},
                                           {1800ms, 2000ms, "across the end"}}));
        // Without an end only the start cuts: 4000 to 5000 becomes 0 to 500.
        QCOMPARE(captionLinesWithin(lines, 4500ms, std::nullopt),
                 (std::vector<CaptionLine>{{0ms, 500ms, "after"}}));
    }

    // Both lines miss the span from 1000 to 4000 ms, so the path comes back unchanged.
    void burningNothingGivesTheVideoBack() {
        const std::vector<CaptionLine> lines{{0ms, 900ms, "before"}, {5000ms, 6000ms, "after"}};
        // The file need not even exist: nothing is run.
        QCOMPARE(await(burnCaptions("/nowhere/clip.mp4", lines, 1000ms, 4000ms)),
                 QString("/nowhere/clip.mp4"));
        // Here a line does remain to be drawn, so the size is needed, and a sound file has none.
        const QString tone = orvane::testing::makeTone(dir, "tone.wav", 1.0);
        QCOMPARE(awaitError(burnCaptions(tone, {{0ms, 500ms, "hi"}})),
                 std::optional<QString>("Could not read the video size."));
    }

    // A video trimmed to 1..3 s of its source gets the line said at 1.2..2.2 s of the source at
    // 0.2..1.2 s of its own; the words sit on their box in the lower part of the picture.
    void burntCaptionsShowInTheLowerPart() {
        const QString video = orvane::testing::makeVideo(dir, "trimmed.mp4", 2.0, true, 640, 360);
        QStringList labels;
        const QString out =
            await(burnCaptions(video, {{1200ms, 2200ms, "Words on the picture"}}, 1000ms, 3000ms,
                               [&](double, const QString& label) { labels << label; }));
        // The result must be a new file; the untouched source is compared with it at the end.
        QVERIFY(out != video);
        QCOMPARE(labels.first(), QString("Adding captions"));
        QCOMPARE(labels.last(), QString("Putting the video together"));
        const auto info = await(orvane::ffmpeg::FFmpegRunner::instance().probe(out));
        QVERIFY(info && info->firstStream("audio"));
        // A missing duration counts as 0 and so fails the comparison.
        QVERIFY(std::abs(info->duration.value_or("0").toDouble() - 2.0) < 0.15);

        const QString shot = QDir(dir).filePath("captioned.png");
        // 0.7 s is the middle of the time the line shows, well away from both ends.
        QVERIFY(orvane::testing::runFfmpeg(QStringList() << "-ss"
                                                         << "0.7"
                                                         << "-i" << out << "-frames:v"
                                                         << "1" << shot));
        const QImage frame(shot);
        QCOMPARE(frame.size(), QSize(640, 360));
        // Near-white words only inside the box's place: the strip's lower part, centred.
        const int top = captionStripTop(640, 360);
        QRect words;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                // Compression blurs pure white, so anything above 235 in all three channels
                // counts. Rows above the strip are left out.
                const QRgb c = frame.pixel(x, y);
                if (qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) > 235 && y > top)
                    words |= QRect(x, y, 1, 1);
            }
        QVERIFY(!words.isNull());
        // The strip is 128 pixels high and starts at 232, so the words must begin below 296 and,
        // by the next check, end above 331.2.
        QVERIFY2(words.top() > top + 0.5 * (360 - top), qPrintable(QString::number(words.top())));
        QVERIFY(words.bottom() < 360 - 0.08 * 360);
        QVERIFY(std::abs(words.center().x() - 320) < 12);
        // The box darkens what is behind it.
        const QRgb under = frame.pixel(words.left() - 8, words.center().y());
        // For this height the margin is 9 pixels, so 8 to the left of the words is still box.
        // Black at 60 % leaves even a white background at about 102, below the bound.
        QVERIFY2(qGray(under) < 110, qPrintable(QString::number(qGray(under))));
        if (qEnvironmentVariableIsSet("ORVANE_KEEP_SHOTS"))
            QFile::copy(shot, qEnvironmentVariable("ORVANE_KEEP_SHOTS"));

        // The line ended at 1.2 s, so at 1.6 s nothing may be left of it.
        const QString later = QDir(dir).filePath("later.png");
        QVERIFY(orvane::testing::runFfmpeg(QStringList() << "-ss"
                                                         << "1.6"
                                                         << "-i" << out << "-frames:v"
                                                         << "1" << later));
        const QImage plain(later);
        // Taken from the source at the same time and in the same way, so the two frames can be
        // compared directly.
        const QImage source = [&] {
            const QString s = QDir(dir).filePath("source.png");
            orvane::testing::runFfmpeg(QStringList() << "-ss"
                                                     << "1.6"
                                                     << "-i" << video << "-frames:v"
                                                     << "1" << s);
            return QImage(s);
        }();
        // After the line the picture is the source's again (within the re-encoding's error).
        const QRgb a = plain.pixel(320, 330), b = source.pixel(320, 330);
        // The point at 320, 330 lay inside the box while the line showed, so a box that stayed on
        // would darken it.
        QVERIFY(std::abs(qGray(a) - qGray(b)) < 24);
    }
};

// Supplies main() with an application object; the moc file is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(CaptionsTest)
#include "captions_test.moc"

/*
 * Runs the photo command in this process on one drawn JPEG and checks its exit code, what it
 * prints and the picture it writes. The setup draws the source once, and the tests share it as
 * read-only input. Each table row supplies options, and the test bodies decode the result to
 * compare its size and one pixel, or check that a refused run wrote nothing.
 */
#include "cli/command.h"
#include "cli/tests/run_in_process.h"
#include "platform/image_editor/image_codec.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTest>

using namespace orvane::cli;
using orvane::cli::testing::cli;
using orvane::cli::testing::Outcome;

namespace {

// A file that cannot be opened gives a null image, whose size of 0 x 0 fails the caller's size
// check before a pixel is looked up.
QImage read(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return orvane::platform::decodePicture(f.readAll()).image;
}

} // namespace

class PhotoCommandTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QString dir;
    QString source; // 400 x 300, red in the top-left quarter

private slots:
    void initTestCase() {
        dir = env.path("media");
        QDir().mkpath(dir);
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::darkGray);
        QPainter p(&image);
        p.fillRect(0, 0, 200, 150, Qt::red);
        // The painter is still in scope when the image is encoded, so it has to be ended first for
        // the drawing to be finished.
        p.end();
        source =
            orvane::testing::writeFile(dir, "source.jpg", orvane::platform::encodeJpeg(image, 95));
    }

    void rendersTheEdit_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QSize>("size");
        // The red quarter is off-centre, so where it lands tells a turn from a mirror image and
        // from no change.
        QTest::addColumn<QPoint>("redAt"); // a pixel that must be red
        QTest::newRow("as it is") << QStringList{} << QSize(400, 300) << QPoint(10, 10);
        // Half of 400 x 300 is 200 x 150, exactly the red quarter; (190, 140) lies near its far
        // corner, so a crop taken too far right or down would show grey.
        QTest::newRow("crop the red quarter")
            << QStringList{"--crop", "0", "0", "0.5", "0.5"} << QSize(200, 150) << QPoint(190, 140);
        // The turn is clockwise: the red top-left quarter moves to x 150-299, y 0-199 of a 300 x
        // 400 picture. Turned the other way, it would sit at the bottom left.
        QTest::newRow("a quarter turn")
            << QStringList{"--turns", "1"} << QSize(300, 400) << QPoint(290, 10);
        QTest::newRow("mirrored") << QStringList{"--flip"} << QSize(400, 300) << QPoint(390, 10);
        // The largest upright 4:3 crop inside the tilted picture is scaled by 300 / (400 sin 10° +
        // 300 cos 10°) = 0.822, which makes 400 x 300 into 329 x 247.
        QTest::newRow("tilted keeps the crop on the picture")
            << QStringList{"--tilt", "10"} << QSize(329, 247) << QPoint(60, 40);
        QTest::newRow("words") << QStringList{"--text", "Hello", "0.5", "0.5"} << QSize(400, 300)
                               << QPoint(10, 10);
    }
    void rendersTheEdit() {
        QFETCH(QStringList, options);
        QFETCH(QSize, size);
        QFETCH(QPoint, redAt);
        const QString out = QDir(dir).filePath("out.jpg");
        const Outcome o = cli(QStringList{"photo", source, out} + options);
        QVERIFY2(o.code == Done, qPrintable(o.err));
        QCOMPARE(o.out.trimmed(),
                 QString("{\"width\":%1,\"height\":%2}").arg(size.width()).arg(size.height()));
        const QImage image = read(out);
        // The printed size must match exactly, while the decoded file may differ by one pixel each
        // way.
        QVERIFY(std::abs(image.width() - size.width()) <= 1 &&
                std::abs(image.height() - size.height()) <= 1);
        const QColor c = image.pixelColor(redAt);
        // JPEG is lossy, so the test asks for clearly red instead of an exact colour.
        QVERIFY2(c.red() > 200 && c.green() < 60, qPrintable(c.name()));
        QVERIFY(!QDir(dir).entryList().join(' ').contains("out.jpg.")); // no temporary left
    }

    void wrongUseAndBadInput_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("code");
        QTest::newRow("crop out of range")
            << QStringList{"--crop", "0", "0", "2", "1"} << int(WrongUse);
        // The numbers are edges, not a width and height: a left edge of 0.6 lies beyond a right
        // edge of 0.5.
        QTest::newRow("crop inverted")
            << QStringList{"--crop", "0.6", "0", "0.5", "1"} << int(WrongUse);
        QTest::newRow("tilt too far") << QStringList{"--tilt", "60"} << int(WrongUse);
        QTest::newRow("text without place") << QStringList{"--text", "Hi"} << int(WrongUse);
        QTest::newRow("unknown option") << QStringList{"--sepia"} << int(WrongUse);
        QTest::newRow("an option twice")
            << QStringList{"--turns", "1", "--turns", "2"} << int(WrongUse);
    }
    void wrongUseAndBadInput() {
        QFETCH(QStringList, options);
        QFETCH(int, code);
        const Outcome o =
            cli(QStringList{"photo", source, QDir(dir).filePath("bad.jpg")} + options);
        QCOMPARE(o.code, code);
        QVERIFY(!o.err.isEmpty());
        // The rows share this name, so a file left by one refused run would make the following
        // rows fail too.
        QVERIFY(!QFile::exists(QDir(dir).filePath("bad.jpg")));
    }
    void notAPicture() {
        const QString text = orvane::testing::writeFile(dir, "letter.jpg", "Dear friend");
        const Outcome o = cli({"photo", text, QDir(dir).filePath("x.jpg")});
        // The command line itself is right and the content is at fault, hence Failed and not
        // WrongUse.
        QCOMPARE(o.code, int(Failed));
        QCOMPARE(o.err.trimmed(), text + " is not a picture that can be opened.");
    }
};

// Drawing words with QPainter needs a QGuiApplication, which the guiless main would not create.
QTEST_MAIN(PhotoCommandTest)
#include "photo_command_test.moc"

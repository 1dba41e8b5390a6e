#include "orvane_media/photo_dates.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QFile>
#include <QImage>
#include <QTest>

using namespace orvane::media;

namespace {

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A finished photo keeps when it was taken, and nothing else of its source's EXIF; ffprobe,
// not our own reader, says what the written file holds.
class PhotoDatesTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;

private slots:
    void theDateTakenGoesOverAndThePlaceDoesNot_data() {
        QTest::addColumn<QString>("source"); // how the source is made
        QTest::addColumn<QString>("edited"); // the same for the editor's picture
        QTest::addColumn<bool>("dated");
        QTest::newRow("camera photo onto a plain JPEG") << "camera"
                                                        << "plain" << true;
        // The edited picture's own EXIF (here the camera's, GPS and all) gives way.
        QTest::newRow("onto a JPEG with EXIF of its own") << "camera"
                                                          << "camera" << true;
        QTest::newRow("source without EXIF") << "plain"
                                             << "plain" << false;
        QTest::newRow("PNG source") << "png"
                                    << "plain" << false;
        QTest::newRow("EXIF pointing past its end") << "damaged"
                                                    << "plain" << false;
        QTest::newRow("not a picture") << "words"
                                       << "plain" << false;
    }
    void theDateTakenGoesOverAndThePlaceDoesNot() {
        QFETCH(QString, source);
        QFETCH(QString, edited);
        QFETCH(bool, dated);
        const QString dir = env.path("");
        const auto make = [&](const QString& how, const QString& name) -> QByteArray {
            if (how == "camera" || how == "damaged") {
                QByteArray bytes = contents(orvane::testing::makeCameraPhoto(dir, name, 64, 48));
                if (how == "damaged") {
                    // The EXIF IFD's pointer (big-endian, in IFD0's second entry) far past the end.
                    const qsizetype at = bytes.indexOf(QByteArray("\x87\x69\x00\x04", 4));
                    bytes.replace(at + 8, 4, QByteArray("\x7f\xff\xff\xf0", 4));
                }
                return bytes;
            }
            if (how == "words")
                return QByteArray("\xff\xd8 hello", 8);
            return contents(
                orvane::testing::makePicture(dir, name + (how == "png" ? ".png" : ".jpg"), 64, 48));
        };
        const QByteArray from = make(source, "source.jpg");
        const QByteArray to = make(edited, "edited.jpg");
        QVERIFY(!from.isEmpty() && !to.isEmpty());
        const QByteArray out = withDateTaken(from, to);
        const QString written = orvane::testing::writeFile(dir, "out.jpg", out);
        QCOMPARE(QImage(written).size(), QSize(64, 48));
        const QMap<QString, QString> tags = orvane::testing::pictureTags(written);
        if (!dated) {
            QCOMPARE(out, to);
            return;
        }
        QCOMPARE(tags.value("DateTimeOriginal"), QString("2021:06:05 14:03:09"));
        QCOMPARE(tags.value("0x9011"), QString("+02:00"));
        for (const QString& key : tags.keys())
            QVERIFY2(!key.startsWith("GPS") && key != "Make", qPrintable(key));
        QVERIFY(dateTaken(out));
        QCOMPARE(dateTaken(out)->original, QByteArray("2021:06:05 14:03:09"));
    }

    // Cut at every length, a camera photo's header never reads past its end.
    void truncatedPhotosAreReadSafely() {
        const QByteArray whole =
            contents(orvane::testing::makeCameraPhoto(env.path(""), "cut.jpg", 32, 24));
        QVERIFY(dateTaken(whole));
        const qsizetype exifEnd = whole.indexOf(QByteArray("\xff\xdb", 2));
        for (qsizetype n = 0; n < exifEnd; ++n)
            QVERIFY(!dateTaken(whole.left(n)));
    }
};

QTEST_GUILESS_MAIN(PhotoDatesTest)
#include "photo_dates_test.moc"

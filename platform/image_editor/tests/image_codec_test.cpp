#include "platform/image_editor/image_codec.h"
#include "platform/image_editor/image_render.h"
#include "testing/media_fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <turbojpeg.h>

using namespace orvane::platform;

namespace {

// A picture whose corners can be told apart: red top-left, green top-right, blue bottom-left,
// white bottom-right.
QImage corners(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter p(&image);
    const int cw = w / 4, ch = h / 4;
    p.fillRect(0, 0, cw, ch, Qt::red);
    p.fillRect(w - cw, 0, cw, ch, Qt::green);
    p.fillRect(0, h - ch, cw, ch, Qt::blue);
    p.fillRect(w - cw, h - ch, cw, ch, Qt::white);
    return image;
}

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

// The first luminance quantisation table of a JPEG, in the order stored.
QList<int> lumaTable(const QByteArray& jpeg) {
    for (qsizetype i = 2; i + 4 < jpeg.size();) {
        const uchar marker = uchar(jpeg[i + 1]);
        const int length = (uchar(jpeg[i + 2]) << 8) | uchar(jpeg[i + 3]);
        if (marker == 0xDB) {
            QList<int> table;
            for (int k = 0; k < 64; ++k)
                table << uchar(jpeg[i + 5 + k]);
            return table;
        }
        i += 2 + length;
    }
    return {};
}

} // namespace

class ImageCodecTest : public QObject {
    Q_OBJECT
private slots:
    // Each EXIF orientation opens upright: the red corner ends top left and the size follows.
    void exifOrientationOpensUpright_data() {
        QTest::addColumn<int>("orientation");
        for (int o = 1; o <= 8; ++o)
            QTest::newRow(qPrintable(QString::number(o))) << o;
    }
    void exifOrientationOpensUpright() {
        QFETCH(int, orientation);
        // What a camera would store for an upright 160x96 scene under this orientation.
        static const QTransform stored[9] = {{},
                                             {},
                                             QTransform::fromScale(-1, 1),
                                             QTransform().rotate(180),
                                             QTransform::fromScale(1, -1),
                                             QTransform(0, 1, 1, 0, 0, 0),
                                             QTransform().rotate(-90),
                                             QTransform(0, -1, -1, 0, 0, 0),
                                             QTransform().rotate(90)};
        const QImage scene = corners(160, 96);
        const QImage raw = scene.transformed(stored[orientation]);
        const QByteArray jpeg =
            orvane::testing::withOrientation(encodeJpeg(raw, 95), quint16(orientation));
        QCOMPARE(exifOrientation(jpeg), orientation);
        QCOMPARE(pictureSize(jpeg), std::optional(QSize(160, 96)));
        const DecodedPicture d = decodePicture(jpeg);
        QCOMPARE(d.image.size(), QSize(160, 96));
        QVERIFY(near(d.image.pixelColor(5, 5), Qt::red));
        QVERIFY(near(d.image.pixelColor(155, 5), Qt::green));
        QVERIFY(near(d.image.pixelColor(5, 90), Qt::blue));
        // ... and is saved upright, with no orientation left for a viewer to apply twice.
        const RenderedPhoto saved = renderPhoto(jpeg, {}, ImageEditorConfig{});
        QCOMPARE(saved.size, QSize(160, 96));
        QCOMPARE(exifOrientation(saved.jpeg), 1);
        QVERIFY(near(decodePicture(saved.jpeg).image.pixelColor(5, 5), Qt::red));
    }

    // The final image: never beyond 2000 px a side, JPEG quality 90 (the standard tables
    // scaled for 90) with full colour resolution, in the crop's ratio.
    void finalImageLimitQualityAndSampling() {
        const QByteArray big = encodeJpeg(corners(4000, 3000), 92, false);
        ImageEditState state;
        ImageEditorConfig config;
        RenderedPhoto whole = renderPhoto(big, state, config);
        QVERIFY2(!whole.jpeg.isEmpty(), qPrintable(whole.error));
        QCOMPARE(whole.size, QSize(2000, 1500));

        tjhandle tj = tjInitDecompress();
        int w = 0, h = 0, sub = -1, cs = 0;
        QCOMPARE(tjDecompressHeader3(tj,
                                     reinterpret_cast<const unsigned char*>(whole.jpeg.constData()),
                                     whole.jpeg.size(), &w, &h, &sub, &cs),
                 0);
        tjDestroy(tj);
        QCOMPARE(QSize(w, h), QSize(2000, 1500));
        QCOMPARE(sub, int(TJSAMP_444));
        // libjpeg's luminance table at quality 90 (scale 20 %), first row in zigzag order.
        const QList<int> table = lumaTable(whole.jpeg);
        QCOMPARE(table.mid(0, 6), (QList<int>{3, 2, 2, 3, 2, 2}));

        // A 9*16 crop of it comes out 9*16, limited by its height.
        state.geometry.crop = aspectCrop(9.0 / 16, QSizeF(4000, 3000), 0);
        const RenderedPhoto tall = renderPhoto(big, state, config);
        QCOMPARE(tall.size, QSize(1688, 3000).scaled(2000, 2000, Qt::KeepAspectRatio));
        // A small picture is never blown up.
        const RenderedPhoto small = renderPhoto(encodeJpeg(corners(300, 200), 90), {}, config);
        QCOMPARE(small.size, QSize(300, 200));
        // Turned a quarter, the picture's corners follow.
        ImageEditState turnedState;
        turnedState.geometry.turns = 1;
        const QImage out = decodePicture(renderPhoto(big, turnedState, config).jpeg).image;
        QCOMPARE(out.size(), QSize(1500, 2000));
        QVERIFY(near(out.pixelColor(1490, 10), Qt::red));
        QVERIFY(near(out.pixelColor(10, 10), Qt::blue));
    }

    // A PNG with see-through parts, saved: the JPEG has them laid on white, half see-through
    // blue comes out half blue on white, and what was solid stays as it was; the editor's
    // rendering and the plain JPEG writer agree.
    void transparencyFlattensOnWhite_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("clear") << QPoint(40, 100) << QColor(255, 255, 255);
        QTest::newRow("half blue") << QPoint(150, 100) << QColor(127, 127, 255);
        QTest::newRow("solid red") << QPoint(260, 100) << QColor(255, 0, 0);
    }
    void transparencyFlattensOnWhite() {
        QFETCH(QPoint, at);
        QFETCH(QColor, expected);
        QImage image(300, 200, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(100, 0, 100, 200, QColor(0, 0, 255, 128));
            p.fillRect(200, 0, 100, 200, QColor(255, 0, 0));
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("see-through.png");
        QVERIFY(image.save(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray png = file.readAll();

        const RenderedPhoto saved = renderPhoto(png, {}, ImageEditorConfig{});
        QVERIFY2(!saved.jpeg.isEmpty(), qPrintable(saved.error));
        const QByteArray direct = encodeJpeg(decodePicture(png).image, 90);
        for (const QByteArray& jpeg : {saved.jpeg, direct}) {
            const QColor got = decodePicture(jpeg).image.pixelColor(at);
            QVERIFY2(std::abs(got.red() - expected.red()) <= 6 &&
                         std::abs(got.green() - expected.green()) <= 6 &&
                         std::abs(got.blue() - expected.blue()) <= 6,
                     qPrintable(got.name()));
        }
    }

    // Bad input gives a sentence, never a crash; a damaged JPEG shows what arrived; a huge
    // one opens as a working copy and still ends at 2000 px.
    void badInput() {
        const DecodedPicture text = decodePicture("This is a letter, not a photo.");
        QVERIFY(text.image.isNull());
        QCOMPARE(text.error, QString("This file is not a picture that can be opened."));
        QVERIFY(!pictureSize("nope"));
        QVERIFY(renderPhoto("nope", {}, {}).jpeg.isEmpty());

        const QByteArray jpeg = encodeJpeg(corners(640, 480), 90);
        const DecodedPicture cut = decodePicture(jpeg.left(jpeg.size() / 2));
        QCOMPARE(cut.image.size(), QSize(640, 480));
        QVERIFY(near(cut.image.pixelColor(5, 5), Qt::red));
        QVERIFY(decodePicture(jpeg.left(40)).image.isNull());

        // A damaged EXIF block is read as no orientation, whatever its numbers say.
        const QByteArray tagged = orvane::testing::withOrientation(jpeg, 6);
        for (int cut = 2; cut < 64; ++cut) {
            const QByteArray part = tagged.left(cut);
            QVERIFY(exifOrientation(part) >= 1 && exifOrientation(part) <= 8);
            QVERIFY(decodePicture(part).image.isNull());
        }
        for (int at : {16, 20, 22, 23, 30}) { // the IFD offset, the count, the tag and the value
            QByteArray bent = tagged;
            bent[at] = char(0xFF);
            bent[at + 1] = char(0xFF);
            const int o = exifOrientation(bent);
            QVERIFY(o >= 1 && o <= 8);
            decodePicture(bent);
        }
        // An IFD offset at the top of 32 bits once wrapped past the end check and was read
        // 4 GB beyond the block.
        for (const uchar last : {uchar(0xFE), uchar(0xFF)}) {
            QByteArray bent = tagged;
            bent.replace(16, 4, QByteArray("\xFF\xFF\xFF", 3) + char(last));
            QCOMPARE(exifOrientation(bent), 1);
            QCOMPARE(decodePicture(bent).image.size(), QSize(640, 480));
        }

        QTemporaryDir dir;
        const QString png = orvane::testing::makePicture(dir.path(), "small.png", 160, 90);
        QFile f(png);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const DecodedPicture fromPng = decodePicture(f.readAll(), QSize(80, 45));
        QCOMPARE(fromPng.sourceSize, QSize(160, 90));
        QCOMPARE(fromPng.image.size(), QSize(80, 45));

        const QByteArray huge = encodeJpeg(corners(7800, 5200), 80, false); // 40 megapixels
        QElapsedTimer timer;
        timer.start();
        const DecodedPicture shown = decodePicture(huge, QSize(1280, 720));
        QCOMPARE(shown.sourceSize, QSize(7800, 5200));
        QVERIFY(shown.image.width() >= 1280 && shown.image.width() <= 7800 / 2);
        const RenderedPhoto out = renderPhoto(huge, {}, ImageEditorConfig{});
        QCOMPARE(out.size, QSize(2000, 1333));
        qInfo("40 MP: screen decode and final render in %lld ms", timer.elapsed());
    }
};

QTEST_MAIN(ImageCodecTest)
#include "image_codec_test.moc"

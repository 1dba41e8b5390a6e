/*
 * Checks three answers the preview needs: where the picture and an overlay are drawn, which source
 * pixels a crop keeps, and which moment of the main video shows at a given time. The geometry rows
 * chain two calls, since the rectangle pictureRect returns is the frame overlayRect fits the photo
 * into. The timing rows build a fresh EditProject each and ask mainPictureAt. No state passes
 * between the tests, so they can run in any order.
 */
#include "orvane_video_editor_advanced/core/preview_picture.h"
#include "orvane_video_editor_advanced/core/tests/worked_project.h"

#include <QTest>

using namespace orvane::timeline;
using orvane::timeline::testing::track;

// QTest's columns carry values by meta type, so a type used in addColumn and QFETCH is declared
// here, at global scope as the macro requires.
Q_DECLARE_METATYPE(std::optional<CropRect>)
Q_DECLARE_METATYPE(MainPicture)

namespace {

// The expected numbers are rounded to two decimals, so an exact compare would fail: 190 * 16 / 9
// is 337.777..., written as 337.78.
bool near(QRectF a, QRectF b) {
    return std::abs(a.x() - b.x()) < 0.01 && std::abs(a.y() - b.y()) < 0.01 &&
           std::abs(a.width() - b.width()) < 0.01 && std::abs(a.height() - b.height()) < 0.01;
}

// The QByteArray converts to the const char* that QVERIFY2 takes and lives until that statement
// ends.
QByteArray text(QRectF r) {
    return QByteArray::number(r.x()) + "," + QByteArray::number(r.y()) + " " +
           QByteArray::number(r.width()) + "x" + QByteArray::number(r.height());
}

} // namespace

// QTest runs each private slot as a test, and a slot ending in _data fills the rows for the slot
// named without it. Values are streamed in column order and fetched by column name, with the same
// type.
class PreviewPictureTest : public QObject {
    Q_OBJECT

private slots:
    // The exported picture (the main picture after its crop) in the preview's area, and an
    // overlay inside it.
    void pictureAndOverlayFollowTheExport_data() {
        QTest::addColumn<QSizeF>("source");
        QTest::addColumn<std::optional<CropRect>>("crop");
        QTest::addColumn<QSizeF>("photo");
        QTest::addColumn<QRectF>("picture");
        QTest::addColumn<QRectF>("overlay");
        const QSizeF video(160, 90);
        // A 400x190 area: a 16:9 video is 337.8 wide.
        QTest::newRow("wide logo on a wide video")
            << video << std::optional<CropRect>() << QSizeF(80, 40) << QRectF(31.11, 0, 337.78, 190)
            << QRectF(31.11, 10.56, 337.78, 168.89);
        // Height limits here: 190 high gives 95 wide, centred in the picture at 31.11 + (337.78 -
        // 95) / 2 = 152.5.
        QTest::newRow("upright photo keeps its proportions")
            << video << std::optional<CropRect>() << QSizeF(40, 80) << QRectF(31.11, 0, 337.78, 190)
            << QRectF(152.5, 0, 95, 190);
        QTest::newRow("small photo is scaled up")
            << video << std::optional<CropRect>() << QSizeF(8, 8) << QRectF(31.11, 0, 337.78, 190)
            << QRectF(105, 0, 190, 190);
        // The left half of the video is 80x90: taller than the area's proportions.
        QTest::newRow("crop gives the picture its own shape")
            << video << std::optional<CropRect>(CropRect{0, 0, 0.5, 1}) << QSizeF(80, 40)
            << QRectF(115.56, 0, 168.89, 190) << QRectF(115.56, 52.78, 168.89, 84.44);
        // A default QSizeF is invalid, so there are no proportions to keep; the overlay still
        // keeps its own 2:1 as 380x190.
        QTest::newRow("unknown size takes the area")
            << QSizeF() << std::optional<CropRect>() << QSizeF(80, 40) << QRectF(0, 0, 400, 190)
            << QRectF(10, 0, 380, 190);
        // Clamped to 0..1, this crop becomes the left half, hence the same rectangles as the row
        // above.
        QTest::newRow("crop outside the picture is held inside it")
            << video << std::optional<CropRect>(CropRect{-0.5, 0, 0.5, 1.5}) << QSizeF(80, 40)
            << QRectF(115.56, 0, 168.89, 190) << QRectF(115.56, 52.78, 168.89, 84.44);
    }
    void pictureAndOverlayFollowTheExport() {
        QFETCH(QSizeF, source);
        QFETCH(std::optional<CropRect>, crop);
        QFETCH(QSizeF, photo);
        QFETCH(QRectF, picture);
        QFETCH(QRectF, overlay);
        const QRectF area(0, 0, 400, 190);
        const QRectF shown = pictureRect(area, source, crop);
        QVERIFY2(near(shown, picture), text(shown));
        const QRectF placed = overlayRect(shown, photo);
        QVERIFY2(near(placed, overlay), text(placed));
    }

    void croppedPartIsInTheSourcesPixels() {
        // CropRect holds edges, not a size: the width is (0.75 - 0.25) * 160 = 80.
        QCOMPARE(croppedPart(QSizeF(160, 90), CropRect{0.25, 0.5, 0.75, 1}),
                 QRectF(40, 45, 80, 45));
        QCOMPARE(croppedPart(QSizeF(160, 90), std::nullopt), QRectF(0, 0, 160, 90));
        // The project's crop is the one the crop overlay drags, drawn by the same rules.
        const CropRect crop = orvane::edit::dragCropHandle(
            orvane::edit::defaultCrop, orvane::edit::CropGrip::topLeft, QPointF(16, 9), {160, 90});
        QCOMPARE(croppedPart(QSizeF(160, 90), crop),
                 orvane::edit::cropPixels(crop, QRectF(0, 0, 160, 90)));
        // Fixed numbers catch an error both functions share; the far corner is at 144,81.
        QCOMPARE(croppedPart(QSizeF(160, 90), crop), QRectF(32, 18, 112, 63));
    }

    // A 4 s video at 2 s after a sound from 0 s; the project ends at 10 s.
    void mainPictureFollowsTheExportsPads_data() {
        QTest::addColumn<double>("videoStart");
        QTest::addColumn<double>("trimmedTo");
        QTest::addColumn<bool>("still");
        QTest::addColumn<double>("time");
        QTest::addColumn<MainPicture>("shown");
        using K = MainPicture::Kind;
        QTest::newRow("black before a moved video")
            << 2.0 << 0.0 << false << 1.0 << MainPicture{K::black};
        QTest::newRow("first frame at its start")
            << 2.0 << 0.0 << false << 2.0 << MainPicture{K::frame, 0, false};
        QTest::newRow("inside") << 2.0 << 0.0 << false << 3.5 << MainPicture{K::frame, 1500, false};
        // The video ends at 2 + 4 = 6 s, and the held position is 10 ms short of its length: 4000
        // - 10 = 3990.
        QTest::newRow("last frame held after its end")
            << 2.0 << 0.0 << false << 8.0 << MainPicture{K::frame, 3990, true};
        QTest::newRow("a trimmed video holds the trim's last frame")
            << 2.0 << 1.5 << false << 5.0 << MainPicture{K::frame, 1490, true};
        // At 0.001 s the start is still ahead, yet the first frame shows instead of black.
        QTest::newRow("a start within rounding noise is not padded")
            << 0.005 << 0.0 << false << 0.001 << MainPicture{K::frame, 0, false};
        QTest::newRow("a still is black before its start too")
            << 2.0 << 0.0 << true << 1.9 << MainPicture{K::black};
        // A still has one picture, so its position stays 0 while held is set as for a video.
        QTest::newRow("a still stays after its end")
            << 2.0 << 0.0 << true << 9.0 << MainPicture{K::frame, 0, true};
    }
    void mainPictureFollowsTheExportsPads() {
        QFETCH(double, videoStart);
        QFETCH(double, trimmedTo);
        QFETCH(bool, still);
        QFETCH(double, time);
        QFETCH(MainPicture, shown);
        EditProject p;
        p.video = track(p.nextId(), TrackKind::video, "/m/v.mp4", 4, videoStart);
        p.video->isStill = still;
        // Zero in the column stands for no trim, so the field is left unset.
        if (trimmedTo > 0)
            p.video->trimmedTo = trimmedTo;
        // The sound keeps the project running to 10 s, past the video's end.
        p.audio.push_back(track(p.nextId(), TrackKind::audio, "/m/s.wav", 10, 0));
        const MainPicture got = mainPictureAt(p, time);
        QCOMPARE(int(got.kind), int(shown.kind));
        QCOMPARE(got.positionMs, shown.positionMs);
        QCOMPARE(got.held, shown.held);
    }
};

// Starts only a QCoreApplication, so the tests need no display. The moc output is included below
// because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(PreviewPictureTest)
#include "preview_picture_test.moc"

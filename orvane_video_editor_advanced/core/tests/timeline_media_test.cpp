/*
 * Runs real exports and slideshows through FFmpeg and judges the files that come out: their
 * length, pixel colours, loudness, names, and what is left on disk. initTestCase draws the small
 * source files and builds one shared project, and the later tests and their _data tables rely on
 * both. The helpers at the top reduce a media file to something easy to compare, such as a letter
 * for a colour, a level in dB or a rectangle. Refusals are mostly compared as whole sentences, so
 * a change of wording in the timeline code has to be made here too.
 */
#include "orvane_ffmpeg/ffmpeg_runner.h"
#include "orvane_ffmpeg/work_files.h"
#include "orvane_video_editor_advanced/core/timeline_files.h"
#include "orvane_video_editor_advanced/core/timeline_media.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace orvane::timeline;
using namespace std::chrono_literals;
using orvane::testing::await;
using orvane::testing::awaitError;
using orvane::testing::runFfmpeg;

namespace {

QString tempFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

// FFmpeg's lavfi input draws the picture or video from a filter description, so no media has to be
// kept beside the tests. A failed run just warns and the path is returned all the same, so look
// for this warning first when a later check fails on a fixture.
QString lavfi(const QString& dir, const QString& name, const QString& source,
              const QStringList& output = {}) {
    const QString out = QDir(dir).filePath(name);
    QString log;
    if (!runFfmpeg(QStringList{"-f", "lavfi", "-i", source} + output + QStringList{out}, &log))
        qWarning("fixture failed: %s", qPrintable(log));
    return out;
}

// Gives -1 both when the probe finds nothing and when it reports no duration. That is far outside
// the tolerance of the callers, so an unreadable file fails their length check: |-1 - 5.0| is 6,
// not 0.041.
double lengthOf(const QString& path) {
    const auto info = await(orvane::ffmpeg::FFmpegRunner::instance().probe(path));
    return info ? info->duration.value_or("-1").toDouble() : -1;
}

// The picture at `seconds` into a video.
QImage frameAt(const QString& video, double seconds) {
    // One fixed name is enough because the picture is loaded and the file deleted before the
    // function returns, and the tests run one after another. If no frame could be taken the image
    // is null, with size 0x0.
    const QString png = QDir(tempFolder()).filePath("frame.png");
    runFfmpeg({"-ss", QString::number(seconds), "-i", video, "-frames:v", "1", png});
    QImage image(png);
    QFile::remove(png);
    return image;
}

// The thresholds are loose because lossy video and the trip through YUV shift pure colours a
// little. Between them lies a wide gap that gives '?', which matches no expected letter: (200, 60,
// 40) is 'r', but (120, 0, 0) is too dark for red and too bright for black.
char colourAt(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    if (c.red() > 150 && c.green() < 90 && c.blue() < 90)
        return 'r';
    if (c.blue() > 150 && c.red() < 90 && c.green() < 90)
        return 'b';
    if (c.green() > 150 && c.red() < 90 && c.blue() < 90)
        return 'g';
    // Yellow is strong in both red and green, so it has fallen through the red and green tests
    // above, which demand that the other channel be weak.
    if (c.red() > 150 && c.green() > 150 && c.blue() < 90)
        return 'y';
    if (c.red() < 30 && c.green() < 30 && c.blue() < 30)
        return 'k';
    return '?';
}

// The loudest sample between `from` and `from + length` seconds, in dB.
double loudestAt(const QString& file, double from, double length) {
    // The volumedetect filter writes its report to the standard error output, and the null output
    // throws the decoded sound away. With -ss and -t ahead of -i, the limits apply to what is read
    // from the file.
    QProcess p;
    p.start("ffmpeg",
            {"-hide_banner", "-nostdin", "-ss", QString::number(from), "-t",
             QString::number(length), "-i", file, "-af", "volumedetect", "-f", "null", "-"});
    p.waitForFinished(60000);
    const auto match = QRegularExpression("max_volume: (-?[0-9.]+) dB")
                           .match(QString::fromUtf8(p.readAllStandardError()));
    // -999 means no level was reported, for instance because the file has no sound. It counts as
    // silence in a `< -60` check and fails a `> -30` one.
    return match.hasMatch() ? match.captured(1).toDouble() : -999;
}

// The length is what the track claims, not something measured from the file;
// aShortFallIsToldBesideThePath uses that to claim 8 s of a 6 s video. Trims, the still flag and
// the layer number are left for the caller to set.
TrackPtr track(qint64 id, TrackKind kind, const QString& path, double length, double start) {
    auto t = std::make_shared<EditTrack>();
    t->id = id;
    t->kind = kind;
    t->path = path;
    t->name = QFileInfo(path).fileName();
    t->length = length;
    t->start = start;
    return t;
}

// The smallest rectangle holding every red pixel; empty when there is none.
QRect redBox(const QImage& image) {
    // Joining a rectangle to a null one gives that rectangle, so the box starts at the first red
    // pixel and then grows. Red at (2, 3) and (5, 4) gives x 2 to 5 and y 3 to 4, a box of 4x2.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (colourAt(image, x, y) == 'r')
                box |= QRect(x, y, 1, 1);
    return box;
}

// Files of that stem left by the runs: at the top of the temporary folder, where none may be,
// and in the work folder's export folders.
QStringList leftInTemp(const QString& stem) {
    // The second pattern and the Hidden flag go together: a file whose name starts with a dot is
    // listed only with both. The names come back without folders, and a name found twice is listed
    // twice, so comparing with a one-name list also proves there is no second file.
    QStringList left =
        QDir(tempFolder())
            .entryList(QStringList{stem + "*", "." + stem + "*"}, QDir::Files | QDir::Hidden);
    QDirIterator it(orvane::ffmpeg::workFolder(), {stem + "*", "." + stem + "*"},
                    QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        left << QFileInfo(it.next()).fileName();
    return left;
}

// The export folders in the work folder.
QStringList exportFolders() {
    // entryList sorts by name unless told otherwise, so a list taken before an action and one
    // taken after it are equal exactly when the same folders are there.
    return QDir(orvane::ffmpeg::workFolder()).entryList({"export-*"}, QDir::Dirs | QDir::Hidden);
}

// Whether an export lies in a private folder of its own, directly in the work folder.
bool inItsOwnFolder(const QString& path) {
    const QFileInfo folder(QFileInfo(path).absolutePath());
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link, which would make equal folders look different as text. Qt reports the owner's rights
    // twice, as Owner and as User for the current user, so both sets must be listed; any group or
    // other bit breaks the equality.
    return folder.fileName().startsWith("export-") &&
           QFileInfo(folder.absolutePath()).canonicalFilePath() ==
               QFileInfo(orvane::ffmpeg::workFolder()).canonicalFilePath() &&
           folder.permissions() == (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

} // namespace

// Qt Test runs the private slots on one object in the order they are declared, with initTestCase
// first, so the fields it fills are there for every test. A slot ending in _data fills the table
// for the slot of the same name, which then runs once per row.
class TimelineMediaTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QString dir;
    QString blue;  // 6 s of blue, 160x90, 25 fps, silent
    QString tone;  // 3 s of 440 Hz
    QString red;   // a 90x90 red picture
    QString notes; // a text file with a media name
    EditProject project;

private slots:
    void initTestCase() {
        dir = env.path("media");
        QDir().mkpath(dir);
        // At 25 frames a second one frame lasts 0.04 s, which is where the length tolerance of the
        // video export test comes from.
        blue = lavfi(dir, "blue.mp4", "color=c=blue:s=160x90:r=25:d=6",
                     {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
        tone = orvane::testing::makeTone(dir, "tone.wav", 3.0);
        red = lavfi(dir, "red.png", "color=c=red:s=90x90", {"-frames:v", "1"});
        notes = orvane::testing::writeFile(dir, "notes.mp4", "these are not moving pictures\n");

        // Blue for 6 s; the tone from 1 s, trimmed to 2 s; the red square from 2 s to 3.5 s;
        // 4 s to 5 s cut out. 5 s are left.
        project.video = track(project.nextId(), TrackKind::video, blue, 6, 0);
        auto sound = track(project.nextId(), TrackKind::audio, tone, 3, 1);
        sound->trimmedTo = 2;
        project.audio.push_back(sound);
        auto square = track(project.nextId(), TrackKind::video, red, 1.5, 2);
        square->isStill = true;
        square->layer = 1;
        project.overlays.push_back(square);
        project.cuts.push_back(std::make_shared<TrimSection>(TrimSection{4, 5}));
        // The 6 s of video less the 1 s cut. If this fails, Qt Test runs none of the tests, which
        // would otherwise fail one by one on a wrong project.
        QCOMPARE(project.savedLength(), 5.0);
    }

    void probeTellsPicturesFromMovingPictures_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("durationMs"); // -1: nothing; -2: any
        QTest::addColumn<bool>("hasVideo");
        QTest::addColumn<bool>("hasAudio");
        QTest::newRow("video with sound")
            << orvane::testing::makeVideo(dir, "both.mp4", 1.0) << 1000 << true << true;
        QTest::newRow("silent video") << blue << 6000 << true << false;
        QTest::newRow("a sound") << tone << 3000 << false << true;
        // Cover art is stored in an MP3 as a video stream marked attached_pic. The row expects
        // such a file to count as sound alone, so looking merely for a video stream would not be
        // enough.
        const QString mp3 = QDir(dir).filePath("cover.mp3");
        runFfmpeg({"-i", tone, "-i", red, "-map", "0", "-map", "1", "-c:a", "libmp3lame", "-c:v",
                   "png", "-disposition:v", "attached_pic", mp3});
        QTest::newRow("an mp3 with cover art") << mp3 << 3000 << false << true;
        QTest::newRow("a picture") << red << -2 << false << false; // a still, whatever its length
        QTest::newRow("text") << notes << -1 << false << false;
        QTest::newRow("no file") << QDir(dir).filePath("gone.mp4") << -1 << false << false;
    }
    void probeTellsPicturesFromMovingPictures() {
        QFETCH(QString, file);
        QFETCH(int, durationMs);
        QFETCH(bool, hasVideo);
        QFETCH(bool, hasAudio);
        const auto probe = await(probeMedia(file));
        // A row of -1 must give no probe and any row from 0 up must give one. The picture row, -2,
        // leaves open whether there is a probe, but if there is one its two flags are still
        // checked below.
        if (durationMs != -2)
            QCOMPARE(probe.has_value(), durationMs >= 0);
        if (!probe)
            return;
        // The 60 ms of slack allow for encoded sound, which is stored in whole frames of samples
        // and so seldom lasts exactly the round figure asked for.
        QVERIFY2(durationMs == -2 || std::abs(probe->duration.count() - durationMs) <= 60,
                 qPrintable(QString::number(probe->duration.count())));
        QCOMPARE(probe->hasVideo, hasVideo);
        QCOMPARE(probe->hasAudio, hasAudio);
    }

    void exportedVideoFollowsThePlan() {
        std::vector<double> progress;
        const ExportedFile out =
            await(exportProject(project, std::make_shared<MediaExport>(), false, "my:clip?",
                                [&](double f) { progress.push_back(f); }));
        // The colon and the question mark each become an underscore. This export is not released
        // afterwards, so no other test should look for leftovers under a name that starts with
        // my_clip_.
        QCOMPARE(QFileInfo(out.path).fileName(), QString("my_clip_.mp4"));
        QVERIFY2(inItsOwnFolder(out.path), qPrintable(out.path));
        QVERIFY2(!out.mismatch, qPrintable(out.mismatch.value_or("")));
        // One frame of slack: 5.04 s passes and 5.08 s does not.
        QVERIFY(std::abs(lengthOf(out.path) - 5.0) <= 0.041);
        QVERIFY(!progress.empty());
        QCOMPARE(progress.back(), 1.0);
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        // The finished export must be the one file found, so a hidden or partial file beside it
        // would make the list longer and fail here.
        QCOMPARE(leftInTemp("my_clip_"), QStringList{"my_clip_.mp4"});

        // The square shows, centred and scaled to the height, only from 2 s to 3.5 s; after
        // the cut the picture resumes at 5 s of the project.
        const std::vector<std::pair<double, QByteArray>> expected{
            {1.0, "bbb"}, {2.5, "brb"}, {3.2, "brb"}, {3.8, "bbb"}, {4.5, "bbb"}};
        // Times are those of the exported file. 3.8 s lies just before the cut, while 4.5 s has
        // the removed second behind it and shows 5.5 s of the project.
        for (const auto& [at, colours] : expected) {
            const QImage image = frameAt(out.path, at);
            QCOMPARE(image.size(), QSize(160, 90));
            // The 90x90 square centred in a 160x90 frame covers x from 35 up to 125, so x = 80
            // falls on it while 10 and 150 stay on the blue.
            const QByteArray seen = QByteArray(1, colourAt(image, 10, 45)) +
                                    colourAt(image, 80, 45) + colourAt(image, 150, 45);
            QVERIFY2(seen == colours, qPrintable(QString("%1 s: %2").arg(at).arg(seen)));
        }
        // The tone sounds from 1 s for 2 s, and nothing after it.
        QVERIFY(loudestAt(out.path, 0.1, 0.7) < -60);
        // The blue video is silent, so the tone from 1 s to 3 s is all there is to hear. The three
        // windows, 0.1 to 0.8, 1.2 to 2.8 and 3.2 to 4.8, keep 0.2 s away from its ends, where
        // encoding may blur the edge.
        QVERIFY(loudestAt(out.path, 1.2, 1.6) > -30);
        QVERIFY(loudestAt(out.path, 3.2, 1.6) < -60);
    }

    void exportedSoundFollowsThePlan() {
        const ExportedFile out =
            await(exportProject(project, std::make_shared<MediaExport>(), true, "  sound  "));
        QCOMPARE(QFileInfo(out.path).fileName(), QString("sound.mp3"));
        QVERIFY2(inItsOwnFolder(out.path), qPrintable(out.path));
        QVERIFY2(!out.mismatch, qPrintable(out.mismatch.value_or("")));
        // The tone ends at 3 s, yet the file must last the full 5 s of the plan, so the rest has
        // to be filled with silence.
        QVERIFY(std::abs(lengthOf(out.path) - 5.0) <= 0.05);
        QVERIFY(loudestAt(out.path, 1.2, 1.6) > -30);
        // Stored elsewhere, the export goes with its folder.
        releaseExport(out.path);
        // Checks the folder and not just the file: an empty export folder left behind would fail.
        QVERIFY(!QFileInfo::exists(QFileInfo(out.path).absolutePath()));
    }

    // A track that claims more than its file holds gives a shorter file than planned: the export
    // still succeeds, and says so.
    void photoLayersKeepTheirOwnProportions_data() {
        QTest::addColumn<QSize>("videoSize");
        QTest::addColumn<QSize>("photoSize");
        QTest::addColumn<QSize>("shown"); // as large as fits, its own shape
        QTest::newRow("wide logo, wide video")
            << QSize(1280, 720) << QSize(800, 400) << QSize(1280, 640);
        // The smaller of the two scale factors decides. Here they are 320/90 = 3.56 and 180/160 =
        // 1.125, so the photo becomes 90 x 1.125 = 101 wide and 180 high.
        QTest::newRow("tall photo, wide video")
            << QSize(320, 180) << QSize(90, 160) << QSize(101, 180);
        QTest::newRow("wide photo, tall video")
            << QSize(180, 320) << QSize(160, 90) << QSize(180, 101);
        QTest::newRow("tall photo, tall video")
            << QSize(180, 320) << QSize(40, 160) << QSize(80, 320);
        // The photo is smaller than the frame on both sides, so this row shows that layers are
        // enlarged to fit as well as reduced.
        QTest::newRow("small square, wide video")
            << QSize(320, 180) << QSize(30, 30) << QSize(180, 180);
    }
    void photoLayersKeepTheirOwnProportions() {
        QFETCH(QSize, videoSize);
        QFETCH(QSize, photoSize);
        QFETCH(QSize, shown);
        // arg() returns a new string and leaves this pattern as it is, so it serves for both the
        // video and the photo.
        const QString size = QString("%1x%2");
        const QString video =
            lavfi(dir, QString("black-%1x%2.mp4").arg(videoSize.width()).arg(videoSize.height()),
                  QString("color=c=black:s=%1:r=25:d=1")
                      .arg(size.arg(videoSize.width()).arg(videoSize.height())),
                  {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
        const QString photo = lavfi(
            dir, QString("red-%1x%2.png").arg(photoSize.width()).arg(photoSize.height()),
            QString("color=c=red:s=%1").arg(size.arg(photoSize.width()).arg(photoSize.height())),
            {"-frames:v", "1"});
        EditProject p;
        p.video = track(p.nextId(), TrackKind::video, video, 1, 0);
        auto layer = track(p.nextId(), TrackKind::video, photo, 1, 0);
        layer->isStill = true;
        layer->layer = 1;
        p.overlays.push_back(layer);
        const ExportedFile out =
            await(exportProject(p, std::make_shared<MediaExport>(), false, "proportions"));
        const QImage frame = frameAt(out.path, 0.5);
        QCOMPARE(frame.size(), videoSize);
        // The video is all black, so whatever is red in the frame belongs to the photo layer.
        const QRect box = redBox(frame);
        const QString seen =
            QString("%1x%2 at %3,%4").arg(box.width()).arg(box.height()).arg(box.x()).arg(box.y());
        // Within 2 % of the planned shape and size, centred; the edges of a scaled picture are
        // blended with the black around it.
        const double ratio = double(box.width()) / box.height();
        const double planned = double(photoSize.width()) / photoSize.height();
        QVERIFY2(std::abs(ratio / planned - 1) <= 0.02, qPrintable(seen));
        // Two per cent of a small size would round down to nearly nothing, so at least 2 pixels
        // are allowed: a planned width of 1280 may be 25 off, one of 80 may be 2 off.
        QVERIFY2(std::abs(box.width() - shown.width()) <= std::max(2, shown.width() / 50),
                 qPrintable(seen));
        QVERIFY2(std::abs(box.height() - shown.height()) <= std::max(2, shown.height() / 50),
                 qPrintable(seen));
        QVERIFY2(std::abs(box.center().x() - videoSize.width() / 2) <= 2, qPrintable(seen));
        QVERIFY2(std::abs(box.center().y() - videoSize.height() / 2) <= 2, qPrintable(seen));
        QFile::remove(out.path);
    }

    // A photo layer whose bytes are not what its name says: an edited photo stored as JPEG
    // under a .png name, a renamed file, a broken download. Each export ends in seconds, with
    // the layer shown or with a sentence naming it; none loops on decoding errors.
    void everyPictureEndsItsExport_data() {
        QTest::addColumn<QString>("made");   // written in this format ("" : the bytes below)
        QTest::addColumn<QString>("stored"); // under this name
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal"); // empty: exported with the layer shown
        QTest::newRow("jpeg bytes named png") << "jpg"
                                              << "layer.png" << QByteArray() << "";
        QTest::newRow("png named jpg") << "png"
                                       << "layer.jpg" << QByteArray() << "";
        QTest::newRow("gif named png") << "gif"
                                       << "layer-gif.png" << QByteArray() << "";
        QTest::newRow("svg named png")
            << ""
            << "drawing.png" << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>")
            << "\u201c"
               "drawing.png\u201d cannot be read as a picture, so the file cannot be made. "
               "Replace it, or remove its track.";
        // 121 megapixels in 15 KB of PNG, decoded again for every frame it is shown in.
        QTest::newRow("11,000 pixels a side")
            << "huge"
            << "huge.png" << QByteArray()
            << "\u201chuge.png\u201d is 11000 \u00d7 11000 pixels, more than a picture can be here "
               "(20000 pixels a side and 120 megapixels at most), so the file cannot be made. Make "
               "it smaller, or remove its track.";
        // The length is given because the data holds zero bytes, at which a plain string would
        // end. Ten bytes are the eight of the PNG signature and two more, so the file starts as a
        // PNG but has no complete header.
        QTest::newRow("cut short")
            << ""
            << "short.png" << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)
            << "\u201c"
               "short.png\u201d cannot be read as a picture, so the file cannot be made. "
               "Replace it, or remove its track.";
    }
    void everyPictureEndsItsExport() {
        QFETCH(QString, made);
        QFETCH(QString, stored);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        const QString path = QDir(dir).filePath(stored);
        if (made.isEmpty()) {
            orvane::testing::writeFile(dir, stored, bytes);
        } else {
            // FFmpeg picks the format from the output name, so the picture is written under its
            // true ending and then renamed; writing straight to layer.png would give a real PNG.
            // The huge one stays under 20000 pixels a side, but 11000 x 11000 is 121 million
            // pixels, so the limit on the area refuses it. One bit per pixel (monob) keeps its
            // file small.
            const QString source =
                made == "huge"
                    ? lavfi(dir, "source.png", "color=c=black:s=11000x11000",
                            {"-frames:v", "1", "-pix_fmt", "monob"})
                    : lavfi(dir, "source." + made, "color=c=red:s=90x90", {"-frames:v", "1"});
            // QFile::rename does not replace an existing file, so one left from an earlier row or
            // run has to go first.
            QFile::remove(path);
            QVERIFY(QFile::rename(source, path));
        }
        EditProject p;
        p.video = track(p.nextId(), TrackKind::video, blue, 6, 0);
        // Keeps 1 s of the 6 s of blue, so the time measured below is mostly that of handling the
        // picture.
        p.video->trimmedTo = 1;
        auto layer = track(p.nextId(), TrackKind::video, path, 1, 0);
        layer->isStill = true;
        layer->layer = 1;
        p.overlays.push_back(layer);
        QElapsedTimer clock;
        clock.start();
        if (!refusal.isEmpty()) {
            QCOMPARE(awaitError(exportProject(p, std::make_shared<MediaExport>(), false, "mixed")),
                     std::optional<QString>(refusal));
        } else {
            const ExportedFile out =
                await(exportProject(p, std::make_shared<MediaExport>(), false, "mixed"));
            QCOMPARE(colourAt(frameAt(out.path, 0.5), 80, 45), 'r');
        }
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
        // The rows that succeed leave their finished mixed.mp4 in place, so only names containing
        // "partial" count as leftovers here.
        QCOMPARE(leftInTemp("mixed").filter("partial"), QStringList());
    }

    void missingFilesAreAllNamed() {
        EditProject p;
        p.video = track(p.nextId(), TrackKind::video, QDir(dir).filePath("gone.mp4"), 6, 0);
        auto sound = track(p.nextId(), TrackKind::audio, QDir(dir).filePath("edit_7.wav"), 3, 0);
        // This name differs from the file's own, so the sentence must give both, the track's name
        // in brackets. For gone.mp4 the two are equal and it is told once.
        sound->name = "Sound of holiday.mp4";
        p.audio.push_back(sound);
        p.audio.push_back(track(p.nextId(), TrackKind::audio, tone, 3, 0));
        QCOMPARE(awaitError(exportProject(p, std::make_shared<MediaExport>(), false, "gone")),
                 std::optional<QString>(
                     "These files are missing, so the file cannot be made: \u201cgone.mp4\u201d, "
                     "\u201c"
                     "edit_7.wav (Sound of holiday.mp4)\u201d. Put them back, or remove "
                     "their tracks."));
        // The sound alone needs only the sounds.
        QCOMPARE(awaitError(exportProject(p, std::make_shared<MediaExport>(), true, "gone")),
                 std::optional<QString>(
                     "\u201c"
                     "edit_7.wav (Sound of holiday.mp4)\u201d is missing, so the file "
                     "cannot be made. Put it back, or remove its track."));
        // Ids are handed out from 1 in the order of the nextId calls: the video is 1, the missing
        // sound 2, and the tone, which exists, is 3 and stays out.
        QCOMPARE(missingTracks(p), (std::set<qint64>{1, 2}));
        QCOMPARE(leftInTemp("gone"), QStringList());
    }

    void aShortFallIsToldBesideThePath() {
        EditProject claims;
        // Blue holds 6 s but the track claims 8 s. The null handle below shows that an export can
        // be started without one when nobody means to stop it.
        claims.video = track(claims.nextId(), TrackKind::video, blue, 8, 0);
        const ExportedFile out = await(exportProject(claims, nullptr, false, "claims"));
        QVERIFY(QFile::exists(out.path));
        QCOMPARE(out.mismatch.value_or(""),
                 QString("The file lasts 6.00 s, but 8.00 s were planned."));
    }

    void namedFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("refused characters") << "my:clip?"
                                            << "my_clip_.mp4";
        QTest::newRow("every refused one") << "a\\b/c:d*e?f\"g<h>i|j"
                                           << "a_b_c_d_e_f_g_h_i_j.mp4";
        // The dots may stay because the slashes do not: without a separator the whole text is a
        // single file name and cannot climb out of its folder.
        QTest::newRow("no way up") << "../../etc/x"
                                   << ".._.._etc_x.mp4";
        QTest::newRow("spaces trimmed") << "  holiday 2024  "
                                        << "holiday 2024.mp4";
        // The tab at the end turns into an underscore, whereas spaces at the ends are trimmed
        // away.
        QTest::newRow("control characters") << "two\nlines\t"
                                            << "two_lines_.mp4";
        QTest::newRow("a dash first") << "-y"
                                      << "-y.mp4";
        // The 200 characters are counted without the ending, so the full name has 204, within the
        // 255 that common file systems allow.
        QTest::newRow("very long") << QString(300, 'a') << QString(200, 'a') + ".mp4";
    }
    void namedFile() {
        QFETCH(QString, name);
        QFETCH(QString, file);
        // Taken first because exports of earlier tests may still lie in the work folder. What
        // counts is that both folders made here are gone again, not that there are none.
        const QStringList before = exportFolders();
        // The namespace has to be spelled out: inside the class the plain name means this test
        // slot, which hides the function being tested.
        const QString path = orvane::timeline::namedFile(name, "mp4");
        QVERIFY2(inItsOwnFolder(path), qPrintable(path));
        QCOMPARE(QFileInfo(path).fileName(), file);
        // The same name again is another file: two exports of one name never meet.
        const QString again = orvane::timeline::namedFile(name, "mp4");
        QCOMPARE(QFileInfo(again).fileName(), file);
        QVERIFY(QFileInfo(again).absolutePath() != QFileInfo(path).absolutePath());
        releaseExport(path);
        releaseExport(again);
        QCOMPARE(exportFolders(), before);
    }

    void aNameOfSpacesGetsAFreshName() {
        const QString a = orvane::timeline::namedFile("   ", "mp3");
        const QString b = orvane::timeline::namedFile("", "mp3");
        // The slash in the pattern ties it to the start of the file name, so nothing may stand
        // before "edit_" or after the ending.
        QVERIFY2(QRegularExpression("/edit_[0-9]{16}\\.mp3$").match(a).hasMatch(), qPrintable(a));
        QVERIFY(a != b);
    }

    void refusedExportsSayWhy() {
        EditProject silent;
        // A project with a video but no sound track, so there is nothing to save as sound alone.
        silent.video = project.video;
        QCOMPARE(awaitError(exportProject(silent, nullptr, true, "x")),
                 std::optional<QString>(noSoundToSave));
        QCOMPARE(awaitError(exportProject(EditProject(), nullptr, false, "x")),
                 std::optional<QString>(noVideoToSave));
        // The dot in the stem limits the search to files named exactly x with some ending; a bare
        // x would also match any other name that starts with that letter.
        QCOMPARE(leftInTemp("x."), QStringList());
    }

    void aFailedExportTellsTheLastLogLineAndLeavesNothing() {
        // Too wide for the MPEG-4 encoder: every file is what its track needs, and the run
        // itself fails.
        const QString wide =
            lavfi(dir, "wide.mp4", "color=c=blue:s=8200x16:r=5:d=1",
                  {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
        // A file of the same name as the export, put at the top of the temporary folder. The
        // clean-up after the failed run must take away its own files and leave this one alone,
        // which the checks below prove by name and by content.
        orvane::testing::writeFile(tempFolder(), "broken.mp4", "someone else's file");
        EditProject bad;
        bad.video = track(bad.nextId(), TrackKind::video, wide, 1, 0);
        const QStringList before = exportFolders();
        const auto error = awaitError(exportProject(bad, nullptr, false, "broken"));
        QVERIFY(error);
        // The text in the brackets is FFmpeg's own and may differ between its versions, so only
        // the sentence around it is compared.
        QVERIFY2(error->startsWith("Could not make the file. (") && error->endsWith(")"),
                 qPrintable(*error));
        QCOMPARE(leftInTemp("broken"), QStringList{"broken.mp4"});
        QCOMPARE(exportFolders(), before);
        QFile f(QDir(tempFolder()).filePath("broken.mp4"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("someone else's file"));
    }

    // A track whose file was swapped for one of another kind is named in a sentence before
    // FFmpeg starts, never told in FFmpeg's words about stream specifiers.
    void aTrackWhoseFileChangedKindIsNamed_data() {
        QTest::addColumn<QString>("videoFile"); // the main video's file, or none
        QTest::addColumn<QString>("soundFile"); // one sound track's file
        QTest::addColumn<bool>("soundOnly");
        QTest::addColumn<QString>("sentence");
        const QString end = " Replace it, or remove its track.";
        QTest::newRow("a sound where the video was")
            << tone << tone << false
            << "\u201ctone.wav\u201d no longer holds a video, so the file cannot be made." + end;
        QTest::newRow("a silent video where a sound was")
            << blue << blue << false
            << "\u201c"
               "blue.mp4\u201d no longer holds a sound, so the file cannot be made." +
                   end;
        // A project without a main video can still be saved as sound alone, so the refusal here is
        // about the picture and not about the missing video.
        QTest::newRow("a picture where a sound was, sound only")
            << QString() << red << true
            << "\u201cred.png\u201d no longer holds a sound, so the file cannot be made." + end;
        // With two tracks at fault the wording changes to the plural, and each file is followed by
        // what its track needs, the video first.
        QTest::newRow("both")
            << tone << red << false
            << "These files no longer hold what their tracks need, so the file cannot be made: "
               "\u201ctone.wav\u201d (a video), \u201cred.png\u201d (a sound). Replace them, "
               "or remove their tracks.";
    }
    void aTrackWhoseFileChangedKindIsNamed() {
        QFETCH(QString, videoFile);
        QFETCH(QString, soundFile);
        QFETCH(bool, soundOnly);
        QFETCH(QString, sentence);
        EditProject changed;
        if (!videoFile.isEmpty())
            changed.video = track(changed.nextId(), TrackKind::video, videoFile, 3, 0);
        changed.audio.push_back(track(changed.nextId(), TrackKind::audio, soundFile, 3, 0));
        const QStringList before = exportFolders();
        QCOMPARE(awaitError(exportProject(changed, nullptr, soundOnly, "changed")),
                 std::optional<QString>(sentence));
        QCOMPARE(leftInTemp("changed"), QStringList());
        // A refused export may not leave even an empty folder of its own behind.
        QCOMPARE(exportFolders(), before);
    }

    void stoppingLeavesNothingBehind() {
        EditProject longer;
        // Half a minute of video, so that the run is still busy when the cancel reaches it.
        const QString video = orvane::testing::makeVideo(dir, "long.mp4", 30, true, 320, 240);
        longer.video = track(longer.nextId(), TrackKind::video, video, 30, 0);
        longer.addVideoSound(*longer.video);

        auto handle = std::make_shared<MediaExport>();
        auto task = exportProject(longer, handle, false, "stopped");
        // The export sets run once FFmpeg is started. Cancelling before that would test the early
        // stop further down and not the stopping of a live run.
        QVERIFY(orvane::testing::spinUntil([&] { return handle->run != nullptr; }));
        handle->cancel();
        QCOMPARE(awaitError(std::move(task)), std::optional<QString>(stoppedSentence));
        // Shows that the run ended through the cancel, and not because it had finished or failed
        // by itself.
        QVERIFY(handle->run->wasCancelled());

        // Stopped before the run had even started.
        auto early = std::make_shared<MediaExport>();
        early->cancel();
        QCOMPARE(awaitError(exportProject(longer, early, false, "stopped")),
                 std::optional<QString>(stoppedSentence));
        QCOMPARE(leftInTemp("stopped"), QStringList());
    }

    void slideshowArgumentLists() {
        // A single photo needs no joining: it goes through a plain -vf chain, and its time is
        // given as an output option after the input. With -pattern_type none the image reader
        // takes the path literally, so a % in a file name is not read as a numbered sequence.
        const QStringList one = slideshowArguments({{"/p/a.png", 2500ms}}, "/out/s.mp4");
        QCOMPARE(one,
                 (QStringList{"-y", "-loop", "1", "-framerate", "24", "-f", "image2",
                              "-pattern_type", "none", "-i", "/p/a.png", "-vf",
                              // One argument, split to fit:
                              // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
                              "scale=1280:720:force_original_aspect_ratio=decrease,pad=1280:720:"
                              "(ow-iw)/2:(oh-ih)/2,setsar=1,format=yuv420p",
                              "-t", "2.500", "-c:v", "mpeg4", "-q:v", "2", "/out/s.mp4"}));
        const QStringList three = slideshowArguments(
            {{"/p/a.png", 1000ms}, {"/p/b.png", 500ms}, {"/p/c.png", 1500ms}}, "/out/s.mp4");
        // With several photos the time stands before each -i, so that it limits that one looped
        // input, which would otherwise never end and keep the next photo from its turn.
        QCOMPARE(three.mid(0, 13),
                 (QStringList{"-y", "-loop", "1", "-framerate", "24", "-t", "1.000", "-f", "image2",
                              "-pattern_type", "none", "-i", "/p/a.png"}));
        // The graph is the argument right after its option. Each input gets a chain ending in its
        // own label, and concat joins them; it needs pictures of one size and pixel shape, which
        // the scaling, padding and setsar provide.
        const QString graph = three.at(three.indexOf("-filter_complex") + 1);
        QVERIFY(graph.startsWith("[0:v]scale=1280:720:force_original_aspect_ratio=decrease,"));
        QVERIFY(graph.contains(",format=yuv420p[v2];"));
        QVERIFY(graph.endsWith(";[v0][v1][v2]concat=n=3:v=1:a=0[vout]"));
        QCOMPARE(three.mid(three.size() - 7),
                 (QStringList{"-map", "[vout]", "-c:v", "mpeg4", "-q:v", "2", "/out/s.mp4"}));
    }

    void aSlideshowLetterboxesEveryShape() {
        // The colour is written as a number because FFmpeg's "green" is the darker 0x008000, whose
        // green of 128 is below the 150 that colourAt asks for.
        const QString wide =
            lavfi(dir, "wide.png", "color=c=0x00ff00:s=320x90", {"-frames:v", "1"});
        const QString tall = lavfi(dir, "tall.png", "color=c=yellow:s=90x320", {"-frames:v", "1"});
        const QString show = await(makeSlideshow({{wide, 1000ms}, {tall, 500ms}, {red, 1500ms}}));
        QVERIFY(QFileInfo(show).fileName().startsWith("edit_"));
        QVERIFY(std::abs(lengthOf(show) - 3.0) <= 0.05);

        // (time, the colour at the top middle, the left middle and the centre)
        const std::vector<std::pair<double, QByteArray>> expected{
            {0.5, "kgg"}, {1.25, "yky"}, {2.5, "rkr"}};
        // The photos last 1, 0.5 and 1.5 s, so they change at 1.0 and 1.5 s, and the three times
        // fall well inside one photo each.
        for (const auto& [at, colours] : expected) {
            const QImage image = frameAt(show, at);
            QCOMPARE(image.size(), QSize(1280, 720));
            // The wide photo grows to 1280x360 with black bands of 180 above and below, so the top
            // point is black. The tall one becomes about 202x720 and the square 720x720, both with
            // black at the sides, so there the left point is black.
            const QByteArray seen = QByteArray(1, colourAt(image, 640, 20)) +
                                    colourAt(image, 20, 360) + colourAt(image, 640, 360);
            QVERIFY2(seen == colours, qPrintable(QString("%1 s: %2").arg(at).arg(seen)));
        }

        // One photo takes the other argument list, the one without concat, so it is run for real
        // as well.
        const QString single = await(makeSlideshow({{tall, 2500ms}}));
        QVERIFY(std::abs(lengthOf(single) - 2.5) <= 0.05);
        QVERIFY(single != show);
    }

    void slideshowFailuresSayWhich() {
        QCOMPARE(awaitError(makeSlideshow({})), std::optional<QString>("No photos to combine."));
        QCOMPARE(awaitError(makeSlideshow({{notes, 1000ms}})),
                 std::optional<QString>("\u201cnotes.mp4\u201d cannot be read as a picture, so the "
                                        "photo video cannot be made."));
        // The text file comes before the missing one in the list, yet the missing one is named:
        // files are checked for being there before any is read as a picture.
        QCOMPARE(awaitError(
                     makeSlideshow({{red, 1000ms}, {notes, 1000ms}, {dir + "/gone.png", 1000ms}})),
                 std::optional<QString>("\u201cgone.png\u201d is missing, so the slideshow cannot "
                                        "be made."));
        // Slideshows made by earlier tests are still there under edit_ names, so only partial
        // files are looked for.
        QCOMPARE(leftInTemp("edit_").filter("partial"), QStringList());
    }

    // Lengths no one means are refused at once, naming the length, before anything is made.
    void slideshowLengthsNoOneMeansAreRefused_data() {
        QTest::addColumn<QList<int>>("seconds");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("one photo for 4 hours") << QList<int>{14400}
                                               << "\u201cred.png\u201d would be shown for 4 hours; "
                                                  "a photo video lasts at most 3 hours.";
        // 1000 s is 16 minutes 40 seconds. The photo of 5 s beside it makes this a slideshow,
        // where the limit of 10 minutes for each photo applies; a photo on its own may last up to
        // 3 hours.
        QTest::newRow("a slideshow photo for 1,000 s")
            << QList<int>{5, 1000}
            << "\u201cred.png\u201d would be shown for 16 minutes 40 seconds; a photo of a "
               "slideshow is shown for at most 10 minutes.";
        // Each photo lasts exactly 10 minutes, which is still allowed, so it is the total that is
        // refused: 20 x 600 s = 12000 s, or 3 hours 20 minutes.
        QTest::newRow("twenty photos of 10 minutes")
            << QList<int>(20, 600)
            << "The slideshow would last 3 hours 20 minutes; a slideshow lasts at most 3 hours. "
               "Use fewer photos or shorter times.";
    }
    void slideshowLengthsNoOneMeansAreRefused() {
        QFETCH(QList<int>, seconds);
        QFETCH(QString, refusal);
        std::vector<SlidePhoto> photos;
        for (int s : seconds)
            photos.push_back({red, std::chrono::seconds(s)});
        // Earlier slideshows may lie here already, so the refusal is judged by the list staying
        // the same and not by its being empty.
        const QStringList before = leftInTemp("edit_");
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(awaitError(makeSlideshow(photos)), std::optional<QString>(refusal));
        // Encoding lengths like these would take far longer, so a quick answer shows that the
        // refusal comes before any run.
        QVERIFY(clock.elapsed() < 2000);
        QCOMPARE(leftInTemp("edit_"), before);
    }
};

// No window system is needed: QImage and QColor work with a plain QCoreApplication, so the tests
// can run on a machine without a display. The .moc file has to be included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TimelineMediaTest)
#include "timeline_media_test.moc"

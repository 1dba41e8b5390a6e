#include "orvane_ffmpeg/work_files.h"
#include "orvane_video_editor_advanced/core/project_draft.h"
#include "orvane_video_editor_advanced/core/tests/worked_project.h"
#include "orvane_video_editor_advanced/core/timeline_files.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTest>

using namespace orvane::timeline;
using orvane::timeline::testing::track;

namespace {

const FileTest isFile = [](const QString& path) { return QFileInfo(path).isFile(); };

QString temp() {
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

} // namespace

// Where the files the program makes for a project live, and how an old draft that left them in
// the temporary folder is healed: on real files in folders of the test's own.
class ProjectFolderTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QString user; // the user's own media

private slots:
    void initTestCase() {
        user = env.path("home/Videos");
        QDir().mkpath(user);
        QDir().mkpath(temp());
    }

    // Each project gets a folder of its own, under the application's data and closed to others.
    void aProjectFolderIsPrivateAndKept() {
        const QString a = makeProjectFolder();
        const QString b = makeProjectFolder();
        QVERIFY(a != b);
        QCOMPARE(QFileInfo(a).absolutePath(), QDir(projectsFolder()).absolutePath());
        QVERIFY(projectsFolder().startsWith(
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/"));
        QVERIFY(!a.startsWith(temp()));
        QCOMPARE(QFileInfo(a).permissions() &
                     ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(projectFolderOf(QDir(a).filePath("edit_1.mp4")), a);
        QCOMPARE(projectFolderOf(QDir(user).filePath("edit_1.mp4")), QString());
        QCOMPARE(projectFolderOf(QDir(projectsFolder()).filePath("loose.mp4")), QString());
    }

    // Only a project's folder is removed, with what the program made in it; a link inside is
    // taken away without what it points at, and nothing outside is ever removed.
    void removingAProjectFolder_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("removed");
        QTest::newRow("a project's folder") << "project" << true;
        QTest::newRow("the folder of all projects") << "projects" << false;
        QTest::newRow("a user's folder") << "user" << false;
        QTest::newRow("a file in a project's folder") << "file" << false;
    }
    void removingAProjectFolder() {
        QFETCH(QString, what);
        QFETCH(bool, removed);
        const QString project = makeProjectFolder();
        orvane::testing::writeFile(project, "edit_1.mp4", "made");
        const QString own = orvane::testing::writeFile(user, "holiday.mp4", "the user's");
        QVERIFY(QFile::link(own, QDir(project).filePath("link.mp4")));
        const QString target = what == "project"    ? project
                               : what == "projects" ? projectsFolder()
                               : what == "user"     ? user
                                                    : QDir(project).filePath("edit_1.mp4");
        QCOMPARE(removeProjectFolder(target), removed);
        QCOMPARE(QFileInfo::exists(target), !removed);
        QVERIFY(QFileInfo(own).isFile());
        QCOMPARE(QFileInfo::exists(project), !removed);
    }

    // What the program itself left in the temporary folder, against the user's own files.
    void ownTemporaryFiles_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("own");
        const QString work = orvane::ffmpeg::workFolder();
        QTest::newRow("a download") << temp() + "/edit_1712345678901234.mp4" << true;
        QTest::newRow("an edited photo") << temp() + "/layer_1712345678901234.png" << true;
        QTest::newRow("an edited sound") << work + "/1712345678901-42-0-0badf00d.m4a" << true;
        QTest::newRow("a caption video") << work + "/captions-ab12/whole.mp4" << true;
        QTest::newRow("the user's file in the temporary folder")
            << temp() + "/holiday.mp4" << false;
        QTest::newRow("an export in the temporary folder") << temp() + "/edit_video.mp4" << false;
        QTest::newRow("the user's file of the same name")
            << user + "/edit_1712345678901234.mp4" << false;
        QTest::newRow("a project's file") << projectsFolder() + "/0a1b/edit_1.mp4" << false;
    }
    void ownTemporaryFiles() {
        QFETCH(QString, path);
        QFETCH(bool, own);
        QCOMPARE(isOwnTemporaryFile(path), own);
    }

    // A draft of an older version points at a download, an edited sound and an edited photo in
    // the temporary folder, beside the user's own video and a file the user picked there: the
    // program's files are copied into one project folder, the draft points at the copies, and
    // the project reads back whole once the temporary folder is emptied.
    void anOldDraftMovesIntoItsFolder() {
        const QString video = orvane::testing::makeVideo(user, "holiday.mp4", 1.0);
        const QString picked = orvane::testing::writeFile(temp(), "picked.png", "the user's");
        const QString download = orvane::testing::makeTone(temp(), "edit_1712345678901234.wav");
        const QString sound = QDir(orvane::ffmpeg::workFolder()).filePath("1712-42-0-beef.wav");
        QVERIFY(QFile::copy(download, sound));
        const QString layer = orvane::testing::makePicture(temp(), "layer_1712345678901235.png");
        EditProject p;
        p.video = track(p.nextId(), TrackKind::video, video, 1);
        p.addVideoSound(*p.video);
        p.audio.push_back(track(p.nextId(), TrackKind::audio, download, 1));
        p.audio.push_back(track(p.nextId(), TrackKind::audio, sound, 1));
        p.audio.back()->name = "holiday.mp4"; // an edit of the video's sound
        for (const QString& photo : {layer, picked}) {
            p.overlays.push_back(track(p.nextId(), TrackKind::video, photo, 1));
            p.overlays.back()->isStill = true;
            p.overlays.back()->layer = 1;
        }
        const MovedDraft moved = moveTemporaryFiles(p.toJson(), QString());
        QCOMPARE(moved.copied, (QStringList{download, sound, layer}));
        QVERIFY(!moved.folder.isEmpty());
        const EditProject read = EditProject::fromJson(moved.document, isFile);
        QCOMPARE(read.video->path, video);
        QCOMPARE(read.audio[0]->path, video);
        QCOMPARE(read.overlays[1]->path, picked);
        for (const TrackPtr& t : {read.audio[1], read.audio[2], read.overlays[0]})
            QCOMPARE(projectFolderOf(t->path), moved.folder);
        QCOMPARE(QFileInfo(read.audio[1]->path).fileName(), QFileInfo(download).fileName());
        QCOMPARE(QFileInfo(read.audio[2]->path).size(), QFileInfo(sound).size());
        // The old files stay until the caller has stored the new draft.
        for (const QString& old : moved.copied)
            QVERIFY(QFileInfo(old).isFile());

        for (const QString& old : moved.copied)
            QVERIFY(QFile::remove(old));
        MediaEditState s;
        QVERIFY(restoreDraft(s, &moved.document, isFile));
        QCOMPARE(projectText(s.project()), QString::fromStdString(moved.document.dump()));
        QCOMPARE(s.folder, moved.folder);
        QVERIFY(goneTracks(moved.document, isFile).empty());
        QVERIFY(QFileInfo(picked).isFile() && QFileInfo(video).isFile());
        // A draft already healed copies nothing more.
        QVERIFY(moveTemporaryFiles(moved.document, s.folder).copied.isEmpty());
    }

    // When the copy cannot be made (here the folder is a file) the draft stays as it was, and
    // so do its files.
    void aCopyThatFailsChangesNothing() {
        const QString download = orvane::testing::makeTone(temp(), "edit_1712345678909999.wav");
        EditProject p;
        p.audio.push_back(track(p.nextId(), TrackKind::audio, download, 1));
        const QString notAFolder = orvane::testing::writeFile(makeProjectFolder(), "file", "x");
        const MovedDraft moved = moveTemporaryFiles(p.toJson(), notAFolder);
        QVERIFY(moved.copied.isEmpty());
        QVERIFY(moved.document == p.toJson());
        QVERIFY(QFileInfo(download).isFile());
    }

    // Moving a file puts it whole at its new place; onto a name already taken it does nothing.
    void movingAFile() {
        const QString from = orvane::testing::writeFile(temp(), "made.bin", "bytes");
        const QString folder = makeProjectFolder();
        const QString taken = orvane::testing::writeFile(folder, "taken.bin", "older");
        QVERIFY(!moveFile(from, taken));
        QVERIFY(QFileInfo(from).isFile());
        QFile older(taken);
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("older"));
        const QString to = QDir(folder).filePath("made.bin");
        QVERIFY(moveFile(from, to));
        QVERIFY(!QFileInfo::exists(from));
        QFile moved(to);
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), QByteArray("bytes"));
    }

    // A picture is named for what its bytes hold, and FFmpeg then reads it as a still.
    void aPictureIsNamedForItsBytes_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("extension");
        QTest::newRow("JPEG") << QByteArray("JPG") << "jpg";
        QTest::newRow("PNG") << QByteArray("PNG") << "png";
        QTest::newRow("BMP") << QByteArray("BMP") << "bmp";
    }
    void aPictureIsNamedForItsBytes() {
        QFETCH(QByteArray, format);
        QFETCH(QString, extension);
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, format.constData()));
        QCOMPARE(pictureExtension(buffer.data()), extension);
        const QString folder = makeProjectFolder();
        const QString path = freshFile(pictureExtension(buffer.data()), folder);
        orvane::testing::writeFile(folder, QFileInfo(path).fileName(), buffer.data());
        QString log;
        QVERIFY2(
            orvane::testing::runFfmpeg(orvane::ffmpeg::pictureInput(path) +
                                           QStringList{"-frames:v", "1", env.path("still.png")},
                                       &log),
            qPrintable(log));
        QCOMPARE(pictureExtension("not a picture"), QString("jpg"));
    }
};

QTEST_GUILESS_MAIN(ProjectFolderTest)
#include "project_folder_test.moc"

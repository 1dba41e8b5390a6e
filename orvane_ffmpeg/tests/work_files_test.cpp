#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/input_file.h"
#include "orvane_ffmpeg/picture_size.h"
#include "orvane_ffmpeg/work_files.h"
#include "testing/hostile_files.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvane::ffmpeg;

namespace {

// An unreadable file gives a marker and not empty bytes, so a missing file cannot pass for an
// empty one.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// QVERIFY and QCOMPARE return from the function they stand in, so a failure here is recorded for
// the running test but ends just this helper.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// lstat describes a link itself and not what it points to. A path that cannot be examined gives 0,
// which matches neither a regular file nor the modes expected here.
mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// Empty means that nothing was thrown. Exceptions of other types are not caught and reach Qt Test.
QString thrownBy(const std::function<void()>& f) {
    try {
        f();
    } catch (const CameraMediaException& e) {
        return e.message();
    }
    return {};
}

// The child side of parallelProcessesNeverShareAName: waits for the parent's go, then makes
// `count` names as fast as it can and prints them.
int makeNames(int count) {
    // Blocks until the parent writes its newline, so that both children are running before either
    // makes a name.
    std::getchar();
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << fresh(QStringLiteral("wav"));
    // Printed in one go after the loop, so output does not slow the name making while the
    // processes race.
    std::fputs(qPrintable(names.join(u'\n') + u'\n'), stdout);
    return 0;
}

} // namespace

// The per-user work folder, its fresh names, and writing beside a target.
class WorkFilesTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QString dir;

private slots:
    void initTestCase() {
        dir = env.path("files");
        QDir().mkpath(dir);
    }

    // Each picture is made as one kind and stored under the name of another, as an edited
    // photo, a download or a renamed file may be. A still read by its name loops for ever on
    // decoding errors; read by its bytes it decodes.
    void picturesAreReadAsWhatTheyHold_data() {
        QTest::addColumn<QString>("made");   // the format it is written in
        QTest::addColumn<QString>("stored"); // the name it is stored under
        QTest::addColumn<QString>("decoder");
        QTest::newRow("jpeg named png") << "jpg"
                                        << "layer.png"
                                        << "mjpeg";
        QTest::newRow("png named jpg") << "png"
                                       << "photo.jpg"
                                       << "png";
        QTest::newRow("gif named png") << "gif"
                                       << "anim.png"
                                       << "gif";
        QTest::newRow("bmp named jpeg") << "bmp"
                                        << "scan.jpeg"
                                        << "bmp";
        QTest::newRow("webp named png") << "webp"
                                        << "web.png"
                                        << "webp";
        QTest::newRow("tiff named png") << "tiff"
                                        << "print.png"
                                        << "tiff";
        QTest::newRow("png named %d.png") << "png"
                                          << "frame%03d.png"
                                          << "png";
    }
    void picturesAreReadAsWhatTheyHold() {
        QFETCH(QString, made);
        QFETCH(QString, stored);
        QFETCH(QString, decoder);
        const QString source = QDir(dir).filePath("source." + made);
        QVERIFY(orvane::testing::runFfmpeg(
            {"-f", "lavfi", "-i", "color=c=red:s=32x24", "-frames:v", "1", source}));
        const QString path = QDir(dir).filePath(stored);
        QFile::remove(path);
        QVERIFY(QFile::rename(source, path));
        QCOMPARE(pictureDecoder(path), std::optional<QString>(decoder));
        // The size as the header gives it, whatever the name; a TIFF's is not looked for.
        QCOMPARE(pictureSize(path), decoder == "tiff"
                                        ? std::nullopt
                                        : std::optional(std::pair<qint64, qint64>(32, 24)));

        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", QStringList{"-hide_banner", "-nostdin", "-v", "error", "-loop", "1",
                                           "-framerate", "24", "-t", "0.5"} +
                                   pictureInput(path) + QStringList{"-f", "null", "-"});
        const bool ended = ffmpeg.waitForFinished(10000);
        if (!ended)
            ffmpeg.kill();
        QVERIFY2(ended && ffmpeg.exitCode() == 0, ffmpeg.readAllStandardError().constData());
        QVERIFY(ffmpeg.readAllStandardError().isEmpty());
    }

    void picturesOfNoKnownKindGetNoDecoder() {
        QCOMPARE(pictureDecoder(orvane::testing::writeFile(
                     dir, "drawing.png", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>")),
                 std::nullopt);
        QCOMPARE(pictureDecoder(orvane::testing::writeFile(dir, "empty.png", "")), std::nullopt);
        QCOMPARE(pictureDecoder(QDir(dir).filePath("missing.png")), std::nullopt);
        QCOMPARE(pictureSize(QDir(dir).filePath("drawing.png")), std::nullopt);
        QCOMPARE(pictureSize(QDir(dir).filePath("empty.png")), std::nullopt);
        QCOMPARE(pictureSize(dir), std::nullopt);
        // Behind a camera's EXIF, which comes before the frame's header.
        QCOMPARE(pictureSize(orvane::testing::makeCameraPhoto(dir, "camera.jpg", 160, 90)),
                 std::optional(std::pair<qint64, qint64>(160, 90)));
        QCOMPARE(pictureDecoder(dir), std::nullopt);
        QCOMPARE(pictureInput(QDir(dir).filePath("missing.png")),
                 (QStringList{"-f", "image2", "-pattern_type", "none", "-i",
                              QDir(dir).filePath("missing.png")}));
    }

    void theWorkFolderIsThisUsersAlone() {
        const QString expected = QDir(env.path("tmp")).filePath(QString("camera-%1").arg(getuid()));
        // Removed first so that the next call has to create the folder, which shows the mode it is
        // created with.
        QDir(expected).removeRecursively();
        QCOMPARE(workFolder(), expected);
        // The mask 07777 takes in the set-id and sticky bits as well, so the mode must be exactly
        // 0700.
        QCOMPARE(modeOf(expected) & 07777, mode_t(0700));
        // A folder of ours left open by an older version is closed again.
        QVERIFY(::chmod(QFile::encodeName(expected).constData(), 0755) == 0);
        // The folder exists by now with mode 0755, so this call has to tighten it and not merely
        // find it.
        QCOMPARE(workFolder(), expected);
        QCOMPARE(modeOf(expected) & 07777, mode_t(0700));
    }

    // Another local user could put a link where the folder goes, pointing at a folder of
    // their choosing: nothing may be made through it.
    void aLinkInPlaceOfTheFolderIsRefused() {
        const QString folder = workFolder();
        // The real folder has to go first, because a link cannot be made at a name that is taken.
        QVERIFY(QDir(folder).removeRecursively());
        const QString elsewhere = QDir(dir).filePath("theirs");
        QDir().mkpath(elsewhere);
        QVERIFY(QFile::link(elsewhere, folder));
        const QString refused = thrownBy([] { fresh(QStringLiteral("wav")); });
        QVERIFY2(refused.contains("is a link or a file, not a folder"), qPrintable(refused));
        // The message alone would not prove it: the folder behind the link must also have stayed
        // empty.
        QVERIFY(QDir(elsewhere).isEmpty());
        // Removes the link and not the folder it points to. The next call then makes a proper
        // folder again for the tests that follow.
        QVERIFY(QFile::remove(folder));
        QVERIFY(QFileInfo(workFolder()).isDir());
    }

    void freshNamesAreNewFilesOfTheirOwn() {
        QDir(workFolder()).removeRecursively();
        const QString a = fresh("wav");
        const QString b = fresh("wav");
        QVERIFY(a != b);
        QCOMPARE(QFileInfo(a).absolutePath(), workFolder());
        // <ms>-<pid>-<counter>-<random>.<extension>, made empty and for this user alone.
        const QString pattern =
            QString("^\\d{13}-%1-\\d+-[0-9a-f]{8}\\.wav$").arg(QCoreApplication::applicationPid());
        // A name that fits would be 1700000000000-4242-7-0a1b2c3d.wav for process 4242. The
        // process id is checked against this very process.
        QVERIFY2(QRegularExpression(pattern).match(QFileInfo(a).fileName()).hasMatch(),
                 qPrintable(a));
        // fresh() does more than invent a name: the file is already there, empty, so the name is
        // taken from that moment on.
        QVERIFY(S_ISREG(modeOf(a)));
        QCOMPARE(modeOf(a) & 0777, mode_t(0600));
        QCOMPARE(QFileInfo(a).size(), 0);
    }

    // Two programs at once, started together, each making 200 names: none is shared, and
    // every name is a file of its own.
    void parallelProcessesNeverShareAName() {
        constexpr int kEach = 200;
        QProcess first, second;
        // Each child is this same program in its other role. Both are started in this loop and
        // released in the next, which makes their work overlap.
        for (QProcess* p : {&first, &second}) {
            p->start(QCoreApplication::applicationFilePath(),
                     {"--make-names", QString::number(kEach)});
            QVERIFY(p->waitForStarted());
        }
        for (QProcess* p : {&first, &second}) {
            // The newline ends the child's getchar(). The channel is closed because nothing more
            // is sent.
            p->write("\n");
            p->closeWriteChannel();
        }
        QSet<QString> names;
        for (QProcess* p : {&first, &second}) {
            QVERIFY(p->waitForFinished(30000));
            QCOMPARE(p->exitCode(), 0);
            const QStringList made =
                QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
            // Checked per process, so a child that printed too few names is told apart from two
            // children that share one.
            QCOMPARE(made.size(), kEach);
            for (const QString& name : made) {
                QVERIFY(QFileInfo(name).isFile());
                names.insert(name);
            }
        }
        // The set keeps one copy of equal names, so a single name made twice would give 399 and
        // not 400.
        QCOMPARE(names.size(), 2 * kEach);
    }

    void notAFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        // An empty text means that notAFile must raise no objection. A missing path belongs here
        // too, as it is left for ffmpeg to report.
        QTest::newRow("file") << "file" << QString();
        QTest::newRow("link to a file") << "link" << QString();
        QTest::newRow("missing: the run says so") << "missing" << QString();
        QTest::newRow("folder") << "folder"
                                << "is a folder, not a file.";
        QTest::newRow("pipe") << "fifo"
                              << "is not a file that can be read";
        QTest::newRow("device") << "device"
                                << "is not a file that can be read";
    }
    void notAFile() {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        const QString file = QDir(dir).filePath("plain.bin");
        writeBytes(file, "x");
        QString path = QDir(dir).filePath(kind);
        // "missing" matches no branch and keeps a path where nothing was made. The link and pipe
        // branches also accept one that is already there.
        if (kind == "file")
            path = file;
        else if (kind == "link")
            QVERIFY(QFile::link(file, path) || QFileInfo(path).isSymLink());
        else if (kind == "folder")
            QDir().mkpath(path);
        else if (kind == "fifo")
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ||
                    QFileInfo::exists(path));
        else if (kind == "device")
            path = "/dev/null";
        const std::optional<QString> why = orvane::ffmpeg::notAFile(path);
        QCOMPARE(why.has_value(), !says.isEmpty());
        if (why) {
            // The message starts with the path as it was given, so the user sees which of several
            // inputs is meant.
            QVERIFY2(why->startsWith(path + " ") && why->contains(says), qPrintable(*why));
            // mediaInput throws the very text that notAFile returns, so an argument list built
            // with it stops before ffmpeg starts.
            QCOMPARE(thrownBy([&] { mediaInput(path); }), *why);
        }
    }

    // A file read whole (a draft, a project, a photo) is refused at once when it is no file or
    // too large; the limit is the caller's.
    void readInputFileTakesOnlySmallFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("file") << "file" << QString();
        QTest::newRow("pipe") << "fifo"
                              << "is not a file that can be read";
        QTest::newRow("link to /dev/zero") << "zero"
                                           << "is not a file that can be read";
        QTest::newRow("too large") << "huge"
                                   << "is too large to be read here (more than 16 MB).";
    }
    void readInputFileTakesOnlySmallFiles() {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        const QString path = QDir(dir).filePath("input-" + kind);
        if (kind == "file")
            writeBytes(path, "{}");
        else
            orvane::testing::makeHostileFile(path, kind);
        const ReadFile read = readInputFile(path, kMaxDocumentBytes);
        QCOMPARE(read.bytes.has_value(), says.isEmpty());
        if (read.bytes)
            QCOMPARE(*read.bytes, QByteArray("{}"));
        else
            QVERIFY2(read.problem.startsWith(path + " ") && read.problem.contains(says),
                     qPrintable(read.problem));
    }

    void sameFileSeesThroughLinks_data() {
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("same");
        QTest::newRow("itself") << "a.wav" << true;
        QTest::newRow("another way to it") << "./sub/../a.wav" << true;
        QTest::newRow("hard link") << "hard.wav" << true;
        QTest::newRow("symbolic link") << "soft.wav" << true;
        // Same bytes but a separate file: what counts is identity, not content.
        QTest::newRow("a copy") << "copy.wav" << false;
        QTest::newRow("missing") << "gone.wav" << false;
    }
    void sameFileSeesThroughLinks() {
        QFETCH(QString, other);
        QFETCH(bool, same);
        const QDir d(dir);
        // The path ./sub/../a.wav can be followed only if sub exists.
        d.mkpath("sub");
        writeBytes(d.filePath("a.wav"), "sound");
        writeBytes(d.filePath("copy.wav"), "sound");
        // link() fails when the name is taken, and this body runs once for each row, so the links
        // of the previous row are cleared first.
        QFile::remove(d.filePath("hard.wav"));
        QVERIFY(::link(QFile::encodeName(d.filePath("a.wav")).constData(),
                       QFile::encodeName(d.filePath("hard.wav")).constData()) == 0);
        QFile::remove(d.filePath("soft.wav"));
        QVERIFY(QFile::link(d.filePath("a.wav"), d.filePath("soft.wav")));
        QCOMPARE(sameFile(d.filePath("a.wav"), d.filePath(other)), same);
        // Asked in both directions, so the missing file is tried as the first argument and as the
        // second.
        QCOMPARE(sameFile(d.filePath(other), d.filePath("a.wav")), same);
    }

    // A stored result's work file goes; what is not the program's own stays, however it is
    // named: the user's source handed back unchanged, a folder named like the work folder, a
    // path that climbs out of it, and what a link in the work folder points at.
    void onlyWorkFilesAreRemoved_data() {
        QTest::addColumn<QString>("where"); // "work", "user", "twin", "climb", "link"
        QTest::addColumn<bool>("removed");
        QTest::newRow("a work file") << "work" << true;
        QTest::newRow("the user's file") << "user" << false;
        QTest::newRow("beside, in a folder named like the work folder") << "twin" << false;
        QTest::newRow("climbing out of the work folder") << "climb" << false;
        QTest::newRow("a link in the work folder") << "link" << true;
    }
    void onlyWorkFilesAreRemoved() {
        QFETCH(QString, where);
        QFETCH(bool, removed);
        const QString work = workFolder();
        const QString user = QDir(dir).filePath("clip.mp4");
        writeBytes(user, "the user's");
        QString path = fresh("mp4");
        if (where == "user") {
            path = user;
        } else if (where == "twin") {
            QDir().mkpath(work + "-twin");
            path = work + "-twin/made.mp4";
            writeBytes(path, "made");
        } else if (where == "climb") {
            path = work + "/../" + QFileInfo(work).fileName() + "-twin/made.mp4";
            QDir().mkpath(QFileInfo(path).path());
            writeBytes(path, "made");
        } else if (where == "link") {
            QFile::remove(path);
            QVERIFY(QFile::link(user, path));
        }
        QCOMPARE(isWorkFile(path), removed);
        removeWorkFile(path);
        QCOMPARE(QFileInfo(path).exists() || QFileInfo(path).isSymLink(), !removed);
        QCOMPARE(contentsOf(user), QByteArray("the user's"));
    }

    void aFileBesideReplacesTheTargetOnlyWhenCommitted() {
        const QString target = QDir(dir).filePath("out.wav");
        writeBytes(target, "older");
        QVERIFY(
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        {
            // The inner scope ends without commit(), so the destructor has to remove the
            // half-written file and leave the target alone.
            FileBeside beside(target);
            QCOMPARE(QFileInfo(beside.path()).absolutePath(), QFileInfo(target).absolutePath());
            // Hidden, but with the target's ending kept, since ffmpeg chooses the output format by
            // the ending of the name.
            QVERIFY(beside.path().endsWith(".wav") && QFileInfo(beside.path()).isHidden());
            writeBytes(beside.path(), "half");
            // Never committed: a failed or stopped run.
        }
        QCOMPARE(contentsOf(target), QByteArray("older"));
        QCOMPARE(QDir(dir).entryList({".out*"}, QDir::Files | QDir::Hidden), QStringList());

        FileBeside beside(target);
        writeBytes(beside.path(), "newer");
        beside.commit();
        QCOMPARE(contentsOf(target), QByteArray("newer"));
        // Owner read and write plus group read is 0640: the new file takes over the permissions of
        // the one it replaces.
        QCOMPARE(modeOf(target) & 0777, mode_t(0640));
        // The object is still alive here, so it is commit() and not the destructor that left no
        // hidden file.
        QCOMPARE(QDir(dir).entryList({".out*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // A link at the target is replaced by the new file; what it pointed to stays as it was.
    void aLinkAtTheTargetIsNeverWrittenThrough() {
        const QString victim = QDir(dir).filePath("victim.wav");
        writeBytes(victim, "theirs");
        const QString target = QDir(dir).filePath("linked.wav");
        QFile::remove(target);
        QVERIFY(QFile::link(victim, target));
        const QString made = fresh("wav");
        writeBytes(made, "ours");
        // The link itself must be replaced. Writing through it would change victim.wav, which the
        // next check rules out.
        moveInto(made, target);
        QCOMPARE(contentsOf(victim), QByteArray("theirs"));
        QVERIFY(!QFileInfo(target).isSymLink());
        QCOMPARE(contentsOf(target), QByteArray("ours"));
        QVERIFY(!QFile::exists(made));
    }

    void aTargetThatCannotBeWrittenSaysSo() {
        const QString made = fresh("wav");
        const QString target = QDir(dir).filePath("no-such-folder/out.wav");
        QCOMPARE(thrownBy([&] { moveInto(made, target); }),
                 QString("Could not write %1.").arg(target));
        // The source is removed even though the move failed, so a failed save leaves no work file
        // behind.
        QVERIFY(!QFile::exists(made));
    }

    void aFolderOfAnotherUserIsRefused() {
        if (geteuid() != 0)
            QSKIP("only root can give a folder to another user");
        const QString folder = workFolder();
        QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
        const QString refused = thrownBy([] { fresh(QStringLiteral("wav")); });
        // Ownership is given back before the comparison, because a failing QCOMPARE returns at
        // once and would leave the folder unusable for later tests.
        QVERIFY(::chown(QFile::encodeName(folder).constData(), 0, 0) == 0);
        QCOMPARE(refused,
                 QString("The work folder %1 belongs to another user, so nothing is written there.")
                     .arg(folder));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Decided before Qt Test sees the arguments, since --make-names is not an option it knows.
    if (argc == 3 && QByteArray(argv[1]) == "--make-names")
        return makeNames(QByteArray(argv[2]).toInt());
    WorkFilesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "work_files_test.moc"

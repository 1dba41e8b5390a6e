/*
 * Checks how finished photos, videos and sounds are named, where they are stored and what the user
 * is told when storing fails. The naming tests call pure functions with a fixed date, while the
 * saving tests run coroutines to their end through await or awaitError and then look at the files.
 * Each test sets up its own source file, library or hook. The photo library instance, the share
 * hook, the file size limit and the media folders are shared by the whole process, so tests put
 * them back or empty them for the next.
 */
#include "orvane_ffmpeg/share_ready.h"
#include "orvane_ffmpeg/work_files.h"
#include "orvane_media/media_log.h"
#include "orvane_media/media_names.h"
#include "orvane_media/media_saving.h"
#include "orvane_media/photo_library.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QDir>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <csignal>
#include <stdexcept>
#include <sys/resource.h>

using namespace orvane::media;
using orvane::testing::await;
using orvane::testing::awaitError;

namespace {

// Turns the diagnostic lines on for one scope, whatever QT_LOGGING_RULES says, so a test can
// expect them.
struct DiagnosticLines {
    DiagnosticLines() { category().setEnabled(QtDebugMsg, true); }
    // Ends with debug output off, whatever it was before the scope, so the end of a nested scope
    // would silence the outer one too.
    ~DiagnosticLines() { category().setEnabled(QtDebugMsg, false); }
    static QLoggingCategory& category() {
        // The category accessor hands out a const reference, but setEnabled() is not const.
        return const_cast<QLoggingCategory&>(orvane::media::lcMedia());
    }
};

// An unreadable or missing file gives an empty array, so comparing with non-empty bytes also
// proves that the file exists.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A library whose saves fail a given number of times and whose permission answer is chosen:
// the desktop never refuses permission, so only a stand-in can.
class RefusingLibrary : public FolderPhotoLibrary {
public:
    // Counts down on every attempt: with 1 the first save throws and the second reaches the real
    // folder library, with 2 both throw, and with 0 none does.
    int failuresLeft = 0;
    int attempts = 0;
    std::optional<Permission> permission; // nothing: asking throws
    // Being a coroutine, it carries its exception to whoever awaits the task, as a real failed
    // save would.
    QCoro::Task<QString> saveImage(QString path, QString title, QString folder) override {
        ++attempts;
        // The count drops below zero once the failures are used up, which still means that saves
        // go through.
        if (failuresLeft-- > 0)
            throw std::runtime_error("disk full");
        co_return co_await FolderPhotoLibrary::saveImage(path, title, folder);
    }
    QCoro::Task<Permission> askPermission() override {
        if (!permission)
            throw std::runtime_error("no answer");
        co_return *permission;
    }
};

} // namespace

// Qt Test runs the private slots in order of declaration and calls a test once for each row its
// _data slot adds. env is a member, so the isolated folders exist before initTestCase() and stay
// the same for the whole run: what one test stores is still there for the next.
class MediaSavingTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    // Holds the source files the tests make, apart from the folders the saves write to. It is
    // empty until initTestCase() sets it.
    QString dir;

private slots:
    void initTestCase() {
        // A write over the file size limit fails with EFBIG instead of ending the test.
        std::signal(SIGXFSZ, SIG_IGN);
        dir = env.path("work");
        QDir().mkpath(dir);
    }
    // Runs after every test and every data row, also when one failed. The share hook captures
    // locals of its test by reference, so it must be gone before another test saves a video.
    void cleanup() {
        PhotoLibrary::setInstance(nullptr);
        orvane::ffmpeg::setShareReadyHook({});
    }

    // Rows pin the order of the rules: cut the path at the last separator, drop leading stamp
    // runs, then replace a name left with digits alone, or with nothing, by a prefix and the time.
    // A missing extension is filled in by kind.
    void cleanNames_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        const QDateTime now(QDate(2024, 1, 31), QTime(9, 45, 2));
        const QString at = MediaNames::stamp(now);
        // Both runs of thirteen digits with their underscores go, and the backslash counts as a
        // separator on every platform.
        QTest::newRow("both stamp runs go")
            << "C:\\Users\\me\\1700000000000_1700000000001_holiday.mp4"
            << "video"
            << "holiday.mp4";
        QTest::newRow("nine digits are no stamp") << "/p/123456789_a.jpg"
                                                  << "photo"
                                                  << "123456789_a.jpg";
        QTest::newRow("leading dot is the stem") << "/p/.wave"
                                                 << "audio"
                                                 << ".wave.m4a";
        QTest::newRow("digits only, video") << "/p/12345678.mp4"
                                            << "video"
                                            << "VID_" + at + ".mp4";
        // Written out instead of built from at, so the expected text does not depend on stamp()
        // alone: 31 January 2024, 09:45:02 gives 20240131_094502.
        QTest::newRow("digits only, photo") << "/p/1706694302000.jpg"
                                            << "photo"
                                            << "IMG_20240131_094502.jpg";
        QTest::newRow("digits only, audio") << "/p/1234567890.wav"
                                            << "audio"
                                            << "REC_" + at + ".wav";
        QTest::newRow("no dot, video") << "/p/clip"
                                       << "video"
                                       << "clip.mp4";
        QTest::newRow("no dot, photo") << "/p/clip"
                                       << "photo"
                                       << "clip.jpg";
        QTest::newRow("other kinds are photos") << "/p/clip"
                                                << "sticker"
                                                << "clip.jpg";
        QTest::newRow("ends in a separator") << "/p/q/"
                                             << "photo"
                                             << "IMG_" + at + ".jpg";
        // Removing the stamp leaves ".mp4". A leading dot belongs to the stem, so the name counts
        // as having no extension and gets one: ".mp4.mp4".
        QTest::newRow("stamp only") << "1700000000000_.mp4"
                                    << "video"
                                    << ".mp4.mp4";
        QTest::newRow("other scripts kept") << "/p/1700000000000_видео 1.mp4"
                                            << "video"
                                            << "видео 1.mp4";
    }
    void cleanNames() {
        QFETCH(QString, path);
        QFETCH(QString, kind);
        QFETCH(QString, title);
        // The same moment as in the data slot; a different one would break the rows that expect a
        // stamped name.
        QCOMPARE(MediaNames::clean(path, kind, QDateTime(QDate(2024, 1, 31), QTime(9, 45, 2))),
                 title);
    }

    // Results are named after the source the user opened, with the extension of what was made.
    void editedNames_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("video") << "/home/u/Videos/clip.mp4"
                               << "/tmp/camera-0/1798931634027-1505-1-309827ba.mp4"
                               << "video"
                               << "clip (edited).mp4";
        QTest::newRow("png photo comes back a jpeg") << "/home/u/Pictures/wallpaper.png"
                                                     << "edited.jpg"
                                                     << "photo"
                                                     << "wallpaper (edited).jpg";
        // The old mark and the number that kept two files apart are both taken off before the mark
        // is added, so repeated edits do not pile up endings.
        QTest::newRow("an edited result edited again is marked once")
            << "/home/u/Videos/Orvane/clip (edited) (2).mp4"
            << "/tmp/camera-0/17-1-2-3.mp4"
            << "video"
            << "clip (edited).mp4";
        QTest::newRow("stamps in front of the source go") << "/x/1700000000000_beach.mov"
                                                          << "/tmp/camera-0/1.mp4"
                                                          << "video"
                                                          << "beach (edited).mp4";
        // The source is cleaned first and marked after: 12345678 becomes IMG_20240131_094502, and
        // " (edited)" follows it.
        QTest::newRow("a source of only digits gets a stamped name")
            << "/x/12345678.jpg"
            << "edited.jpg"
            << "photo"
            << "IMG_20240131_094502 (edited).jpg";
        // Source and result are the same path, which is how an unchanged file is recognised; it
        // gets no mark.
        QTest::newRow("nothing changed: the source's own name") << "/home/u/Videos/clip.mp4"
                                                                << "/home/u/Videos/clip.mp4"
                                                                << "video"
                                                                << "clip.mp4";
    }
    void editedNames() {
        QFETCH(QString, source);
        QFETCH(QString, result);
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QCOMPARE(MediaNames::edited(source, result, kind,
                                    QDateTime(QDate(2024, 1, 31), QTime(9, 45, 2))),
                 title);
    }

    void stampPadsEveryField() {
        QCOMPARE(MediaNames::stamp(QDateTime(QDate(2025, 3, 7), QTime(9, 5, 0))),
                 QString("20250307_090500"));
        QCOMPARE(MediaNames::stamp(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59))),
                 QString("20251231_235959"));
    }

    // Photos kept in quick succession can get the same thirteen digits, and the optional "-1"
    // style suffix then tells them apart.
    void keptPhotosNeverShareAFile() {
        QStringList paths;
        for (int i = 0; i < 5; ++i)
            paths << await(keepPhoto(QByteArray("jpeg ") + QByteArray::number(i)));
        // Reads back after all five are written: had two calls shared a path, the earlier one
        // would now show the later bytes.
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(QFileInfo(paths[i]).absolutePath(), orvane::ffmpeg::workFolder());
            QVERIFY(QRegularExpression("^\\d{13}(-\\d+)?\\.jpg$")
                        .match(QFileInfo(paths[i]).fileName())
                        .hasMatch());
            QCOMPARE(contents(paths[i]), QByteArray("jpeg ") + QByteArray::number(i));
        }
    }

    void galleryKeepsEveryFileOfOneTitle() {
        const QString photo = orvane::testing::writeFile(dir, "1700000000000_beach.jpg", "one");
        const QString first = await(saveToGallery(photo, false));
        QCOMPARE(first, QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                            .filePath("Orvane/beach.jpg"));
        // The same source path with new content, so the second save asks for the title beach.jpg
        // again and must move on to "beach (2).jpg" instead of replacing the first.
        orvane::testing::writeFile(dir, "1700000000000_beach.jpg", "two");
        const QString second = await(saveToGallery(photo, false));
        QCOMPARE(QFileInfo(second).fileName(), QString("beach (2).jpg"));
        QCOMPARE(contents(first), QByteArray("one"));
        QCOMPARE(contents(second), QByteArray("two"));
        // Nothing half-written is left beside them.
        QCOMPARE(QDir(QFileInfo(first).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(),
                 2);
    }

    void videoGoesThroughTheShareHookIntoVideos() {
        const QString video = orvane::testing::writeFile(dir, "1700000000000_trip.mp4", "video");
        const QString ready = orvane::testing::writeFile(dir, "ready.mp4", "shareable");
        QString seen;
        // The hook receives the original path, and the file it returns replaces the original in
        // both content and name, hence ready.mp4 and not trip.mp4 below.
        orvane::ffmpeg::setShareReadyHook([&](QString p) -> QCoro::Task<QString> {
            seen = p;
            co_return ready;
        });
        const QString stored = await(saveToGallery(video, true));
        QCOMPARE(seen, video);
        QCOMPARE(stored, QDir(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation))
                             .filePath("Orvane/ready.mp4"));
        QCOMPARE(contents(stored), QByteArray("shareable"));
    }

    // A save that cannot be done says which folder and why, in the words of the desktop: a
    // file in the way (named), or a disk without room (a file size limit fails writes as a full
    // disk does). Tried twice, and nothing half-written is left in the folder.
    void failedSavesSayWhatAndWhy_data() {
        QTest::addColumn<QString>("library"); // relative library folder
        QTest::addColumn<QString>("blocked"); // made a file, relative to the user's folder
        QTest::addColumn<bool>("noRoom");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("photo, folder is a file")
            << "Pictures/Orvane"
            << "Orvane" << false
            << "Pictures/Orvane cannot be written: Orvane is a file, not a folder.";
        // "." stands for the user's folder itself. The library path says Movies, while the folder
        // on disk and the sentence say Videos.
        QTest::newRow("video, its parent is a file")
            << "Movies/Orvane"
            << "." << false << "Videos/Orvane cannot be written: Videos is a file, not a folder.";
        QTest::newRow("sound, no room left") << "Music/Orvane"
                                             << "" << true
                                             << "Music/Orvane cannot be written: there is no room "
                                                "left on the disk.";
    }
    void failedSavesSayWhatAndWhy() {
        QFETCH(QString, library);
        QFETCH(QString, blocked);
        QFETCH(bool, noRoom);
        QFETCH(QString, sentence);
        const QString folder = FolderPhotoLibrary::folderOf(library);
        const QString user = QFileInfo(folder).path();
        // Earlier tests have stored files here; the row needs the folder gone so that the obstacle
        // can take its place and the final listing counts this save alone.
        QDir(user).removeRecursively();
        if (blocked == ".") {
            QDir().mkpath(QFileInfo(user).path());
            orvane::testing::writeFile(QFileInfo(user).path(), QFileInfo(user).fileName(), "x");
        } else if (!blocked.isEmpty()) {
            QDir().mkpath(user);
            orvane::testing::writeFile(user, blocked, "in the way");
        }
        // Written before the limit is lowered, since 64 KiB would not fit under the 4096 bytes
        // allowed later.
        const QString made =
            orvane::testing::writeFile(dir, "made.bin", QByteArray(64 * 1024, 'm'));
        const DiagnosticLines lines;
        // The test fails if no such line arrives, so this also checks that the failure is logged.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^save (to gallery|audio): "));
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        if (noRoom) {
            rlimit small = limit;
            // Lowers the soft limit and keeps the hard one: a process may raise its soft limit
            // again up to the hard one, but an ordinary process cannot raise a lowered hard limit.
            small.rlim_cur = 4096;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        std::optional<QString> error;
        // Sounds have a save function of their own; for the gallery the flag tells video from
        // photo.
        if (library.startsWith("Music"))
            error = awaitError(saveAudioToDevice(made, "made.m4a"));
        else
            error = awaitError(saveToGallery(made, library.startsWith("Movies")));
        // Comes before the first check, because a failing QCOMPARE returns from the function and
        // would leave the limit on for the rest of the run.
        setrlimit(RLIMIT_FSIZE, &limit);
        QCOMPARE(error.value_or("(saved)"), sentence);
        // In the rows with a file in the way there is no folder to list. Hidden files are included
        // so that a half-written one with a leading dot is seen.
        if (QFileInfo(folder).isDir())
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
        // The user's folder is a plain file in the "." row and a directory otherwise; the first
        // call removes the one, the second the other.
        QFile::remove(user);
        QDir(user).removeRecursively();
    }

    // A failed save leads to the permission question, and the answer decides whether there is a
    // second try. An empty sentence means the save succeeded; attempts counts the calls that
    // reached the library.
    void permissionPath_data() {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("permission"); // -1: asking throws
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<int>("attempts");
        QTest::newRow("refused: no second try")
            << 1 << int(PhotoLibrary::Permission::Denied)
            << "Saving needs permission to add to your photos." << 1;
        QTest::newRow("granted, second try works")
            << 1 << int(PhotoLibrary::Permission::Authorized) << "" << 2;
        QTest::newRow("limited counts as granted")
            << 1 << int(PhotoLibrary::Permission::Limited) << "" << 2;
        QTest::newRow("granted, fails again") << 2 << int(PhotoLibrary::Permission::Authorized)
                                              << "The photo could not be saved." << 2;
        QTest::newRow("asking fails") << 1 << -1
                                      << "The photo could not be saved: the system did not say "
                                         "whether it may be added to your pictures."
                                      << 1;
        // Permission is set to Denied, yet the save works: the question is asked after a failure,
        // not before the first try.
        QTest::newRow("first try works") << 0 << int(PhotoLibrary::Permission::Denied) << "" << 1;
    }
    void permissionPath() {
        QFETCH(int, failures);
        QFETCH(int, permission);
        QFETCH(QString, sentence);
        QFETCH(int, attempts);
        auto library = std::make_unique<RefusingLibrary>();
        // Ownership moves to PhotoLibrary below, so this pointer is kept to read the count. It is
        // good until cleanup() replaces the instance.
        RefusingLibrary* lib = library.get();
        lib->failuresLeft = failures;
        if (permission >= 0)
            lib->permission = PhotoLibrary::Permission(permission);
        PhotoLibrary::setInstance(std::move(library));
        const QString photo = orvane::testing::writeFile(dir, "p.jpg", "p");
        const auto error = awaitError(saveToGallery(photo, false));
        QCOMPARE(error.value_or(QString()), sentence);
        QCOMPARE(lib->attempts, attempts);
    }

    // A saved sound's ending says what it holds, whatever name it came with.
    void savedSoundsEndAsTheyHold_data() {
        QTest::addColumn<QString>("holds"); // what ffmpeg writes into the file
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::newRow("a sound taken from an MP4, named .wav") << "mp4"
                                                               << "voice.wav"
                                                               << "voice.m4a";
        QTest::newRow("a WAV named .m4a") << "wav"
                                          << "tone.m4a"
                                          << "tone.wav";
        QTest::newRow("an MP3 named .wav") << "mp3"
                                           << "song.wav"
                                           << "song.mp3";
        QTest::newRow("a WAV named so") << "wav"
                                        << "tone.wav"
                                        << "tone.wav";
        // The ending .mp4 already fits what the file holds and stays, whereas the first row's .wav
        // does not and becomes .m4a.
        QTest::newRow("an MP4 named .mp4") << "mp4"
                                           << "clip.mp4"
                                           << "clip.mp4";
    }
    void savedSoundsEndAsTheyHold() {
        QFETCH(QString, holds);
        QFETCH(QString, name);
        QFETCH(QString, stored);
        // Has no extension, so neither ffmpeg nor the save can take the format from the source's
        // name: -f sets the container, and the save has to look at the content.
        const QString made = QDir(dir).filePath("made-sound");
        QFile::remove(made);
        QVERIFY(orvane::testing::runFfmpeg({"-f", "lavfi", "-i", "sine=d=0.3", "-f", holds, made}));
        const QString path = await(saveAudioToDevice(made, name));
        QCOMPARE(QFileInfo(path).fileName(), stored);
        // Two rows expect tone.wav; a file left by the first would already hold that name when the
        // second saves.
        QFile::remove(path);
    }

    void editedSoundsAreKeptInMusic() {
        // Without its stamp the name is just 1234, digits alone, so the stored file is called REC_
        // and the current time. The time is not fixed here, which is why a pattern is matched.
        const QString sound = orvane::testing::writeFile(dir, "1700000000000_1234.m4a", "aac");
        const QString stored = await(saveAudioToDevice(sound, QFileInfo(sound).fileName()));
        QVERIFY(
            QRegularExpression("/Music/Orvane/REC_\\d{8}_\\d{6}\\.m4a$").match(stored).hasMatch());
        QCOMPARE(contents(stored), QByteArray("aac"));
        // A missing source is reported as such, and the music folder is not blamed.
        QCOMPARE(awaitError(saveAudioToDevice(QDir(dir).filePath("gone.m4a"), "gone.m4a")),
                 QString("The finished file could not be read: no such file or directory."));
    }
};

// Creates a QCoreApplication without a GUI, enough for the event loop the awaited tasks need.
QTEST_GUILESS_MAIN(MediaSavingTest)
#include "media_saving_test.moc"

// A command that cannot do its work says which file stood in its way and why, in its own
// sentence, run as the real program: an input that may not be read, a picture or a sound where a
// video belongs, a picture where a sound belongs, and a full disk under the result or under the
// work folder (a small disk mounted for this test when it may mount one).
#include "cli/command.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvane::cli;

namespace {

// Set by main: this process has mounts of its own, so the full disk vanishes with it.
bool ownMounts = false;

struct Run {
    bool finished = false;
    int code = -1;
    QString err;
};

// The program with `tmp` as its temporary folder. Root reads every file whatever its mode; the
// program runs without that power, as any user would.
Run run(const QStringList& arguments, const QString& tmp) {
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", tmp);
    p.setProcessEnvironment(environment);
    p.setChildProcessModifier([] {
        if (::geteuid() == 0) {
            ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
            ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
        }
    });
    p.start(ORVANE_CLI_PATH, arguments);
    Run r;
    if (!p.waitForStarted())
        return r;
    r.finished =
        orvane::testing::spinUntil([&] { return p.state() == QProcess::NotRunning; }, 30000);
    if (!r.finished) {
        p.kill();
        p.waitForFinished();
    }
    r.code = p.exitCode();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Fills the disk under `folder` to its last byte.
void fill(const QString& folder) {
    QFile filler(QDir(folder).filePath("filler"));
    if (!filler.open(QIODevice::WriteOnly))
        return;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
}

} // namespace

class ErrorSentencesTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QString dir;
    QString full; // a disk with no room left, when this test may mount one

private slots:
    void initTestCase() {
        dir = env.path("media");
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(!orvane::testing::makeVideo(dir, "clip.mp4", 1.0).isEmpty());
        QVERIFY(!orvane::testing::makeTone(dir, "tone.wav", 1.0).isEmpty());
        QVERIFY(!orvane::testing::makePicture(dir, "harbour.png").isEmpty());
        orvane::testing::writeFile(dir, "lines.json", R"([{"start":0,"end":500,"text":"Hi"}])");
        const std::pair<const char*, const char*> locks[] = {
            {"clip.mp4", "locked.mp4"}, {"tone.wav", "locked.wav"}, {"harbour.png", "locked.png"}};
        for (const auto& [from, locked] : locks) {
            QVERIFY(QFile::copy(QDir(dir).filePath(from), QDir(dir).filePath(locked)));
            QCOMPARE(::chmod(QFile::encodeName(QDir(dir).filePath(locked)).constData(), 0), 0);
        }
        if (ownMounts) {
            full = env.path("full");
            QVERIFY(QDir().mkpath(full));
            if (::mount("orvane-full", QFile::encodeName(full).constData(), "tmpfs", 0,
                        "size=256k") == 0) {
                QVERIFY(QDir().mkpath(QDir(full).filePath("tmp")));
                fill(full);
            } else {
                full.clear();
            }
        }
    }

    void cleanupTestCase() {
        if (!full.isEmpty())
            ::umount2(QFile::encodeName(full).constData(), MNT_DETACH);
    }

    void failuresNameTheFileAndTheCause_data() {
        QTest::addColumn<QStringList>(
            "arguments"); // @name: in the media folder; FULL/: the full disk
        QTest::addColumn<bool>("workOnFullDisk");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("a picture given as a video")
            << QStringList{"trim", "@harbour.png", "@out.mp4", "0", "500"} << false
            << "Could not trim the video: harbour.png is a picture, not a video.";
        QTest::newRow("a sound given as a video")
            << QStringList{"trim", "@tone.wav", "@out.mp4", "0", "500"} << false
            << "Could not trim the video: tone.wav holds no video.";
        QTest::newRow("a frame of a picture")
            << QStringList{"frame", "@harbour.png", "0", "@out.png"} << false
            << "Could not take the frame: harbour.png is a picture, not a video.";
        QTest::newRow("captions on a picture")
            << QStringList{"captions", "@harbour.png", "@lines.json", "@out.mp4"} << false
            << "Could not add the captions: harbour.png is a picture, not a video.";
        QTest::newRow("a picture given as a sound")
            << QStringList{"sound", "@harbour.png", "@out.wav", "keep", "0", "500"} << false
            << "That is not a sound this editor can read: harbour.png holds no sound.";
        QTest::newRow("a video that may not be read")
            << QStringList{"trim", "@locked.mp4", "@out.mp4", "0", "500"} << false
            << "Could not trim the video: permission to read locked.mp4 was denied.";
        QTest::newRow("a sound that may not be read")
            << QStringList{"finish-sound", "@locked.wav", "@out.m4a"} << false
            << "That is not a sound this editor can read: permission to read locked.wav was "
               "denied.";
        QTest::newRow("a photo that may not be read")
            << QStringList{"photo", "@locked.png", "@out.jpg"} << false
            << "Could not read @locked.png: permission denied.";
        QTest::newRow("no folder for a frame")
            << QStringList{"frame", "@clip.mp4", "100", "@gone/out.png"} << false
            << "Could not write @gone/out.png: there is no folder @gone.";
        QTest::newRow("no folder for a finished sound")
            << QStringList{"finish-sound", "@tone.wav", "@gone/out.m4a"} << false
            << "Could not write @gone/out.m4a: there is no folder @gone.";
        QTest::newRow("no folder for a sound")
            << QStringList{"sound", "@tone.wav", "@gone/out.wav", "keep", "0", "500"} << false
            << "Could not write @gone/out.wav: there is no folder @gone.";
        QTest::newRow("no room for the result")
            << QStringList{"trim", "@clip.mp4", "FULL/out.mp4", "0", "500"} << false
            << "Could not write FULL/out.mp4: there is no room left on the disk.";
        QTest::newRow("no room for the work")
            << QStringList{"trim", "@clip.mp4", "@out.mp4", "0", "500"} << true
            << "Could not trim the video. There is no room left on the disk.";
        QTest::newRow("no room for a sound")
            << QStringList{"sound", "@tone.wav", "FULL/out.wav", "keep", "0", "500"} << false
            << "Could not change the sound. There is no room left on the disk.";
    }
    void failuresNameTheFileAndTheCause() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, workOnFullDisk);
        QFETCH(QString, sentence);
        const bool needsFullDisk = workOnFullDisk || arguments.join(' ').contains("FULL/");
        if (needsFullDisk && full.isEmpty())
            QSKIP("a full disk needs a mount of this test's own (root)");
        // Root gives up reading every file only where it may drop that power.
        if (arguments.join(' ').contains("locked") && ::geteuid() == 0 &&
            ::prctl(PR_CAPBSET_READ, CAP_SETPCAP, 0, 0, 0) != 1)
            QSKIP("root that cannot drop its power to read every file");
        QStringList words;
        for (const QString& word : arguments)
            words << (word.startsWith('@') ? QDir(dir).filePath(word.mid(1))
                                           : QString(word).replace("FULL/", full + '/'));
        const QStringList before = QDir(dir).entryList(QDir::Files);
        const QString tmp = workOnFullDisk ? QDir(full).filePath("tmp") : env.path("tmp");
        const Run r = run(words, tmp);
        QVERIFY2(r.finished, "the command did not end within 30 s");
        QCOMPARE(r.code, int(Failed));
        // A result that could not be placed is kept, and the sentence goes on to say where.
        sentence.replace("FULL/", full + '/').replace("@", dir + '/');
        QVERIFY2(r.err.startsWith(sentence) && r.err.endsWith('\n') && r.err.count('\n') == 1,
                 qPrintable(r.err));
        QCOMPARE(QDir(dir).entryList(QDir::Files), before);
        if (!full.isEmpty())
            QCOMPARE(QDir(full).entryList(QDir::Files), QStringList{"filler"});
    }
};

int main(int argc, char** argv) {
    // Mounts of this process's own, made while it has one thread.
    ownMounts = ::unshare(CLONE_NEWNS) == 0 &&
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    QCoreApplication app(argc, argv);
    ErrorSentencesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "error_sentences_test.moc"

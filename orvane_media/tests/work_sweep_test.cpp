/*
 * Runs sweepWorkFiles() on real files in an isolated environment and checks both the list it
 * returns and what is left on disk. Each data row builds one file, folder or link, sets its age,
 * may write a draft that names it, then sweeps. Ages are set by hand after the contents are
 * written, because writing renews the change time the sweep goes by. A second test covers a draft
 * that cannot be read.
 */
#include "orvane_media/media_drafts.h"
#include "orvane_media/work_sweep.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>

using namespace orvane::media;

namespace {

// Sets when `path` (a file, a folder or a link itself) was last changed.
void age(const QString& path, int hours) {
    const qint64 when = QDateTime::currentSecsSinceEpoch() - hours * 3600;
    const timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace

// At start, what earlier runs left in the work folders goes once it is a day old, unless a
// draft still names it; nothing else is touched.
class WorkSweepTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;

private slots:
    void oldUnnamedWorkGoes_data() {
        QTest::addColumn<QString>("unit");  // "file", "folder", "locked folder", "link"
        QTest::addColumn<int>("hours");     // its age
        QTest::addColumn<QString>("named"); // "" or how a draft names it
        QTest::addColumn<bool>("removed");
        QTest::newRow("old file") << "file" << 30 << "" << true;
        QTest::newRow("young file") << "file" << 2 << "" << false;
        QTest::newRow("old file a draft names") << "file" << 30 << "path" << false;
        QTest::newRow("old file named deep in a draft's lists")
            << "file" << 30 << "nested" << false;
        QTest::newRow("old file named in a draft that is not JSON")
            << "file" << 30 << "broken" << false;
        QTest::newRow("old folder") << "folder" << 30 << "" << true;
        // The folder itself is 30 hours old but its file only 1, so the sweep has to look inside
        // to keep it.
        QTest::newRow("old folder with a young file")
            << "folder with young file" << 30 << "" << false;
        QTest::newRow("old folder a draft names a file in") << "folder" << 30 << "inside" << false;
        QTest::newRow("old folder another copy holds") << "locked folder" << 30 << "" << false;
        QTest::newRow("old link to the user's file") << "link" << 30 << "" << true;
    }
    void oldUnnamedWorkGoes() {
        QFETCH(QString, unit);
        QFETCH(int, hours);
        QFETCH(QString, named);
        QFETCH(bool, removed);
        const QString root = env.path("work");
        const QString drafts = env.path("drafts");
        const QString user = env.path("user");
        // Rows share one env and the same paths, so a draft or unit left by the row before would
        // change the result.
        for (const QString& d : {root, drafts, user}) {
            QDir(d).removeRecursively();
            QDir().mkpath(d);
        }
        const QString own = orvane::testing::writeFile(user, "holiday.mp4", "the user's");
        age(own, 100);
        QString path = QDir(root).filePath("17000-1-2-ab.mp4");
        QString inner;
        // Declared out here so the lock is still held when the sweep runs: QLockFile lets go when
        // destroyed.
        std::unique_ptr<QLockFile> lock;
        if (unit == "file") {
            orvane::testing::writeFile(root, QFileInfo(path).fileName(), "made");
        } else if (unit == "link") {
            QVERIFY(QFile::link(own, path));
        } else {
            path = QDir(root).filePath("captions-0123abcd");
            QDir().mkpath(path);
            inner = orvane::testing::writeFile(path, "part-1.mp4", "made");
            age(inner, unit == "folder with young file" ? 1 : hours);
            if (unit == "locked folder") {
                lock = std::make_unique<QLockFile>(QDir(path).filePath(".lock"));
                QVERIFY(lock->tryLock(0));
                // A new lock file would by itself make the folder young; aged, it leaves the held
                // lock as the only reason to keep it.
                age(QDir(path).filePath(".lock"), hours);
            }
        }
        // Set last, since creating a file in a folder renews the folder's change time. A link is
        // left out: QFileInfo::lastModified() follows it, so the sweep sees the 100 hours of the
        // user's file.
        if (unit != "link")
            age(path, hours);

        MediaDrafts store(drafts);
        if (named == "path")
            store.save("video_edit", "/somewhere/clip.mp4", {{"song", path.toStdString()}});
        else if (named == "nested")
            store.save("media_editor", "project",
                       {{"sounds", {{{"file", path.toStdString()}, {"volume", 1.0}}}}});
        else if (named == "inside")
            store.save("audio_edit", "/x.wav", {{"work", inner.toStdString()}});
        else if (named == "broken")
            orvane::testing::writeFile(drafts, "video_edit-0.json",
                                       ("{\"song\": \"" + path + "\", ").toUtf8());
        // The sweep reads drafts from disk, so they must be written out first.
        store.flush();
        // Drafts of other sources, naming other things, change nothing.
        orvane::testing::writeFile(drafts, "audio_edit-1.json", "{\"work\": \"/elsewhere.wav\"}");

        const QStringList gone = sweepWorkFiles({root}, drafts);
        QCOMPARE(gone, removed ? QStringList{path} : QStringList());
        // exists() follows links and is false for a dangling one, so isSymLink() is asked too.
        QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !removed);
        QCOMPARE(QFile(own).size(), qint64(10));
        // The unrelated draft is there in each row and a named row adds one more, so 1 or 2 files
        // must remain.
        QCOMPARE(QDir(drafts).entryList(QDir::Files).size(), named.isEmpty() ? 1 : 2);
    }

    // A draft that cannot be read might name anything: nothing is taken then.
    void anUnreadableDraftStopsTheSweep() {
        const QString root = env.path("work2");
        const QString drafts = env.path("drafts2");
        QDir().mkpath(root);
        QDir().mkpath(drafts);
        const QString old = orvane::testing::writeFile(root, "1-2-3-4.m4a", "made");
        age(old, 48);
        QVERIFY(QFile::link(drafts + "/gone", drafts + "/video_edit-2.json")); // its file is gone
        // The dangling link fails isFile(), so the sweep gives up before it lists the work folder.
        // At 48 hours and unnamed, the file would otherwise go.
        QCOMPARE(sweepWorkFiles({root}, drafts), QStringList());
        QVERIFY(QFileInfo::exists(old));
    }
};

QTEST_GUILESS_MAIN(WorkSweepTest)
#include "work_sweep_test.moc"

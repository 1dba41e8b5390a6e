#include "cli/command_files.h"
#include "orvane_ffmpeg/work_files.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Each command with its words; "$name" is a fixture given by its absolute path, OUT the output.
// The project and the draft name files too: every one of them is an input of its command.
struct CommandLine {
    const char* command;
    QStringList words;
    QStringList inputs; // the fixtures it reads, directly or through a project or draft
    const char* ending; // what OUT ends in, when the command has one
};

const std::vector<CommandLine>& commandLines() {
    static const std::vector<CommandLine> lines = {
        {"probe", {"probe", "$clip.mp4"}, {"clip.mp4"}, nullptr},
        {"peaks", {"peaks", "$tone.wav"}, {"tone.wav"}, nullptr},
        {"sound",
         {"sound", "$tone.wav", "OUT", "paste", "0", "100", "$sound.wav"},
         {"tone.wav", "sound.wav"},
         "wav"},
        {"finish-sound", {"finish-sound", "$tone.wav", "OUT"}, {"tone.wav"}, "m4a"},
        {"trim", {"trim", "$clip.mp4", "OUT", "0", "500"}, {"clip.mp4"}, "mp4"},
        {"frame", {"frame", "$clip.mp4", "500", "OUT"}, {"clip.mp4"}, "png"},
        {"captions",
         {"captions", "$clip.mp4", "$lines.json", "OUT"},
         {"clip.mp4", "lines.json"},
         "mp4"},
        {"export",
         {"export", "$project.json", "OUT"},
         {"project.json", "clip.mp4", "sound.wav", "photo.png"},
         "mp4"},
        {"slideshow",
         {"slideshow", "OUT", "$photo.png", "1", "$other.png", "1"},
         {"photo.png", "other.png"},
         "mp4"},
        {"photo", {"photo", "$photo.png", "OUT"}, {"photo.png"}, "jpg"},
        {"video-edit",
         {"video-edit", "$clip.mp4", "$draft.json", "OUT"},
         {"clip.mp4", "draft.json", "song.wav"},
         "mp4"},
        // Refused before any connection is tried: nothing listens on port 9.
        {"download", {"download", "http://127.0.0.1:9/a.mp4", "OUT"}, {}, "mp4"},
    };
    return lines;
}

QByteArray hashOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return hash.result();
}

QStringList entriesOf(const QString& dir) {
    QStringList names =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

QByteArray projectNaming(const QString& video, const QString& sound, const QString& photo) {
    const auto track = [](int id, const QString& kind, const QString& path, bool linked) {
        return QJsonObject{{"id", id},      {"kind", kind}, {"path", path},     {"name", "clip"},
                           {"length", 1.0}, {"start", 0.0}, {"linked", linked}, {"volume", 1.0}};
    };
    QJsonObject overlay = track(4, "video", photo, false);
    overlay["isStill"] = true;
    overlay["layer"] = 1;
    const QJsonObject project{
        {"video", track(1, "video", video, false)},
        {"audio", QJsonArray{track(2, "audio", video, true), track(3, "audio", sound, false)}},
        {"overlays", QJsonArray{overlay}},
        {"cuts", QJsonArray()},
        {"ids", 4}};
    return QJsonDocument(project).toJson();
}

QByteArray draftNaming(const QString& song) {
    return QJsonDocument(QJsonObject{{"start", 0},
                                     {"end", 800},
                                     {"song", song},
                                     {"songName", "song"},
                                     {"songVolume", 0.5}})
        .toJson();
}

struct Finished {
    bool inTime = false;
    int code = -1;
    QString err;
};

// The real program, so a command that blocks on a pipe is caught by the clock.
Finished run(const QStringList& arguments) {
    QProcess p;
    p.start(ORVANE_CLI_PATH, arguments);
    Finished f;
    if (!p.waitForStarted())
        return f;
    f.inTime = p.waitForFinished(20000);
    if (!f.inTime) {
        p.kill();
        p.waitForFinished();
    }
    f.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    f.err = QString::fromUtf8(p.readAllStandardError());
    return f;
}

} // namespace

// Every command against the files a careless or hostile caller hands it: its OUT naming one of
// its inputs (directly, through "..", relative to where it runs, by a hard or a symbolic link),
// a file of a project or a draft included; a device, a pipe or a link to a device as OUT; a
// pipe or /dev/zero in the place of every input; a JSON file nested far deeper than any
// document. Each run ends within seconds with its sentence, every input stays byte for byte as
// it was, a pipe stays a pipe, and nothing is left in any folder.
class HostileFilesTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QString dir;  // the fixtures
    QString rows; // a fresh folder for each row's own files
    std::map<QString, QByteArray> hashes;

    QString at(const QString& name) const { return QDir(dir).filePath(name); }

    // The words with the fixtures in, `swap` taking the place of one of them and OUT set.
    QStringList filled(QStringList words, const QString& out,
                       const std::map<QString, QString>& swap = {}) const {
        for (QString& w : words) {
            if (w == "OUT") {
                w = out;
            } else if (w.startsWith('$')) {
                const QString name = w.mid(1);
                const auto swapped = swap.find(name);
                w = swapped != swap.end() ? swapped->second : at(name);
            }
        }
        return words;
    }

    // The fixture `slot` of command `c` given as `path`: straight when the command names it,
    // else by a project or a draft of the row's own that names it.
    std::map<QString, QString> putting(const CommandLine& c, const QString& slot,
                                       const QString& path) const {
        const auto project = [&](const QString& video, const QString& sound, const QString& photo) {
            return std::map<QString, QString>{
                {"project.json", orvane::testing::writeFile(rows, "project.json",
                                                            projectNaming(video, sound, photo))}};
        };
        if (c.command == QLatin1String("export") && slot == "clip.mp4")
            return project(path, at("sound.wav"), at("photo.png"));
        if (c.command == QLatin1String("export") && slot == "sound.wav")
            return project(at("clip.mp4"), path, at("photo.png"));
        if (c.command == QLatin1String("export") && slot == "photo.png")
            return project(at("clip.mp4"), at("sound.wav"), path);
        if (slot == "song.wav")
            return {
                {"draft.json", orvane::testing::writeFile(rows, "draft.json", draftNaming(path))}};
        return {{slot, path}};
    }

    void verifyNothingChanged(const QStringList& rowEntries, const QStringList& workBefore) {
        for (const auto& [name, hash] : hashes)
            QVERIFY2(hashOf(at(name)) == hash, qPrintable(name + " was changed"));
        QCOMPARE(entriesOf(rows), rowEntries);
        QCOMPARE(entriesOf(orvane::ffmpeg::workFolder()), workBefore);
    }

private slots:
    void initTestCase() {
        dir = env.path("fixtures");
        rows = env.path("rows");
        QVERIFY(QDir().mkpath(dir) && QDir().mkpath(QDir(dir).filePath("sub")));
        QVERIFY(!orvane::testing::makeVideo(dir, "clip.mp4", 1.0, true, 160, 90).isEmpty());
        QVERIFY(!orvane::testing::makeTone(dir, "tone.wav", 1.0).isEmpty());
        QVERIFY(!orvane::testing::makeTone(dir, "sound.wav", 0.5).isEmpty());
        QVERIFY(!orvane::testing::makeTone(dir, "song.wav", 0.5).isEmpty());
        QVERIFY(!orvane::testing::makePicture(dir, "photo.png").isEmpty());
        QVERIFY(!orvane::testing::makePicture(dir, "other.png", 90, 160).isEmpty());
        orvane::testing::writeFile(dir, "lines.json",
                                   R"([{"start": 0, "end": 800, "text": "Hello"}])");
        orvane::testing::writeFile(dir, "project.json",
                                   projectNaming(at("clip.mp4"), at("sound.wav"), at("photo.png")));
        orvane::testing::writeFile(dir, "draft.json", draftNaming(at("song.wav")));
        for (const QString& name : entriesOf(dir))
            if (QFileInfo(at(name)).isFile())
                hashes[name] = hashOf(at(name));
        QVERIFY(QDir::setCurrent(dir));
    }

    void init() {
        QDir(rows).removeRecursively();
        QVERIFY(QDir().mkpath(rows));
    }

    // OUT is one of the command's inputs, named five ways.
    void neverOverAnInput_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("way");
        const QStringList ways = {"same path", "through ..", "relative", "hard link", "symlink"};
        for (size_t i = 0; i < commandLines().size(); ++i) {
            const CommandLine& line = commandLines()[i];
            if (!line.ending)
                continue;
            for (const QString& input : line.inputs)
                for (const QString& way : ways)
                    QTest::addRow("%s, OUT is %s by %s", line.command, qPrintable(input),
                                  qPrintable(way))
                        << int(i) << input << way;
        }
    }
    void neverOverAnInput() {
        QFETCH(int, line);
        QFETCH(QString, input);
        QFETCH(QString, way);
        const CommandLine& c = commandLines()[size_t(line)];
        QString out;
        if (way == "same path") {
            out = at(input);
        } else if (way == "through ..") {
            out = dir + "/sub/../" + input;
        } else if (way == "relative") {
            out = input;
        } else if (way == "hard link") {
            out = QDir(rows).filePath("hard." + QString(c.ending));
            QCOMPARE(::link(QFile::encodeName(at(input)).constData(),
                            QFile::encodeName(out).constData()),
                     0);
        } else {
            out = QDir(rows).filePath("soft." + QString(c.ending));
            QVERIFY(QFile::link(at(input), out));
        }
        const QStringList rowEntries = entriesOf(rows);
        const QStringList workBefore = entriesOf(orvane::ffmpeg::workFolder());
        const Finished f = run(filled(c.words, out));
        QVERIFY2(f.inTime, "the command did not end");
        QCOMPARE(f.code, int(orvane::cli::WrongUse));
        QCOMPARE(f.err, QString(orvane::cli::notOverItsInput) + '\n');
        verifyNothingChanged(rowEntries, workBefore);
    }

    // OUT is something a renamed file would replace: a device, a pipe, a link to a device.
    void neverOverADeviceOrAPipe_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("kind");
        for (size_t i = 0; i < commandLines().size(); ++i)
            if (commandLines()[i].ending)
                for (const char* kind : {"device", "pipe", "link to a device"})
                    QTest::addRow("%s, OUT is a %s", commandLines()[i].command, kind)
                        << int(i) << QString(kind);
    }
    void neverOverADeviceOrAPipe() {
        QFETCH(int, line);
        QFETCH(QString, kind);
        const CommandLine& c = commandLines()[size_t(line)];
        const QString ending = c.ending;
        // Run as root, a faulty command would rename its file over /dev/null itself: a device
        // of the row's own (the same null device) is what it then replaces.
        QString out = "/dev/null";
        if (kind == "device" && ::geteuid() == 0) {
            out = QDir(rows).filePath("null-device." + ending);
            QCOMPARE(::mknod(QFile::encodeName(out).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        } else if (kind == "pipe") {
            out = QDir(rows).filePath("pipe." + ending);
            QCOMPARE(::mkfifo(QFile::encodeName(out).constData(), 0600), 0);
        } else if (kind == "link to a device") {
            out = QDir(rows).filePath("null." + ending);
            QVERIFY(QFile::link("/dev/null", out));
        }
        const QStringList rowEntries = entriesOf(rows);
        const QStringList workBefore = entriesOf(orvane::ffmpeg::workFolder());
        const Finished f = run(filled(c.words, out));
        QVERIFY2(f.inTime, "the command did not end");
        QCOMPARE(f.code, int(orvane::cli::WrongUse));
        QVERIFY2(f.err.contains(out + " is a device or a pipe, not a file"), qPrintable(f.err));
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(out).constData(), &st), 0);
        if (kind == "pipe")
            QVERIFY(S_ISFIFO(st.st_mode));
        else if (kind == "device")
            QVERIFY(S_ISCHR(st.st_mode));
        else
            QCOMPARE(QFileInfo(out).symLinkTarget(), QString("/dev/null"));
        verifyNothingChanged(rowEntries, workBefore);
    }

    // A pipe or /dev/zero where an input should be, a project's and a draft's files included.
    void noInputIsAPipeOrADevice_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("kind");
        for (size_t i = 0; i < commandLines().size(); ++i)
            for (const QString& input : commandLines()[i].inputs)
                for (const char* kind : {"pipe", "/dev/zero"})
                    QTest::addRow("%s, %s is a %s", commandLines()[i].command, qPrintable(input),
                                  kind)
                        << int(i) << input << QString(kind);
    }
    void noInputIsAPipeOrADevice() {
        QFETCH(int, line);
        QFETCH(QString, input);
        QFETCH(QString, kind);
        const CommandLine& c = commandLines()[size_t(line)];
        QString given = "/dev/zero";
        if (kind == "pipe") {
            given = QDir(rows).filePath("pipe." + QFileInfo(input).suffix());
            QCOMPARE(::mkfifo(QFile::encodeName(given).constData(), 0600), 0);
        }
        const std::map<QString, QString> swap = putting(c, input, given);
        const QString out = QDir(rows).filePath("out." + QString(c.ending ? c.ending : "x"));
        const QStringList rowEntries = entriesOf(rows);
        const QStringList workBefore = entriesOf(orvane::ffmpeg::workFolder());
        const Finished f = run(filled(c.words, out, swap));
        QVERIFY2(f.inTime, "the command waited on its input");
        QCOMPARE(f.code, int(orvane::cli::Failed));
        QVERIFY2(f.err.contains(given + " is not a file that can be read"), qPrintable(f.err));
        verifyNothingChanged(rowEntries, workBefore);
    }

    // JSON nested a hundred thousand deep as every project, draft and list of lines.
    void aDeeplyNestedDocumentIsRefused_data() {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("input");
        for (size_t i = 0; i < commandLines().size(); ++i)
            for (const QString& input : commandLines()[i].inputs)
                if (input.endsWith(".json"))
                    QTest::addRow("%s, %s", commandLines()[i].command, qPrintable(input))
                        << int(i) << input;
    }
    void aDeeplyNestedDocumentIsRefused() {
        QFETCH(int, line);
        QFETCH(QString, input);
        const CommandLine& c = commandLines()[size_t(line)];
        const QString deep = orvane::testing::writeFile(rows, "deep.json",
                                                        "{\"video\":" + QByteArray(100000, '[') +
                                                            QByteArray(100000, ']') + "}");
        const QString out = QDir(rows).filePath("out." + QString(c.ending));
        const QStringList rowEntries = entriesOf(rows);
        const QStringList workBefore = entriesOf(orvane::ffmpeg::workFolder());
        const Finished f = run(filled(c.words, out, {{input, deep}}));
        QVERIFY2(f.inTime, "the command did not end");
        QCOMPARE(f.code, int(orvane::cli::Failed));
        QCOMPARE(f.err, deep + " is nested more than 64 levels deep, so it is not " +
                            (input == "project.json" ? "a timeline project"
                             : input == "draft.json" ? "a video editor's draft"
                                                     : "a list of caption lines") +
                            ".\n");
        verifyNothingChanged(rowEntries, workBefore);
    }
};

QTEST_GUILESS_MAIN(HostileFilesTest)
#include "hostile_files_test.moc"

#include "cli/command.h"
#include "cli/tests/run_in_process.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace orvane::cli;
using orvane::cli::testing::cli;
using orvane::cli::testing::Outcome;

namespace {

// File names people and programs really make, and the ones that try to be read as something
// else: an option, a protocol, an image pattern, a line of a concat list, a filter graph.
struct HostileName {
    const char* label;
    QString stem;
};

const std::vector<HostileName>& hostileNames() {
    static const std::vector<HostileName> names = {
        {"spaces", "my holiday clip"},
        {"double quotes", "the \"best\" part"},
        {"apostrophe", "Anna's song"},
        {"leading dash", "-y"},
        {"concat protocol", "concat:x"},
        {"file protocol", "file:x"},
        {"image pattern", "frame%d"},
        {"filter words", "a,b;c[0:v]=d\\e"},
        {"non-Latin", QString::fromUtf8("Łódź 日本語 привет")},
        {"newline", "two\nlines"},
        {"250 bytes", QString(246, QLatin1Char('n'))}, // with ".mp4": the 250-byte limit
    };
    return names;
}

QString copyAs(const QString& from, const QString& to) {
    QFile::remove(to);
    return QFile::copy(from, to) ? to : QString();
}

} // namespace

// Every command of orvane_cli, run in the folder of its files and given them by their bare
// names, so nothing but the program's own care keeps a name from being read as an option, a
// protocol or a pattern. Each run must do its work on exactly the named files and leave
// nothing else behind.
class HostileNamesTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QString fixtures;
    QString work;
    QString video; // 1 s 160x90 with a tone
    QString tone;  // 1 s stereo WAV
    QString photo; // 160x90 PNG

private slots:
    void initTestCase() {
        fixtures = env.path("fixtures");
        work = env.path("work");
        QDir().mkpath(fixtures);
        QDir().mkpath(work);
        video = orvane::testing::makeVideo(fixtures, "clip.mp4", 1.0, true, 160, 90);
        tone = orvane::testing::makeTone(fixtures, "tone.wav", 1.0);
        photo = orvane::testing::makePicture(fixtures, "photo.png");
        QVERIFY(!video.isEmpty() && !tone.isEmpty() && !photo.isEmpty());
        QVERIFY(QDir::setCurrent(work));
    }

    void init() {
        QDir dir(work);
        dir.removeRecursively();
        QDir().mkpath(work);
        QVERIFY(QDir::setCurrent(work));
    }

    void everyCommandTakesTheNameAsAName_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("stem");
        const QStringList commands = {"probe",      "frame",     "peaks",    "sound",
                                      "finish",     "trim",      "captions", "export",
                                      "export-mp3", "slideshow", "photo",    "video-edit"};
        for (const QString& command : commands)
            for (const HostileName& name : hostileNames())
                QTest::newRow(qPrintable(command + ", " + name.label)) << command << name.stem;
    }
    void everyCommandTakesTheNameAsAName() {
        QFETCH(QString, command);
        QFETCH(QString, stem);
        // Inputs and outputs both carry the name; the output differs by a suffix.
        const QString inVideo = copyAs(video, stem + ".mp4");
        const QString inTone = copyAs(tone, stem + ".wav");
        const QString inPhoto = copyAs(photo, stem + ".png");
        QVERIFY(!inVideo.isEmpty() && !inTone.isEmpty() && !inPhoto.isEmpty());
        const QString out = stem.size() > 200 ? stem.left(stem.size() - 4) + " out" : stem + " out";
        const QString side = stem.left(200); // room for a longer ending within 255 bytes

        QStringList arguments;
        QString made; // the file the command must make
        if (command == "probe") {
            arguments = {"probe", inVideo};
        } else if (command == "frame") {
            made = out + ".png";
            arguments = {"frame", inVideo, "500", made};
        } else if (command == "peaks") {
            arguments = {"peaks", inTone};
        } else if (command == "sound") {
            made = out + ".wav";
            arguments = {"sound", inTone, made, "paste", "0", "0", inTone};
        } else if (command == "finish") {
            made = out + ".m4a";
            arguments = {"finish-sound", inTone, made, "--to", "500"};
        } else if (command == "trim") {
            made = out + ".mp4";
            arguments = {"trim", inVideo, made, "0", "500"};
        } else if (command == "captions") {
            const QString lines = stem + ".json";
            QFile f(lines);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(
                QJsonDocument(QJsonArray{QJsonObject{{"start", 0}, {"end", 800}, {"text", stem}}})
                    .toJson());
            f.close();
            arguments = {"captions", inVideo, lines};
        } else if (command == "export" || command == "export-mp3") {
            const auto track = [&](int id, const QString& kind, const QString& path) {
                return QJsonObject{{"id", id},
                                   {"kind", kind},
                                   {"path", path},
                                   {"name", stem},
                                   {"length", 1.0},
                                   {"start", 0.0},
                                   {"linked", kind == "audio" && path == inVideo}};
            };
            QJsonObject overlay = track(4, "video", inPhoto);
            overlay["isStill"] = true;
            overlay["layer"] = 1;
            QJsonObject project{
                {"video", track(1, "video", inVideo)},
                {"audio", QJsonArray{track(2, "audio", inVideo), track(3, "audio", inTone)}},
                {"overlays", QJsonArray{overlay}},
                {"cuts", QJsonArray{QJsonArray{0.25, 0.5}}},
                {"ids", 4}};
            const QString projectFile = side + " project.json";
            QFile f(projectFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QJsonDocument(project).toJson());
            f.close();
            made = out + (command == "export" ? ".mp4" : ".mp3");
            arguments = {"export", projectFile, made};
        } else if (command == "slideshow") {
            made = out + ".mp4";
            arguments = {"slideshow", made, inPhoto, "0.5", inPhoto, "0.5"};
        } else if (command == "photo") {
            made = out + ".jpg";
            arguments = {"photo", inPhoto, made, "--text", stem, "0.5", "0.5"};
        } else if (command == "video-edit") {
            const QString draft = side + " draft.json";
            QFile f(draft);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QJsonDocument(QJsonObject{{"start", 0},
                                              {"end", 800},
                                              {"song", inTone},
                                              {"songName", stem},
                                              {"songVolume", 0.5}})
                        .toJson());
            f.close();
            made = out + ".mp4";
            arguments = {"video-edit", inVideo, draft, made};
        }

        const QStringList before = QDir(work).entryList(QDir::Files | QDir::Hidden);
        const Outcome o = cli(arguments);
        QVERIFY2(o.code == int(Done), qPrintable(o.err));

        QStringList expected = before;
        if (!made.isEmpty()) {
            QVERIFY2(QFileInfo(made).size() > 0, qPrintable(made));
            expected << made;
        }
        // Commands that make a file in the work folder print its path; it must be a real file.
        if (command == "captions")
            QVERIFY2(QFileInfo::exists(o.out.trimmed()), qPrintable(o.out));
        QStringList after = QDir(work).entryList(QDir::Files | QDir::Hidden);
        after.sort();
        expected.sort();
        QCOMPARE(after, expected);
    }
};

QTEST_MAIN(HostileNamesTest)
#include "hostile_names_test.moc"

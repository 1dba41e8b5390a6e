/*
 * Runs the command line tool in two ways: inside this process through cli(), which hands back an
 * Outcome with the exit code and both streams, and as the built program at ORVANE_CLI_PATH through
 * QProcess. Qt Test calls each _data slot before the slot it is named for and repeats that slot
 * for each row. The slots share one media folder and run in the order they are declared. That
 * order matters, because theProgramKeepsItsStreamsApart probes the garbage.mp4 that
 * probeOfWhatCannotBeReadSaysSo has written.
 */
#include "cli/command.h"
#include "cli/tests/run_in_process.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <nlohmann/json.hpp>

using namespace orvane::cli;
using orvane::cli::testing::cli;
using orvane::cli::testing::Outcome;

class CliTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    // Set once in initTestCase and shared by the later slots, so two slots that use the same file
    // name there meet the same file.
    QString dir;

private slots:
    void initTestCase() {
        dir = env.path("media");
        QDir().mkpath(dir);
    }

    // The expected lines come from commands() itself, so a command added to the table is checked
    // without a change here. Both sides go through simplified(), which turns runs of spaces and
    // line breaks into one space, so the wrapping of the help does not matter.
    void helpListsEveryCommandOfTheTable() {
        const Outcome o = cli({"--help"});
        QCOMPARE(o.code, int(Done));
        for (const Command& c : commands())
            QVERIFY(o.out.simplified().contains(
                QString("%1 %2").arg(c.name, c.arguments).simplified()));
        // Asking for help succeeds, but giving no arguments at all counts as wrong use.
        QCOMPARE(cli({}).code, int(WrongUse));
        // The paste step is told in words, not only named.
        QVERIFY(o.out.simplified().contains(
            "paste A B OTHER puts the sound file OTHER in place of A to B"));
    }

    // What a terminal tool answers: its version, and one command's help by "help COMMAND".
    void versionAndHelpOfOneCommand_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("says");
        QTest::newRow("--version") << QStringList{"--version"} << "orvane_cli 0.1\n";
        // This text ends in a line break, so it fixes the whole usage line of trim; the export row
        // stops after PROJECT.json and leaves the rest of its line open.
        QTest::newRow("help trim") << QStringList{"help", "trim"}
                                   << "Usage: orvane_cli trim VIDEO OUT.mp4 START END [--mute]\n";
        QTest::newRow("--help export")
            << QStringList{"--help", "export"} << "Usage: orvane_cli export PROJECT.json";
    }
    void versionAndHelpOfOneCommand() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, says);
        const Outcome o = cli(arguments);
        QCOMPARE(o.code, int(Done));
        QVERIFY2(o.out.startsWith(says), qPrintable(o.out));
        // Keeps the list of all commands, under its heading, out of an answer about one.
        QVERIFY(!o.out.contains("Commands:"));
        QVERIFY(o.err.isEmpty());
    }

    void wrongUseSaysHow_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("says");
        QTest::newRow("unknown") << QStringList{"shrink", "a"} << "There is no command \"shrink\"";
        QTest::newRow("too few") << QStringList{"probe"} << "Usage: orvane_cli probe FILE";
        QTest::newRow("too many") << QStringList{"probe", "a", "b"}
                                  << "Usage: orvane_cli probe FILE";
    }
    // The complaint belongs on the error stream alone; a script that reads the output must get
    // nothing from a refused call.
    void wrongUseSaysHow() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, says);
        const Outcome o = cli(arguments);
        QCOMPARE(o.code, int(WrongUse));
        QVERIFY2(o.err.startsWith(says), qPrintable(o.err));
        QVERIFY(o.out.isEmpty());
    }

    // A row lists just the keys it wants compared. The cover art row leaves out duration and
    // sampleRate, which the count of keys at the end still requires to be present.
    void probePrintsOneObject_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("video with sound")
            << "video"
            << QByteArray(
                   R"({"duration":1.0,"hasVideo":true,"hasAudio":true,"width":160,"height":90,"sampleRate":44100})");
        // The picture is stored as 160 by 90 and marked as turned by a quarter, so the size
        // reported is the size as shown, 90 by 160.
        QTest::newRow("turned video")
            << "turned"
            << QByteArray(
                   R"({"duration":1.0,"hasVideo":true,"hasAudio":false,"width":90,"height":160,"sampleRate":null})");
        QTest::newRow("sound")
            << "tone"
            << QByteArray(
                   R"({"duration":1.5,"hasVideo":false,"hasAudio":true,"width":null,"height":null,"sampleRate":22050})");
        // Cover art is stored in the file as a video stream, yet it must count neither as video
        // nor give the song a width and height.
        QTest::newRow("song with cover art")
            << "cover"
            << QByteArray(R"({"hasVideo":false,"hasAudio":true,"width":null,"height":null})");
        // A picture is no timed media, but its size as shown is worth knowing.
        const QByteArray still =
            R"({"duration":null,"hasVideo":false,"hasAudio":false,"width":160,"height":90,"sampleRate":null})";
        QTest::newRow("picture") << "picture" << still;
        // Orientation 3 is a half turn, which leaves width and height as they are, so the plain
        // picture's answer serves here too; 6 and 8 are quarter turns and swap them.
        QTest::newRow("photo upside down") << "exif 3" << still;
        QTest::newRow("photo stored on its side")
            << "exif 6"
            << QByteArray(
                   R"({"duration":null,"hasVideo":false,"hasAudio":false,"width":90,"height":160,"sampleRate":null})");
        QTest::newRow("photo stored on its other side")
            << "exif 8"
            << QByteArray(
                   R"({"duration":null,"hasVideo":false,"hasAudio":false,"width":90,"height":160,"sampleRate":null})");
    }
    void probePrintsOneObject() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, json);
        QString path;
        if (kind == "video") {
            path = orvane::testing::makeVideo(dir, "v.mp4", 1.0);
        } else if (kind == "turned") {
            const QString plain = orvane::testing::makeVideo(dir, "plain.mp4", 1.0, false);
            path = QDir(dir).filePath("turned.mp4");
            // Copying the streams leaves the stored picture untouched, so the rotate entry is the
            // one thing that tells of the turn.
            QVERIFY(orvane::testing::runFfmpeg(QStringList() << "-i" << plain << "-c"
                                                             << "copy"
                                                             << "-metadata:s:v:0"
                                                             << "rotate=-90" << path));
        } else if (kind == "picture") {
            path = orvane::testing::makePicture(dir, "still.png");
        } else if (kind.startsWith("exif")) {
            // The number after "exif " is the orientation to write: for "exif 6", mid(5) gives
            // "6".
            QFile plain(orvane::testing::makePicture(dir, "plain.jpg"));
            QVERIFY(plain.open(QIODevice::ReadOnly));
            path = orvane::testing::writeFile(
                dir, "photo.jpg",
                orvane::testing::withOrientation(plain.readAll(), quint16(kind.mid(5).toInt())));
        } else if (kind == "tone") {
            path = orvane::testing::makeTone(dir, "t.wav", 1.5, 1, 22050);
        } else {
            const QString tone = orvane::testing::makeTone(dir, "song.wav", 1.0);
            const QString cover = orvane::testing::makePicture(dir, "cover.png", 64, 48);
            path = QDir(dir).filePath("song.mp3");
            // Both inputs are mapped, so the song gets a sound stream and a picture stream;
            // attached_pic marks the picture as a cover rather than a film.
            QVERIFY(orvane::testing::runFfmpeg(QStringList()
                                               << "-i" << tone << "-i" << cover << "-map"
                                               << "0"
                                               << "-map"
                                               << "1"
                                               << "-c:v"
                                               << "png"
                                               << "-disposition:v"
                                               << "attached_pic" << path));
        }
        const Outcome o = cli({"probe", path});
        QCOMPARE(o.code, int(Done));
        QVERIFY(o.err.isEmpty());
        // One line break, at the very end, means the object is printed on a single line that a
        // script can read as a whole.
        QVERIFY(o.out.endsWith('\n') && o.out.count('\n') == 1);
        const auto got = nlohmann::ordered_json::parse(o.out.toStdString());
        const auto want = nlohmann::ordered_json::parse(json.toStdString());
        // Encoded media may run slightly longer or shorter than asked, so a duration passes within
        // 0.06 s: for 1.0, a reading of 1.04 passes and 1.07 fails. A null duration and the other
        // values must match exactly. A key missing from the answer makes at() throw.
        for (const auto& [key, value] : want.items()) {
            if (key == "duration" && !value.is_null())
                QVERIFY(std::abs(got.at(key).get<double>() - value.get<double>()) < 0.06);
            else
                QVERIFY2(got.at(key) == value, key.c_str());
        }
        // Catches keys that the row did not list: all six are printed, with null where there is no
        // value.
        QCOMPARE(got.size(), size_t(6));
    }

    // FILE in the expected sentence stands for the full path and is filled in by the test, since
    // the folder is not known when the rows are made.
    void probeOfWhatCannotBeReadSaysSo_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("says");
        const QString unreadable = "That is not a video or sound this editor can read.";
        QTest::newRow("missing") << "gone.mp4"
                                 << "There is no file FILE.";
        QTest::newRow("garbage") << "garbage.mp4" << unreadable;
    }
    void probeOfWhatCannotBeReadSaysSo() {
        QFETCH(QString, name);
        QFETCH(QString, says);
        // Written for the missing row as well, which does not use it, and left in the folder for a
        // later slot.
        orvane::testing::writeFile(dir, "garbage.mp4", QByteArray(5000, '\x01'));
        const Outcome o = cli({"probe", QDir(dir).filePath(name)});
        QCOMPARE(o.code, int(Failed));
        QCOMPARE(o.err, says.replace("FILE", QDir(dir).filePath(name)) + '\n');
        QVERIFY(o.out.isEmpty());
    }

    // orvane_cli runs the quick commands itself and hands the help and the others to the full
    // program beside it: each answers from the same process, in the same words.
    void theProgramAnswersForEveryCommand_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // An empty expected text means that stream must stay silent; otherwise it is the beginning
        // of what the stream must say.
        QTest::newRow("help") << QStringList{"--help"} << int(Done) << "Usage: orvane_cli COMMAND"
                              << QString();
        QTest::newRow("a quick command's help")
            << QStringList{"sound", "--help"} << int(Done) << "Usage: orvane_cli sound IN OUT.wav"
            << QString();
        QTest::newRow("a drawing command") << QStringList{"frame"} << int(WrongUse) << QString()
                                           << "Usage: orvane_cli frame VIDEO TIME OUT.png";
        QTest::newRow("no such command") << QStringList{"shrink"} << int(WrongUse) << QString()
                                         << "There is no command \"shrink\"";
    }
    void theProgramAnswersForEveryCommand() {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess p;
        p.start(ORVANE_CLI_PATH, arguments);
        // Also false when the program could not be started, so the checks below deal with a real
        // exit.
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), code);
        const QString said = QString::fromUtf8(p.readAllStandardOutput());
        const QString complained = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(out.isEmpty() ? said.isEmpty() : said.startsWith(out), qPrintable(said));
        QVERIFY2(err.isEmpty() ? complained.isEmpty() : complained.startsWith(err),
                 qPrintable(complained));
    }

    // The program itself: exit status, the two streams, and a file whose name is an option.
    void theProgramKeepsItsStreamsApart() {
        // A name that begins like the option -h, to show that it can still be given as a file.
        orvane::testing::makeTone(dir, "-h.wav", 0.5);
        QProcess p;
        p.setWorkingDirectory(dir);
        p.start(ORVANE_CLI_PATH, {"probe", "--", "-h.wav"});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardOutput().startsWith(R"({"duration":0.5,"hasVideo":false)"));

        // The same QProcess is started again and keeps its working directory, so the bare name is
        // found in the media folder.
        p.start(ORVANE_CLI_PATH, {"probe", "garbage.mp4"});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(p.readAllStandardOutput().isEmpty());
        QCOMPARE(p.readAllStandardError(),
                 QByteArray("That is not a video or sound this editor can read.\n"));

        // Points the probe at a path where no program is expected, to reach the failure of
        // starting it.
        p.setProcessEnvironment([] {
            auto e = QProcessEnvironment::systemEnvironment();
            e.insert("ORVANE_FFPROBE", "/no/ffprobe");
            return e;
        }());
        // No "--" this time: the complaint about starting FFmpeg shows that -h.wav was taken as a
        // file to probe, not as a call for help.
        p.start(ORVANE_CLI_PATH, {"probe", "-h.wav"});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(p.readAllStandardError().startsWith("FFmpeg could not be started: "));
    }
};

// Starts a QCoreApplication without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(CliTest)
#include "cli_test.moc"

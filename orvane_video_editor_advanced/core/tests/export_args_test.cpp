/*
 * Checks the ffmpeg arguments, filter graphs and sentences an EditProject produces, without
 * running ffmpeg or reading a media file. Two tests compare whole argument lists for the same
 * beach project, as MP4 and as MP3. The table-driven ones build small projects from JSON and look
 * for graph fragments or an exact sentence; a slot ending in _data feeds the slot of the same
 * name, once per row. The expected texts are literal, so a changed filter order or number of
 * decimals fails a test.
 */
#include "orvane_video_editor_advanced/core/edit_project.h"
#include "orvane_video_editor_advanced/core/tests/worked_project.h"

#include <QDir>
#include <QTest>

using namespace orvane::timeline;
using orvane::timeline::testing::beachProject;
using orvane::timeline::testing::track;

namespace {

const QStringList mpeg4{"-c:v", "mpeg4", "-q:v", "2"};

// The graph of an MP4 export of the project given in its JSON form.
QString graphOf(const QByteArray& json, bool soundOnly = false) {
    const EditProject p = EditProject::fromJson(ProjectJson::parse(json.toStdString()),
                                                [](const QString&) { return true; });
    const QStringList args = p.ffmpegArgs("/out/x.mp4", soundOnly, mpeg4);
    const auto at = args.indexOf("-filter_complex");
    return at < 0 ? QString() : args.at(at + 1);
}

QByteArray videoTrack(const char* fields) {
    // The fields are appended after a comma, so they must hold at least one JSON member. The id is
    // fixed at 1, so sounds beside a video are numbered from 2.
    return QByteArray(R"({"id":1,"kind":"video","path":"/m/v.mp4","name":"v",)") + fields + "}";
}

QByteArray soundTrack(int id, const char* fields) {
    return QByteArray(R"({"kind":"audio","path":"/m/s.mp3","name":"s","id":)") +
           QByteArray::number(id) + "," + fields + "}";
}

} // namespace

class ExportArgsTest : public QObject {
    Q_OBJECT

private slots:
    // In the scale2ref filter, iw and ih are the video's size, main_w and main_h the photo's. A
    // square photo on a 1920x1080 picture gets w = min(1920, 1080) and h = min(1080, 1920), so
    // 1080 by 1080: the largest that fits in its own proportions.
    void theBeachProjectAsMp4() {
        const QStringList args = beachProject().ffmpegArgs("/out/out.mp4", false, mpeg4);
        // Reads as one chain: the video, the logo laid over it from 2 to 5 s, the two sounds
        // mixed, then the cut. The song plays 11 s after a delay of 1000 ms and so ends at 12 s,
        // the length the mix is padded and trimmed to. The cut from 4 to 5 s comes last, so the
        // times before it are on the uncut axis and the result lasts 11 s.
        const QStringList graph{
            "[0:v]setpts=PTS-STARTPTS,format=yuv420p[v0]",
            "[1:v]format=rgba,colorchannelmixer=aa=0.800,setpts=PTS-STARTPTS+2.000/TB[p0r]",
            "[p0r][v0]scale2ref=w='min(iw,ih*main_w/main_h)':h='min(ih,iw*main_h/main_w)'[p0][b0]",
            // One argument, split to fit:
            // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
            "[b0][p0]overlay=x=(W-w)/2:y=(H-h)/2:eof_action=pass:enable='between(t,2.000,5.000)',"
            "format=yuv420p[o0]",
            "[2:a]asetpts=PTS-STARTPTS[a0]",
            "[3:a]atrim=duration=11.000,asetpts=PTS-STARTPTS,volume=0.50,adelay=1000:all=1[a1]",
            "[a0][a1]amix=inputs=2:normalize=0:duration=longest,apad=whole_dur=12.000,"
            "atrim=duration=12.000,asetpts=PTS-STARTPTS[am]",
            "[o0]select='not(between(t,4.000,5.000))',setpts=N/FRAME_RATE/TB[vc]",
            "[am]aselect='not(between(t,4.000,5.000))',asetpts=N/SR/TB[ac]"};
        // Options before an -i apply to that input, so their order is part of what is checked. The
        // photo is looped for 3.000 s, its 5 - 2 s on screen, and pattern_type none keeps a % in
        // its name from being read as a numbered series. The beach file comes in twice, once for
        // the picture and once for its sound, hence [0:v] and [2:a].
        const QStringList expected{"-y",
                                   "-i",
                                   "/m/beach.mp4",
                                   "-loop",
                                   "1",
                                   "-framerate",
                                   "24",
                                   "-t",
                                   "3.000",
                                   "-f",
                                   "image2",
                                   "-pattern_type",
                                   "none",
                                   "-i",
                                   "/m/logo.png",
                                   "-i",
                                   "/m/beach.mp4",
                                   "-i",
                                   "/m/song.mp3",
                                   "-filter_complex",
                                   graph.join(';'),
                                   "-map",
                                   "[vc]",
                                   "-c:v",
                                   "mpeg4",
                                   "-q:v",
                                   "2",
                                   "-map",
                                   "[ac]",
                                   "-c:a",
                                   "aac",
                                   "-b:a",
                                   "192k",
                                   "-movflags",
                                   "+faststart",
                                   "/out/out.mp4"};
        QCOMPARE(args, expected);
    }

    void theBeachProjectAsMp3() {
        const QStringList args = beachProject().ffmpegArgs("/out/out.mp3", true, mpeg4);
        // Without the picture and the logo the sounds move up to inputs 0 and 1. Their filters and
        // the cut are the same as in the MP4, so both files have the same length.
        const QStringList graph{
            "[0:a]asetpts=PTS-STARTPTS[a0]",
            "[1:a]atrim=duration=11.000,asetpts=PTS-STARTPTS,volume=0.50,adelay=1000:all=1[a1]",
            "[a0][a1]amix=inputs=2:normalize=0:duration=longest,apad=whole_dur=12.000,"
            "atrim=duration=12.000,asetpts=PTS-STARTPTS[am]",
            "[am]aselect='not(between(t,4.000,5.000))',asetpts=N/SR/TB[ac]"};
        // The video encoder list is handed in here as well, but a sound-only export takes none of
        // it and adds -vn.
        const QStringList expected{"-y",
                                   "-i",
                                   "/m/beach.mp4",
                                   "-i",
                                   "/m/song.mp3",
                                   "-filter_complex",
                                   graph.join(';'),
                                   "-map",
                                   "[ac]",
                                   "-vn",
                                   "-c:a",
                                   "libmp3lame",
                                   "-q:a",
                                   "2",
                                   "/out/out.mp3"};
        QCOMPARE(args, expected);
    }

    // Each project (in its JSON form) against what its graph must and must not hold.
    void graphParts_data() {
        QTest::addColumn<QByteArray>("project");
        QTest::addColumn<QStringList>("holds");
        QTest::addColumn<QStringList>("lacks");
        // The sound starts at 0 and the video at 2 s, so 2.000 s of black lead in. Both end at 6
        // s, so there is no hold at the end.
        QTest::newRow("video after a sound: lead-in, no delay")
            << R"({"video":)" + videoTrack(R"("length":4,"start":2)") + R"(,"audio":[)" +
                   soundTrack(2, R"("length":6)") + "]}"
            << QStringList{"tpad=start_mode=add:start_duration=2.000:color=black",
                           "[1:a]asetpts=PTS-STARTPTS[a0]"}
            << QStringList{"adelay", "stop_mode"};
        QTest::newRow("extended video holds its last frame")
            << R"({"video":)" + videoTrack(R"("length":10,"extendedTo":15)") + "}"
            << QStringList{"[0:v]setpts=PTS-STARTPTS,tpad=stop_mode=clone:stop_duration=5.000,"
                           "format=yuv420p[v0]"}
            << QStringList{"trim="};
        // 8 s are kept and the sound runs to 12 s, so the last frame is held for 12 - 8 = 4 s.
        QTest::newRow("trimmed video under a longer sound")
            << R"({"video":)" + videoTrack(R"("length":10,"trimmedTo":8)") + R"(,"audio":[)" +
                   soundTrack(2, R"("length":12)") + "]}"
            << QStringList{"trim=duration=8.000,setpts=PTS-STARTPTS,"
                           "tpad=stop_mode=clone:stop_duration=4.000"}
            << QStringList{};
        // This row and the next place the smallest tail that gets a hold between 0.005 and 0.02 s.
        QTest::newRow("a tail of 0.005 s gets no hold")
            << R"({"video":)" + videoTrack(R"("length":10)") + R"(,"audio":[)" +
                   soundTrack(2, R"("length":10.005)") + "]}"
            << QStringList{} << QStringList{"tpad"};
        QTest::newRow("a tail of 0.02 s gets one")
            << R"({"video":)" + videoTrack(R"("length":10)") + R"(,"audio":[)" +
                   soundTrack(2, R"("length":10.02)") + "]}"
            << QStringList{"tpad=stop_mode=clone:stop_duration=0.020"} << QStringList{};
        QTest::newRow("a still as the main video")
            << R"({"video":)" + videoTrack(R"("length":5,"isStill":true)") + "}"
            << QStringList{"[0:v]trim=duration=5.000,setpts=PTS-STARTPTS,format=yuv420p[v0]"}
            << QStringList{"tpad"};
        // loop=-1 repeats without end, so it is atrim that stops the sound at 10 s. A single sound
        // still goes through amix.
        QTest::newRow("a sound extended from 4 s to 10 s repeats")
            << R"({"audio":[)" + soundTrack(1, R"("length":4,"extendedTo":10)") + "]}"
            << QStringList{"[0:a]aloop=loop=-1:size=2147483647,atrim=duration=10.000,"
                           "asetpts=PTS-STARTPTS[a0]",
                           "[a0]amix=inputs=1:normalize=0:duration=longest,apad=whole_dur=10.000"}
            << QStringList{};
        // 1.005 counts as full volume and adds no filter, while 0 is written out as 0.00. Delays
        // are whole milliseconds: 0.0004 s rounds to 0 and is left out, 0.0006 s rounds to 1.
        QTest::newRow("volumes and delays round")
            << R"({"audio":[)" + soundTrack(1, R"("length":4,"volume":1.005)") + "," +
                   soundTrack(2, R"("length":4,"volume":1.02,"start":0.0004)") + "," +
                   soundTrack(3, R"("length":4,"volume":0,"start":0.0006)") + "]}"
            << QStringList{"[0:a]asetpts=PTS-STARTPTS[a0]",
                           "[1:a]asetpts=PTS-STARTPTS,volume=1.02[a1]",
                           "[2:a]asetpts=PTS-STARTPTS,volume=0.00,adelay=1:all=1[a2]"}
            << QStringList{};
        // The crop is left, top, right, bottom in fractions, so the width is 0.9 - 0.1 = 0.8. The
        // main video has nothing beneath it to show through, so its opacity scales red, green and
        // blue, where the logo's went into alpha.
        QTest::newRow("dimmed and cropped video")
            << R"({"video":)" + videoTrack(R"("length":4,"opacity":0.5)") +
                   R"(,"crop":[0.1,0,0.9,1]})"
            << QStringList{"crop=iw*0.800:ih*1.000:iw*0.100:ih*0.000,format=rgb24,"
                           "colorchannelmixer=rr=0.500:gg=0.500:bb=0.500,format=yuv420p[v0]"}
            << QStringList{};
        QTest::newRow("opacity 0.996 is opaque")
            << R"({"video":)" + videoTrack(R"("length":4,"opacity":0.996)") + "}" << QStringList{}
            << QStringList{"colorchannelmixer"};
        // The cut from 9 to 10 s lies past the video's 4 s, so it adds no filter. Matching is by
        // plain text, so "select" rules out aselect as well.
        QTest::newRow("silent video alone: no mix, no cut")
            << R"({"video":)" + videoTrack(R"("length":4)") + R"(,"cuts":[[9,10]]})"
            << QStringList{} << QStringList{"amix", "select"};
    }
    void graphParts() {
        QFETCH(QByteArray, project);
        QFETCH(QStringList, holds);
        QFETCH(QStringList, lacks);
        const QString graph = graphOf(project);
        for (const QString& part : holds)
            QVERIFY2(graph.contains(part), qPrintable(graph));
        for (const QString& part : lacks)
            QVERIFY2(!graph.contains(part), qPrintable(graph));
    }

    void overlaysGoByLayerThenStart() {
        EditProject p;
        p.video = track(p.nextId(), TrackKind::video, "/m/v.mp4", 10);
        for (auto [layer, start, name] : {std::tuple{2, 1.0, "/m/top.png"},
                                          {1, 6.0, "/m/late.png"},
                                          {1, 3.0, "/m/early.png"}}) {
            auto o = track(p.nextId(), TrackKind::video, name, 2, start);
            o->isStill = true;
            o->layer = layer;
            p.overlays.push_back(o);
        }
        const QStringList args = p.ffmpegArgs("/out/x.mp4", false, mpeg4);
        QStringList inputs;
        for (qsizetype i = 0; i < args.size(); ++i)
            if (args[i] == "-i")
                inputs << args[i + 1];
        // Later inputs are laid over earlier ones, so layer 2 comes last although top.png starts
        // first. Within layer 1 the start decides: 3 s before 6 s.
        QCOMPARE(inputs, (QStringList{"/m/v.mp4", "/m/early.png", "/m/late.png", "/m/top.png"}));
        const QString graph = args.at(args.indexOf("-filter_complex") + 1);
        QCOMPARE(graph.count("format=yuv420p[o"), 1);
        QVERIFY(graph.contains("enable='between(t,1.000,3.000)',format=yuv420p[o2]"));
        // With no cuts there is no [vc]; the last overlay's output is mapped directly.
        QCOMPARE(args.at(args.indexOf("-map") + 1), QString("[o2]"));
        QCOMPARE(args.mid(args.size() - 3), (QStringList{"-movflags", "+faststart", "/out/x.mp4"}));
        QVERIFY(!args.contains("-c:a"));
    }

    // The sound starts at 2 s, which makes that the origin: 6 to 7 becomes 4 to 5, and 9.5 to 10
    // becomes 7.5 to 8. The cuts are stored in reverse and come out sorted by time.
    void cutExpressionIsMeasuredFromTheOrigin() {
        EditProject p;
        p.audio.push_back(track(1, TrackKind::audio, "/m/s.mp3", 10, 2));
        QCOMPARE(p.cutExpression(), QString());
        for (const TrimSection s : {TrimSection{9.5, 10}, TrimSection{6, 7}})
            p.cuts.push_back(std::make_shared<TrimSection>(s));
        QCOMPARE(p.cutExpression(), QString("between(t,4.000,5.000)+between(t,7.500,8.000)"));
    }

    // ffmpeg takes a bare argument beginning with a dash as an option, so such names have to be
    // made absolute. Index 2 is the first input's path, after -y and -i.
    void pathsThatLookLikeOptionsBecomeAbsolute() {
        EditProject p;
        p.audio.push_back(track(1, TrackKind::audio, "-i.mp3", 2));
        const QStringList args = p.ffmpegArgs("-out.mp3", true, {});
        QCOMPARE(args.at(2), QDir::current().absoluteFilePath("-i.mp3"));
        QCOMPARE(args.last(), QDir::current().absoluteFilePath("-out.mp3"));
    }

    void problemSentences_data() {
        QTest::addColumn<QByteArray>("project");
        QTest::addColumn<bool>("soundOnly");
        QTest::addColumn<QString>("sentence");
        const QByteArray silentVideo = R"({"video":)" + videoTrack(R"("length":4)") + "}";
        QTest::newRow("MP3 of a silent video")
            << silentVideo << true
            << "There is no sound to save. Add an audio track, or load a video with sound.";
        QTest::newRow("MP4 without a video")
            << R"({"audio":[)" + soundTrack(1, R"("length":4)") + "]}" << false
            << "There is no video to save. Load a video, or save the sound as MP3.";
        // 0.1 s left counts as nothing and the 0.2 s of the next row as enough, so the limit lies
        // between them.
        QTest::newRow("all cut") << R"({"video":)" + videoTrack(R"("length":4)") +
                                        R"(,"cuts":[[0,3.9]]})"
                                 << false << "Everything would be cut out.";
        QTest::newRow("0.2 s left")
            << R"({"video":)" + videoTrack(R"("length":4)") + R"(,"cuts":[[0,3.8]]})" << false
            << QString();
        QTest::newRow("a day-long video")
            << R"({"video":)" + videoTrack(R"("length":86400)") + "}" << false
            << "The video would last 24 hours; the longest file made here lasts 12 hours. Cut "
               "some of it out or shorten a track.";
        // 45296.5 s is 12 hours (43200) plus 34 minutes (2040) plus 56.5 s, which is rounded to
        // 57.
        QTest::newRow("a sound looped past half a day")
            << R"({"audio":[)" + soundTrack(1, R"("length":60,"extendedTo":45296.5)") + "]}" << true
            << "The sound would last 12 hours 34 minutes 57 seconds; the longest file made here "
               "lasts 12 hours. Cut some of it out or shorten a track.";
        // The limit itself is allowed, and the next row shows that it applies to what remains
        // after the cuts: 86400 - 43200 = 43200 s.
        QTest::newRow("12 hours exactly")
            << R"({"video":)" + videoTrack(R"("length":43200)") + "}" << false << QString();
        QTest::newRow("a day cut down to 12 hours")
            << R"({"video":)" + videoTrack(R"("length":86400)") + R"(,"cuts":[[0,43200]]})" << false
            << QString();
        // Both problems hold here; the missing sound is the one reported.
        QTest::newRow("no sound wins over all cut")
            << R"({"video":)" + videoTrack(R"("length":4)") + R"(,"cuts":[[0,4]]})" << true
            << "There is no sound to save. Add an audio track, or load a video with sound.";
    }
    void spokenLengths_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("spoken");
        // Half a second keeps its decimal, and parts that are zero are dropped: 5400 s names no
        // seconds. Only a length of 0 is spoken as zero. 1000 s is 16 x 60 + 40.
        QTest::newRow("half a second") << 0.5 << "0.5 seconds";
        QTest::newRow("one second") << 1.0 << "1 second";
        QTest::newRow("minutes and seconds") << 1000.0 << "16 minutes 40 seconds";
        QTest::newRow("an hour and a half") << 5400.0 << "1 hour 30 minutes";
        QTest::newRow("whole hours") << 14400.0 << "4 hours";
        QTest::newRow("nothing") << 0.0 << "0 seconds";
    }
    void spokenLengths() {
        QFETCH(double, seconds);
        QFETCH(QString, spoken);
        QCOMPARE(spokenLength(seconds), spoken);
    }

    void problemSentences() {
        QFETCH(QByteArray, project);
        QFETCH(bool, soundOnly);
        QFETCH(QString, sentence);
        const EditProject p = EditProject::fromJson(ProjectJson::parse(project.toStdString()),
                                                    [](const QString&) { return true; });
        // An empty sentence in a row means that problem returns no value.
        QCOMPARE(p.problem(soundOnly).value_or(QString()), sentence);
    }
};

QTEST_GUILESS_MAIN(ExportArgsTest)
#include "export_args_test.moc"

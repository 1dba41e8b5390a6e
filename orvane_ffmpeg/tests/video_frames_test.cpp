#include "orvane_ffmpeg/video_frames.h"

#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QDir>
#include <QFile>

#include <QTest>

using namespace orvane::ffmpeg;
using namespace std::chrono_literals;

namespace {

// Twelve frames at 25 a second (512 ticks of 1/12800 each) in the order an encoder with two B
// frames writes them: keyframes 0 and 6, and frames 4 and 5 after keyframe 6, which they need.
VideoFrameIndex twelveFrames() {
    VideoFrameIndex index;
    index.tickNum = 1;
    index.tickDen = 12800;
    const int order[] = {0, 3, 1, 2, 6, 4, 5, 9, 7, 8, 11, 10};
    for (int frame : order)
        index.packets.push_back(VideoPacket{frame * 512, 512, frame == 0 || frame == 6, false});
    return index;
}

} // namespace

// Which frames a trim keeps: those the player showed at its start and end, and whether a copy
// holds exactly them.
class VideoFramesTest : public QObject {
    Q_OBJECT
private slots:
    void trimKeepsTheFramesOnScreen_data() {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("copyPackets"); // 0: cannot be copied exactly
        // The frame on screen at 50 ms started at 40 ms: it is kept, not the one after.
        QTest::newRow("between frames") << qint64(50) << qint64(430) << 1 << 10 << 0;
        QTest::newRow("on a frame's start") << qint64(40) << qint64(400) << 1 << 10 << 0;
        QTest::newRow("a millisecond before") << qint64(39) << qint64(399) << 0 << 9 << 10;
        QTest::newRow("to the end") << qint64(0) << qint64(5000) << 0 << 11 << 12;
        // From a keyframe to a frame that nothing later is needed for: a copy of 4 packets.
        QTest::newRow("copy from the keyframe") << qint64(0) << qint64(150) << 0 << 3 << 4;
        // Frame 4 needs keyframe 6, which would show one frame too many.
        QTest::newRow("needs a later frame") << qint64(0) << qint64(170) << 0 << 4 << 0;
        // Keyframe 6 comes before frames 4 and 5 that show before it.
        QTest::newRow("frames before the keyframe") << qint64(240) << qint64(479) << 6 << 11 << 0;
    }
    void trimKeepsTheFramesOnScreen() {
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, copyPackets);
        const auto cut = frameCut(twelveFrames(), TimeMs(start), TimeMs(end));
        QVERIFY(cut);
        QCOMPARE(cut->firstFrame, first);
        QCOMPARE(cut->lastFrame, last);
        QCOMPARE(cut->first, qint64(first) * 512);
        QCOMPARE(cut->until, qint64(last + 1) * 512);
        QCOMPARE(cut->copyPackets.value_or(0), copyPackets);
    }

    // Frames an edit list hides are never on screen: the first shown one is at 0.
    void hiddenFramesAreNotShown() {
        VideoFrameIndex index = twelveFrames();
        index.packets.insert(index.packets.begin(), VideoPacket{-512, 512, true, true});
        const auto cut = frameCut(index, 0ms, 100ms);
        QVERIFY(cut);
        QCOMPARE(cut->first, qint64(0));
        QVERIFY(!cut->copyPackets);
    }

    void framecrcIsRead() {
        const QByteArray listing = "#tb 0: 1001/30000\n"
                                   "#media_type 0: video\n"
                                   "0,         -2,          0,        1,      734, 0xac27fd1c\n"
                                   "0,         -1,          2,        1,       32, 0x85ff087c, "
                                   "F=0x0\n"
                                   "0,          0,          1,        1,       25, 0x69a809dd, "
                                   "F=0x4\n";
        const auto index = parseFrameIndex(listing);
        QVERIFY(index);
        QCOMPARE(index->tickNum, qint64(1001));
        QCOMPARE(index->tickDen, qint64(30000));
        QCOMPARE(int(index->packets.size()), 3);
        QVERIFY(index->packets[0].key && !index->packets[1].key && index->packets[2].hidden);
        QCOMPARE(index->packets[1].pts, qint64(2));
        // Frame 31 of 29.97 starts at 1.034367 s: written to the microsecond, ffmpeg's unit.
        QCOMPARE(tickSeconds(*index, 31), QString("1.034367"));
        QVERIFY(!parseFrameIndex("0, 0, 0, 1, 2, 0x0\n"));
    }

    // The listing around a span cuts it as the whole file's listing does, with a fraction of
    // the packets: in the middle, from a keyframe, to the end of the file, at other rates;
    // near the start, and for MPEG-TS, it is the whole listing.
    void aSpanIsCutAsTheWholeListingCutsIt_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("variable");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<bool>("fewer");
        QTest::newRow("middle") << "twelve.mp4"
                                << "25" << false << qint64(5010) << qint64(7990) << true;
        QTest::newRow("from a keyframe") << "twelve.mp4"
                                         << "25" << false << qint64(4800) << qint64(5270) << true;
        QTest::newRow("to the end") << "twelve.mp4"
                                    << "25" << false << qint64(6000) << qint64(12000) << true;
        QTest::newRow("near the start") << "twelve.mp4"
                                        << "25" << false << qint64(1500) << qint64(4000) << false;
        QTest::newRow("29.97") << "twelve-2997.mp4"
                               << "30000/1001" << false << qint64(5005) << qint64(8008) << true;
        QTest::newRow("variable") << "twelve-vfr.mp4"
                                  << "25" << true << qint64(5000) << qint64(8000) << true;
        QTest::newRow("MPEG-TS, listed whole")
            << "twelve.ts"
            << "25" << false << qint64(5010) << qint64(7990) << false;
    }
    void aSpanIsCutAsTheWholeListingCutsIt() {
        QFETCH(QString, name);
        QFETCH(QString, rate);
        QFETCH(bool, variable);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(bool, fewer);
        QString path = QDir(dir()).filePath(name);
        if (!QFile::exists(path))
            path = orvane::testing::makeNumberedVideo(dir(), name, rate, variable, 12.0);
        QVERIFY(!path.isEmpty());
        const auto whole = orvane::testing::await(videoFrames(path));
        const auto around =
            orvane::testing::await(videoFramesAround(path, TimeMs(start), TimeMs(end)));
        QVERIFY(whole && around);
        QCOMPARE(around->tickNum, whole->tickNum);
        QCOMPARE(around->tickDen, whole->tickDen);
        QCOMPARE(around->packets.size() < whole->packets.size(), fewer);
        const auto expected = frameCut(*whole, TimeMs(start), TimeMs(end));
        const auto cut = frameCut(*around, TimeMs(start), TimeMs(end));
        QVERIFY(expected && cut);
        QCOMPARE(cut->first, expected->first);
        QCOMPARE(cut->until, expected->until);
        QCOMPARE(cut->lastFrame - cut->firstFrame, expected->lastFrame - expected->firstFrame);
        QCOMPARE(cut->copyPackets, expected->copyPackets);
    }

private:
    orvane::testing::IsolatedEnv env;
    QString dir() {
        const QString d = env.path("media");
        QDir().mkpath(d);
        return d;
    }
};

QTEST_GUILESS_MAIN(VideoFramesTest)
#include "video_frames_test.moc"

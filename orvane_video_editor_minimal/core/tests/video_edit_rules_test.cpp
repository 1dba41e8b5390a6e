/*
 * Follows a set of edit choices through the editor's logic: read from a JSON draft, written back,
 * turned into an ffmpeg filter chain, and judged for what saving must do. Most tests start from
 * the choices of a freshly opened video and change one thing, so a failing row points at one rule.
 * File lookups go through a passed-in predicate, which keeps the disk out of it. The later tests
 * cover time readouts, trim and shape choices, the layout of the controls, and the words picture,
 * where real pixels are drawn and measured.
 */
#include "orvane_video_editor_minimal/core/video_edit_draft.h"
#include "orvane_video_editor_minimal/core/video_edit_state.h"
#include "orvane_video_editor_minimal/core/words_picture.h"

#include <QPainter>
#include <QTest>

using namespace orvane::video;
using orvane::edit::CropRect;
using orvane::media::DraftDocument;
using namespace std::chrono_literals;

// Needed for the table columns of these types, which Qt Test keeps in QVariant.
Q_DECLARE_METATYPE(orvane::video::VideoEditChoices)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

constexpr TimeMs kLength{10000};

// The document a page with these choices would keep, read back for the same video.
VideoEditChoices roundTrip(const VideoEditChoices& c) {
    // Dereferencing draftOf needs choices with a trim, since it gives nothing for a video not yet
    // opened. The predicate accepts every path, so a song survives the reading whether or not it
    // exists on disk.
    return readDraft(*draftOf(c), kLength, [](const QString&) { return true; });
}

// The untouched state: the trim spans the whole video. This differs from a default
// VideoEditChoices, which has no trim and stands for a video that is not open yet.
VideoEditChoices opened() {
    VideoEditChoices c;
    c.trim = TimeSpan{0ms, kLength};
    return c;
}

} // namespace

// The editor's widget-free rules: the draft document, the shape chain, what Done must do, and
// the words picture.
class VideoEditRulesTest : public QObject {
    Q_OBJECT

private slots:
    void draftReading_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<VideoEditChoices>("expected");

        VideoEditChoices base = opened();
        QTest::newRow("not an object") << "[1,2]" << base;
        QTest::newRow("empty") << "{}" << base;

        // Builds a row's expected value by applying one change to fresh opened choices, so
        // whatever the row does not mention must come out at its default.
        auto with = [&](auto change) {
            VideoEditChoices c = opened();
            change(c);
            return c;
        };
        // Times may be stored with a fraction; 1200.4 is read as 1200 whole milliseconds.
        QTest::newRow("trim read") << R"({"start": 1200.4, "end": 8000})" << with([](auto& c) {
            c.trim = TimeSpan{1200ms, 8000ms};
        });
        // The end is raised to the start rather than the two being swapped, which leaves an empty
        // span at 5000 ms.
        QTest::newRow("end before start loads end = start")
            << R"({"start": 5000, "end": 3000})" << with([](auto& c) {
                   c.trim = TimeSpan{5000ms, 5000ms};
               });
        // Both times lie past the 10000 ms video and are held at its end.
        QTest::newRow("made for a longer video")
            << R"({"start": 12000, "end": 30000})" << with([](auto& c) {
                   c.trim = TimeSpan{kLength, kLength};
               });
        // Wrong types are not converted: the text "1000" is no number, the text "true" is not
        // true, and 0 is not false. Each key falls back to its own default.
        QTest::newRow("times of the wrong type")
            << R"({"start": "1000", "end": null, "mute": "true", "keepSound": 0})" << base;
        // The values are held to 0 and 10000 ms. A double this large does not fit an integer, and
        // converting it unchecked is undefined behaviour in C++.
        QTest::newRow("huge numbers stay in the video")
            << R"({"start": -1e300, "end": 1e300})" << base;
        QTest::newRow("mute only when true")
            << R"({"mute": true})" << with([](auto& c) { c.mute = true; });
        QTest::newRow("keepSound off only when false")
            << R"({"keepSound": false})" << with([](auto& c) { c.keepSound = false; });
        QTest::newRow("mirror by name")
            << R"({"mirror": "vertical"})" << with([](auto& c) { c.mirror = Mirror::vertical; });
        QTest::newRow("a mirror of no name loads none") << R"({"mirror": "sideways"})" << base;
        // Quarter turns wrap at four: 7 = 4 + 3, and likewise 5 = 4 + 1 in the next row.
        QTest::newRow("turns 7 are 3") << R"({"turns": 7})" << with([](auto& c) { c.turns = 3; });
        QTest::newRow("turns 5 are 1") << R"({"turns": 5})" << with([](auto& c) { c.turns = 1; });
        // The JSON parser tells 1.0 from 1, and only a whole-number value is taken as turns.
        QTest::newRow("turns as a real are 0") << R"({"turns": 1.0})" << base;
        // The draft keeps left, top, width and height, while CropRect holds edges: right = 0.2 +
        // 0.5 = 0.7 and bottom = 0.1 + 0.6 = 0.7.
        QTest::newRow("crop of four") << R"({"crop": [0.2, 0.1, 0.5, 0.6]})" << with([](auto& c) {
            c.crop = CropRect{0.2, 0.1, 0.7, 0.7};
        });
        QTest::newRow("crop of three loads none") << R"({"crop": [0.2, 0.2, 0.5]})" << base;
        QTest::newRow("crop with a text loads none") << R"({"crop": [0.2, 0.2, 0.5, "x"]})" << base;
        // Done cuts what the crop says: one past the picture's edge, of no size or reversed
        // would make ffmpeg refuse the whole video.
        QTest::newRow("crop past the right edge loads none")
            << R"({"crop": [0.3, 0.1, 0.8, 0.8]})" << base;
        QTest::newRow("crop of no width loads none") << R"({"crop": [0.2, 0.2, 0, 0.5]})" << base;
        QTest::newRow("crop turned inside out loads none")
            << R"({"crop": [0.5, 0.5, -0.3, -0.3]})" << base;
        // Each number is finite by itself, yet the rectangle lies far outside the picture, so a
        // check for infinity alone would not catch it.
        QTest::newRow("crop beyond every number loads none")
            << R"({"crop": [-1e308, 0, 1e308, 1e308]})" << base;
        // 0.1 + 0.9 and 0.3 + 0.7 both come to 1.0: touching the edge is allowed, only passing it
        // is not.
        QTest::newRow("crop to the edge is kept")
            << R"({"crop": [0.1, 0.3, 0.9, 0.7]})" << with([](auto& c) {
                   c.crop = CropRect{0.1, 0.3, 1.0, 1.0};
               });
        // Out-of-range volumes are held to the nearest limit, here 1, unlike a bad crop, which is
        // dropped whole.
        QTest::newRow("song volume held within 0 to 1")
            << R"({"songVolume": 4})" << with([](auto& c) { c.songVolume = 1; });
        QTest::newRow("song volume read")
            << R"({"songVolume": 0.25})" << with([](auto& c) { c.songVolume = 0.25; });
        QTest::newRow("a name without a song is dropped") << R"({"songName": "a.mp3"})" << base;
        QTest::newRow("a song that is gone is dropped with its name")
            << R"({"song": "/gone/a.mp3", "songName": "a.mp3"})" << base;
        QTest::newRow("a song that is there")
            << R"({"song": "/here/a.mp3", "songName": "a.mp3"})" << with([](auto& c) {
                   c.song = "/here/a.mp3";
                   c.songName = "a.mp3";
               });
        // The number 5 as text and the bare "x" are skipped without losing the entries after them.
        // "Hi" gets white, no box, size 1 and the place (0.5, 0.3). For "Yo", 4278190335 is
        // 0xFF0000FF, opaque blue as alpha, red, green, blue, and its place (1.5, -1) is held to
        // (1, 0).
        QTest::newRow("captions: bad entries skipped, missing values defaulted")
            << R"({"captions": [{"text": 5}, "x", {"text": "Hi"},
                  {"text": "Yo", "color": 4278190335, "boxed": true, "size": 2,
                   "x": 1.5, "y": -1}]})"
            << with([](auto& c) {
                   c.captions.push_back(
                       PictureWords{{"Hi", QColor::fromRgba(0xFFFFFFFF), false, 1.0}, {0.5, 0.3}});
                   c.captions.push_back(
                       PictureWords{{"Yo", QColor::fromRgba(0xFF0000FF), true, 2.0}, {1.0, 0.0}});
               });
        // Present but empty differs from absent: an empty list counts as a change when Done is
        // clicked, as whatDoneMustDo checks.
        QTest::newRow("spoken: an empty list is present")
            << R"({"spoken": []})" << with([](auto& c) { c.spoken.emplace(); });
        QTest::newRow("spoken: bad lines skipped")
            << R"({"spoken": [{"start": 0, "end": 900, "text": "a"}, {"start": 1.5}]})"
            << with([](auto& c) {
                   c.spoken = std::vector<orvane::ffmpeg::CaptionLine>{{0ms, 900ms, "a"}};
               });
        QTest::newRow("spoken not a list is none") << R"({"spoken": {}})" << base;
    }
    void draftReading() {
        QFETCH(QString, json);
        QFETCH(VideoEditChoices, expected);
        // Stands in for the disk: paths under /here/ exist and all others are gone.
        const auto exists = [](const QString& path) { return path.startsWith("/here/"); };
        const VideoEditChoices read =
            readDraft(DraftDocument::parse(json.toStdString()), kLength, exists);
        QCOMPARE(read.trim, expected.trim);
        QCOMPARE(read.mute, expected.mute);
        QCOMPARE(read.mirror, expected.mirror);
        QCOMPARE(read.turns, expected.turns);
        // Presence is compared before the crop is opened. QCOMPARE leaves the test on a mismatch,
        // so when `read` has a crop below, `expected` has one too. The edges are compared one by
        // one because QCOMPARE allows doubles a tiny rounding difference, as in 0.2 + 0.5 against
        // 0.7.
        QCOMPARE(read.crop.has_value(), expected.crop.has_value());
        if (read.crop) {
            QCOMPARE(read.crop->left, expected.crop->left);
            QCOMPARE(read.crop->right, expected.crop->right);
            QCOMPARE(read.crop->bottom, expected.crop->bottom);
        }
        QCOMPARE(read.song, expected.song);
        QCOMPARE(read.songName, expected.songName);
        QCOMPARE(read.keepSound, expected.keepSound);
        QCOMPARE(read.songVolume, expected.songVolume);
        QCOMPARE(read.captions, expected.captions);
        QCOMPARE(read.spoken, expected.spoken);
    }

    // A song left out on reading because its file is gone is named, so the page can say so.
    void aGoneSongIsNamed_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<std::optional<QString>>("gone");
        QTest::newRow("there") << R"({"song": "/here/a.mp3", "songName": "A"})"
                               << std::optional<QString>();
        QTest::newRow("gone, by its name")
            << R"({"song": "/gone/a.mp3", "songName": "A"})" << std::optional<QString>("A");
        // Without a kept name the last part of the path is used.
        QTest::newRow("gone, no name kept")
            << R"({"song": "/gone/b.mp3"})" << std::optional<QString>("b.mp3");
        QTest::newRow("no song") << R"({"songName": "A"})" << std::optional<QString>();
        // A song that is not text names no file, so nothing is reported as gone.
        QTest::newRow("a song that is no text") << R"({"song": 5})" << std::optional<QString>();
    }
    void aGoneSongIsNamed() {
        QFETCH(QString, json);
        QFETCH(std::optional<QString>, gone);
        const auto exists = [](const QString& path) { return path.startsWith("/here/"); };
        const DraftDocument document = DraftDocument::parse(json.toStdString());
        // goneSong needs both sides: the document still names the song, and the choices read from
        // it show whether the song was kept.
        QCOMPARE(goneSong(document, readDraft(document, kLength, exists)), gone);
    }

    // Sets each key the draft can hold to something other than its default, so one lost in writing
    // or reading makes the final comparison fail. The fractions, such as 0.125 and 0.75, are exact
    // in binary, so subtracting and adding edges brings back the same values.
    void draftKeepsEveryChoiceInItsOrder() {
        VideoEditChoices c = opened();
        c.trim = TimeSpan{1500ms, 9000ms};
        c.mute = true;
        c.mirror = Mirror::selfie;
        c.turns = 3;
        c.crop = CropRect{0.25, 0.125, 0.75, 0.875};
        c.song = "/music/a.mp3";
        c.songName = "a.mp3";
        c.keepSound = false;
        c.songVolume = 0.5;
        c.captions.push_back(
            PictureWords{{"Hello", QColor::fromRgba(0xFF1E88E5), true, 1.5}, {0.25, 0.75}});
        c.spoken = std::vector<orvane::ffmpeg::CaptionLine>{{100ms, 900ms, "spoken"}};

        const DraftDocument written = *draftOf(c);
        std::vector<std::string> keys;
        for (const auto& [key, value] : written.items())
            keys.push_back(key);
        // The written order is part of the format and is not alphabetical, so the document has to
        // keep keys in the order they were added.
        const std::vector<std::string> order{"start",     "end",        "mute",     "mirror",
                                             "turns",     "crop",       "song",     "songName",
                                             "keepSound", "songVolume", "captions", "spoken"};
        QCOMPARE(keys, order);
        // Times are written as reals even when whole.
        QVERIFY(written["start"].is_number_float());
        // The colour is one unsigned number with alpha on top; 0xFF1E88E5 is above the signed
        // 32-bit maximum, hence the wide unsigned read.
        QCOMPARE(written["captions"][0]["color"].get<std::uint64_t>(), 0xFF1E88E5u);
        // The third crop value is the width, 0.75 - 0.25 = 0.5, and not the right edge.
        QCOMPARE(written["crop"][2].get<double>(), 0.5);
        QCOMPARE(roundTrip(c), c);

        // Without a crop, a song or spoken lines those keys are left out.
        const DraftDocument plain = *draftOf(opened());
        QVERIFY(!plain.contains("crop") && !plain.contains("song") && !plain.contains("spoken"));
        // Captions are the exception among the lists: the key is written even when there are none.
        QVERIFY(plain.contains("captions") && plain["captions"].empty());
        // Before the video opened there is nothing to keep.
        QVERIFY(!draftOf(VideoEditChoices{}));
    }

    // Builds all 3 x 4 = 12 pairs of mirror and turns. The mirror filter comes first, because
    // flipping before a quarter turn gives a different picture than flipping after it.
    void shapeChain_data() {
        QTest::addColumn<int>("mirror");
        QTest::addColumn<int>("turns");
        QTest::addColumn<QString>("chain");
        const char* mirrors[] = {"", "hflip", "vflip"};
        // Indexed by quarter turns clockwise: transpose=1 is one turn, both flips together are a
        // half turn, and transpose=2 is one turn the other way, the same as three.
        const char* turns[] = {"", "transpose=1", "hflip,vflip", "transpose=2"};
        for (int m = 0; m < 3; ++m)
            for (int t = 0; t < 4; ++t) {
                QStringList parts;
                if (*mirrors[m])
                    parts << mirrors[m];
                if (*turns[t])
                    parts << turns[t];
                // Filters that do nothing are left out, so the plain case is an empty chain.
                // Nothing is simplified either: a horizontal mirror with two turns stays
                // "hflip,hflip,vflip".
                QTest::addRow("mirror %d, %d turns", m, t) << m << t << parts.join(',');
            }
    }
    void shapeChain() {
        QFETCH(int, mirror);
        QFETCH(int, turns);
        QFETCH(QString, chain);
        VideoEditChoices c = opened();
        // The cast ties the table to the enum's numbering: 0 no mirror, 1 hflip, 2 vflip.
        // Reordering Mirror breaks these rows.
        c.mirror = Mirror(mirror);
        c.turns = turns;
        // The full name is needed because this slot has the same name and would hide the function.
        QCOMPARE(orvane::video::shapeChain(c), chain);
        // The crop always comes last, on the mirrored and turned picture.
        c.crop = CropRect{0.1, 0.1, 0.9, 0.9};
        // Width and height are 0.9 - 0.1 = 0.8 of the picture, halved, cut and doubled to stay
        // even: for iw = 642, 513.6 / 2 = 256.8 becomes 256, which gives 512. In a filter chain
        // the comma separates filters, so the expression must contain none of its own.
        const QString crop = "crop=trunc(iw*0.8000/2)*2:trunc(ih*0.8000/2)*2:trunc(iw*0.1000):"
                             "trunc(ih*0.1000)";
        QCOMPARE(orvane::video::shapeChain(c), chain.isEmpty() ? crop : chain + "," + crop);
    }

    // The two answers are separate: `changed` is true for any edit that affects the result,
    // `remade` only for some of them. Mirror, turns, crop and an empty spoken list change the
    // video without asking for `remade`.
    void whatDoneMustDo_data() {
        QTest::addColumn<VideoEditChoices>("choices");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("remade");
        auto with = [](auto change) {
            VideoEditChoices c = opened();
            change(c);
            return c;
        };
        QTest::newRow("nothing") << opened() << false << false;
        // Without a trim the video is not open, so there is nothing to compare and both answers
        // are false.
        QTest::newRow("not open yet") << VideoEditChoices{} << false << false;
        QTest::newRow("mute") << with([](auto& c) { c.mute = true; }) << true << true;
        // One millisecond off either end is enough; there is no tolerance.
        QTest::newRow("start trimmed")
            << with([](auto& c) { c.trim->start = 1ms; }) << true << true;
        QTest::newRow("end trimmed")
            << with([](auto& c) { c.trim->end = kLength - 1ms; }) << true << true;
        QTest::newRow("song") << with([](auto& c) { c.song = "/a.mp3"; }) << true << true;
        // Even a default-made caption counts, since it is the presence of an entry that matters.
        QTest::newRow("words") << with([](auto& c) { c.captions.push_back({}); }) << true << true;
        QTest::newRow("mirror") << with([](auto& c) { c.mirror = Mirror::selfie; }) << true
                                << false;
        QTest::newRow("turns") << with([](auto& c) { c.turns = 2; }) << true << false;
        QTest::newRow("crop") << with([](auto& c) { c.crop = orvane::edit::defaultCrop; }) << true
                              << false;
        QTest::newRow("empty spoken lines")
            << with([](auto& c) { c.spoken.emplace(); }) << true << false;
        // Turning the kept sound off without a song is no edit by itself.
        QTest::newRow("keep sound off alone")
            << with([](auto& c) { c.keepSound = false; }) << false << false;
    }
    void whatDoneMustDo() {
        QFETCH(VideoEditChoices, choices);
        QFETCH(bool, changed);
        QFETCH(bool, remade);
        QCOMPARE(orvane::video::changed(choices, kLength), changed);
        QCOMPARE(orvane::video::remade(choices, kLength), remade);
    }

    // The clock reads minutes, seconds and the frame within that second; the hover text gives the
    // exact time and the frame counted from the start of the video.
    void frameReadout_data() {
        QTest::addColumn<double>("fps");
        QTest::addColumn<TimeMs>("time");
        QTest::addColumn<TimeMs>("length");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("hover");
        const TimeMs six(6000);
        // 1.010 x 25 = 25.25, so frame 25 is on screen; it starts at 1.000 s and is frame 00 of
        // second 1.
        QTest::newRow("25: a second's first frame") << 25.0 << TimeMs(1010) << six << "0:01:00"
                                                    << "0:01.010 \u00b7 frame 25";
        // 1.999 x 25 = 49.975 is cut to 49, which is frame 49 - 25 = 24 of second 1.
        QTest::newRow("25: its last") << 25.0 << TimeMs(1999) << six << "0:01:24"
                                      << "0:01.999 \u00b7 frame 49";
        // Six seconds at 25 hold frames 0 to 149, so the computed 150 is held to 149, frame 24 of
        // second 5. The hover text still shows the unchanged time.
        QTest::newRow("25: the end is the last frame") << 25.0 << TimeMs(6000) << six << "0:05:24"
                                                       << "0:06.000 \u00b7 frame 149";
        // A length of 0 turns that hold off, so a duration of 6 s reads as 6 s and not as one
        // frame less.
        QTest::newRow("25: a length reads whole") << 25.0 << TimeMs(6000) << TimeMs(0) << "0:06:00"
                                                  << "0:06.000 \u00b7 frame 150";
        // At 29.97 the frame on screen at 1.000 s started at 0.968 s: second 0's last.
        QTest::newRow("29.97: across a second")
            << 30000.0 / 1001 << TimeMs(1000) << six << "0:00:29"
            << "0:01.000 \u00b7 frame 29";
        // 1.034 x 29.97 is about 30.99, so frame 30; it starts at about 1.001 s, the first to
        // start within second 1.
        QTest::newRow("29.97: the next second")
            << 30000.0 / 1001 << TimeMs(1034) << six << "0:01:00"
            << "0:01.034 \u00b7 frame 30";
        // 61.050 x 30 = 1831.5 gives frame 1831, one past the 1830 frames of the first 61 seconds.
        QTest::newRow("minutes") << 30.0 << TimeMs(61050) << TimeMs(0) << "1:01:01"
                                 << "1:01.050 \u00b7 frame 1831";
        // Without a usable frame rate no frame can be named, so both texts fall back to the plain
        // time.
        QTest::newRow("no frame rate: milliseconds") << 0.0 << TimeMs(1234) << six << "0:01.234"
                                                     << "0:01.234";
    }
    void frameReadout() {
        QFETCH(double, fps);
        QFETCH(TimeMs, time);
        QFETCH(TimeMs, length);
        QTEST(frameClock(time, fps, length), "clock");
        QTEST(frameHoverText(time, fps, length), "hover");
    }

    void trimAndLabels() {
        // The slider refuses a trim below half a second; the picture follows the moved handle.
        QVERIFY(!movedTrim(TimeSpan{1000ms, 1499ms}));
        // Exactly 500 ms is accepted. The extra parentheses keep the commas inside the braces from
        // splitting the macro's arguments.
        QCOMPARE(movedTrim(TimeSpan{1000ms, 1500ms}), (TimeSpan{1000ms, 1500ms}));
        // Given the trim before and after, the target is whichever handle moved: here the start,
        // in the next line the end.
        QCOMPARE(trimSeekTarget(TimeSpan{0ms, 5000ms}, TimeSpan{200ms, 5000ms}), 200ms);
        QCOMPARE(trimSeekTarget(TimeSpan{0ms, 5000ms}, TimeSpan{0ms, 4000ms}), 4000ms);

        QCOMPARE(trimClock(65433ms), QString("1:05.4"));
        // Tenths are cut and not rounded; rounding 59.999 would give 60.0 seconds.
        QCOMPARE(trimClock(59999ms), QString("0:59.9"));
        QCOMPARE(trimClock(0ms), QString("0:00.0"));
        // There is no hours part: 3725 s is 62 min 5 s.
        QCOMPARE(trimClock(3725000ms), QString("62:05.0"));

        QCOMPARE(spokenLinesText(1), QString("Captions go on when you click Done (1 line)."));
        QCOMPARE(spokenLinesText(0), QString("Captions go on when you click Done (0 lines)."));
        QCOMPARE(rotateButtonLabel(2), QString("Rotate: 180°"));

        // One quarter turn swaps the sides, so 16:9 becomes 9:16.
        QCOMPARE(shownAspect(16.0 / 9, 1, std::nullopt), 9.0 / 16);
        // The crop keeps half the width and the full height: 2.0 x 0.5 / 1 = 1.0.
        QCOMPARE(shownAspect(2.0, 0, CropRect{0, 0, 0.5, 1}), 1.0);
    }

    void shapeChoicesDropTheCropOnlyWhenTheShapeChanges() {
        VideoEditChoices c = opened();
        c.mirror = Mirror::selfie;
        c.turns = 1;
        c.crop = orvane::edit::defaultCrop;
        // Choosing the values already set must leave the crop alone; only a real change of shape
        // makes the crop's place meaningless.
        chooseMirror(c, Mirror::selfie);
        chooseTurns(c, 1);
        QVERIFY(c.crop);
        chooseTurns(c, 2);
        QVERIFY(!c.crop);
        QCOMPARE(c.mirror, Mirror::selfie); // "No rotation" and rotating keep the mirror
        // Set again because the turn above dropped it, so the mirror change is tested on its own.
        c.crop = orvane::edit::defaultCrop;
        chooseMirror(c, Mirror::none);
        QVERIFY(!c.crop);
        QCOMPARE(c.turns, 2);
    }

    void wordsPictureIsCapturedAt1920() {
        std::vector<PictureWords> words{
            PictureWords{{"Hello", Qt::yellow, false, 1.0}, {0.25, 0.75}}};
        // The scale brings the width to 1920 pixels: 1920 / 480 = 4. A picture already wider is
        // not scaled down, so 3840 gives 1 and not 0.5.
        QCOMPARE(wordsPictureScale(QSizeF(480, 270)), 4.0);
        QCOMPARE(wordsPictureScale(QSizeF(3840, 2160)), 1.0);
        QVERIFY(!wordsPicture({}, QSizeF(480, 270)));

        const QByteArray tga = *wordsPicture(words, QSizeF(480, 270));
        // A char may be signed, so each byte goes through quint8 before it is joined into a
        // number.
        const auto byte = [&](int i) { return int(quint8(tga[i])); };
        // A TGA header is 18 bytes long, with the width in bytes 12 and 13 and the height in 14
        // and 15, low byte first. The size check below then means four bytes a pixel,
        // uncompressed, with nothing after the pixels.
        QCOMPARE(byte(12) | byte(13) << 8, 1920);
        QCOMPARE(byte(14) | byte(15) << 8, 1080);
        QCOMPARE(tga.size(), 18 + 1920 * 1080 * 4);

        // The words sit around (0.25, 0.75) of the picture and nowhere else; outside them it
        // stays fully transparent.
        const QImage layer = wordsLayer(words, QSizeF(480, 270), 4.0);
        QCOMPARE(layer.format(), QImage::Format_RGBA8888);
        QRect inked;
        // Looks at every second pixel in both directions, which is fast and still finds the inked
        // area to within a pixel or so.
        for (int y = 0; y < layer.height(); y += 2)
            for (int x = 0; x < layer.width(); x += 2)
                if (qAlpha(layer.pixel(x, y)) > 0)
                    inked |= QRect(x, y, 1, 1);
        QVERIFY(!inked.isEmpty());
        // The expected centre is 0.25 x 1920 = 480 across and 0.75 x 1080 = 810 down; the 24
        // pixels allow for the uneven shape of the letters.
        QVERIFY2(std::abs(inked.center().x() - 480) < 24,
                 qPrintable(QString::number(inked.center().x())));
        QVERIFY(std::abs(inked.center().y() - 810) < 24);
        QVERIFY(inked.width() < 960 && inked.height() < 300);
    }

    // The preview's kept words picture: laid at its place on a clear layer it is the layer
    // the words picture is made from, and it is drawn again only when the words, the size or
    // the scale change.
    void keptWordsAreTheWordsDrawnOncePerChange_data() {
        QTest::addColumn<double>("scale");
        QTest::newRow("one pixel a pixel") << 1.0;
        QTest::newRow("a high-density screen") << 2.0;
    }
    void keptWordsAreTheWordsDrawnOncePerChange() {
        QFETCH(double, scale);
        std::vector<PictureWords> words{PictureWords{{"Hello", Qt::yellow, false, 1.0}, {0.25, 0.75}},
                                   PictureWords{{"there", Qt::red, true, 1.4}, {0.6, 0.2}}};
        const QSizeF shown(480, 270);
        WordsCache cache;
        const QImage picture = cache.picture(words, shown, scale);
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.devicePixelRatio(), scale);
        QVERIFY(picture.width() < 480 * scale * 0.8); // only the words' pixels are kept

        // The image has the screen's real pixels, 960 x 540 at scale 2. With the pixel ratio set,
        // the painter works in the 480 x 270 units that cache.at() uses, so the cached picture
        // lands at its place and is not enlarged.
        QImage laid(QSize(480, 270) * scale, QImage::Format_ARGB32_Premultiplied);
        laid.setDevicePixelRatio(scale);
        laid.fill(Qt::transparent);
        {
            QPainter p(&laid);
            p.drawImage(cache.at(), picture);
        }
        // Both images are brought to the same pixel format before they are compared.
        const QImage direct =
            wordsLayer(words, shown, scale).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Counts pixels whose opacity differs by more than 1 of 255, which leaves room for
        // rounding in the premultiplied format; not one may differ by more.
        int differing = 0;
        for (int y = 0; y < direct.height(); ++y)
            for (int x = 0; x < direct.width(); ++x)
                if (qAbs(qAlpha(direct.pixel(x, y)) - qAlpha(laid.pixel(x, y))) > 1)
                    ++differing;
        QCOMPARE(differing, 0);

        // QImage's cacheKey identifies the image's content, so an equal key shows that the picture
        // was reused and a new one that it was drawn again.
        const qint64 kept = picture.cacheKey();
        QCOMPARE(cache.picture(words, shown, scale).cacheKey(), kept);
        words[0].position = {0.3, 0.75};
        const qint64 moved = cache.picture(words, shown, scale).cacheKey();
        QVERIFY(moved != kept);
        // Compared with `moved`, the picture the cache held just before, so only the new size can
        // be the cause.
        QVERIFY(cache.picture(words, QSizeF(640, 360), scale).cacheKey() != moved);
        QVERIFY(cache.picture({}, shown, scale).isNull());
    }

    // The controls go where they leave the larger picture: beside it when the window is wide
    // enough, else under it, as tall as they need and at most 45 % of the page.
    void panelPlaces_data() {
        QTest::addColumn<QSize>("page");
        QTest::addColumn<double>("aspect");
        QTest::addColumn<int>("wanted");
        QTest::addColumn<bool>("beside");
        QTest::addColumn<int>("height");
        // Beside the picture the height is not used and is reported as 0.
        QTest::newRow("laptop, wide picture") << QSize(1280, 664) << 16.0 / 9 << 500 << true << 0;
        // The limit is 45 % of 664 = 298.8, cut to 298, which is less than the 500 wanted.
        QTest::newRow("narrow window") << QSize(600, 664) << 16.0 / 9 << 500 << false << 298;
        QTest::newRow("short controls, no empty band")
            << QSize(600, 900) << 16.0 / 9 << 200 << false << 200;
        // Here the limit is 630, so the controls get the full 500 they want.
        QTest::newRow("tall window, wide picture")
            << QSize(900, 1400) << 16.0 / 9 << 500 << false << 500;
        QTest::newRow("an upright picture in a wide window")
            << QSize(1280, 664) << 9.0 / 16 << 500 << true << 0;
        // 45 % of 400 is 180, less than the 300 wanted.
        QTest::newRow("too narrow to share") << QSize(790, 400) << 4.0 << 300 << false << 180;
    }
    void panelPlaces() {
        QFETCH(QSize, page);
        QFETCH(double, aspect);
        QFETCH(int, wanted);
        QFETCH(bool, beside);
        QFETCH(int, height);
        // The caller works out the 45 % limit and passes it in, so panelPlace itself is handed a
        // pixel count.
        const PanelPlace place = panelPlace(page, aspect, 80, wanted, int(page.height() * 0.45));
        QCOMPARE(place.beside, beside);
        QCOMPARE(place.height, height);
    }

    void boxedWordsFillTheirBox() {
        const PictureWords boxed{{"Boxed", QColor(0xE5, 0x39, 0x35), true, 1.0}, {0.5, 0.5}};
        const QSizeF shown(400, 300);
        const QRectF box = wordsBox(boxed, shown);
        // The position names the centre of the box: 0.5 x 400 = 200 and 0.5 x 300 = 150.
        QVERIFY(std::abs(box.center().x() - 200) < 1 && std::abs(box.center().y() - 150) < 1);
        const QImage layer = wordsLayer({boxed}, shown, 1.0);
        // Just inside the box's left edge, past the rounded corner: the box colour, opaque.
        const QRgb edge = layer.pixel(QPoint(int(box.left()) + 3, int(box.center().y())));
        QCOMPARE(qAlpha(edge), 255);
        QCOMPARE(qRed(edge), 0xE5);
        // Long words wrap within 0.9 of the picture's width.
        const PictureWords longWords{{QString("word ").repeated(40), Qt::white, false, 1.0},
                                     {0.5, 0.5}};
        // 200 characters would run far past a 400-wide picture on one line, so staying within 360
        // shows that they wrapped; the extra 0.5 allows for rounding.
        QVERIFY(wordsBox(longWords, shown).width() <= 0.9 * 400 + 0.5);
    }
};

// Drawing text needs Qt's font system and therefore an application object, which this macro
// creates and QTEST_APPLESS_MAIN does not.
QTEST_MAIN(VideoEditRulesTest)
#include "video_edit_rules_test.moc"

#include "orvane_ffmpeg/ffmpeg_runner.h"
#include "orvane_media/caption_picture.h"
#include "orvane_media/media_drafts.h"
#include "orvane_ui/app_bar.h"
#include "orvane_ui/app_frame.h"
#include "orvane_ui/modal.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/text_entry_sheet.h"
#include "orvane_ui/text_field.h"
#include "orvane_video_editor_minimal/caption_widgets.h"
#include "orvane_video_editor_minimal/core/video_edit_draft.h"
#include "orvane_video_editor_minimal/edit_video.h"
#include "orvane_video_editor_minimal/video_edit_page.h"
#include "orvane_video_editor_minimal/video_edit_widgets.h"
#include "platform/file_chooser/file_chooser.h"
#include "platform/settings/settings_store.h"
#include "testing/await.h"
#include "testing/isolated_env.h"
#include "testing/media_fixtures.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace orvane;
using namespace orvane::video;
using namespace std::chrono_literals;
using orvane::testing::await;
using orvane::testing::spinUntil;
using Lines = std::vector<CaptionLine>;

Q_DECLARE_METATYPE(Lines)

namespace {

QCoro::Task<> run(QCoro::Task<std::optional<edit::EditResult<QString>>> task,
                  std::shared_ptr<std::optional<QString>> result) {
    const auto done = co_await std::move(task);
    *result = done ? done->value : QString();
}

// One frame of a video at `seconds`, as ffmpeg decodes it.
QImage frameOf(const QString& video, double seconds, const QString& png) {
    if (!orvane::testing::runFfmpeg(
            {"-ss", QString::number(seconds), "-i", video, "-frames:v", "1", png}))
        return {};
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// Mean difference of the colour channels of two pictures over `area`.
double meanDifference(const QImage& a, const QImage& b, const QRect& area) {
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * area.width() * area.height());
}

Lines draftLines(const QString& source) {
    const auto draft = await(media::MediaDrafts::instance().load(kVideoEditor, source));
    if (!draft || !draft->contains("spoken"))
        return {{-1ms, -1ms, "no spoken lines kept"}};
    return media::captionLinesFromJson((*draft)["spoken"]);
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The captions panel on the real page: lines made, changed, moved and removed as a user does,
// the preview drawn by the burn-in's picture maker, and SubRip files in and out.
class VideoCaptionsTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;
    QString dir;
    QString video;
    std::unique_ptr<ui::AppFrame> frame;
    platform::ScriptedFileChooser* files = nullptr;

    std::shared_ptr<std::optional<QString>> result;

    VideoEditPage* open() {
        result = std::make_shared<std::optional<QString>>();
        run(editVideo(frame->navigator(), video), result);
        auto* page = qobject_cast<VideoEditPage*>(frame->navigator()->topPage());
        if (!page || !spinUntil([&] { return page->isOpen() || page->state().error; }, 20000))
            return nullptr;
        // The picture size comes from ffprobe just before the draft is read.
        spinUntil([&] { return page->burntSize() == QSize(320, 180); }, 5000);
        return page;
    }
    template <typename T> T* find() const {
        for (T* w : frame->findChildren<T*>())
            if (w->isVisible())
                return w;
        return nullptr;
    }
    QAbstractButton* button(const QString& name) const {
        for (QAbstractButton* b : frame->findChildren<QAbstractButton*>())
            if (b->isVisible() && (b->accessibleName() == name || b->text() == name))
                return b;
        return nullptr;
    }
    void tap(const QString& name) {
        QVERIFY2(spinUntil([&] { return button(name) != nullptr; }), qPrintable(name));
        QTest::mouseClick(button(name), Qt::LeftButton);
    }
    void answerText(const QString& text) {
        QVERIFY(spinUntil([&] { return find<ui::TextEntrySheet>() != nullptr; }));
        auto* sheet = find<ui::TextEntrySheet>();
        sheet->field()->setPlainText(text);
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    }
    void seek(VideoEditPage* page, TimeMs to) {
        await(page->player()->seekTo(to));
        QVERIFY(spinUntil([&] { return page->player()->position() == to; }, 3000));
        QTest::qWait(20);
    }
    // The preview must be exactly the burn-in's own strip for these words at the burnt size,
    // and actually on the screen in the lower part of the picture.
    void previewShows(VideoEditPage* page, const QString& words) {
        CaptionLayer* layer = page->picture()->captions();
        QVERIFY(spinUntil([&] { return !layer->strip().isNull(); }, 3000));
        QCOMPARE(layer->strip(), captionStripImage(words, QSize(320, 180)));
        const QRectF at = layer->stripRect();
        QCOMPARE(qRound(at.bottom()), layer->height());
        QCOMPARE(qRound(at.top()),
                 qRound(layer->height() * media::captionStripTop(320, 180) / 180.0));
        // The white words on their dark box, seen on the grabbed screen.
        const QImage shot = layer->grab().toImage();
        int white = 0;
        for (int y = int(at.top()); y < int(at.bottom()); ++y)
            for (int x = 0; x < shot.width(); ++x)
                white += qGray(shot.pixel(x, y)) > 230 && qAlpha(shot.pixel(x, y)) > 200;
        QVERIFY2(white > 20, qPrintable(QString::number(white)));
    }

private slots:
    void initTestCase() {
        platform::SettingsStore::setInstance(
            std::make_unique<platform::JsonSettingsStore>(env.path("settings.json")));
        ui::ModalEntry::setAnimationsEnabled(false);
        dir = env.path("media");
        QDir().mkpath(dir);
        video = orvane::testing::makeVideo(dir, "talk.mp4", 6.0, true, 320, 180);
        QVERIFY(!video.isEmpty());
    }
    void init() {
        auto chooser = std::make_unique<platform::ScriptedFileChooser>();
        files = chooser.get();
        platform::FileChooser::setInstance(std::move(chooser));
        frame = std::make_unique<ui::AppFrame>();
        frame->resize(900, 1000);
        frame->show();
        frame->navigator()->pushRoute([] { return new QWidget; });
        await(media::MediaDrafts::instance().clear(kVideoEditor, video));
    }
    void cleanup() {
        frame.reset();
        QTest::qWait(20);
    }

    void aLineIsAddedChangedMovedAndRemoved() {
        VideoEditPage* page = open();
        QVERIFY(page && page->isOpen());
        QVERIFY(!page->captionStrip()->isVisible());

        // Added at the play line, three seconds long, with the words typed in the sheet.
        seek(page, 1000ms);
        tap("Add a line");
        answerText("Hello there");
        QVERIFY(spinUntil([&] { return page->state().choices.spoken.has_value(); }));
        QCOMPARE(*page->state().choices.spoken, (Lines{{1000ms, 4000ms, "Hello there"}}));
        QCOMPARE(page->chosenLine(), std::optional<std::size_t>(0));
        QVERIFY(page->captionStrip()->isVisible());
        QVERIFY(spinUntil([&] { return draftLines(video) == *page->state().choices.spoken; }));
        previewShows(page, "Hello there");

        // Out of the line the picture is clear again.
        seek(page, 4500ms);
        QVERIFY(spinUntil([&] { return page->picture()->captions()->strip().isNull(); }));

        // A second line added at 0.2 s ends where the first starts; the list follows.
        seek(page, 200ms);
        tap("Add a line");
        answerText("First words");
        QVERIFY(spinUntil([&] { return page->state().choices.spoken->size() == 2; }));
        QCOMPARE((*page->state().choices.spoken)[0], (CaptionLine{200ms, 1000ms, "First words"}));
        QVERIFY(button(QStringLiteral("0:00.200 – 0:01.000   First words")));

        // Chosen from the list, its words changed with the sheet.
        tap("0:01.000 – 0:04.000   Hello there");
        QCOMPARE(page->chosenLine(), std::optional<std::size_t>(1));
        tap("Change the words");
        answerText("Hello\nagain");
        QVERIFY(
            spinUntil([&] { return (*page->state().choices.spoken)[1].text == "Hello\nagain"; }));
        previewShows(page, "Hello\nagain");

        // Nudged a frame: the start stops at the first line's end, the end moves later.
        const TimeMs frameMs(qRound(1000.0 / page->player()->frameRate()));
        tap("Start a frame earlier");
        QCOMPARE((*page->state().choices.spoken)[1].start, 1000ms);
        tap("End a frame later");
        QCOMPARE((*page->state().choices.spoken)[1].end, 4000ms + frameMs);
        tap("Start a frame later");
        QCOMPARE((*page->state().choices.spoken)[1].start, 1000ms + frameMs);

        // Its end dragged on the strip to 5 s; the picture shows the last frame with the line.
        CaptionStrip* strip = page->captionStrip();
        const int y = strip->height() / 2;
        const QPoint from(qRound(strip->xOf((*page->state().choices.spoken)[1].end)), y);
        const QPoint to(qRound(strip->xOf(5000ms)), y);
        QTest::mousePress(strip, Qt::LeftButton, {}, from);
        QTest::mouseMove(strip, to);
        QTest::mouseRelease(strip, Qt::LeftButton, {}, to);
        const TimeMs end = (*page->state().choices.spoken)[1].end;
        QVERIFY2(std::abs((end - 5000ms).count()) <= 15, qPrintable(QString::number(end.count())));
        QVERIFY(spinUntil([&] { return page->player()->position() == end - 1ms; }, 3000));
        QVERIFY(spinUntil([&] { return draftLines(video) == *page->state().choices.spoken; }));
        previewShows(page, "Hello\nagain");

        // Removed: gone from the page, the preview and the draft.
        tap("Remove the line");
        QCOMPARE(*page->state().choices.spoken, (Lines{{200ms, 1000ms, "First words"}}));
        QVERIFY(spinUntil([&] { return page->picture()->captions()->strip().isNull(); }));
        QVERIFY(spinUntil([&] { return draftLines(video) == *page->state().choices.spoken; }));
        QVERIFY(!button(QStringLiteral("Remove the line")));

        // Inside a line there is no room for another: said, and nothing changes.
        seek(page, 500ms);
        tap("Add a line");
        QVERIFY(page->captionsMessage()->isVisible());
        QVERIFY(page->captionsMessage()->text().startsWith("There is no room for a new line here"));
        QCOMPARE(page->state().choices.spoken->size(), std::size_t(1));
    }

    // The saved video shows the line exactly where and as the preview drew it: the source's
    // frame with the preview's strip laid over it matches the saved frame within the
    // re-encoding's error, and differs from it plainly without the strip.
    void theSavedVideoShowsThePreviewedLine() {
        media::DraftDocument draft = *draftOf([] {
            VideoEditChoices c;
            c.trim = TimeSpan{0ms, 6000ms};
            c.spoken = Lines{{1000ms, 3000ms, "Every player shows these words the same"}};
            return c;
        }());
        media::MediaDrafts::instance().save(kVideoEditor, video, draft);
        VideoEditPage* page = open();
        QVERIFY(page && page->isOpen());
        seek(page, 1500ms);
        previewShows(page, "Every player shows these words the same");
        const QImage strip = page->picture()->captions()->strip();

        QTest::mouseClick(page->doneButton()->button(), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return result->has_value(); }, 60000));
        const QString saved = **result;
        QVERIFY(!saved.isEmpty() && saved != video);

        const QImage burnt = frameOf(saved, 1.52, QDir(dir).filePath("burnt.png"));
        QImage expected = frameOf(video, 1.52, QDir(dir).filePath("source.png"));
        QCOMPARE(burnt.size(), QSize(320, 180));
        const QImage plain = expected.copy();
        const int top = media::captionStripTop(320, 180);
        {
            QPainter painter(&expected);
            painter.drawImage(0, top, strip);
        }
        const QRect area(0, top, 320, 180 - top);
        const double withStrip = meanDifference(burnt, expected, area);
        const double without = meanDifference(burnt, plain, area);
        QVERIFY2(withStrip < 6 && without > 4 * withStrip,
                 qPrintable(QString("%1 %2").arg(withStrip).arg(without)));
    }

    // Stop while Done burns the lines in stops every run of that step, the ones side by side
    // too: the page is back as it was within a few seconds, nothing of the user's is written
    // over and the draft is the same.
    void aDoneStoppedWhileBurningEndsAtOnceAndChangesNothing() {
        // Five minutes of a large picture, made cheaply: a short clip repeated by a copy. Its
        // burn-in takes far longer than the stop may.
        const QString clip = orvane::testing::makeVideo(dir, "clip.mp4", 10.0, true, 1920, 1080);
        QVERIFY(!clip.isEmpty());
        const QString longVideo = QDir(dir).filePath("lecture.mp4");
        QVERIFY(orvane::testing::runFfmpeg(
            {"-stream_loop", "29", "-i", clip, "-c", "copy", longVideo}));
        QVERIFY(QFile::remove(clip));
        const QByteArray source = fileBytes(longVideo);
        const QStringList folderBefore = QDir(dir).entryList(QDir::Files);
        media::MediaDrafts::instance().save(
            kVideoEditor, longVideo, *draftOf([] {
                VideoEditChoices c;
                c.trim = TimeSpan{0ms, 3600000ms}; // the whole video
                c.spoken = Lines{{1000ms, 290000ms, "All along"}};
                return c;
            }()));
        const QString shortVideo = video;
        video = longVideo;
        VideoEditPage* page = open();
        video = shortVideo;
        QVERIFY(page && page->isOpen());
        auto& runner = ffmpeg::FFmpegRunner::instance();
        const auto draftBefore =
            await(media::MediaDrafts::instance().load(kVideoEditor, longVideo));
        QVERIFY(draftBefore);

        QTest::mouseClick(page->doneButton()->button(), Qt::LeftButton);
        // Burning: the runs are writing minutes.
        QVERIFY(spinUntil([&] { return page->progressBar()->value() > 0; }, 30000));
        QVERIFY(runner.runningCount() > 0);
        QTest::mouseClick(page->stopButton(), Qt::LeftButton);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(spinUntil([&] { return !page->state().busy && runner.runningCount() == 0; }, 5000));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!page->state().error);
        QVERIFY(!result->has_value());
        // Nothing starts again after the stop.
        QTest::qWait(300);
        QCOMPARE(runner.runningCount(), 0);
        QVERIFY(fileBytes(longVideo) == source);
        QCOMPARE(QDir(dir).entryList(QDir::Files), folderBefore);
        QCOMPARE(await(media::MediaDrafts::instance().load(kVideoEditor, longVideo)), draftBefore);
    }

    // A file that cannot be written is said, and the lines stay.
    void anExportThatFailsSaysSo() {
        media::MediaDrafts::instance().save(kVideoEditor, video, *draftOf([] {
                                                VideoEditChoices c;
                                                c.trim = TimeSpan{0ms, 6000ms};
                                                c.spoken = Lines{{100ms, 400ms, "Kept"}};
                                                return c;
                                            }()));
        VideoEditPage* page = open();
        QVERIFY(page && page->isOpen());
        files->answerSave(QDir(dir).filePath("no such folder/out.srt"));
        tap("Export .srt");
        QVERIFY(spinUntil([&] { return page->captionsMessage()->isVisible(); }));
        QVERIFY2(page->captionsMessage()->text().startsWith("Could not save \u201cout.srt\u201d: "),
                 qPrintable(page->captionsMessage()->text()));
        QCOMPARE(*page->state().choices.spoken, (Lines{{100ms, 400ms, "Kept"}}));
    }

    void subRipFiles_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("good") << QByteArray("1\n00:00:00,500 --> 00:00:02,000\nGood morning\n\n"
                                            "2\n00:00:02,040 --> 00:00:05,250\nTwo rows\nof "
                                            "words \xc3\xa9t\xc3\xa9\n\n")
                              << Lines{{500ms, 2000ms, "Good morning"},
                                       {2040ms, 5250ms,
                                        QString::fromUtf8("Two rows\nof words été")}}
                              << QString();
        QTest::newRow("malformed")
            << QByteArray("1\n00:00:00,500 --> 00:00:02,000\nfine\n\n2\n00:00:03 --> 00:00:04,000\n"
                          "bad\n")
            << Lines{{100ms, 400ms, "Kept"}}
            << QStringLiteral("\u201cin.srt\u201d was not taken. Line 6 of the file is not a pair "
                              "of times like 00:00:01,000 --> 00:00:03,500: \u201c00:00:03 --> "
                              "00:00:04,000\u201d.");
    }
    void subRipFiles() {
        QFETCH(QByteArray, file);
        QFETCH(QString, sentence);
        // A line the user had: a good file replaces it (after asking), a bad one leaves it.
        media::DraftDocument draft = *draftOf([] {
            VideoEditChoices c;
            c.trim = TimeSpan{0ms, 6000ms};
            c.spoken = Lines{{100ms, 400ms, "Kept"}};
            return c;
        }());
        media::MediaDrafts::instance().save(kVideoEditor, video, draft);
        VideoEditPage* page = open();
        QVERIFY(page && page->isOpen());
        QCOMPARE(page->state().choices.spoken->size(), std::size_t(1));

        files->answer(orvane::testing::writeFile(dir, "in.srt", file));
        tap("Import .srt");
        if (!sentence.isEmpty()) {
            QVERIFY(spinUntil([&] { return page->captionsMessage()->isVisible(); }));
            QCOMPARE(page->captionsMessage()->text(), sentence);
            QTEST(*page->state().choices.spoken, "lines");
            return;
        }
        tap("OK");
        QVERIFY(spinUntil([&] { return page->state().choices.spoken->size() == 2; }));
        QTEST(*page->state().choices.spoken, "lines");
        QVERIFY(spinUntil([&] { return draftLines(video) == *page->state().choices.spoken; }));
        QVERIFY(!page->captionsMessage()->isVisible());

        // Written back byte for byte, under the video's name, through a file beside it.
        const QString out = QDir(dir).filePath("out.srt");
        files->answerSave(out);
        tap("Export .srt");
        QVERIFY(spinUntil([&] { return QFile::exists(out); }));
        QCOMPARE(files->suggested(), QStringList{"talk.srt"});
        QCOMPARE(fileBytes(out), file);
        QCOMPARE(QDir(dir).entryList({"out.srt*"}, QDir::Files | QDir::Hidden),
                 QStringList{"out.srt"});
    }
};

QTEST_MAIN(VideoCaptionsTest)
#include "video_captions_test.moc"

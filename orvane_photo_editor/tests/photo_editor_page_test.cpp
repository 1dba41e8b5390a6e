/*
 * Drives the photo editor as a user would, in a window with a navigator: editPhoto is started,
 * buttons and sheets are clicked, and the answer is read once the page has closed. Much of the
 * work goes through coroutines and the event loop, so the cases wait with the QTRY macros before
 * they look at a result. They all open the same generated photo, and a finished one is kept on
 * disk under the hash of its bytes; init removes that file so that no case starts from the result
 * of another.
 */
#include "orvane_photo_editor/core/finished_photo.h"
#include "orvane_photo_editor/edit_photo.h"
#include "orvane_photo_editor/photo_editor_page.h"
#include "orvane_ui/tests/modal_testing.h"
#include "orvane_ui/text_entry_sheet.h"
#include "orvane_ui/text_field.h"
#include "platform/image_editor/image_codec.h"
#include "platform/image_editor/view/image_editor.h"
#include "testing/isolated_env.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

using namespace orvane;
using namespace orvane::ui::testing;
using platform::TextBackgroundMode;
using platform::TextLayer;

namespace {

// Made anew at each call, by init as well as by open. Both must give the same bytes, or init would
// forget a different file, so size, colour and quality are fixed. The sides differ so that a
// quarter turn shows in the picture's size.
QByteArray greenPhoto() {
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x80, 0x40));
    return platform::encodeJpeg(image, 90);
}

using Result = std::optional<edit::EditResult<QByteArray>>;

// False when there is no such button, so that the QVERIFY around the call fails there instead of
// the test crashing on a null pointer.
bool click(platform::ImageEditor* editor, const QString& text) {
    QAbstractButton* b = editor->button(text);
    if (!b)
        return false;
    b->click();
    return true;
}

} // namespace

class PhotoEditorPageTest : public QObject {
    Q_OBJECT
    orvane::testing::IsolatedEnv env;

    // Opens the editor over the window's page and waits until the picture is shown.
    static photo::PhotoEditorPage* open(Window& w, Answer<Result>& answer) {
        // The page is looked up right after the start, without a wait, so editPhoto must have
        // pushed it before it first suspends.
        answer = start(photo::editPhoto(w.frame.navigator(), greenPhoto()));
        auto* page = qobject_cast<photo::PhotoEditorPage*>(w.frame.navigator()->topPage());
        if (!page)
            return nullptr;
        QTest::qWait(1);
        // editor() is null while setUp still reads the disk, so it is tested before isReady is
        // asked. After 5 seconds the caller gets null and its QVERIFY fails.
        if (!QTest::qWaitFor([&] { return page->editor() && page->editor()->isReady(); }, 5000))
            return nullptr;
        return page;
    }

private slots:
    // Each case opens the photo as never finished before.
    void init() { photo::forgetFinishedPhoto(greenPhoto()); }

    // Words through the text entry sheet, then changed from boxed to plain; Done hands back
    // a JPEG of the photo.
    void wordsThroughTheSheetAndDone() {
        Window w;
        Answer<Result> answer;
        photo::PhotoEditorPage* page = open(w, answer);
        QVERIFY(page);
        QVERIFY(page->state().ready);
        platform::ImageEditor* editor = page->editor();

        QVERIFY(click(editor, "Text"));
        auto* sheet = w.find<ui::TextEntrySheet>();
        QVERIFY(sheet);
        Window::type("Sale");
        sheet->swatches()[4]->click(); // yellow
        sheet->boxSwitch()->click();
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
        // The layer arrives only after the sheet's coroutine has resumed, hence the wait.
        QTRY_COMPARE(editor->state().layers.size(), 1u);
        TextLayer layer = std::get<TextLayer>(editor->state().layers[0]);
        QCOMPARE(layer.text, QString("Sale"));
        QCOMPARE(layer.backgroundMode, TextBackgroundMode::boxAndColour);
        QCOMPARE(layer.backgroundColour, QColor(0xFFFDD835));
        QCOMPARE(layer.textColour, QColor(Qt::black));

        // Edit: the sheet opens on the layer's choice; unboxed purple gives plain purple words.
        QVERIFY(click(editor, "Edit"));
        // Drops the pointer to the first sheet. The loop below searches again at each try until
        // the new sheet is there.
        sheet = nullptr;
        QTRY_VERIFY((sheet = w.find<ui::TextEntrySheet>()));
        QCOMPARE(sheet->state().boxed, true);
        QCOMPARE(sheet->state().colour, QColor(0xFFFDD835));
        sheet->boxSwitch()->click();
        // Swatch 7 is the purple 0xFF8E24AA expected below.
        sheet->swatches()[7]->click();
        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
        // Waits for the colour, not for the number of layers: that is 1 before and after the
        // change and would not show when the edit has arrived.
        QTRY_COMPARE(std::get<TextLayer>(editor->state().layers[0]).textColour, QColor(0xFF8E24AA));
        layer = std::get<TextLayer>(editor->state().layers[0]);
        QCOMPARE(layer.backgroundMode, TextBackgroundMode::colourOnly);
        QCOMPARE(layer.backgroundColour.alpha(), 0);

        // Cancelling the sheet changes nothing.
        QVERIFY(click(editor, "Edit"));
        sheet = nullptr;
        QTRY_VERIFY((sheet = w.find<ui::TextEntrySheet>()));
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        // Nothing is expected to happen, so there is no condition to wait for; the event loop gets
        // 20 ms in which an unwanted change would show.
        QTest::qWait(20);
        QCOMPARE(std::get<TextLayer>(editor->state().layers[0]), layer);
        // The cancelled edit must not add a step to the history either.
        QCOMPARE(editor->edits().size(), 3u);

        QVERIFY(click(editor, "Done"));
        QTRY_VERIFY(answer->has_value());
        // The outer optional says whether editPhoto has completed, the inner one whether it
        // brought a photo.
        const Result& result = **answer;
        QVERIFY(result.has_value());
        const platform::DecodedPicture out = platform::decodePicture(result->value);
        QCOMPARE(out.image.size(), QSize(640, 480));
        // The editor's page has been popped and only the window's first page is left.
        QCOMPARE(w.frame.navigator()->depth(), 1);
    }

    // In a window 600 px wide the editor fits: the window keeps its width, and in each bar
    // (Paint's above all) every slider lies inside with room to move and every label and
    // button shows its whole text.
    void fitsAWindow600Wide_data() {
        QTest::addColumn<int>("tool"); // none: the main editor
        QTest::newRow("main") << -1;
        QTest::newRow("paint") << int(platform::ImageEditorTool::paint);
        QTest::newRow("crop") << int(platform::ImageEditorTool::cropRotate);
    }
    void fitsAWindow600Wide() {
        QFETCH(int, tool);
        Window w;
        w.frame.resize(600, 800);
        Answer<Result> answer;
        photo::PhotoEditorPage* page = open(w, answer);
        QVERIFY(page);
        platform::ImageEditor* editor = page->editor();
        if (tool >= 0)
            editor->openTool(platform::ImageEditorTool(tool));
        QTest::qWait(1);
        // A layout that needs more room pushes its window wider, so a width still at 600 shows
        // that the bars' minimum widths fit.
        QCOMPARE(w.frame.width(), 600);
        QVERIFY(editor->width() <= 600);
        const QRect inside = editor->rect();
        int sliders = 0;
        for (QWidget* child : editor->findChildren<QWidget*>()) {
            // Hidden widgets may have no valid layout, and popups are windows of their own that
            // need not lie inside the editor.
            if (!child->isVisible() || child->window() != editor->window())
                continue;
            // Children sit at different depths, so each position is brought into the editor's
            // coordinates before it is compared with its rectangle.
            const QRect at(child->mapTo(editor, QPoint(0, 0)), child->size());
            if (auto* slider = qobject_cast<QSlider*>(child)) {
                ++sliders;
                QVERIFY2(inside.contains(at), qPrintable(slider->toolTip()));
                QVERIFY2(slider->width() >= 90, qPrintable(slider->toolTip()));
            } else if (auto* label = qobject_cast<QLabel*>(child);
                       label && !label->text().isEmpty()) {
                // A wrapping label may be narrower than its size hint and still show all its text
                // on more lines.
                if (label->wordWrap())
                    continue;
                QVERIFY2(inside.contains(at), qPrintable(label->text()));
                QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
            } else if (auto* button = qobject_cast<QToolButton*>(child);
                       button && button->toolButtonStyle() != Qt::ToolButtonIconOnly) {
                QVERIFY2(inside.contains(at), qPrintable(button->text()));
                QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
            }
        }
        // Makes sure the loop really met the sliders: two in Paint, one in Crop/Rotate, none in
        // the main editor. Otherwise the checks above could pass by finding nothing.
        QCOMPARE(sliders, tool == int(platform::ImageEditorTool::paint)        ? 2
                          : tool == int(platform::ImageEditorTool::cropRotate) ? 1
                                                                               : 0);
    }

    // Closing without Done gives nothing; finishing twice keeps the last picture.
    void closingAndFinishingTwice() {
        Window w;
        Answer<Result> answer;
        photo::PhotoEditorPage* page = open(w, answer);
        QVERIFY(page);
        QVERIFY(click(page->editor(), "Close"));
        QTRY_VERIFY(answer->has_value());
        // The call has completed, but without a photo, since Done was never pressed.
        QVERIFY(!answer->value().has_value());

        // The same window and answer serve again; the first round finished nothing, so the editor
        // opens on the plain photo.
        page = open(w, answer);
        QVERIFY(page);
        platform::ImageEditor* editor = page->editor();
        editor->openTool(platform::ImageEditorTool::cropRotate);
        editor->turn();
        // The window's back inside Crop/Rotate asks before the turn is taken away.
        QCoro::Task<bool> backInTool = page->mayLeave();
        // Checked without a wait: a QCoro task starts running when it is called, so mayLeave has
        // already asked the editor to close.
        QVERIFY(editor->isAsking());
        QVERIFY(click(editor, "Cancel"));
        QCOMPARE(editor->mode(), platform::ImageEditorMode::cropRotate);
        // Refusing to leave must keep both the tool open and the turn made in it.
        QCOMPARE(editor->state().geometry.turns, 1);
        // Closes the tool with the turn kept, as the size at the end shows.
        editor->closeTool(true);
        // Back from the window asks first, as the editor's own close does.
        QCoro::Task<bool> leaving = page->mayLeave();
        QVERIFY(editor->isAsking());
        QVERIFY(click(editor, "Cancel"));
        QVERIFY(click(editor, "Done"));
        QTRY_VERIFY(answer->has_value());
        const QByteArray turned = answer->value()->value;
        // One quarter turn swaps the sides of the 640 by 480 photo, so the turn has survived both
        // cancelled attempts to leave.
        QCOMPARE(platform::decodePicture(turned).image.size(), QSize(480, 640));
    }
};

QTEST_MAIN(PhotoEditorPageTest)
#include "photo_editor_page_test.moc"

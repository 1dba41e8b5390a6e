/*
 * Opens the menu sheet and the text entry sheet in a test window and answers them with clicks,
 * keys and drags, as a user would. start() hands back a holder that stays empty while the sheet is
 * open. Once it is filled, the value inside is itself optional: empty when the sheet was closed
 * without an answer, otherwise the choice. The tests therefore check first that an answer came,
 * and then what it was. The rules behind the text answers are tested without widgets in
 * text_rules_test.cpp.
 */
#include "modal_testing.h"
#include "orvane_ui/menu_sheet.h"
#include "orvane_ui/text_entry_sheet.h"
#include "orvane_ui/text_field.h"
#include "orvane_ui/typography.h"

#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QSlider>

using namespace orvane::ui;
using namespace orvane::edit;
using namespace orvane::ui::testing;

namespace {

// The string before the flag is the value the sheet answers with. The last row is disabled, which
// the keyboard and click tests rely on.
std::vector<OrvaneMenuItem<QString>> saveAsItems() {
    std::vector<OrvaneMenuItem<QString>> items(3);
    items[0] = {Icon::movieEdit, {}, {}, "MP4", "Video", "mp4", true};
    items[1] = {Icon::audio, {}, {}, "MP3", "Sound only", "mp3", true};
    items[2] = {Icon::photo, {}, {}, "GIF", "Not yet", "gif", false};
    return items;
}

// Drags the sheet's panel down by `dy` from near its top edge, as a finger would.
void dragDown(SheetEntry* entry, int dy) {
    QWidget* panel = entry->sheet();
    // Starts in the middle, 12 pixels below the top edge, and moves in two steps so that the panel
    // sees a drag under way before the release.
    const QPoint from(panel->width() / 2, 12);
    QTest::mousePress(panel, Qt::LeftButton, {}, from);
    QTest::mouseMove(panel, from + QPoint(0, dy / 2));
    QTest::mouseMove(panel, from + QPoint(0, dy));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, from + QPoint(0, dy));
}

} // namespace

class SheetsTest : public QObject {
    Q_OBJECT
private slots:
    void menuSheet_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("answer"); // empty: closed without a choice
        QTest::newRow("tap a row") << "tap 1"
                                   << "mp3";
        QTest::newRow("Enter on the focused row") << "enter"
                                                  << "mp4";
        QTest::newRow("arrow down, Space") << "down space"
                                           << "mp3";
        QTest::newRow("tap outside") << "outside"
                                     << "";
        QTest::newRow("Escape") << "escape"
                                << "";
        QTest::newRow("drag down") << "drag"
                                   << "";
    }
    void menuSheet() {
        QFETCH(QString, how);
        QFETCH(QString, answer);
        Window w;
        auto got = start(showOrvaneMenuSheet(&w.frame, saveAsItems(), "Save as"));
        auto* entry = qobject_cast<SheetEntry*>(w.top());
        // The cast gives null if the top entry is not a sheet, so the entry is tested before it is
        // used.
        QVERIFY(entry && entry->sheet()->hasDragHandle());
        auto* sheet = w.find<OrvaneMenuSheet>();
        QCOMPARE(sheet->tiles().size(), size_t(3));
        QCOMPARE(entry->sheet()->geometry().bottom(), w.frame.rect().bottom()); // from below
        if (how == "tap 1")
            QTest::mouseClick(sheet->tiles()[1], Qt::LeftButton);
        else if (how == "enter")
            Window::key(Qt::Key_Return);
        else if (how == "down space") {
            // The first row has the focus when the sheet opens, as the Enter row shows, so one
            // step down lands on MP3.
            Window::key(Qt::Key_Down);
            Window::key(Qt::Key_Space);
        } else if (how == "outside")
            w.tapOutside();
        else if (how == "escape")
            Window::key(Qt::Key_Escape);
        else
            dragDown(entry, 200);
        QVERIFY(got->has_value());
        // Turns closed without a choice into an empty string, to match the answer column. No item
        // has an empty value, so the two cannot be mixed up.
        QCOMPARE(got->value().value_or(QString()), answer);
    }

    void disabledRowIsFadedAndInert() {
        Window w;
        auto got = start(showOrvaneMenuSheet(&w.frame, saveAsItems(), "Save as"));
        QWidget* gif = w.find<OrvaneMenuSheet>()->tiles()[2];
        QVERIFY(!gif->isEnabled());
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(gif->graphicsEffect());
        QVERIFY(fade);
        QCOMPARE(fade->opacity(), 0.45);
        // The click must leave the sheet open and unanswered, which is checked below once the key
        // has been tried as well.
        QTest::mouseClick(gif, Qt::LeftButton);
        Window::key(Qt::Key_Up); // from the first row round to the last enabled one
        QCOMPARE(QApplication::focusWidget(), w.find<OrvaneMenuSheet>()->tiles()[1]);
        QVERIFY(!got->has_value());
        // A short drag is not a dismissal: the sheet settles back.
        auto* entry = qobject_cast<SheetEntry*>(w.top());
        // Twenty pixels settle back where the 200 in menuSheet() dismiss, so the limit lies
        // between the two.
        dragDown(entry, 20);
        QVERIFY(!got->has_value());
        QCOMPARE(entry->sheet()->geometry(), entry->restingGeometry());
    }

    void textEntryLooksAndAnswer() {
        Window w;
        auto got = start(askForText(&w.frame));
        auto* sheet = w.find<TextEntrySheet>();
        QVERIFY(!sheet->removeButton()); // only when changing text
        // The field takes the focus by itself, which lets the typing below reach it without a
        // click.
        QCOMPARE(QApplication::focusWidget(), sheet->field());
        Window::type("Sale!");
        QTest::mouseClick(sheet->swatches()[4], Qt::LeftButton); // yellow
        QVERIFY(sheet->swatches()[4]->isChecked());
        QVERIFY(!sheet->swatches()[0]->isChecked());
        QCOMPARE(sheet->state().ink(), QColor(0xFFFDD835)); // no box: the colour itself
        QTest::mouseClick(sheet->boxSwitch(), Qt::LeftButton);
        QCOMPARE(sheet->state().ink(), QColor(Qt::black)); // on yellow: black words
        // The field is drawn in the ink, not in the chosen colour, and its style sheet holds that
        // ink as hex with alpha.
        QVERIFY(sheet->field()->styleSheet().contains(QColor(Qt::black).name(QColor::HexArgb)));

        // Keys go to the widget with the focus, which is still not the slider after the clicks
        // above.
        sheet->sizeSlider()->setFocus();
        Window::key(Qt::Key_End); // the slider's top: 3 times
        const double title = Typography::baseSize(TextRole::titleLarge) * Typography::scale();
        // The preview stops growing at 1.6 times the title size, while the answer below still
        // carries the full 3.0.
        QCOMPARE(sheet->field()->font().pixelSize(), qRound(title * 1.6));

        QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
        QVERIFY(got->has_value());
        QCOMPARE(got->value(), std::optional(TextChoice{"Sale!", QColor(0xFFFDD835), true, 3.0}));
    }

    void textEntryButtons_data() {
        QTest::addColumn<bool>("changing");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("gives");
        QTest::addColumn<QString>("words");
        // A false in the gives column means the sheet closes as if cancelled. True with empty
        // words is a real answer: the existing text is to go.
        QTest::newRow("OK on new empty text: as Cancel") << false << "   "
                                                         << "ok" << false << "";
        QTest::newRow("Ctrl+Enter is OK") << false << " Hi "
                                          << "ctrl enter" << true << "Hi";
        QTest::newRow("Enter makes a new line") << false << "a"
                                                << "enter ok" << true << "a";
        QTest::newRow("OK on emptied text") << true << ""
                                            << "ok" << true << "";
        QTest::newRow("Remove") << true << "kept?"
                                << "remove" << true << "";
        QTest::newRow("Cancel") << true << "changed"
                                << "cancel" << false << "";
        QTest::newRow("tap outside") << true << "changed"
                                     << "outside" << false << "";
    }
    void textEntryButtons() {
        QFETCH(bool, changing);
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(bool, gives);
        QFETCH(QString, words);
        Window w;
        // Box on and size 2.0 differ from the false and 1.0 that Remove answers with, so the
        // checks at the end can tell kept values from reset ones.
        const TextChoice old{"Old words", QColor(0xFF1E88E5), true, 2.0};
        auto got = start(askForText(&w.frame, changing ? std::optional(old) : std::nullopt));
        auto* sheet = w.find<TextEntrySheet>();
        QCOMPARE(sheet->removeButton() != nullptr, changing);
        // Clears the old words first, so the field holds only what the row types. On a new text
        // there is nothing to clear.
        sheet->field()->selectAll();
        Window::key(Qt::Key_Delete);
        Window::type(typed);
        if (how == "ok")
            QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
        else if (how == "ctrl enter")
            Window::key(Qt::Key_Return, Qt::ControlModifier);
        else if (how == "enter ok") {
            Window::key(Qt::Key_Return);
            // Return alone belongs to the field. The line break it adds is trimmed off again by
            // OK, so the words are just "a".
            QVERIFY(!got->has_value());
            QCOMPARE(sheet->field()->toPlainText(), typed + "\n");
            QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
        } else if (how == "remove")
            QTest::mouseClick(sheet->removeButton(), Qt::LeftButton);
        else if (how == "cancel")
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        else
            w.tapOutside();
        QVERIFY(got->has_value());
        QCOMPARE(got->value().has_value(), gives);
        // Without a choice there is nothing to look into, and the checks below dereference it.
        if (!gives)
            return;
        QCOMPARE(got->value()->text, words);
        // Remove keeps the colour but drops the box and the size; the other answers given while
        // changing keep the old size of 2.0.
        if (how == "remove")
            QCOMPARE(*got->value(), (TextChoice{"", old.colour, false, 1.0}));
        else if (changing)
            QCOMPARE(got->value()->sizeFactor, old.sizeFactor);
    }

    void emojiGetsItsColourInTheSheet() {
        Window w;
        auto got = start(askForText(&w.frame));
        auto* sheet = w.find<TextEntrySheet>();
        // The U typed after the heart must land behind the added selector, so the cursor has to
        // move past it while typing.
        Window::type(QString("I ") + QChar(0x2764) + "U");
        QCOMPARE(sheet->field()->toPlainText(),
                 QString("I ") + QChar(0x2764) + QChar(0xFE0F) + "U");
        Window::key(Qt::Key_Escape);
        QVERIFY(got->has_value() && !got->value());
    }
};

QTEST_MAIN(SheetsTest)
#include "sheets_test.moc"

/*
 * Opens the modal dialogs in a test window, answers them by mouse and keyboard and checks the
 * answer, the focus and the layout. start() launches a question and returns a handle to its
 * outcome: the outer optional is filled once the question is over, and for text and number
 * questions the inner one is empty if the user gave no answer. Each test builds its own window,
 * starts a question, finds the open dialog's widgets and drives them, so nothing carries over
 * between tests.
 */
#include "modal_testing.h"
#include "orvane_ui/dialogs.h"
#include "orvane_ui/elided_label.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/text_dialog.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

using namespace orvane::ui;
using namespace orvane::ui::testing;

namespace {

const QString heart = QString(QChar(0x2764));
// U+FE0F is invisible and asks for the emoji form of the character before it. textQuestion expects
// it to be added after a typed heart.
const QString vs16 = QString(QChar(0xFE0F));

} // namespace

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Each word in the "how" column picks a branch in confirmAnswers. A word without its own
    // branch ends in the last one, Tab and Enter, so a new way to answer needs a new branch too.
    void confirmAnswers_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answer");
        QTest::newRow("OK") << "ok" << true;
        QTest::newRow("Cancel") << "cancel" << false;
        QTest::newRow("tap outside") << "outside" << false;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("Back key") << "back" << false;
        QTest::newRow("Tab to OK, Enter") << "tab enter" << true;
    }
    void confirmAnswers() {
        QFETCH(QString, how);
        QFETCH(bool, answer);
        Window w;
        auto got = start(orvaneConfirm(&w.frame, "Leave?", "Your changes will be lost."));
        QVERIFY(w.top());
        // The question is open and not yet answered. Without this check, a dialog that answered by
        // itself could pass the rows that expect false.
        QVERIFY(!got->has_value());
        auto* frame = w.find<OrvaneDialogFrame>();
        // The buttons are found by position, Cancel first and OK second, so a change in their
        // order breaks this test.
        QPushButton* cancel = qobject_cast<QPushButton*>(frame->actions()->actions().at(0));
        QPushButton* ok = qobject_cast<QPushButton*>(frame->actions()->actions().at(1));
        QCOMPARE(ok->text(), QString("OK"));
        if (how == "ok")
            QTest::mouseClick(ok, Qt::LeftButton);
        else if (how == "cancel")
            QTest::mouseClick(cancel, Qt::LeftButton);
        else if (how == "outside")
            w.tapOutside();
        else if (how == "escape")
            Window::key(Qt::Key_Escape);
        else if (how == "back")
            Window::key(Qt::Key_Left, Qt::AltModifier);
        else {
            // One Tab has to reach OK. The focus is checked before Return, since otherwise the key
            // could press another button and the failure would be harder to read.
            Window::key(Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), ok);
            Window::key(Qt::Key_Return);
        }
        QVERIFY(got->has_value());
        QCOMPARE(**got, answer);
        QCOMPARE(w.frame.navigator()->depth(), 1); // Back closed the dialog, not the page
        // The answer arrives at once, but the dialog's entry may stay in the overlay a little
        // longer, so its removal is waited for.
        QVERIFY(QTest::qWaitFor([&] { return w.frame.overlay()->entries().empty(); }));
    }

    void pageUnderneathStaysQuiet() {
        Window w;
        QWidget* page = w.frame.navigator()->topPage();
        auto* field = new QLineEdit(page);
        field->show();
        field->setFocus();
        int fired = 0;
        auto* save = new QShortcut(QKeySequence("Ctrl+S"), page);
        connect(save, &QShortcut::activated, [&] { ++fired; });
        // Shows first that the shortcut works with no dialog open; otherwise the unchanged count
        // further down would prove nothing.
        Window::key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(fired, 1);

        auto got = start(askText(&w.frame, "Name", OrvaneTextKind::name, "Save", "Name it"));
        // The dialog is open now, so the page's shortcut must stay silent and the count must
        // remain at 1.
        Window::key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(fired, 0 + 1);
        // Tab goes round the dialog's own controls only.
        auto* dialog = w.find<OrvaneTextDialog>();
        QCOMPARE(QApplication::focusWidget(), dialog->editor());
        Window::key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog->cancelButton());
        Window::key(Qt::Key_Tab); // "Save" is disabled while the name is empty
        QCOMPARE(QApplication::focusWidget(), dialog->editor());
        // With "Save" disabled the ring has two stops, the editor and Cancel, so going backwards
        // from the editor lands on Cancel as well.
        Window::key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), dialog->cancelButton());
        Window::key(Qt::Key_Escape);
        // The outer optional says the question is over, the inner one that there was no answer.
        QVERIFY(got->has_value() && !**got);
        QCOMPARE(QApplication::focusWidget(), field); // the focus goes back where it was
    }

    // An empty error means the input is accepted. The value is compared in those rows only, so 0.0
    // in the others is a filler. Both limits count as valid: 0.2 and 14400 pass, 0.1 and 14400.5
    // don't.
    void numberQuestion_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::addColumn<double>("value");
        QTest::newRow("too short") << "0.1"
                                   << "Use 0.2 to 14400." << 0.0;
        QTest::newRow("shortest") << "0.2"
                                  << "" << 0.2;
        QTest::newRow("longest") << "14400"
                                 << "" << 14400.0;
        QTest::newRow("too long") << "14400.5"
                                  << "Use 0.2 to 14400." << 0.0;
        QTest::newRow("decimal comma") << "1,5"
                                       << "A number." << 0.0;
        // The "s" is dropped while typing and leaves "7", whereas the comma in the row above stays
        // in the field and is reported as an error.
        QTest::newRow("letters never get in") << "7s"
                                              << "" << 7.0;
    }
    void numberQuestion() {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QFETCH(double, value);
        Window w;
        auto got = start(askNumber(&w.frame, "How long does each photo show?"));
        auto* dialog = w.find<OrvaneTextDialog>();
        QCOMPARE(dialog->lineEdit()->text(), QString("5"));
        // The suggested number starts out selected, so typing replaces it. Without the selection,
        // "0.2" would be added to the 5 and give another number.
        QCOMPARE(dialog->lineEdit()->selectedText(), QString("5"));
        QCOMPARE(dialog->confirmButton()->text(), QString("Next"));
        QVERIFY(dialog->errorLabel()->isHidden());

        Window::type(typed); // replaces the selected "5"
        QCOMPARE(dialog->errorLabel()->isVisible(), !error.isEmpty());
        if (!error.isEmpty())
            QCOMPARE(dialog->errorLabel()->text(), error);
        QCOMPARE(dialog->confirmButton()->isEnabled(), error.isEmpty());
        // Pressed even when the button is disabled: Return must obey the same check as the button,
        // or a refused number could still get through.
        Window::key(Qt::Key_Return);
        if (error.isEmpty()) {
            QVERIFY(got->has_value());
            QCOMPARE(**got, value);
        } else {
            QVERIFY(!got->has_value()); // refused: still open, saying why
            QVERIFY(dialog->errorLabel()->isVisible());
            // A refused number must not trap the user. The dialog can still be dismissed, and that
            // counts as no answer.
            w.tapOutside();
            QVERIFY(got->has_value() && !**got);
        }
    }

    // The kind travels through the table as an int and is cast back in textQuestion, so the enum
    // need not be known to Qt's type system.
    void textQuestion_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("allowEmpty");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer");
        QTest::newRow("name trimmed") << int(OrvaneTextKind::name) << false << "  Ada  "
                                      << "Ada";
        // Spaces at the ends are kept here, unlike in a name, since they may belong to the
        // password.
        QTest::newRow("password kept") << int(OrvaneTextKind::password) << false << " pw "
                                       << " pw ";
        // The dash is removed and a "T" put in front, so "12-34" is answered as "T1234".
        QTest::newRow("public PIN") << int(OrvaneTextKind::publicPin) << false << "12-34"
                                    << "T1234";
        // With allowEmpty the answer is an empty string, which differs from no answer: the inner
        // optional is filled.
        QTest::newRow("empty allowed") << int(OrvaneTextKind::plain) << true << ""
                                       << "";
        QTest::newRow("heart typed in a name")
            << int(OrvaneTextKind::name) << false << "a" + heart + "b"
            << "a" + heart + vs16 + "b";
    }
    void textQuestion() {
        QFETCH(int, kind);
        QFETCH(bool, allowEmpty);
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        Window w;
        auto got = start(askText(&w.frame, "hint", OrvaneTextKind(kind), "Save", "Name it",
                                 {.allowEmpty = allowEmpty}));
        Window::type(typed); // key by key: the "b" lands after the heart's selector
        // The keypad's Enter. Other tests use Return, so both keys are covered.
        Window::key(Qt::Key_Enter);
        QVERIFY(got->has_value());
        QCOMPARE(**got, answer);
    }

    // Follows the error through one dialog: hidden at first although the field is empty, shown
    // once typed text has been deleted again, and hidden as soon as there is text.
    void emptyTextIsRefusedOnceTyped() {
        Window w;
        auto got = start(askText(&w.frame, "Type here", OrvaneTextKind::plain, "Add", "Words"));
        auto* dialog = w.find<OrvaneTextDialog>();
        QVERIFY(!dialog->confirmButton()->isEnabled()); // from the start
        QVERIFY(dialog->errorLabel()->isHidden());      // but no telling off yet
        Window::type("a");
        Window::key(Qt::Key_Backspace);
        QVERIFY(dialog->errorLabel()->isVisible());
        QCOMPARE(dialog->errorLabel()->text(), QString("Type something."));
        Window::key(Qt::Key_Return);
        QVERIFY(!got->has_value());
        Window::type("ok");
        QVERIFY(dialog->errorLabel()->isHidden());
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QCOMPARE(got->value(), std::optional<QString>("ok"));
    }

    // The field starts readable, and the tooltip names what the next click will do, not the
    // present state. The change to hidden comes before typing, to show that the answer is the real
    // text and not the dots.
    void passwordEyeFlipsTheField() {
        Window w;
        auto got = start(askText(&w.frame, "", OrvaneTextKind::password, "Unlock", "Password"));
        auto* dialog = w.find<OrvaneTextDialog>();
        QCOMPARE(dialog->lineEdit()->echoMode(), QLineEdit::Normal);
        QCOMPARE(dialog->eyeAction()->toolTip(), QString("Hide"));
        dialog->eyeAction()->trigger();
        QCOMPARE(dialog->lineEdit()->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog->eyeAction()->toolTip(), QString("Show"));
        Window::type("abc");
        Window::key(Qt::Key_Return);
        QCOMPARE(got->value(), std::optional<QString>("abc"));
    }

    void actionsShareARowOrStack_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
        QTest::newRow("three") << 3;
    }
    void actionsShareARowOrStack() {
        QFETCH(int, count);
        Window w;
        std::vector<QWidget*> actions;
        // The lengths differ on purpose: buttons sized by their text would come out unequal and
        // fail the width check.
        const QString labels[] = {"A", "A much longer label", "C"};
        for (int i = 0; i < count; ++i)
            actions.push_back(i % 2 ? outlinedButton(labels[i]) : filledButton(labels[i]));
        auto got = start(orvaneDialog<int>(&w.frame, "Choose", nullptr, actions));
        auto* row = w.find<OrvaneDialogActions>();
        QVERIFY(row);
        // Lets the pending layout run; before that the geometry would not be final.
        QApplication::processEvents();
        const int full = row->width();
        for (int i = 0; i < count; ++i) {
            const QRect r = actions[size_t(i)]->geometry();
            QVERIFY(r.height() >= 48);
            // Three or more buttons are stacked at full width with gaps of 8. QRect::bottom() is
            // top + height - 1, hence the extra 1: a button from 0 to 47 and the next at 56 give
            // 56 - 47 - 1 = 8.
            if (count >= 3) {
                QCOMPARE(r.width(), full);
                if (i > 0)
                    QCOMPARE(r.top() - actions[size_t(i - 1)]->geometry().bottom() - 1, 8);
            } else {
                // One or two buttons share the width, with 12 between them. In a row 300 wide, two
                // get (300 - 12) / 2 = 144 each and a single one gets all 300. One pixel is
                // allowed for rounding.
                QVERIFY(std::abs(r.width() - (full - 12 * (count - 1)) / count) <= 1);
                QVERIFY(std::abs(r.center().y() - actions[0]->geometry().center().y()) <= 1);
            }
        }
        QTest::mouseClick(actions.back(), Qt::LeftButton); // no value given: nothing happens
        QVERIFY(!got->has_value());
        // Closes the dialog that holds the given button. The value is an int because the dialog
        // was opened as orvaneDialog<int>.
        ModalEntry::closeWith(actions.back(), count);
        QCOMPARE(got->value(), std::optional<int>(count));
    }

    void closingTheWindowAnswersNothing() {
        // Held by pointer so that the window can be destroyed while its question is open. The
        // handle outlives it and must then show a finished question with no answer, or the waiting
        // code would never go on.
        auto frame = std::make_unique<AppFrame>();
        frame->show();
        auto got = start(askNumber(frame.get(), "How long?"));
        QVERIFY(!got->has_value());
        frame.reset();
        QVERIFY(got->has_value() && !**got);
        // No window at all: nothing, at once.
        QWidget lonely;
        QVERIFY(start(orvaneConfirm(&lonely, "?", "?"))->has_value());
    }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"

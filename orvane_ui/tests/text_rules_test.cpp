/*
 * Tests the text rules as plain values, with no window or widget. TextQuestion decides which
 * characters a field keeps, which sentence it shows for bad text, and which value it finally
 * gives. OrvaneEmoji and keepOnly() change text and move the cursor, selection and composing range
 * along with it. TextEntryState holds what the text entry sheet knows and turns it into an answer
 * or none. In the tables an empty error means that the text is accepted.
 */
#include "orvane_edit/text_choice.h"
#include "orvane_ui/text_rules.h"

#include <QTest>

using namespace orvane::ui;
using namespace orvane::edit;

// Makes the type known to Qt's meta type system, which carries the lower and upper columns from
// the table to the test.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

const QString heart = QString(QChar(0x2764));
// This selector asks for the coloured emoji form of the character before it; the next one, U+FE0E,
// asks for the plain text form.
const QString vs16 = QString(QChar(0xFE0F));
const QString vs15 = QString(QChar(0xFE0E));

} // namespace

class TextRulesTest : public QObject {
    Q_OBJECT
private slots:
    void errorSentences_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("allowEmpty");
        QTest::addColumn<bool>("decimals");
        QTest::addColumn<std::optional<double>>("lower");
        QTest::addColumn<std::optional<double>>("upper");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        // Kinds travel through the tables as int and are cast back in the test, so the enum itself
        // needs no registration.
        const int number = int(OrvaneTextKind::number);
        const std::optional<double> none;
        const std::optional<double> low = 0.2, high = 14400.0;
        // Both limits are inclusive: 0.1 and 14400.5 are refused, 0.2 and 14400 pass. The sentence
        // names the limits without a trailing .0.
        QTest::newRow("seconds 0.1") << number << false << true << low << high << "0.1"
                                     << "Use 0.2 to 14400.";
        QTest::newRow("seconds 0.2") << number << false << true << low << high << "0.2"
                                     << "";
        QTest::newRow("seconds 14400") << number << false << true << low << high << "14400"
                                       << "";
        QTest::newRow("seconds 14400.5") << number << false << true << low << high << "14400.5"
                                         << "Use 0.2 to 14400.";
        // The input filter lets a comma through, as inputFilters_data() shows, so this is where
        // the user learns that it is not accepted.
        QTest::newRow("decimal comma") << number << false << true << low << high << "1,5"
                                       << "A number.";
        // Spaces count as empty, and a number question refuses empty text even with allowEmpty
        // set.
        QTest::newRow("empty number, even if empty is allowed")
            << number << true << true << low << high << "  "
            << "Type a number.";
        QTest::newRow("two points") << number << false << true << none << none << "1.2.3"
                                    << "A number.";
        QTest::newRow("lone minus") << number << false << true << none << none << "-"
                                    << "A number.";
        // Qt's own number parsing accepts this word, so a successful conversion is not enough to
        // call the text a number.
        QTest::newRow("not a number by name") << number << false << true << none << none << "nan"
                                              << "A number.";
        QTest::newRow("decimal where whole wanted")
            << number << false << false << none << none << "2.5"
            << "A whole number.";
        // With one limit the sentence names only that one; the "Use ... to ..." form needs both.
        QTest::newRow("only upper")
            << number << false << false << none << std::optional(10.0) << "11"
            << "At most 10.";
        QTest::newRow("only lower")
            << number << false << false << std::optional(3.0) << none << "-1"
            << "At least 3.";
        // The kind is plain, but having a lower limit is enough for the text to be checked as a
        // number, and as a whole one since decimals is false.
        QTest::newRow("a limit makes plain text numeric")
            << int(OrvaneTextKind::plain) << false << false << std::optional(1.0) << none << "abc"
            << "A whole number.";
        QTest::newRow("plain empty")
            << int(OrvaneTextKind::plain) << false << false << none << none << "   "
            << "Type something.";
        QTest::newRow("plain empty allowed")
            << int(OrvaneTextKind::plain) << true << false << none << none << ""
            << "";
        // The text is not empty, but it counts as such because only the digits of a public PIN
        // matter.
        QTest::newRow("public PIN without digits")
            << int(OrvaneTextKind::publicPin) << false << false << none << none << "--"
            << "Type something.";
        // Three spaces are nothing for plain text above, but two are something here, since a
        // password is taken as typed.
        QTest::newRow("password of spaces is something")
            << int(OrvaneTextKind::password) << false << false << none << none << "  "
            << "";
    }
    void errorSentences() {
        QFETCH(int, kind);
        QFETCH(bool, allowEmpty);
        QFETCH(bool, decimals);
        QFETCH(std::optional<double>, lower);
        QFETCH(std::optional<double>, upper);
        QFETCH(QString, text);
        QFETCH(QString, error);
        const TextQuestion q{OrvaneTextKind(kind), allowEmpty, decimals, lower, upper};
        QCOMPARE(q.error(text), error);
    }

    void valuesByKind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("name trimmed") << int(OrvaneTextKind::name) << "  Ada Lovelace \n"
                                      << QVariant("Ada Lovelace");
        QTest::newRow("url trimmed")
            << int(OrvaneTextKind::url) << " https://a.b/c " << QVariant("https://a.b/c");
        // The spaces stay: trimming would change the password.
        QTest::newRow("password as typed")
            << int(OrvaneTextKind::password) << " secret " << QVariant(" secret ");
        // Only the digits are kept, with a T put in front. In the next row there are none, and the
        // value is an empty string and not a lone T.
        QTest::newRow("public PIN")
            << int(OrvaneTextKind::publicPin) << "12-34" << QVariant("T1234");
        QTest::newRow("public PIN no digits")
            << int(OrvaneTextKind::publicPin) << "-" << QVariant(QString());
        // The test asks with decimals allowed for every row, yet a text without a fraction still
        // gives an integer.
        QTest::newRow("whole number")
            << int(OrvaneTextKind::number) << " 5 " << QVariant(qlonglong(5));
        QTest::newRow("decimal number") << int(OrvaneTextKind::number) << "0.2" << QVariant(0.2);
    }
    void valuesByKind() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QVariant, value);
        const TextQuestion q{OrvaneTextKind(kind), true, true, {}, {}};
        const QVariant got = q.value(text);
        // Compared on its own because two QVariants holding 5 and 5.0 can compare equal, which
        // would hide a wrong number type.
        QCOMPARE(got.metaType(), value.metaType());
        QCOMPARE(got, value);
    }

    void numberText_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        // Whole values lose their decimal point, and a large one is not written with an exponent.
        QTest::newRow("whole") << 5.0 << "5";
        QTest::newRow("big whole") << 14400.0 << "14400";
        QTest::newRow("fraction") << 0.2 << "0.2";
        QTest::newRow("negative fraction") << -1.25 << "-1.25";
    }
    void numberText() {
        QFETCH(double, x);
        QFETCH(QString, text);
        // The full name is needed because this test function has the same name and would be found
        // first.
        QCOMPARE(orvane::ui::numberText(x), text);
    }

    void inputFilters_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("decimals");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("decimal comma passes") << int(OrvaneTextKind::number) << true << "1,5"
                                              << "1,5";
        // The plus, e and x go, and the point stays because decimals are allowed. A minus is kept
        // wherever it stands; the filter does not judge the order.
        QTest::newRow("letters and signs dropped")
            << int(OrvaneTextKind::number) << true << "+1.5e3x-"
            << "1.53-";
        // Without decimals both the point and the comma go, so 1.5,-2 becomes 15-2.
        QTest::newRow("whole: no point") << int(OrvaneTextKind::number) << false << "1.5,-2"
                                         << "15-2";
        QTest::newRow("pin digits only") << int(OrvaneTextKind::pin) << false << "12-ab3"
                                         << "123";
        QTest::newRow("public PIN digits only") << int(OrvaneTextKind::publicPin) << false << "T 42"
                                                << "42";
        QTest::newRow("name colours emoji")
            << int(OrvaneTextKind::name) << false << "I " + heart << "I " + heart + vs16;
        // Compare the name row above: the same heart gets no selector in plain text.
        QTest::newRow("plain lets all through")
            << int(OrvaneTextKind::plain) << false << "I " + heart << "I " + heart;
    }
    void inputFilters() {
        QFETCH(int, kind);
        QFETCH(bool, decimals);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        const TextQuestion q{OrvaneTextKind(kind), false, decimals, {}, {}};
        const TextFormatter filter = q.inputFilter();
        // An empty filter means that the text is kept as typed. Otherwise it runs on the whole
        // text, with the cursor at its end.
        const QString got = filter ? filter(TextEdit::at(typed, int(typed.size()))).text : typed;
        QCOMPARE(got, kept);
    }

    void filtersKeepTheCursorAfterTheSameCharacter() {
        // Typing a heart between two words: the cursor lands after the added selector.
        const TextEdit typed = TextEdit::at("a" + heart + "b", 2);
        // The cursor stood at 2, right after the heart; the selector takes place 2, so it moves to
        // 3.
        const TextEdit coloured = OrvaneEmoji::format(typed);
        QCOMPARE(coloured.text, "a" + heart + vs16 + "b");
        QCOMPARE(coloured.selectionBase, 3);
        QCOMPARE(coloured.selectionExtent, 3);
        // A selection and a composing range move the same way; positions past the end clamp.
        const TextEdit composing{heart + heart, 0, 9, 1, 2};
        // The text has two characters, so the extent of 9 is clamped to 2 and ends at 4 once both
        // hearts have their selector. The composing range 1 to 2 becomes 2 to 4.
        QCOMPARE(OrvaneEmoji::format(composing),
                 (TextEdit{heart + vs16 + heart + vs16, 0, 4, 2, 4}));
        // Dropped characters pull the cursor back with them.
        const TextEdit digits =
            keepOnly(TextEdit::at("1a2b", 3), [](QChar c) { return c.isDigit(); });
        // The cursor stood after 1a2; one of those three characters was dropped, so it ends at 2.
        // The -1 pair means that there is no composing range.
        QCOMPARE(digits, (TextEdit{"12", 2, 2, -1, -1}));
    }

    void emojiColour_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("coloured");
        QTest::newRow("lone heart") << heart << heart + vs16;
        // A selector that is already there, of either form, is left alone, so colouring a text
        // twice changes nothing more.
        QTest::newRow("heart with selector") << heart + vs16 << heart + vs16;
        QTest::newRow("heart in text form") << heart + vs15 << heart + vs15;
        // The 1 belongs to the keycap mark after it and gets no selector of its own.
        QTest::newRow("keycap") << "1" + QString(QChar(0x20E3)) << "1" + QString(QChar(0x20E3));
        // U+1F3FD is a skin tone, and a selector between the star and the tone would part the two.
        QTest::newRow("star before skin tone")
            << QString(QChar(0x2B50)) + QString::fromUcs4(U"\U0001F3FD")
            << QString(QChar(0x2B50)) + QString::fromUcs4(U"\U0001F3FD");
        // Each symbol gets its own selector while the letter between them gets none.
        QTest::newRow("watch and arrow")
            << QString(QChar(0x231A)) + "x" + QChar(0x2B06)
            << QString(QChar(0x231A)) + vs16 + "x" + QChar(0x2B06) + vs16;
        // U+2600 and U+27BF are inside the coloured range, while U+25FF, one below its start, is
        // not.
        QTest::newRow("edges of the ranges")
            << QString(QChar(0x2600)) + QChar(0x27BF) + QChar(0x25FF)
            << QString(QChar(0x2600)) + vs16 + QChar(0x27BF) + vs16 + QChar(0x25FF);
        QTest::newRow("ordinary text") << "Plain words"
                                       << "Plain words";
        QTest::newRow("emoji outside the list")
            << QString::fromUcs4(U"\U0001F600") << QString::fromUcs4(U"\U0001F600");
    }
    void emojiColour() {
        QFETCH(QString, text);
        QFETCH(QString, coloured);
        const QString got = OrvaneEmoji::colour(text);
        QCOMPARE(got, coloured);
        // QString shares its data between copies, so equal pointers show that no new text was
        // built.
        if (coloured == text) // unchanged text is handed back, not copied
            QCOMPARE(got.constData(), text.constData());
    }

    void onColorAndInk_data() {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("boxed");
        QTest::addColumn<QColor>("ink");
        // On a box the words are black or white, whichever suits the box colour: black on yellow
        // and white, white on blue and black. Without a box the words take the colour itself.
        QTest::newRow("yellow box") << QColor(0xFFFDD835) << true << QColor(Qt::black);
        QTest::newRow("blue box") << QColor(0xFF1E88E5) << true << QColor(Qt::white);
        QTest::newRow("white box") << QColor(Qt::white) << true << QColor(Qt::black);
        QTest::newRow("black box") << QColor(Qt::black) << true << QColor(Qt::white);
        QTest::newRow("yellow, no box") << QColor(0xFFFDD835) << false << QColor(0xFFFDD835);
        QTest::newRow("blue, no box") << QColor(0xFF1E88E5) << false << QColor(0xFF1E88E5);
    }
    void onColorAndInk() {
        QFETCH(QColor, colour);
        QFETCH(bool, boxed);
        QFETCH(QColor, ink);
        // The round brackets keep the commas of the braced list inside one macro argument.
        QCOMPARE(TextChoice({"Hi", colour, boxed, 1.0}).ink(), ink);
    }

    void textEntryButtons_data() {
        QTest::addColumn<bool>("changing");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("gives");
        QTest::addColumn<QString>("words");
        // The words are trimmed in the answer, so spaces alone count as empty.
        QTest::newRow("new text") << false << "  Hello  " << true << "Hello";
        QTest::newRow("new, empty: as Cancel") << false << "" << false << "";
        QTest::newRow("new, spaces only: as Cancel") << false << "   " << false << "";
        // When changing text, emptying it still gives an answer, unlike the new text above: the
        // caller has to hear that the old words are to go.
        QTest::newRow("existing text emptied") << true << "  " << true << "";
        QTest::newRow("existing text changed") << true << "Bye " << true << "Bye";
    }
    void textEntryButtons() {
        QFETCH(bool, changing);
        QFETCH(QString, typed);
        QFETCH(bool, gives);
        QFETCH(QString, words);
        const std::optional<TextChoice> start =
            changing ? std::optional(TextChoice{"Old", QColor(0xFF43A047), true, 2.0})
                     : std::nullopt;
        TextEntryState state = TextEntryState::from(start);
        QCOMPARE(state.offersRemove(), changing);
        QCOMPARE(state.title(), changing ? QString("Change the text") : QString("Add text"));
        // Only the words change, so the colour, box and size compared below are still those that
        // from() set.
        state.text = typed;
        const std::optional<TextChoice> done = state.done();
        QCOMPARE(done.has_value(), gives);
        if (gives) {
            QCOMPARE(done->text, words);
            QCOMPARE(done->colour, state.colour);
            QCOMPARE(done->boxed, state.boxed);
            QCOMPARE(done->sizeFactor, state.sizeFactor);
        }
        // Checked in every row: removing keeps the colour but resets the words, the box and the
        // size.
        QCOMPARE(state.removed(), (TextChoice{QString(), state.colour, false, 1.0}));
    }

    void previewSizeIsClampedButTheChoiceIsNot() {
        TextEntryState state;
        state.sizeFactor = 3.0;
        // The preview factor is held between 0.7 and 1.6, so a title of 22 is drawn at 35.2 for
        // 3.0 and at 15.4 for 0.5.
        QCOMPARE(state.previewFontSize(22), 22 * 1.6);
        state.sizeFactor = 0.5;
        QCOMPARE(state.previewFontSize(22), 22 * 0.7);
        // A new state with no words gives no answer, and the next line dereferences it, so some
        // text is needed first.
        state.text = "Big";
        QCOMPARE(state.done()->sizeFactor, 0.5);
    }
};

// No application object is created, so nothing that needs one, such as a widget, can be used in
// these tests.
QTEST_APPLESS_MAIN(TextRulesTest)
#include "text_rules_test.moc"

/*
 * Asks a WrapLabel and a plain wrapped QLabel for their heights at three widths, makes one change
 * to both, and asks again. The first round fills the remembered heights, so an entry that outlives
 * the change shows up as a difference in the second.
 */
#include "orvane_ui/wrap_label.h"

#include <QApplication>
#include <QTest>

using namespace orvane::ui;

// The remembered heights must never outlive what they were measured for: after each change
// the label answers exactly what a plain wrapped QLabel in the same state answers.
class WrapLabelTest : public QObject {
    Q_OBJECT

private slots:
    void heightsFollowEveryChange_data() {
        QTest::addColumn<QString>("change");
        for (const char* change :
             {"longer text", "shorter text", "bigger font", "margin", "contents margins", "indent"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void heightsFollowEveryChange() {
        QFETCH(QString, change);
        const QString words = QStringLiteral("Cut, paste, fade, take out noise and more.");
        WrapLabel label(words);
        QLabel plain(words);
        plain.setWordWrap(true);
        const int widths[] = {80, 160, 400};
        for (int w : widths) // remembered at every width
            QCOMPARE(label.heightForWidth(w), plain.heightForWidth(w));

        // Taken as QLabel&, so the same base setters run for both labels; they are not virtual,
        // and a setter of the same name in WrapLabel would not be called. The contents margins
        // grow only at top and bottom, which adds 25 + 25 = 50 px of height without touching the
        // width the text wraps in.
        const auto apply = [&](QLabel& l) {
            if (change == "longer text")
                l.setText(words + ' ' + words + ' ' + words);
            else if (change == "shorter text")
                l.setText(QStringLiteral("Cut."));
            else if (change == "bigger font") {
                QFont f = l.font();
                f.setPixelSize(40);
                l.setFont(f);
            } else if (change == "margin")
                l.setMargin(30);
            else if (change == "contents margins")
                l.setContentsMargins(0, 25, 0, 25);
            else if (change == "indent")
                l.setIndent(60);
        };
        apply(label);
        apply(plain);
        for (int w : widths)
            QCOMPARE(label.heightForWidth(w), plain.heightForWidth(w));
    }
};

QTEST_MAIN(WrapLabelTest)
#include "wrap_label_test.moc"

/*
 * Fills a fold card with one radio row for each text size step, an example bubble and a note. A
 * click on a row goes to TextSize::set, which changes the shared size and announces it; the card
 * then redraws itself from TextSize::current() and not from the click. The refresh also runs on
 * theme signals and once at the end of construction, so the rows and the example frame must exist
 * before that.
 */
#include "orvane_ui/text_size_card.h"

#include "orvane_ui/typography.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orvane::ui {
namespace {

// A row clicks its radio button wherever it is tapped.
class ChoiceRow : public QWidget {
public:
    ChoiceRow(QRadioButton* radio, QWidget* parent) : QWidget(parent), m_radio(radio) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The labels leave mouse events unhandled, so a release on them arrives here. The radio button
    // handles its own, so one tap does not click twice.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            m_radio->click();
    }

private:
    QRadioButton* m_radio;
};

} // namespace

TextSizeCard::TextSizeCard(const QString& identifier, QWidget* parent)
    : OrvaneFoldCard(identifier, Icon::textSize, "Text size", new QWidget, parent) {
    QWidget* body = child();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* group = new QButtonGroup(body);
    for (const TextSizeInfo& info : textSizes) {
        // The step's enum value is the index, so m_rows needs as many entries as textSizes.
        Row& row = m_rows[size_t(info.step)];
        row.radio = new QRadioButton;
        row.radio->setAccessibleName(info.label);
        row.title = new QLabel(info.label);
        row.subtitle = new QLabel(info.description);
        Typography::style(row.subtitle, TextRole::bodyMedium);
        row.subtitle->setWordWrap(true);
        // Each radio button ends up with a different parent row, where Qt's sibling exclusivity
        // cannot reach; the group is what keeps one choice checked.
        group->addButton(row.radio, int(info.step));
        auto* line = new ChoiceRow(row.radio, body);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(4, 6, 4, 6);
        h->setSpacing(12);
        h->addWidget(row.radio, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(row.title);
        texts->addWidget(row.subtitle);
        h->addLayout(texts, 1);
        column->addWidget(line);
        // clicked is not emitted by setChecked, so the refresh can move the check mark without
        // storing the size again.
        connect(row.radio, &QRadioButton::clicked, this,
                [step = info.step] { TextSize::set(step); });
    }
    column->addSpacing(4);
    auto* example = new QFrame;
    example->setObjectName("textSizeExample");
    auto* ex = new QVBoxLayout(example);
    ex->setContentsMargins(12, 12, 12, 12);
    ex->setSpacing(4);
    auto* exampleLabel = new QLabel("Example");
    Typography::style(exampleLabel, TextRole::labelMedium);
    auto* exampleText = new QLabel("Hi! Are we still on for lunch tomorrow at noon?");
    exampleText->setWordWrap(true);
    Typography::style(exampleText, TextRole::bodyLarge);
    ex->addWidget(exampleLabel);
    ex->addWidget(exampleText);
    column->addWidget(example);
    column->addSpacing(8);
    auto* note =
        new QLabel(QString("Over ") + "your device's" + " own text size, everywhere in the app.");
    note->setWordWrap(true);
    Typography::style(note, TextRole::bodySmall);
    column->addWidget(note);

    // TextSize::setDeviceScale emits changed without restyling the application, so the theme
    // signals alone would miss it.
    connect(&TextSize::current(), &TextSize::changed, this, &TextSizeCard::refresh);
    // followTheme calls the refresh at once, which gives the card its first look.
    followTheme(this, [this] { refresh(); });
}

void TextSizeCard::refresh() {
    const TextSizeStep now = TextSize::current().value();
    setSubtitle(infoOf(now).label);
    const ColorScheme& s = Theme::scheme();
    for (const TextSizeInfo& info : textSizes) {
        Row& row = m_rows[size_t(info.step)];
        // Unchecking the old choice has no effect in an exclusive group; it is cleared when the
        // new one is checked.
        row.radio->setChecked(info.step == now);
        // Each label is drawn at the size that choosing it would give.
        const double scale = TextSize::effectiveScale() / infoOf(now).factor * info.factor;
        QFont f = Typography::font(TextRole::bodyLarge);
        // With a device scale of 1.25 and "large" chosen, the effective scale is 1.5. Dividing by
        // 1.2 gives back 1.25, so the "largest" row is drawn at 1.25 * 1.7 = 2.125 whichever step
        // is current.
        f.setPixelSize(qRound(Typography::baseSize(TextRole::bodyLarge) * scale));
        row.title->setFont(f);
        row.subtitle->setStyleSheet(QString("color: %1;").arg(s.onSurfaceVariant.name()));
    }
    // The frame is found by the object name set in the constructor; the two must match, or the
    // result is null. The name in the selector also keeps the background off the labels inside,
    // since QLabel is a QFrame too.
    child()
        ->findChild<QFrame*>("textSizeExample")
        ->setStyleSheet(QString("QFrame#textSizeExample { background: %1; border-radius: 12px; }")
                            .arg(s.surfaceContainerHighest.isValid()
                                     ? s.surfaceContainerHighest.name()
                                     : s.surface.name()));
}

} // namespace orvane::ui

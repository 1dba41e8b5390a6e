#pragma once
#include "orvane_ui/fold_card.h"
#include "orvane_ui/text_size.h"

#include <array>

class QLabel;
class QRadioButton;

namespace orvane::ui {

// The settings card of the text size: four choices, each drawn at the size it would give,
// and an example at the present size.
class TextSizeCard : public OrvaneFoldCard {
    Q_OBJECT
public:
    explicit TextSizeCard(const QString& identifier, QWidget* parent = nullptr);
    QRadioButton* choice(TextSizeStep step) const { return m_rows[size_t(step)].radio; }
    QLabel* choiceTitle(TextSizeStep step) const { return m_rows[size_t(step)].title; }

private:
    void refresh();
    struct Row {
        QRadioButton* radio;
        QLabel* title;
        QLabel* subtitle;
    };
    std::array<Row, 4> m_rows{};
};

} // namespace orvane::ui

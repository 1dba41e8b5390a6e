#pragma once
#include "orvane_ui/fold_card.h"
#include "orvane_ui/navigator.h"

class QLabel;

namespace orvane::app {

// Whether the program asks where to save; read once when the card is first shown.
class SaveChoiceCard : public ui::OrvaneFoldCard {
    Q_OBJECT
public:
    static constexpr const char* hintKey = "mediaeditor.settings.save_choice";
    explicit SaveChoiceCard(QWidget* parent = nullptr);
    bool asks() const { return m_asks; }

private:
    QCoro::Task<> read();
    void refresh();
    bool m_asks = true;
    QLabel* m_text;
};

// The one page of app-wide settings.
class SettingsPage : public ui::Page {
    Q_OBJECT
public:
    static constexpr const char* textSizeId = "mediaeditor.settings.text_size";
    explicit SettingsPage(QWidget* parent = nullptr);
};

} // namespace orvane::app

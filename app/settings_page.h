#pragma once
#include "orvane_ui/fold_card.h"
#include "orvane_ui/navigator.h"

class QAbstractButton;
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

// Which format re-encoded videos are made in: fast MPEG-4, or H.264 that plays everywhere.
class VideoFormatCard : public ui::OrvaneFoldCard {
    Q_OBJECT
public:
    static constexpr const char* hintKey = "mediaeditor.settings.video_format";
    static constexpr const char* fastLabel = "Fast (MPEG-4)";
    static constexpr const char* everywhereLabel = "Plays everywhere (H.264)";
    explicit VideoFormatCard(QWidget* parent = nullptr);
    QAbstractButton* fastButton() const { return m_fast; }
    QAbstractButton* everywhereButton() const { return m_everywhere; }

private:
    void refresh();
    QAbstractButton* m_fast;
    QAbstractButton* m_everywhere;
};

// The one page of app-wide settings.
class SettingsPage : public ui::Page {
    Q_OBJECT
public:
    static constexpr const char* textSizeId = "mediaeditor.settings.text_size";
    explicit SettingsPage(QWidget* parent = nullptr);
};

} // namespace orvane::app

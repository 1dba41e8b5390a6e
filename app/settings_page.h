#pragma once
#include "orvane_ui/fold_card.h"
#include "orvane_ui/navigator.h"

class QAbstractButton;
class QLabel;
class QPushButton;

namespace orvane::app {

// Whether the program asks where to save; read once when the card is first shown.
class SaveChoiceCard : public ui::OrvaneFoldCard {
    Q_OBJECT
public:
    static constexpr const char* hintKey = "mediaeditor.settings.save_choice";
    explicit SaveChoiceCard(QWidget* parent = nullptr);
    // The folders it names, in the order shown: videos, photos, sounds.
    const QStringList& folders() const { return m_folders; }
    const QList<QPushButton*>& openButtons() const { return m_open; }

private:
    QStringList m_folders;
    QList<QPushButton*> m_open;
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

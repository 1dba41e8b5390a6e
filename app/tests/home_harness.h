#pragma once
// Where every card flow test starts: the program's root over the test's isolated folders, with
// a settings file of its own and a scripted file picker.
#include "app/editor_home.h"
#include "app/root_app.h"
#include "orvane_ui/look.h"
#include "orvane_ui/navigator.h"
#include "platform/file_chooser/file_chooser.h"
#include "platform/settings/settings_store.h"

#include "testing/await.h"

#include <QPushButton>
#include <QSize>
#include <memory>

namespace orvane::app::testing {

class HomeHarness {
public:
    void open(const QString& settingsFile, QSize size = {1100, 800}) {
        platform::SettingsStore::setInstance(
            std::make_unique<platform::JsonSettingsStore>(settingsFile));
        auto scripted = std::make_unique<platform::ScriptedFileChooser>();
        m_chooser = scripted.get();
        platform::FileChooser::setInstance(std::move(scripted));
        m_root = std::make_unique<OrvanePlexaMediaEditorApp>();
        m_root->resize(size);
        m_root->show();
    }
    void close() { m_root.reset(); }

    platform::ScriptedFileChooser& chooser() const { return *m_chooser; }
    QWidget* top() const { return m_root->navigator()->topPage(); }
    EditorHome* home() const { return qobject_cast<EditorHome*>(top()); }
    // A shown button of the program's window with this text, once it shows; null when none
    // did within the time.
    QPushButton* visibleButton(const QString& text, int timeoutMs) const {
        QPushButton* found = nullptr;
        orvane::testing::spinUntil(
            [&] {
                for (QPushButton* b : top()->window()->findChildren<QPushButton*>())
                    if (b->isVisible() && b->text() == text)
                        found = b;
                return found != nullptr;
            },
            timeoutMs);
        return found;
    }
    void tapCard(const QString& name) const {
        for (ui::OrvaneCard* card : home()->cards())
            if (card->accessibleName() == name)
                emit card->tapped();
    }

private:
    std::unique_ptr<OrvanePlexaMediaEditorApp> m_root;
    platform::ScriptedFileChooser* m_chooser = nullptr;
};

} // namespace orvane::app::testing

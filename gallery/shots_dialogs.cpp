/*
 * Opens a dialog or sheet over a window and leaves it open for a picture. Each question is a
 * coroutine started as an owned task, which stays suspended on an answer that nobody gives here,
 * and the results are not used. showDialogShot first turns off animations and makes sure that
 * there is a page underneath, then starts the one question for the shot. For the error picture it
 * also reaches into the open dialog and tries a number that is refused.
 */
#include "gallery/dialog_shots.h"

#include "orvane_edit/owned_task.h"
#include "orvane_ui/app_frame.h"
#include "orvane_ui/dialogs.h"
#include "orvane_ui/menu_sheet.h"
#include "orvane_ui/navigator.h"
#include "orvane_ui/overlay.h"
#include "orvane_ui/text_dialog.h"
#include "orvane_ui/text_entry_sheet.h"
#include "orvane_ui/typography.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane::ui {
namespace {

QWidget* backdropPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    auto* title = new QLabel("Media Editor");
    Typography::style(title, TextRole::titleLarge, 600);
    column->addWidget(title);
    auto* text = new QLabel("The page underneath, dimmed while the question is open.");
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch(1);
    return page;
}

// Looks in the last entry of the overlay, taken as the newest, and gives its first child of type
// W. The result is null when nothing is open or the entry holds no such widget, so callers must
// check.
template <typename W> W* opened(AppFrame& frame) {
    const std::vector<QWidget*> entries = frame.overlay()->entries();
    return entries.empty() ? nullptr : entries.back()->findChild<W*>();
}

QCoro::Task<> stacked(AppFrame* frame) {
    DialogBuilder builder = []() -> QWidget* {
        std::vector<QWidget*> actions;
        const QString labels[] = {"Save a copy", "Replace the original", "Keep editing"};
        const char* variants[] = {"filled", "outlined", "text"};
        for (int i = 0; i < 3; ++i) {
            auto* b = new QPushButton(labels[i]);
            b->setProperty("variant", variants[i]);
            // The button closes the dialog that it sits in, with its own place in the list as the
            // result: "Keep editing" gives 2. `i` is captured by value because the loop is long
            // over when a click comes.
            QObject::connect(b, &QPushButton::clicked, b, [b, i] { ModalEntry::closeWith(b, i); });
            actions.push_back(b);
        }
        return new OrvaneDialogFrame(
            DialogIcon{Icon::save, std::nullopt}, QString("Save your video?"),
            OrvaneDialogFrame::message("The original stays as it is unless you replace it.", true),
            std::move(actions));
    };
    QCoro::Task<std::optional<int>> shown = orvaneDialog<int>(frame, std::move(builder));
    co_await std::move(shown);
}

QCoro::Task<> menu(AppFrame* frame) {
    std::vector<OrvaneMenuItem<int>> items(3);
    items[0].icon = Icon::movieEdit;
    items[0].title = "MP4 video";
    items[0].subtitle = "Pictures and sound together.";
    items[0].value = 1;
    items[1].icon = Icon::audio;
    items[1].tint = QColor(0xFF43A047);
    items[1].title = "MP3 sound";
    items[1].subtitle = "Only the sound.";
    items[1].value = 2;
    items[2].icon = Icon::photo;
    items[2].title = "Still picture";
    items[2].subtitle = "Needs a photo layer.";
    items[2].value = 3;
    items[2].enabled = false;
    QCoro::Task<std::optional<int>> shown =
        showOrvaneMenuSheet<int>(frame, std::move(items), QString("Save as"));
    co_await std::move(shown);
}

} // namespace

void showDialogShot(AppFrame& frame, DialogShot shot) {
    // This switch is global and is not turned back on here, so it also holds for windows opened
    // later.
    ModalEntry::setAnimationsEnabled(false);
    // A frame that already shows a page, such as the home screen, keeps it as the backdrop.
    if (frame.navigator()->depth() == 0)
        frame.navigator()->pushRoute(backdropPage);
    switch (shot) {
    case DialogShot::confirm:
        orvane::edit::startOwned(nullptr, "gallery",
                                 orvaneConfirm(&frame, "Leave without saving?",
                                               "Your changes to this video will be lost."));
        break;
    case DialogShot::numberError:
        orvane::edit::startOwned(nullptr, "gallery",
                                 askNumber(&frame, "How long does each photo show?"));
        // The dialog must already be in the overlay when startOwned returns; otherwise this finds
        // null and the picture shows no error.
        if (auto* dialog = opened<OrvaneTextDialog>(frame)) {
            dialog->lineEdit()->setText("0.1");
            dialog->confirm(); // refused: shows why
        }
        break;
    case DialogShot::stackedActions:
        orvane::edit::startOwned(nullptr, "gallery", stacked(&frame));
        break;
    case DialogShot::menuSheet:
        orvane::edit::startOwned(nullptr, "gallery", menu(&frame));
        break;
    case DialogShot::addText:
        orvane::edit::startOwned(nullptr, "gallery", askForText(&frame));
        break;
    case DialogShot::changeText:
        orvane::edit::startOwned(
            nullptr, "gallery",
            askForText(&frame, edit::TextChoice{"Happy birthday!", QColor(0xFFFDD835), true, 1.2}));
        break;
    }
}

} // namespace orvane::ui

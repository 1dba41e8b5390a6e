/*
 * Builds the settings page, a scrolled column of cards for text size, output folders and video
 * format. The saving card looks up its folders while it is built and offers a button to open each.
 * The format card has no confirm step: switching a radio button on stores the choice at once, and
 * the subtitle follows. Nothing is handed back to the page that opened the settings.
 */
#include "app/settings_page.h"

#include "orvane_media/photo_library.h"
#include "orvane_media/video_format.h"
#include "orvane_ui/app_bar.h"
#include "orvane_ui/dialogs.h"
#include "orvane_ui/elided_label.h"
#include "orvane_ui/show_in_folder.h"
#include "orvane_ui/text_size_card.h"
#include "orvane_ui/typography.h"

#include <QButtonGroup>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane::app {

// Where finished work goes, as it really happens: nothing asks, each kind has its folder.
SaveChoiceCard::SaveChoiceCard(QWidget* parent)
    : ui::OrvaneFoldCard(hintKey, ui::Icon::saveAlt, "Saving", new QWidget, parent) {
    setObjectName(hintKey);
    setSubtitle("Where finished files go");
    auto* column = new QVBoxLayout(child());
    column->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel("Finished videos, photos and sounds go straight to these folders.");
    text->setWordWrap(true);
    ui::Typography::style(text, ui::TextRole::bodyMedium);
    column->addWidget(text);
    // The order of these entries is also the order of m_folders and m_open. The second text is the
    // path passed to the folder lookup, not a finished path.
    const std::pair<const char*, const char*> kinds[] = {
        {"Videos", "Movies/Orvane"}, {"Photos", "Pictures/Orvane"}, {"Sounds", "Music/Orvane"}};
    for (const auto& [title, relative] : kinds) {
        QString folder;
        try {
            // The lookup comes before anything is added for this kind. When it throws, the whole
            // row is left out, so both lists stay equally long and the button at index 1 still
            // belongs to the folder at index 1.
            folder = media::FolderPhotoLibrary::folderOf(QString::fromLatin1(relative));
        } catch (const std::exception&) {
            continue; // the system names no such folder: nothing to show
        }
        m_folders << folder;
        auto* row = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* name = new QLabel(QString::fromLatin1(title));
        ui::Typography::style(name, ui::TextRole::titleSmall);
        auto* path = new ui::ElidedLabel(QDir::toNativeSeparators(folder));
        ui::Typography::style(path, ui::TextRole::bodySmall);
        // The tool tip carries the full path, whatever width the label has.
        path->setToolTip(QDir::toNativeSeparators(folder));
        texts->addWidget(name);
        texts->addWidget(path);
        row->addLayout(texts, 1);
        QPushButton* open = ui::textButton("Open folder");
        // The button shows the same text in each row, so assistive tools get a name with the kind
        // in it, such as "Open the videos folder".
        open->setAccessibleName(
            QStringLiteral("Open the %1 folder").arg(QString::fromLatin1(title).toLower()));
        // The folder is captured by value, since the loop variable is gone long before a click.
        connect(open, &QPushButton::clicked, this, [folder] {
            // A folder not made yet is made, so the file manager has something to open.
            QDir().mkpath(folder);
            ui::openFolder(folder);
        });
        row->addWidget(open);
        m_open << open;
        column->addLayout(row);
    }
}

VideoFormatCard::VideoFormatCard(QWidget* parent)
    : ui::OrvaneFoldCard(hintKey, ui::Icon::movieEdit, "Video format", new QWidget, parent) {
    setObjectName(hintKey);
    auto* column = new QVBoxLayout(child());
    column->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel("Videos that must be made anew (words, mirror, turns, crop, "
                            "captions) are made in this format. H.264 takes a little longer "
                            "and plays in browsers, on phones and in messengers.");
    text->setWordWrap(true);
    ui::Typography::style(text, ui::TextRole::bodyMedium);
    column->addWidget(text);
    m_fast = new QRadioButton(fastLabel);
    m_everywhere = new QRadioButton(everywhereLabel);
    // A button group is exclusive by default: checking one button unchecks the other. The card
    // owns the group.
    auto* group = new QButtonGroup(this);
    group->addButton(m_fast);
    group->addButton(m_everywhere);
    column->addWidget(m_fast);
    column->addWidget(m_everywhere);
    // Anything other than H.264 selects the fast button, so one of the two is checked from the
    // start.
    const bool h264 = media::VideoFormatChoice::read() == ffmpeg::VideoFormat::h264;
    (h264 ? m_everywhere : m_fast)->setChecked(true);
    // Connected after the stored choice has been set on the buttons, so that merely opening the
    // page does not write the setting again.
    connect(m_fast, &QAbstractButton::toggled, this, [this](bool on) {
        // One switch makes both buttons emit toggled, one with false and one with true. Testing
        // the value lets only the newly checked button store its format.
        if (on)
            media::VideoFormatChoice::choose(ffmpeg::VideoFormat::fastMpeg4);
        refresh();
    });
    connect(m_everywhere, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            media::VideoFormatChoice::choose(ffmpeg::VideoFormat::h264);
        refresh();
    });
    // The buttons were set before their signals were connected, so without this call the subtitle
    // would be missing until the first switch.
    refresh();
}

// The text is taken from the checked button, not from the store, so the subtitle and the buttons
// agree.
void VideoFormatCard::refresh() {
    setSubtitle(m_everywhere->isChecked() ? everywhereLabel : fastLabel);
}

SettingsPage::SettingsPage(QWidget* parent) : ui::Page(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new ui::OrvaneAppBar("Settings", true, {}, this));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    list->setStyleSheet("background: transparent;");
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    // No permissions card: the desktop never asks for device permissions one by one.
    auto* textSize = new ui::TextSizeCard(textSizeId);
    textSize->setObjectName(textSizeId);
    column->addWidget(textSize);
    // The column's own spacing is 0, so the gaps between the cards are added one by one.
    column->addSpacing(8);
    column->addWidget(new SaveChoiceCard);
    column->addSpacing(8);
    column->addWidget(new VideoFormatCard);
    column->addStretch(1);
    scroll->setWidget(list);
    // With the viewport unfilled and the list transparent, the page's own background shows behind
    // the cards.
    scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
}

} // namespace orvane::app

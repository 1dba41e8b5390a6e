#include "app/settings_page.h"

#include "orvane_media/save_choice.h"
#include "orvane_media/video_format.h"
#include "orvane_ui/app_bar.h"
#include "orvane_ui/text_size_card.h"
#include "orvane_ui/typography.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane::app {

SaveChoiceCard::SaveChoiceCard(QWidget* parent)
    : ui::OrvaneFoldCard(hintKey, ui::Icon::saveAlt, "Saving", new QLabel, parent),
      m_text(static_cast<QLabel*>(child())) {
    setObjectName(hintKey);
    m_text->setWordWrap(true);
    ui::Typography::style(m_text, ui::TextRole::bodyMedium);
    refresh();
    read();
}

QCoro::Task<> SaveChoiceCard::read() {
    QPointer<SaveChoiceCard> guard(this);
    const bool dontAsk = co_await media::OrvaneSaveChoice::dontAsk();
    if (!guard)
        co_return;
    m_asks = !dontAsk;
    refresh();
}

void SaveChoiceCard::refresh() {
    setSubtitle(m_asks ? "Asks where to save" : "Saves without asking");
    m_text->setText(m_asks
                        ? "Before keeping a finished file, the editor asks where it should go."
                        : "Finished files go straight to their usual folder, without a question.");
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
    auto* group = new QButtonGroup(this);
    group->addButton(m_fast);
    group->addButton(m_everywhere);
    column->addWidget(m_fast);
    column->addWidget(m_everywhere);
    const bool h264 = media::VideoFormatChoice::read() == ffmpeg::VideoFormat::h264;
    (h264 ? m_everywhere : m_fast)->setChecked(true);
    connect(m_fast, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            media::VideoFormatChoice::choose(ffmpeg::VideoFormat::fastMpeg4);
        refresh();
    });
    connect(m_everywhere, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            media::VideoFormatChoice::choose(ffmpeg::VideoFormat::h264);
        refresh();
    });
    refresh();
}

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
    column->addSpacing(8);
    column->addWidget(new SaveChoiceCard);
    column->addSpacing(8);
    column->addWidget(new VideoFormatCard);
    column->addStretch(1);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
}

} // namespace orvane::app

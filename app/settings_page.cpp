#include "app/settings_page.h"

#include "orvane_media/save_choice.h"
#include "orvane_ui/app_bar.h"
#include "orvane_ui/text_size_card.h"
#include "orvane_ui/typography.h"

#include <QLabel>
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
    column->addStretch(1);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
}

} // namespace orvane::app

/*
 * Lays out the home page as a scrolling column of cards and runs the flow behind the one tapped. A
 * tap on a card and a file dropped on the page both end in run(), which holds m_state.busy from
 * the start of a flow to its end. refresh() carries that flag over to the progress bar and the
 * cards, so it has to follow each change of the flag.
 */
#include "app/editor_home.h"

#include "app/home_flows.h"
#include "app/open_with.h"
#include "app/settings_page.h"
#include "orvane_edit/job.h"
#include "orvane_edit/owned_task.h"
#include "orvane_ui/app_bar.h"
#include "orvane_ui/look.h"
#include "orvane_ui/notification_bar.h"
#include "orvane_ui/typography.h"
#include "orvane_ui/wrap_label.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace orvane::app {
namespace {

struct HomeCard {
    ui::Icon icon;
    const char* title;
    const char* subtitle;
    // A plain function pointer keeps the table below constant; the page to work on is handed over
    // at the tap.
    QCoro::Task<> (*flow)(EditorHome&);
};

// The constructor walks this table from front to back, so its order is the order on screen and in
// cards().
const HomeCard homeCards[] = {
    {ui::Icon::movieEdit, "Edit a video", "Trim it, mute it, put words and captions on it.",
     &videoFlow},
    {ui::Icon::photoFilter, "Edit a photo", "Words, crop, turn and draw.", &photoFlow},
    {ui::Icon::graphicEq, "Edit a sound",
     "Cut, paste, fade, take out noise and more, on its waveform.", &soundFlow},
    {ui::Icon::timeline, "Advanced video editor",
     "A timeline: videos, sounds and photos together, layer by layer.", &timelineFlow},
};

// The card comes back without a parent; adding it to the list's column layout gives it one.
ui::OrvaneCard* makeCard(const HomeCard& card) {
    auto* c = new ui::OrvaneCard;
    c->setAccessibleName(card.title);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    row->addWidget(new ui::NeonIcon(card.icon, 36), 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* title = new QLabel(card.title);
    ui::Typography::style(title, ui::TextRole::titleMedium, 700);
    auto* subtitle = new ui::WrapLabel(card.subtitle);
    ui::Typography::style(subtitle, ui::TextRole::bodyMedium);
    // Clicks on the words must fall through to the card, or only its bare area would answer. The
    // cast gives both entries one type, which the braced list needs.
    for (QLabel* l : {title, static_cast<QLabel*>(subtitle)})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(title);
    column->addWidget(subtitle);
    row->addLayout(column, 1);
    c->content()->addLayout(row);
    return c;
}

} // namespace

EditorHome::EditorHome(QWidget* parent) : ui::Page(parent), m_progress(new QProgressBar) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    std::vector<ui::BarItem> actions;
    // Started directly and not through run(), so the settings open even while a flow is busy.
    actions.push_back(ui::BarAction{ui::Icon::settings, "Settings", [this] {
                                        orvane::edit::startOwned(this, "home", openSettings());
                                    }});
    m_appBar = new ui::OrvaneAppBar("Media Editor", false, std::move(actions), this);
    layout->addWidget(m_appBar);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    // An empty range makes Qt show a moving bar with no percentage, as a flow reports no progress
    // here.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    // Only the moving bar shows, over the page's own background. A sheet on this one widget,
    // not on the list: a sheet on a parent styles every card again, milliseconds of start-up.
    m_progress->setStyleSheet("background: transparent;");
    column->addWidget(m_progress);
    for (const HomeCard& card : homeCards) {
        ui::OrvaneCard* c = makeCard(card);
        // The shadow margin counts as part of the gap: with a top shadow of 3 this sets 5, which
        // makes 8 above the card, and the two bottom parts add up to 12.
        c->setContentsMargins(0, 8 - ui::bevelShadowMargins.top(), 0,
                              8 - ui::bevelShadowMargins.bottom() + 4);
        connect(c, &ui::OrvaneCard::tapped, this, [this, flow = card.flow] {
            // Named tasks, then awaited: GCC 12 may destroy an awaited temporary twice, which
            // ends a flow that is still waiting for its editor.
            orvane::edit::startOwned(this, "home", run([this, flow]() -> QCoro::Task<> {
                                         QCoro::Task<> flowing = flow(*this);
                                         co_await std::move(flowing);
                                     }));
        });
        column->addWidget(c);
        m_cards.push_back(c);
    }
    // Takes up the spare height, so the cards stay at the top of a tall window.
    column->addStretch(1);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
    // Without this Qt sends the page no drag events and the two handlers below never run.
    setAcceptDrops(true);
    refresh();
}

namespace {

// Gives the first local file and passes over web links: a link, a.mp3 and b.mp4 dropped together
// give a.mp3. With no local file there is no result.
std::optional<QString> droppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return std::nullopt;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return std::nullopt;
}

} // namespace

void EditorHome::dragEnterEvent(QDragEnterEvent* event) {
    // A drag that is not accepted here is never delivered as a drop.
    if (!m_state.busy && droppedFile(event->mimeData()))
        event->acceptProposedAction();
}

void EditorHome::dropEvent(QDropEvent* event) {
    const std::optional<QString> file = droppedFile(event->mimeData());
    // Asked again, because a flow may have started while the file was still being dragged.
    if (m_state.busy || !file)
        return;
    event->acceptProposedAction();
    openOnHome(this, *file);
}

void EditorHome::refresh() {
    m_progress->setVisible(m_state.busy);
    for (ui::OrvaneCard* c : m_cards)
        c->setTappable(!m_state.busy);
}

// Nothing waits between the check and the setting of the flag, so two calls cannot both get past
// it. A refused call ends quietly, without a message.
QCoro::Task<> EditorHome::run(Flow flow) {
    if (m_state.busy)
        co_return;
    m_state.busy = true;
    refresh();
    // The page may be destroyed during the wait. After that no member may be touched, and the job,
    // a child of the page, has gone with it.
    QPointer<EditorHome> guard(this);
    // A flow is a job the home screen offers no Stop for: its runs are its own, and what it threw
    // is its sentence.
    auto* job = new edit::Job(QString(), this);
    job->setCanStop(false);
    QCoro::Task<edit::JobEnd<>> flowing = job->run(std::move(flow));
    const edit::JobEnd<> end = co_await std::move(flowing);
    if (!guard)
        co_return;
    // Left to the event loop, since code of the job may still be further up the call stack.
    job->deleteLater();
    if (!end.ok())
        say("That did not work: " + end.sentence);
    // Reached after success and failure alike, so a failed flow does not leave the cards locked.
    m_state.busy = false;
    refresh();
}

void EditorHome::say(const QString& text) {
    ui::NotificationBar::show(this, text);
}

QCoro::Task<> EditorHome::openSettings() {
    ui::Navigator* nav = ui::Navigator::of(this);
    if (!nav)
        co_return;
    // Arguments are made before the wait: GCC 12 may destroy temporaries of a co_await
    // expression twice.
    ui::PageBuilder page = [] { return new SettingsPage; };
    ui::RouteSettings settings{"/settings", {}};
    auto closed = nav->push(std::move(page), std::move(settings));
    co_await std::move(closed);
}

} // namespace orvane::app

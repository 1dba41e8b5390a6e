#include "orvane_video_editor_minimal/video_edit_page.h"

#include "orvane_ffmpeg/run_ffmpeg.h"
#include "orvane_ui/busy_overlay.h"

#include "orvane_edit/owned_task.h"
#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_ffmpeg/video_operations.h"
#include "orvane_media/editor_lock.h"
#include "orvane_media/media_drafts.h"
#include "orvane_ui/app_bar.h"
#include "orvane_ui/dialogs.h"
#include "orvane_ui/elided_label.h"
#include "orvane_ui/icons.h"
#include "orvane_ui/look.h"
#include "orvane_ui/notification_bar.h"
#include "orvane_ui/sheets.h"
#include "orvane_ui/text_entry_sheet.h"
#include "orvane_ui/theme.h"
#include "orvane_ui/typography.h"
#include "orvane_video_editor_minimal/caption_widgets.h"
#include "orvane_video_editor_minimal/core/video_edit_draft.h"
#include "orvane_video_editor_minimal/core/video_save.h"
#include "orvane_video_editor_minimal/core/words_picture.h"
#include "orvane_video_editor_minimal/crop_page.h"
#include "orvane_video_editor_minimal/edit_video.h"
#include "orvane_video_editor_minimal/video_edit_widgets.h"
#include "orvane_video_editor_minimal/video_scrubber.h"
#include "platform/file_chooser/file_chooser.h"
#include "platform/video_view/video_view.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLockFile>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QShortcut>
#include <QSlider>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace orvane::video {
namespace {

constexpr char16_t kTextIcon = 0xe262;    // title
constexpr char16_t kMusicIcon = 0xe405;   // music note
constexpr char16_t kMirrorIcon = 0xe3e8;  // flip
constexpr char16_t kRotateIcon = 0xe41a;  // rotate right
constexpr char16_t kCropIcon = 0xe3be;    // crop
constexpr char16_t kCaptionIcon = 0xe01c; // closed caption
constexpr char16_t kVolumeIcon = 0xe050;  // volume up

// The song dialog's one type group.
platform::FileTypeGroup songTypes() {
    return platform::FileTypes::sounds("Songs").titled("Choose a song");
}

// The label has no parent yet; the layout it is added to gives it one, and with that an owner.
QLabel* smallText(const QString& text, ui::TextRole role = ui::TextRole::bodySmall) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    ui::Typography::style(label, role);
    return label;
}

QToolButton* closeButton(const QString& tooltip) {
    auto* button = new QToolButton;
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(ui::makeIcon(ui::Icon::close, ui::Ink::onSurfaceVariant, 20));
    return button;
}

QWidget* mark(char16_t icon) {
    auto* box = new QWidget;
    box->setFixedSize(24, 24);
    (new ui::IconView(ui::Icon(icon), ui::Ink::onSurfaceVariant, 22, box))->move(1, 1);
    return box;
}

// Tool buttons of one row share its width, 8 apart, all as tall as the tallest.
QHBoxLayout* toolRow(std::initializer_list<QWidget*> tiles) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (QWidget* tile : tiles)
        row->addWidget(tile, 1);
    return row;
}

} // namespace

QCoro::Task<std::optional<edit::EditResult<QString>>> editVideo(const QWidget* context,
                                                                QString path) {
    ui::Navigator* nav = ui::Navigator::of(context);
    if (!nav)
        co_return std::nullopt;
    // A second window on the same video would write its draft over this one's: the later
    // writer would drop the other's change without a word. Held until the page closes.
    const std::shared_ptr<QLockFile> hold =
        media::holdDraft(QString::fromLatin1(kVideoEditor), path);
    if (!hold) {
        ui::NotificationBar::show(context, QStringLiteral("This video is open in another window."));
        co_return std::nullopt;
    }
    ui::PageBuilder builder = [path]() -> QWidget* { return new VideoEditPage(path); };
    ui::RouteSettings settings{QStringLiteral("/video_edit"), {}};
    QCoro::Task<std::optional<QVariant>> pushed =
        nav->push(std::move(builder), std::move(settings), ui::RouteKind::result);
    const std::optional<QVariant> result = co_await std::move(pushed);
    if (!result || !result->canConvert<QString>())
        co_return std::nullopt;
    // The draft goes only once the caller has kept the video.
    edit::EditResult<QString> done{
        result->toString(), [path] {
            orvane::edit::startOwned(
                nullptr, "video edit",
                media::MediaDrafts::instance().clear(QString::fromLatin1(kVideoEditor), path));
        }};
    co_return done;
}

VideoEditPage::VideoEditPage(QString path, QWidget* parent)
    : ui::Page(parent), m_path(std::move(path)) {
    build();
    installKeys();
    connect(&m_player, &platform::VideoPlayer::changed, this, &VideoEditPage::onPlayerChanged);
    refresh();
    QTimer::singleShot(0, this, [this] { orvane::edit::startOwned(this, "video edit", open()); });
}

VideoEditPage::~VideoEditPage() {
    // A page that goes while Done runs leaves nothing running and nothing half made.
    if (m_job)
        m_job->stop();
    disconnect(&m_player, nullptr, this, nullptr);
    m_song.release();
    m_player.release();
}

// Finds a tool's tile by a short key such as "crop"; a key not listed here gives null.
ToolTile* VideoEditPage::tool(const QString& which) const {
    if (which == QLatin1String("text"))
        return m_addText;
    if (which == QLatin1String("song"))
        return m_songButton;
    if (which == QLatin1String("mirror"))
        return m_mirror;
    if (which == QLatin1String("rotate"))
        return m_rotate;
    if (which == QLatin1String("crop"))
        return m_crop;
    return nullptr;
}

void VideoEditPage::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_done = new ui::OrvaneBarConfirm(QStringLiteral("Done"), ui::Icon::check, [this] {
        orvane::edit::startOwned(this, "video edit", done());
    });
    std::vector<ui::BarItem> actions;
    actions.push_back(m_done);
    m_appBar = new ui::OrvaneAppBar(QStringLiteral("Edit video"), true, std::move(actions));
    column->addWidget(m_appBar);

    m_stack = new QStackedWidget;
    column->addWidget(m_stack, 1);

    // 0: opening.
    auto* opening = new QWidget;
    auto* openingLayout = new QVBoxLayout(opening);
    openingLayout->addStretch(1);
    openingLayout->addWidget(new ui::OrvaneBusyDot(nullptr, 36), 0, Qt::AlignCenter);
    openingLayout->addStretch(1);
    m_stack->addWidget(opening);

    // 1: could not open.
    m_centreMessage = new QLabel;
    m_centreMessage->setAlignment(Qt::AlignCenter);
    m_centreMessage->setWordWrap(true);
    m_centreMessage->setContentsMargins(24, 24, 24, 24);
    ui::Typography::style(m_centreMessage, ui::TextRole::bodyLarge);
    m_stack->addWidget(m_centreMessage);

    // 2: open.
    auto* open = new QWidget;
    m_split = new QBoxLayout(QBoxLayout::TopToBottom, open);
    m_split->setContentsMargins(0, 0, 0, 0);
    m_split->setSpacing(0);
    m_viewColumn = new QWidget;
    auto* openLayout = new QVBoxLayout(m_viewColumn);
    openLayout->setContentsMargins(0, 0, 0, 0);
    openLayout->setSpacing(0);
    m_split->addWidget(m_viewColumn, 1);
    m_picture = new PictureBox(&m_player);
    connect(m_picture, &PictureBox::playPauseAsked, this, &VideoEditPage::playPause);
    connect(m_picture->words(), &WordsLayer::dragged, this, &VideoEditPage::dragWords);
    connect(m_picture->words(), &WordsLayer::dragEnded, this, [this] { keepDraft(); });
    connect(m_picture->words(), &WordsLayer::tapped, this, [this](std::size_t index) {
        orvane::edit::startOwned(this, "video edit", editWords(index));
    });
    openLayout->addWidget(m_picture, 1);
    m_scrubber = new VideoScrubber(&m_player, true);
    auto* scrubberBox = new QHBoxLayout;
    scrubberBox->setContentsMargins(8, 0, 8, 0);
    scrubberBox->addWidget(m_scrubber);
    openLayout->addLayout(scrubberBox);
    // On the seek bar's own scale, so a line's block sits under the times it shows at.
    m_captionStrip = new CaptionStrip;
    connect(m_captionStrip, &CaptionStrip::chosen, this, &VideoEditPage::chooseCaptionLine);
    connect(
        m_captionStrip, &CaptionStrip::edgeMoved, this,
        [this](std::size_t index, LineEdge edge, TimeMs to) { moveCaptionEdge(index, edge, to); });
    connect(m_captionStrip, &CaptionStrip::released, this, [this] { keepDraft(); });
    auto* stripBox = new QHBoxLayout;
    stripBox->setContentsMargins(8, 0, 8, 0);
    stripBox->addWidget(m_captionStrip);
    openLayout->addLayout(stripBox);
    // While Done runs: how far it has got, and a way to stop it.
    m_busy = new ui::BusyOverlay(ui::BusyOverlay::Look::row, QStringLiteral("Stop"));
    m_busy->setContentsMargins(16, 0, 8, 0);
    m_busy->stopButton()->setAccessibleName(QStringLiteral("Stop"));
    // The page's line under the scrubber: the bar across it, the words short beside it.
    m_busy->progressBar()->setMinimumWidth(0);
    m_busy->progressBar()->setMaximumWidth(QWIDGETSIZE_MAX);
    m_busy->label()->setWordWrap(false);
    ui::Typography::style(m_busy->label(), ui::TextRole::labelLarge);
    if (auto* line = qobject_cast<QBoxLayout*>(m_busy->layout())) {
        line->setSpacing(12);
        line->setStretch(0, 1);
        line->setStretch(1, 0);
    }
    openLayout->addWidget(m_busy);
    m_errorLine = smallText(QString(), ui::TextRole::bodyMedium);
    m_errorLine->setContentsMargins(16, 4, 16, 4);
    openLayout->addWidget(m_errorLine);

    m_panel = new QWidget;
    auto* panel = new QVBoxLayout(m_panel);
    panel->setContentsMargins(16, 8, 16, 12);
    panel->setSpacing(8);

    auto* trimHead = new QHBoxLayout;
    trimHead->addWidget(smallText(QStringLiteral("Trim"), ui::TextRole::titleSmall));
    trimHead->addStretch(1);
    m_trimTimes = smallText(QString(), ui::TextRole::labelLarge);
    m_trimTimes->setWordWrap(false);
    trimHead->addWidget(m_trimTimes);
    QPushButton* keys = ui::textButton(QStringLiteral("Keys"));
    keys->setAccessibleName(QStringLiteral("Keys"));
    keys->setToolTip(QStringLiteral("Every key of the editor (F1)"));
    connect(keys, &QPushButton::clicked, this,
            [this] { orvane::edit::startOwned(this, "video edit", showKeys()); });
    trimHead->addWidget(keys);
    panel->addLayout(trimHead);
    m_trim = new TrimSlider;
    connect(m_trim, &TrimSlider::moveAsked, this, [this](TimeSpan wanted) { moveTrim(wanted); });
    connect(m_trim, &TrimSlider::released, this, [this] { keepDraft(); });
    m_trim->setToolTip(QStringLiteral("Drag the ends to trim · I: start at the play line · O: "
                                      "end at the play line"));
    panel->addWidget(m_trim);

    m_addText = new ToolTile(kTextIcon, QStringLiteral("Add text"));
    connect(m_addText, &QAbstractButton::clicked, this,
            [this] { orvane::edit::startOwned(this, "video edit", addText()); });
    m_songButton = new ToolTile(kMusicIcon, songButtonLabel(false));
    connect(m_songButton, &QAbstractButton::clicked, this,
            [this] { orvane::edit::startOwned(this, "video edit", chooseSong()); });
    panel->addLayout(toolRow({m_addText, m_songButton}));
    m_mirror = new ToolTile(kMirrorIcon, mirrorButtonLabel(Mirror::none));
    connect(m_mirror, &QAbstractButton::clicked, this,
            [this] { orvane::edit::startOwned(this, "video edit", chooseMirror()); });
    m_rotate = new ToolTile(kRotateIcon, rotateButtonLabel(0));
    connect(m_rotate, &QAbstractButton::clicked, this,
            [this] { orvane::edit::startOwned(this, "video edit", chooseRotation()); });
    m_crop = new ToolTile(kCropIcon, cropButtonLabel(false));
    connect(m_crop, &QAbstractButton::clicked, this,
            [this] { orvane::edit::startOwned(this, "video edit", chooseCrop()); });
    panel->addLayout(toolRow({m_mirror, m_rotate, m_crop}));

    m_spokenRow = new QWidget;
    auto* spoken = new QHBoxLayout(m_spokenRow);
    spoken->setContentsMargins(0, 0, 0, 0);
    spoken->addWidget(mark(kCaptionIcon));
    m_spokenText = smallText(QString(), ui::TextRole::bodyMedium);
    spoken->addWidget(m_spokenText, 1);
    QToolButton* noCaptions = closeButton(QStringLiteral("No captions"));
    connect(noCaptions, &QToolButton::clicked, this, &VideoEditPage::dropSpokenLines);
    spoken->addWidget(noCaptions);
    panel->addWidget(m_spokenRow);
    buildCaptions(panel);

    m_wordsHint = smallText(
        QStringLiteral("Drag the words to move them; click them to change or remove them."));
    panel->addWidget(m_wordsHint);

    m_songRow = new QWidget;
    auto* songColumn = new QVBoxLayout(m_songRow);
    songColumn->setContentsMargins(0, 0, 0, 0);
    auto* songHead = new QHBoxLayout;
    songHead->addWidget(mark(kMusicIcon));
    auto* songText = new QVBoxLayout;
    songText->setSpacing(0);
    m_songName = new ui::ElidedLabel(QString(), 1);
    songText->addWidget(m_songName);
    songText->addWidget(
        smallText(QStringLiteral("Plays from its start, cut where the video ends")));
    songHead->addLayout(songText, 1);
    QToolButton* removeSong = closeButton(QStringLiteral("Remove the song"));
    connect(removeSong, &QToolButton::clicked, this, &VideoEditPage::removeSong);
    songHead->addWidget(removeSong);
    songColumn->addLayout(songHead);
    auto* volumeRow = new QHBoxLayout;
    volumeRow->addWidget(mark(kVolumeIcon));
    m_volume = new QSlider(Qt::Horizontal);
    m_volume->setRange(10, 100);
    m_volume->setAccessibleName(QStringLiteral("Song volume"));
    m_volume->setToolTip(QStringLiteral("Song volume"));
    connect(m_volume, &QSlider::valueChanged, this,
            [this](int value) { setSongVolume(value / 100.0); });
    connect(m_volume, &QSlider::sliderReleased, this, [this] { keepDraft(); });
    volumeRow->addWidget(m_volume, 1);
    songColumn->addLayout(volumeRow);
    m_keepRow = new QWidget;
    auto* keepRow = new QHBoxLayout(m_keepRow);
    keepRow->setContentsMargins(0, 0, 0, 0);
    keepRow->addWidget(smallText(QStringLiteral("Keep the video's own sound under the song"),
                                 ui::TextRole::bodyMedium),
                       1);
    m_keepSound = new ui::ToggleSwitch;
    m_keepSound->setAccessibleName(QStringLiteral("Keep the video's own sound under the song"));
    connect(m_keepSound, &QAbstractButton::toggled, this, &VideoEditPage::setKeepSound);
    keepRow->addWidget(m_keepSound);
    songColumn->addWidget(m_keepRow);
    panel->addWidget(m_songRow);

    auto* muteRow = new QHBoxLayout;
    m_muteLabel = smallText(muteSwitchLabel(false), ui::TextRole::bodyMedium);
    muteRow->addWidget(m_muteLabel, 1);
    m_mute = new ui::ToggleSwitch;
    connect(m_mute, &QAbstractButton::toggled, this, &VideoEditPage::setMute);
    muteRow->addWidget(m_mute);
    panel->addLayout(muteRow);
    panel->addStretch(1);

    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_panel);
    m_split->addWidget(m_scroll);
    m_stack->addWidget(open);
}

void VideoEditPage::installKeys() {
    auto key = [this](QKeySequence sequence, std::function<void()> action) {
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(action));
    };
    key(Qt::Key_Space, [this] { playPause(); });
    key(Qt::Key_I, [this] { setTrimStartHere(); });
    key(Qt::Key_O, [this] { setTrimEndHere(); });
    key(Qt::Key_Left, [this] { stepFrame(-1); });
    key(Qt::Key_Right, [this] { stepFrame(1); });
    key(QKeySequence(Qt::SHIFT | Qt::Key_Left), [this] { stepSecond(-1); });
    key(QKeySequence(Qt::SHIFT | Qt::Key_Right), [this] { stepSecond(1); });
    key(Qt::Key_Home, [this] { goToEnd(false); });
    key(Qt::Key_End, [this] { goToEnd(true); });
    key(Qt::Key_F1, [this] { orvane::edit::startOwned(this, "video edit", showKeys()); });
    key(Qt::Key_Question, [this] { orvane::edit::startOwned(this, "video edit", showKeys()); });
}

void VideoEditPage::resizeEvent(QResizeEvent* event) {
    ui::Page::resizeEvent(event);
    placePanel();
}

void VideoEditPage::placePanel() {
    if (!m_scroll || !m_stack)
        return;
    // The seek bar and the rows under the picture, as tall as they ask to be.
    int rows = 0;
    const auto children = m_viewColumn->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* w : children)
        if (w != m_picture && !w->isHidden())
            rows += w->sizeHint().height();
    const int wanted = m_panel->hasHeightForWidth() ? m_panel->heightForWidth(width())
                                                    : m_panel->sizeHint().height();
    const double aspect =
        shownAspect(m_player.aspectRatio(), m_state.choices.turns, m_state.choices.crop);
    const PanelPlace place =
        panelPlace(m_stack->size(), aspect, rows, wanted, int(height() * 0.45));
    if (place.beside) {
        m_split->setDirection(QBoxLayout::LeftToRight);
        m_scroll->setFixedWidth(kPanelColumnWidth);
        m_scroll->setMinimumHeight(0);
        m_scroll->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        m_split->setDirection(QBoxLayout::TopToBottom);
        m_scroll->setMinimumWidth(0);
        m_scroll->setMaximumWidth(QWIDGETSIZE_MAX);
        m_scroll->setFixedHeight(place.height);
    }
}

void VideoEditPage::refresh() {
    const VideoEditChoices& c = m_state.choices;
    const bool open = c.trim.has_value();
    m_done->setEnabled(open);
    m_done->setBusy(m_state.busy);
    if (!open) {
        m_stack->setCurrentIndex(m_state.error ? 1 : 0);
        m_centreMessage->setText(m_state.error.value_or(QString()));
        return;
    }
    m_stack->setCurrentIndex(2);
    const ui::ColorScheme& scheme = ui::Theme::scheme();

    m_picture->setShape(c.mirror, c.turns, c.crop);
    m_picture->setPlaying(m_player.isPlaying());
    m_picture->words()->setCaptions(c.captions);
    // While Done runs the words stay put, but a tap on them still plays and pauses.
    m_picture->words()->setAttribute(Qt::WA_TransparentForMouseEvents, m_state.busy);
    if (m_job) {
        if (m_state.progress) {
            const int permille = int(std::lround(std::clamp(*m_state.progress, 0.0, 1.0) * 1000));
            m_job->setProgress(permille / 1000.0);
            m_job->setLabel(QStringLiteral("Making the video… %1 %").arg(permille / 10));
        } else {
            // Until the first run tells how far it is, the bar only moves.
            m_job->setProgress(std::nullopt);
            m_job->setLabel(QStringLiteral("Making the video…"));
        }
    }
    m_errorLine->setVisible(m_state.error.has_value());
    m_errorLine->setText(m_state.error.value_or(QString()));
    m_errorLine->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.error.name()));
    m_panel->setEnabled(!m_state.busy);

    m_trim->setFrameRate(m_player.frameRate());
    m_scrubber->setFrameRate(m_player.frameRate());
    m_trim->setMaximum(m_player.isInitialised() ? m_state.length : TimeMs(0));
    m_trimTimes->setText(m_trim->handleText(c.trim->start) + QStringLiteral(" – ") +
                         m_trim->handleText(c.trim->end));
    m_trimTimes->setToolTip(frameHoverText(c.trim->start, m_player.frameRate(), m_state.length) +
                            QStringLiteral(" – ") +
                            frameHoverText(c.trim->end, m_player.frameRate(), m_state.length));
    m_trim->setSpan(*c.trim);
    m_songButton->setLabel(songButtonLabel(c.song.has_value()));
    m_mirror->setLabel(mirrorButtonLabel(c.mirror));
    m_rotate->setLabel(rotateButtonLabel(c.turns));
    m_crop->setLabel(cropButtonLabel(c.crop.has_value()));
    m_spokenRow->setVisible(c.spoken.has_value());
    if (c.spoken)
        m_spokenText->setText(spokenLinesText(c.spoken->size()));
    m_wordsHint->setVisible(!c.captions.empty());
    refreshCaptions();
    m_songRow->setVisible(c.song.has_value());
    m_songName->setText(c.songName);
    {
        const QSignalBlocker block(m_volume);
        m_volume->setValue(int(std::lround(std::clamp(c.songVolume, 0.1, 1.0) * 100)));
    }
    m_keepRow->setVisible(!c.mute);
    {
        const QSignalBlocker block(m_keepSound);
        m_keepSound->setChecked(c.keepSound);
    }
    m_muteLabel->setText(muteSwitchLabel(c.song.has_value()));
    m_mute->setAccessibleName(m_muteLabel->text());
    {
        const QSignalBlocker block(m_mute);
        m_mute->setChecked(c.mute);
    }
    placePanel();
}

QCoro::Task<> VideoEditPage::open() {
    QPointer<VideoEditPage> guard(this);
    try {
        m_player.open(m_path);
        // The preview draws the caption for the picture the burn-in will get; the player only
        // knows the shape of its picture, not its pixels. The size is read while the player
        // loads: neither waits for the other.
        auto sizing = ffmpeg::videoDisplaySize(m_path);
        auto initialising = m_player.initialise();
        co_await std::move(initialising);
        if (!guard)
            co_return;
        m_state.length = m_player.length();
        refresh();
        std::optional<QSize> size;
        try {
            size = co_await std::move(sizing);
        } catch (const std::exception&) {
            // Without it the preview falls back to the player's shape; opening goes on.
        }
        if (!guard)
            co_return;
        m_videoSize = size.value_or(QSize());
        // The page counts as open only once the draft is read: a change made before would be
        // lost under the draft, or would overwrite it.
        VideoEditChoices choices;
        choices.trim = TimeSpan{TimeMs(0), m_state.length};
        QString editor = QString::fromLatin1(kVideoEditor);
        QString source = m_path;
        auto loading = media::MediaDrafts::instance().load(editor, source);
        const std::optional<media::DraftDocument> document = co_await std::move(loading);
        if (!guard)
            co_return;
        if (document) {
            const TimeMs length = m_state.length;
            const media::DraftDocument copy = *document;
            QFuture<VideoEditChoices> reading =
                QtConcurrent::run([copy, length] { return readDraft(copy, length); });
            VideoEditChoices read = co_await reading;
            if (!guard)
                co_return;
            // Left out without a word, the song would seem forgotten by the editor.
            if (const std::optional<QString> gone = goneSong(copy, read))
                ui::NotificationBar::show(
                    this, QStringLiteral("The song “%1” is gone, so it was left out.").arg(*gone));
            // A song replaced by a file of another kind is kept like any song that is there,
            // but the user hears of it now rather than from a failed Done.
            if (read.song) {
                const QString name =
                    read.songName.isEmpty() ? QFileInfo(*read.song).fileName() : read.songName;
                auto checking = holdsSound(*read.song);
                const bool plays = co_await std::move(checking);
                if (!guard)
                    co_return;
                if (!plays)
                    ui::NotificationBar::show(this, unplayableSongText(name));
            }
            choices = std::move(read);
        }
        m_state.choices = std::move(choices);
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        m_state.error = QStringLiteral("Could not open the video: ") + QString::fromUtf8(e.what());
    }
    refresh();
}

void VideoEditPage::onPlayerChanged() {
    const auto& trim = m_state.choices.trim;
    if (trim && m_player.isPlaying() && m_player.position() >= trim->end) {
        pauseAll();
        m_player.seek(trim->start);
    }
    // Said when playing starts, where the silence would otherwise puzzle.
    if (m_player.isPlaying() && m_player.soundOutputMissing() && !m_toldNoSound) {
        m_toldNoSound = true;
        ui::NotificationBar::show(
            this, QStringLiteral("No sound device was found, so the video plays without sound."));
    }
    showCaptionAtPlayLine();
    const bool playing = m_player.isPlaying();
    if (playing != m_wasPlaying) {
        m_wasPlaying = playing;
        if (m_picture)
            m_picture->setPlaying(playing);
    }
}

// The song has its own player, so pausing the video alone would let it sound on.
void VideoEditPage::pauseAll() {
    m_player.pause();
    m_song.pause();
}

void VideoEditPage::playPause() {
    const auto& c = m_state.choices;
    if (!c.trim)
        return;
    if (m_player.isPlaying()) {
        pauseAll();
    } else {
        TimeMs p = m_player.position();
        if (p < c.trim->start || p >= c.trim->end) {
            m_player.seek(c.trim->start);
            p = c.trim->start;
        }
        m_player.setVolume(videoVolume(c));
        m_player.play();
        if (c.song)
            orvane::edit::startOwned(this, "video edit", startSong(p - c.trim->start));
    }
    refresh();
}

// Needs a chosen song, as it is read without a check; playPause() sees to that. The file is opened
// only when it is not the one already loaded, so pausing and playing again does not load it anew.
QCoro::Task<> VideoEditPage::startSong(TimeMs offset) {
    QPointer<VideoEditPage> guard(this);
    const QString song = *m_state.choices.song;
    m_song.setVolume(m_state.choices.songVolume);
    // The song player's failures are not the user's concern: the video still plays.
    try {
        if (m_songLoaded != song || !m_song.isInitialised()) {
            m_songLoaded = song;
            m_song.open(song);
            auto initialising = m_song.initialise();
            co_await std::move(initialising);
            if (!guard)
                co_return;
        }
        // Loading takes time, and the user may have paused the video meanwhile; the song must not
        // start on its own.
        if (!m_player.isPlaying())
            co_return;
        m_song.seek(offset);
        m_song.play();
    } catch (const std::exception&) {
        if (guard)
            m_songLoaded.clear();
    }
}

// Fits the wanted span into the video, lets movedTrim() accept or refuse it, and seeks to where
// the change can be seen. It returns whether the trim was set and leaves the draft to the caller,
// since the slider calls it at each move.
bool VideoEditPage::moveTrim(TimeSpan wanted) {
    auto& trim = m_state.choices.trim;
    if (!trim || m_state.busy)
        return false;
    // The start is clamped first because it is the lower bound for the end. In a video of 10000
    // ms, -200 to 12000 becomes 0 to 10000, and an end before the start is raised to the start.
    wanted.start = std::clamp(wanted.start, TimeMs(0), m_state.length);
    wanted.end = std::clamp(wanted.end, wanted.start, m_state.length);
    const std::optional<TimeSpan> moved = movedTrim(wanted);
    if (!moved)
        return false;
    // The old span is copied before it is overwritten, as the seek target depends on both.
    const TimeSpan before = *trim;
    trim = *moved;
    m_player.seek(trimSeekTarget(before, *moved));
    refresh();
    return true;
}

// A key press has no release to wait for as the slider has, so the draft is stored here, and only
// when the trim was accepted. setTrimEndHere() does the same for the other end.
void VideoEditPage::setTrimStartHere() {
    const auto& trim = m_state.choices.trim;
    if (trim && moveTrim(TimeSpan{m_player.position(), trim->end}))
        keepDraft();
}

void VideoEditPage::setTrimEndHere() {
    const auto& trim = m_state.choices.trim;
    if (trim && moveTrim(TimeSpan{trim->start, m_player.position()}))
        keepDraft();
}

// Moves one frame back for -1 or forward for 1, only while paused. The step may leave the trim but
// not the video, which lets the user look for a new cut outside the current one.
void VideoEditPage::stepFrame(int direction) {
    if (!m_state.choices.trim || m_player.isPlaying())
        return;
    // An unknown frame rate counts as 25, which gives 40 ms; 30 frames a second give 33 ms. At
    // least 1 ms is used, since a very high rate would round to 0 and the step would not move.
    const double fps = m_player.frameRate() > 0 ? m_player.frameRate() : 25.0;
    const TimeMs frame(std::max<qint64>(1, std::llround(1000.0 / fps)));
    const TimeMs to =
        std::clamp(m_player.position() + direction * frame, TimeMs(0), m_state.length);
    m_player.seek(to);
}

void VideoEditPage::stepSecond(int direction) {
    if (!m_state.choices.trim || m_player.isPlaying())
        return;
    m_player.seek(
        std::clamp(m_player.position() + direction * TimeMs(1000), TimeMs(0), m_state.length));
}

void VideoEditPage::goToEnd(bool last) {
    if (!m_state.choices.trim)
        return;
    pauseAll();
    // The player shows the last frame for the length itself, so O there keeps the whole end.
    m_player.seek(last ? m_state.length : TimeMs(0));
    refresh();
}

QCoro::Task<> VideoEditPage::showKeys() {
    // One sheet at a time: a second F1 while it is open does nothing.
    if (m_keysOpen)
        co_return;
    m_keysOpen = true;
    QPointer<VideoEditPage> guard(this);
    ui::SheetBuilder builder = [] {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("videoKeys"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(24, 16, 24, 16);
        column->addWidget(smallText(QStringLiteral("Keys"), ui::TextRole::titleLarge));
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(6);
        int row = 0;
        for (const KeyLine& line : videoKeys()) {
            QLabel* keys = smallText(QString::fromUtf8(line.keys), ui::TextRole::labelLarge);
            grid->addWidget(keys, row, 0, Qt::AlignTop);
            grid->addWidget(smallText(QString::fromUtf8(line.does), ui::TextRole::bodyMedium), row,
                            1);
            ++row;
        }
        grid->setColumnStretch(1, 1);
        column->addLayout(grid);
        return content;
    };
    QCoro::Task<std::optional<std::any>> sheet = ui::openSheet(this, std::move(builder));
    co_await std::move(sheet);
    if (guard)
        m_keysOpen = false;
}

QCoro::Task<> VideoEditPage::addText() {
    QPointer<VideoEditPage> guard(this);
    if (!isOpen() || m_state.busy)
        co_return;
    auto asking = ui::askForText(this);
    const std::optional<edit::TextChoice> answer = co_await std::move(asking);
    if (!guard || !answer || answer->text.isEmpty())
        co_return;
    m_state.choices.captions.push_back(PictureWords{*answer, kNewWordsAt});
    keepDraft();
    refresh();
}

// Opens the sheet with the present words. Cancelling keeps them, an emptied text removes the
// caption, and any other answer replaces the words but keeps their position.
QCoro::Task<> VideoEditPage::editWords(std::size_t index) {
    QPointer<VideoEditPage> guard(this);
    if (m_state.busy || index >= m_state.choices.captions.size())
        co_return;
    const edit::TextChoice start = m_state.choices.captions[index].choice;
    auto asking = ui::askForText(this, start);
    const std::optional<edit::TextChoice> answer = co_await std::move(asking);
    // The index is checked again because the list may have become shorter while the sheet was
    // open.
    if (!guard || !answer || index >= m_state.choices.captions.size())
        co_return;
    auto& captions = m_state.choices.captions;
    if (answer->text.isEmpty())
        captions.erase(captions.begin() + std::ptrdiff_t(index));
    else
        captions[index].choice = *answer;
    keepDraft();
    refresh();
}

// Positions are fractions of the area, from 0 to 1, so words cannot be dragged beyond its edge:
// 0.9 moved by 0.3 stops at 1.0.
void VideoEditPage::dragWords(std::size_t index, QPointF delta) {
    auto& captions = m_state.choices.captions;
    if (m_state.busy || index >= captions.size())
        return;
    QPointF& at = captions[index].position;
    at =
        QPointF(std::clamp(at.x() + delta.x(), 0.0, 1.0), std::clamp(at.y() + delta.y(), 0.0, 1.0));
    refresh();
}

QCoro::Task<> VideoEditPage::chooseSong() {
    QPointer<VideoEditPage> guard(this);
    if (!isOpen() || m_state.busy)
        co_return;
    auto choosing = platform::FileChooser::instance().openFile(this, songTypes());
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (!guard || !chosen)
        co_return;
    m_song.pause();
    // Clearing the loaded path makes the next play open the file afresh, even when the same path
    // was chosen again.
    m_songLoaded.clear();
    m_state.choices.song = *chosen;
    m_state.choices.songName = QFileInfo(*chosen).fileName();
    keepDraft();
    refresh();
}

void VideoEditPage::removeSong() {
    if (m_state.busy)
        return;
    m_song.pause();
    m_state.choices.song.reset();
    m_state.choices.songName.clear();
    keepDraft();
    refresh();
}

// Reaches the song player directly, so a change is heard while the song plays. No refresh is
// needed, as the slider already shows the value.
void VideoEditPage::setSongVolume(double volume) {
    m_state.choices.songVolume = std::clamp(volume, 0.0, 1.0);
    m_song.setVolume(m_state.choices.songVolume);
}

void VideoEditPage::setKeepSound(bool keep) {
    m_state.choices.keepSound = keep;
    keepDraft();
    refresh();
}

void VideoEditPage::setMute(bool mute) {
    m_state.choices.mute = mute;
    keepDraft();
    refresh();
}

// Removes the spoken lines only; words the user placed are kept in a list of their own.
void VideoEditPage::dropSpokenLines() {
    m_state.choices.spoken.reset();
    keepDraft();
    refresh();
}

// Shows the mirror choices on the paused video and stores the one picked. Closing the chooser
// without an answer leaves everything as it was.
QCoro::Task<> VideoEditPage::chooseMirror() {
    QPointer<VideoEditPage> guard(this);
    if (!isOpen() || m_state.busy)
        co_return;
    pauseAll();
    // The present turns go into each tile, so the previews show the mirror together with the
    // rotation already chosen. chooseRotation() does the reverse with the mirror.
    const int turns = m_state.choices.turns;
    std::vector<ShapeTile> tiles;
    tiles.push_back(ShapeTile{QStringLiteral("Selfie\n(left to right)"), {Mirror::selfie, turns}});
    tiles.push_back(
        ShapeTile{QStringLiteral("Vertical\n(top to bottom)"), {Mirror::vertical, turns}});
    auto choosing = chooseShape(this, &m_player, QStringLiteral("Mirror the video"),
                                std::move(tiles), QStringLiteral("No mirror"));
    const std::optional<ShapeAnswer> answer = co_await std::move(choosing);
    if (!guard || !answer)
        co_return;
    // The namespace must be named: inside the class, plain chooseMirror would find this method and
    // hide the free function.
    video::chooseMirror(m_state.choices, answer->mirror);
    keepDraft();
    refresh();
}

QCoro::Task<> VideoEditPage::chooseRotation() {
    QPointer<VideoEditPage> guard(this);
    if (!isOpen() || m_state.busy)
        co_return;
    pauseAll();
    const Mirror mirror = m_state.choices.mirror;
    std::vector<ShapeTile> tiles;
    tiles.push_back(ShapeTile{QStringLiteral("Right\n(90°)"), {mirror, 1}});
    tiles.push_back(ShapeTile{QStringLiteral("Upside down\n(180°)"), {mirror, 2}});
    tiles.push_back(ShapeTile{QStringLiteral("Left\n(90°)"), {mirror, 3}});
    auto choosing = chooseShape(this, &m_player, QStringLiteral("Rotate the video"),
                                std::move(tiles), QStringLiteral("No rotation"));
    const std::optional<ShapeAnswer> answer = co_await std::move(choosing);
    if (!guard || !answer)
        co_return;
    // Only the turns are taken from the answer; the mirror in it was just there for the preview.
    chooseTurns(m_state.choices, answer->turns);
    keepDraft();
    refresh();
}

// The crop is drawn over the picture as it is seen after mirroring and turning, so shape and
// aspect are worked out from those choices first. Leaving the page without a result keeps the crop
// that was there.
QCoro::Task<> VideoEditPage::chooseCrop() {
    QPointer<VideoEditPage> guard(this);
    if (!isOpen() || m_state.busy)
        co_return;
    pauseAll();
    const VideoEditChoices& c = m_state.choices;
    const ViewShape shape = viewShape(c.mirror, c.turns);
    const double aspect = turnedAspect(m_player.aspectRatio(), c.turns);
    auto opening =
        CropPage::open(this, &m_player, aspect, PictureShape{shape.mirrored, shape.turns}, c.crop);
    const std::optional<CropResult> result = co_await std::move(opening);
    if (!guard || !result)
        co_return;
    m_state.choices.crop = result->rect;
    keepDraft();
    refresh();
}

// Stores all choices together, under the same editor name and path by which open() loads them and
// editVideo() clears them.
void VideoEditPage::keepDraft() {
    if (const auto document = draftOf(m_state.choices))
        media::MediaDrafts::instance().save(QString::fromLatin1(kVideoEditor), m_path, *document);
}

std::function<void(double)> VideoEditPage::progressReporter() {
    return [guard = QPointer<VideoEditPage>(this)](double share) {
        if (!guard || !guard->m_state.busy)
            return;
        guard->m_state.progress = share;
        guard->refresh();
    };
}

void VideoEditPage::stopDone() {
    if (m_job)
        m_job->stop();
}

QCoro::Task<bool> VideoEditPage::mayLeave() {
    QPointer<VideoEditPage> guard(this);
    if (!m_state.busy)
        co_return true;
    auto asking = ui::orvaneConfirm(
        this, QStringLiteral("Stop making the video?"),
        QStringLiteral("The video is not finished. Leaving stops it and removes what was made "
                       "of it; your changes stay for next time."));
    const bool leave = co_await std::move(asking);
    if (!guard || !leave)
        co_return false;
    // Done may have ended while the question was open; then there is nothing to stop.
    stopDone();
    co_return true;
}

QCoro::Task<> VideoEditPage::done() {
    QPointer<VideoEditPage> guard(this);
    if (!isOpen() || m_state.busy)
        co_return;
    if (!changed(m_state.choices, m_state.length)) {
        ui::Navigator* nav = ui::Navigator::of(this);
        if (nav)
            nav->pop(this, QVariant(m_path));
        co_return;
    }
    pauseAll();
    m_state.busy = true;
    m_state.error.reset();
    m_state.progress.reset();
    auto* job = new edit::Job(QStringLiteral("Making the video…"), this);
    m_job = job;
    m_busy->show(job);
    refresh();
    auto running = job->run<QString>(doneWork());
    const edit::JobEnd<QString> end = co_await std::move(running);
    if (!guard)
        co_return;
    job->deleteLater();
    if (end.ok()) {
        ui::Navigator* nav = ui::Navigator::of(this);
        if (nav)
            nav->pop(this, QVariant(*end.value));
        co_return;
    }
    // Stopped by the user: back to the page as it was, with nothing to report.
    if (!end.stopped)
        m_state.error = end.sentence;
    m_state.busy = false;
    m_state.progress.reset();
    refresh();
}

std::function<QCoro::Task<QString>()> VideoEditPage::doneWork() {
    // Called by the job at once, while the page is there.
    return [this, runs = m_job->runs()] { return makeVideo(runs); };
}

QCoro::Task<QString> VideoEditPage::makeVideo(edit::RunGroupHandle runs) {
    QPointer<VideoEditPage> guard(this);
    // The words picture is drawn on a worker: at 1920 pixels it would stall the screen.
    const std::vector<PictureWords> captions = m_state.choices.captions;
    const QSizeF shown = QSizeF(m_picture->words()->size());
    QFuture<std::optional<QByteArray>> drawing =
        QtConcurrent::run([captions, shown] { return wordsPicture(captions, shown); });
    std::optional<QByteArray> picture = co_await drawing;
    if (!guard)
        co_return QString();
    ffmpeg::throwIfStopped(runs);
    SaveRequest request{m_path, m_state.choices, m_state.length, std::move(picture)};
    request.runs = runs;
    request.onProgress = progressReporter();
    auto saving = saveVideo(std::move(request));
    co_return co_await std::move(saving);
}

QProgressBar* VideoEditPage::progressBar() const {
    return m_busy->progressBar();
}

QLabel* VideoEditPage::progressText() const {
    return m_busy->label();
}

QPushButton* VideoEditPage::stopButton() const {
    return m_busy->stopButton();
}

// ---- Caption lines ----

namespace {

platform::FileTypeGroup subRipTypes() {
    return platform::FileTypeGroup{QStringLiteral("SubRip captions"),
                                   QStringList() << "application/x-subrip", QStringList() << "srt",
                                   QString(), QStringLiteral("captions")};
}

// A caption file larger than this is not captions; reading it whole would stall the page.
constexpr qint64 kLargestSubRip = 8 * 1024 * 1024;

QString firstRow(const QString& text) {
    return text.section(QLatin1Char('\n'), 0, 0);
}

QToolButton* nudgeButton(char16_t icon, const QString& tip) {
    auto* button = new QToolButton;
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(ui::makeIcon(ui::Icon(icon), ui::Ink::onSurface, 20));
    return button;
}

constexpr char16_t kEarlierIcon = 0xe408; // chevron left
constexpr char16_t kLaterIcon = 0xe409;   // chevron right

} // namespace

void VideoEditPage::buildCaptions(QVBoxLayout* panel) {
    m_captionsPanel = new QWidget;
    auto* column = new QVBoxLayout(m_captionsPanel);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(mark(kCaptionIcon));
    head->addWidget(smallText(QStringLiteral("Caption lines"), ui::TextRole::titleSmall), 1);
    column->addLayout(head);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(4);
    QPushButton* add = ui::textButton(QStringLiteral("Add a line"));
    add->setAccessibleName(add->text());
    add->setToolTip(QStringLiteral("A new line at the play line: type its words"));
    connect(add, &QPushButton::clicked, this,
            [this] { orvane::edit::startOwned(this, "video edit", addCaptionLine()); });
    QPushButton* import = ui::textButton(QStringLiteral("Import .srt"));
    import->setAccessibleName(import->text());
    import->setToolTip(QStringLiteral("Take the lines of a SubRip (.srt) caption file"));
    connect(import, &QPushButton::clicked, this,
            [this] { orvane::edit::startOwned(this, "video edit", importCaptions()); });
    m_exportCaptions = ui::textButton(QStringLiteral("Export .srt"));
    m_exportCaptions->setAccessibleName(m_exportCaptions->text());
    m_exportCaptions->setToolTip(QStringLiteral("Save the lines as a SubRip (.srt) file that "
                                                "players and other editors read"));
    connect(m_exportCaptions, &QPushButton::clicked, this,
            [this] { orvane::edit::startOwned(this, "video edit", exportCaptions()); });
    actions->addWidget(add);
    actions->addWidget(import);
    actions->addWidget(m_exportCaptions);
    actions->addStretch(1);
    column->addLayout(actions);

    m_captionsHint = smallText(QStringLiteral(
        "Play or seek to where the words are said and add a line, or import a SubRip file."));
    column->addWidget(m_captionsHint);
    m_captionsMessage = smallText(QString(), ui::TextRole::bodyMedium);
    column->addWidget(m_captionsMessage);

    m_lineList = new QWidget;
    m_lineRows = new QVBoxLayout(m_lineList);
    m_lineRows->setContentsMargins(0, 0, 0, 0);
    m_lineRows->setSpacing(0);
    column->addWidget(m_lineList);

    // The chosen line's edges, a frame at a time, its words and its removal.
    m_lineTools = new QWidget;
    auto* tools = new QHBoxLayout(m_lineTools);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(0);
    auto nudge = [this](LineEdge edge, int frames) {
        return [this, edge, frames] {
            nudgeCaptionEdge(edge, frames);
            keepDraft();
        };
    };
    QToolButton* startEarlier = nudgeButton(kEarlierIcon, QStringLiteral("Start a frame earlier"));
    connect(startEarlier, &QToolButton::clicked, this, nudge(LineEdge::start, -1));
    QToolButton* startLater = nudgeButton(kLaterIcon, QStringLiteral("Start a frame later"));
    connect(startLater, &QToolButton::clicked, this, nudge(LineEdge::start, 1));
    QToolButton* endEarlier = nudgeButton(kEarlierIcon, QStringLiteral("End a frame earlier"));
    connect(endEarlier, &QToolButton::clicked, this, nudge(LineEdge::end, -1));
    QToolButton* endLater = nudgeButton(kLaterIcon, QStringLiteral("End a frame later"));
    connect(endLater, &QToolButton::clicked, this, nudge(LineEdge::end, 1));
    m_lineTimes = smallText(QString(), ui::TextRole::labelLarge);
    m_lineTimes->setWordWrap(false);
    m_lineTimes->setAlignment(Qt::AlignCenter);
    auto edgeName = [](const QString& name) {
        QLabel* label = smallText(name, ui::TextRole::labelMedium);
        label->setWordWrap(false);
        return label;
    };
    tools->addWidget(edgeName(QStringLiteral("Start")));
    tools->addWidget(startEarlier);
    tools->addWidget(startLater);
    tools->addWidget(m_lineTimes, 1);
    tools->addWidget(edgeName(QStringLiteral("End")));
    tools->addWidget(endEarlier);
    tools->addWidget(endLater);
    QPushButton* words = ui::textButton(QStringLiteral("Words"));
    words->setAccessibleName(QStringLiteral("Change the words"));
    words->setToolTip(QStringLiteral("Change the words"));
    connect(words, &QPushButton::clicked, this, [this] {
        if (m_line)
            orvane::edit::startOwned(this, "video edit", editCaptionLine(*m_line));
    });
    tools->addWidget(words);
    QToolButton* remove = closeButton(QStringLiteral("Remove the line"));
    connect(remove, &QToolButton::clicked, this, [this] {
        removeCaptionLine();
        keepDraft();
    });
    tools->addWidget(remove);
    column->addWidget(m_lineTools);
    panel->addWidget(m_captionsPanel);
}

QSize VideoEditPage::burntSize() const {
    const VideoEditChoices& c = m_state.choices;
    QSize source = m_videoSize;
    if (source.isEmpty()) {
        const double aspect = m_player.aspectRatio() > 0 ? m_player.aspectRatio() : 16.0 / 9.0;
        source = QSize(int(std::lround(720 * aspect)), 720);
    }
    return burntPictureSize(source, c.turns, c.crop);
}

TimeMs VideoEditPage::frameLength() const {
    const double fps = m_player.frameRate() > 0 ? m_player.frameRate() : 25.0;
    return TimeMs(std::max<qint64>(1, std::llround(1000.0 / fps)));
}

void VideoEditPage::refreshCaptions() {
    const std::vector<CaptionLine> none;
    const std::vector<CaptionLine>& lines = m_state.choices.spoken ? *m_state.choices.spoken : none;
    if (m_line && *m_line >= lines.size())
        m_line.reset();
    m_captionStrip->setMaximum(m_state.length);
    m_captionStrip->setLines(lines);
    m_captionStrip->setChosen(m_line);
    m_captionStrip->setVisible(!lines.empty());
    m_captionStrip->setEnabled(!m_state.busy);
    m_captionsHint->setVisible(lines.empty());
    m_exportCaptions->setEnabled(!lines.empty());
    m_captionsMessage->setVisible(!m_captionsMessage->text().isEmpty());

    // One row a line, rebuilt only when the lines change: a row under the pointer would
    // otherwise be replaced in the middle of its click.
    if (m_listed != lines) {
        for (QPushButton* row : m_rows) {
            row->hide();
            row->deleteLater();
        }
        m_rows.clear();
        m_listed = lines;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const CaptionLine& line = lines[i];
            const QString words = line.text.trimmed().isEmpty() ? QStringLiteral("(no words yet)")
                                                                : firstRow(line.text);
            auto* row = new CaptionRow(lineClock(line.start) + QStringLiteral(" – ") +
                                           lineClock(line.end) + QStringLiteral("   ") + words,
                                       m_lineList);
            row->setToolTip(QStringLiteral("Choose this line"));
            ui::Typography::style(row, ui::TextRole::bodyMedium);
            connect(row, &QPushButton::clicked, this, [this, i] { chooseCaptionLine(i); });
            m_lineRows->addWidget(row);
            row->show();
            m_rows.push_back(row);
        }
    }
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const QSignalBlocker block(m_rows[i]);
        m_rows[i]->setChecked(m_line == i);
    }
    m_lineList->setVisible(!lines.empty());
    m_lineTools->setVisible(m_line.has_value());
    if (m_line) {
        const CaptionLine& line = lines[*m_line];
        m_lineTimes->setText(lineClock(line.start) + QStringLiteral(" – ") + lineClock(line.end));
    }
    showCaptionAtPlayLine();
}

void VideoEditPage::showCaptionAtPlayLine() {
    if (!m_picture)
        return;
    const auto& spoken = m_state.choices.spoken;
    std::optional<QString> text;
    if (spoken && isOpen())
        if (const auto index = lineAt(*spoken, m_player.position()))
            text = (*spoken)[*index].text;
    const QSize size = burntSize();
    if (text == m_previewText && size == m_previewSize)
        return;
    m_previewText = text;
    m_previewSize = size;
    m_picture->captions()->setStrip(text ? captionStripImage(*text, size) : QImage(), size);
}

void VideoEditPage::sayAboutCaptions(const std::optional<QString>& sentence) {
    m_captionsMessage->setText(sentence.value_or(QString()));
    m_captionsMessage->setStyleSheet(
        QStringLiteral("color: %1;").arg(ui::Theme::scheme().error.name()));
    m_captionsMessage->setVisible(sentence.has_value());
}

QCoro::Task<> VideoEditPage::addCaptionLine() {
    QPointer<VideoEditPage> guard(this);
    if (!isOpen() || m_state.busy)
        co_return;
    pauseAll();
    sayAboutCaptions(std::nullopt);
    std::vector<CaptionLine> lines = m_state.choices.spoken.value_or(std::vector<CaptionLine>{});
    const std::optional<std::size_t> index = addLineAt(lines, m_player.position(), m_state.length);
    if (!index) {
        sayAboutCaptions(QStringLiteral("There is no room for a new line here: another line "
                                        "shows here, or the next line or the end is less than "
                                        "0.2 s away."));
        co_return;
    }
    const CaptionLine added = lines[*index];
    auto asking = ui::askForText(this);
    const std::optional<edit::TextChoice> answer = co_await std::move(asking);
    if (!guard || !answer || answer->text.trimmed().isEmpty())
        co_return;
    // The lines may have changed while the sheet was open; the new line goes in among them.
    lines = m_state.choices.spoken.value_or(std::vector<CaptionLine>{});
    const std::optional<std::size_t> placed = addLineAt(lines, added.start, m_state.length);
    if (!placed)
        co_return;
    lines[*placed].text = answer->text;
    m_state.choices.spoken = std::move(lines);
    m_line = placed;
    keepDraft();
    refresh();
}

QCoro::Task<> VideoEditPage::editCaptionLine(std::size_t index) {
    QPointer<VideoEditPage> guard(this);
    if (m_state.busy || !m_state.choices.spoken || index >= m_state.choices.spoken->size())
        co_return;
    const CaptionLine before = (*m_state.choices.spoken)[index];
    edit::TextChoice start;
    start.text = before.text;
    auto asking = ui::askForText(this, start);
    const std::optional<edit::TextChoice> answer = co_await std::move(asking);
    if (!guard || !answer || !m_state.choices.spoken)
        co_return;
    auto& lines = *m_state.choices.spoken;
    // Found again by what it was: the sheet may have stayed open over other changes.
    const auto it = std::find(lines.begin(), lines.end(), before);
    if (it == lines.end())
        co_return;
    if (answer->text.trimmed().isEmpty()) {
        lines.erase(it);
        m_line.reset();
    } else {
        it->text = answer->text;
        m_line = std::size_t(it - lines.begin());
    }
    keepDraft();
    refresh();
}

void VideoEditPage::chooseCaptionLine(std::size_t index) {
    const auto& spoken = m_state.choices.spoken;
    if (m_state.busy || !spoken || index >= spoken->size())
        return;
    pauseAll();
    m_line = index;
    // The picture shows the line's first frame, with the line on it.
    m_player.seek((*spoken)[index].start);
    refresh();
}

bool VideoEditPage::moveCaptionEdge(std::size_t index, LineEdge edge, TimeMs to) {
    auto& spoken = m_state.choices.spoken;
    if (m_state.busy || !spoken || index >= spoken->size())
        return false;
    m_line = index;
    const bool moved = moveLineEdge(*spoken, index, edge, to, m_state.length);
    if (moved) {
        const CaptionLine& line = (*spoken)[index];
        // The frame under the edge: the line's first, or the last one that still holds it.
        m_player.seek(edge == LineEdge::start ? line.start
                                              : std::max(line.start, line.end - TimeMs(1)));
    }
    refresh();
    return moved;
}

void VideoEditPage::nudgeCaptionEdge(LineEdge edge, int frames) {
    const auto& spoken = m_state.choices.spoken;
    if (!m_line || !spoken || *m_line >= spoken->size())
        return;
    const CaptionLine& line = (*spoken)[*m_line];
    const TimeMs from = edge == LineEdge::start ? line.start : line.end;
    moveCaptionEdge(*m_line, edge, from + frames * frameLength());
}

void VideoEditPage::removeCaptionLine() {
    auto& spoken = m_state.choices.spoken;
    if (m_state.busy || !m_line || !spoken || *m_line >= spoken->size())
        return;
    spoken->erase(spoken->begin() + std::ptrdiff_t(*m_line));
    m_line.reset();
    refresh();
}

QCoro::Task<> VideoEditPage::importCaptions() {
    QPointer<VideoEditPage> guard(this);
    if (!isOpen() || m_state.busy)
        co_return;
    pauseAll();
    auto choosing = platform::FileChooser::instance().openFile(
        this, subRipTypes().titled(QStringLiteral("Open captions")));
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (!guard || !chosen)
        co_return;
    const QString name = QFileInfo(*chosen).fileName();
    // Read and parsed on a worker: a large file from a slow disk would stall the screen.
    const QString path = *chosen;
    QFuture<SubRipReading> parsing = QtConcurrent::run([path, name] {
        SubRipReading read;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            read.error =
                QStringLiteral("Could not read \u201c%1\u201d: %2.").arg(name, file.errorString());
            return read;
        }
        if (file.size() > kLargestSubRip) {
            read.error =
                QStringLiteral("\u201c%1\u201d is too large to be a caption file.").arg(name);
            return read;
        }
        const QByteArray bytes = file.readAll();
        // Most caption files are UTF-8; older ones from Windows tools are in Latin-1.
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8.decode(bytes);
        if (utf8.hasError())
            text = QString::fromLatin1(bytes);
        read = readSubRip(text);
        if (read.error)
            read.error = QStringLiteral("\u201c%1\u201d was not taken. ").arg(name) + *read.error;
        return read;
    });
    SubRipReading reading = co_await parsing;
    if (!guard)
        co_return;
    if (reading.error) {
        sayAboutCaptions(reading.error);
        co_return;
    }
    const auto& now = m_state.choices.spoken;
    if (now && !now->empty()) {
        auto asking = ui::orvaneConfirm(
            this, QStringLiteral("Replace the caption lines?"),
            QStringLiteral("The %1 lines of \u201c%2\u201d take the place of the %3 lines here.")
                .arg(reading.lines.size())
                .arg(name)
                .arg(now->size()));
        const bool replace = co_await std::move(asking);
        if (!guard || !replace)
            co_return;
    }
    // The panel keeps lines in order of their start; a file in that order is kept as it is.
    std::stable_sort(reading.lines.begin(), reading.lines.end(),
                     [](const CaptionLine& a, const CaptionLine& b) { return a.start < b.start; });
    sayAboutCaptions(std::nullopt);
    m_state.choices.spoken = std::move(reading.lines);
    m_line.reset();
    keepDraft();
    refresh();
}

QCoro::Task<> VideoEditPage::exportCaptions() {
    QPointer<VideoEditPage> guard(this);
    if (!isOpen() || m_state.busy || !m_state.choices.spoken || m_state.choices.spoken->empty())
        co_return;
    pauseAll();
    const QString suggested = QFileInfo(m_path).completeBaseName() + QStringLiteral(".srt");
    auto choosing = platform::FileChooser::instance().saveFile(
        this, suggested, subRipTypes().titled(QStringLiteral("Save the captions")));
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (!guard || !chosen || !m_state.choices.spoken)
        co_return;
    const QString name = QFileInfo(*chosen).fileName();
    // Written under a name beside it and put in place whole, so a full disk never leaves half a
    // file where the user's captions were; on a worker, as disks can be slow.
    const QString path = *chosen;
    const QByteArray bytes = subRipText(*m_state.choices.spoken).toUtf8();
    QFuture<std::optional<QString>> writing = QtConcurrent::run([path, bytes] {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return std::optional<QString>(file.errorString());
        return std::optional<QString>();
    });
    const std::optional<QString> failed = co_await writing;
    if (!guard)
        co_return;
    if (failed) {
        sayAboutCaptions(QStringLiteral("Could not save \u201c%1\u201d: %2.").arg(name, *failed));
        co_return;
    }
    sayAboutCaptions(std::nullopt);
    ui::NotificationBar::show(
        this, QStringLiteral("The captions are saved in \u201c%1\u201d.").arg(name));
}

} // namespace orvane::video

#include "orvane_video_editor_minimal/video_edit_page.h"

#include "orvane_ffmpeg/camera_media_exception.h"
#include "orvane_media/editor_lock.h"
#include "orvane_media/media_drafts.h"
#include "orvane_ui/app_bar.h"
#include "orvane_ui/dialogs.h"
#include "orvane_ui/elided_label.h"
#include "orvane_ui/icons.h"
#include "orvane_ui/look.h"
#include "orvane_ui/notification_bar.h"
#include "orvane_ui/text_entry_sheet.h"
#include "orvane_ui/theme.h"
#include "orvane_ui/typography.h"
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
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLockFile>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSlider>
#include <QStackedWidget>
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
    return platform::FileTypeGroup{QStringLiteral("Songs"), QStringList() << "audio/*",
                                   QStringList() << "mp3"
                                                 << "m4a"
                                                 << "aac"
                                                 << "wav"
                                                 << "ogg"
                                                 << "flac"
                                                 << "opus"};
}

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
    button->setIcon(ui::makeIcon(ui::Icon::close, ui::Theme::scheme().onSurfaceVariant, 20));
    return button;
}

QLabel* mark(char16_t icon) {
    auto* label = new QLabel;
    label->setPixmap(ui::iconPixmap(ui::Icon(icon), 22, ui::Theme::scheme().onSurfaceVariant));
    label->setFixedSize(24, 24);
    return label;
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
        result->toString(),
        [path] { media::MediaDrafts::instance().clear(QString::fromLatin1(kVideoEditor), path); }};
    co_return done;
}

VideoEditPage::VideoEditPage(QString path, QWidget* parent)
    : ui::Page(parent), m_path(std::move(path)) {
    build();
    installKeys();
    connect(&m_player, &platform::VideoPlayer::changed, this, &VideoEditPage::onPlayerChanged);
    refresh();
    QTimer::singleShot(0, this, [this] { open(); });
}

VideoEditPage::~VideoEditPage() {
    // A page that goes while Done runs leaves nothing running and nothing half made.
    if (m_job)
        m_job->stop();
    disconnect(&m_player, nullptr, this, nullptr);
    m_song.release();
    m_player.release();
}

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
    m_done = new ui::OrvaneBarConfirm(QStringLiteral("Done"), ui::Icon::check, [this] { done(); });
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
    auto* openLayout = new QVBoxLayout(open);
    openLayout->setContentsMargins(0, 0, 0, 0);
    openLayout->setSpacing(0);
    m_picture = new PictureBox(&m_player);
    connect(m_picture, &PictureBox::playPauseAsked, this, &VideoEditPage::playPause);
    connect(m_picture->words(), &WordsLayer::dragged, this, &VideoEditPage::dragWords);
    connect(m_picture->words(), &WordsLayer::dragEnded, this, [this] { keepDraft(); });
    connect(m_picture->words(), &WordsLayer::tapped, this,
            [this](std::size_t index) { editWords(index); });
    openLayout->addWidget(m_picture, 1);
    m_scrubber = new VideoScrubber(&m_player, true);
    auto* scrubberBox = new QHBoxLayout;
    scrubberBox->setContentsMargins(8, 0, 8, 0);
    scrubberBox->addWidget(m_scrubber);
    openLayout->addLayout(scrubberBox);
    // While Done runs: how far it has got, and a way to stop it.
    m_busyRow = new QWidget;
    auto* busyRow = new QHBoxLayout(m_busyRow);
    busyRow->setContentsMargins(16, 0, 8, 0);
    busyRow->setSpacing(12);
    m_progress = new QProgressBar;
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    busyRow->addWidget(m_progress, 1);
    m_progressText = smallText(QString(), ui::TextRole::labelLarge);
    m_progressText->setWordWrap(false);
    busyRow->addWidget(m_progressText);
    m_stop = ui::textButton(QStringLiteral("Stop"));
    m_stop->setAccessibleName(QStringLiteral("Stop"));
    connect(m_stop, &QPushButton::clicked, this, &VideoEditPage::stopDone);
    busyRow->addWidget(m_stop);
    openLayout->addWidget(m_busyRow);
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
    panel->addLayout(trimHead);
    m_trim = new TrimSlider;
    connect(m_trim, &TrimSlider::moveAsked, this, [this](TimeSpan wanted) { moveTrim(wanted); });
    connect(m_trim, &TrimSlider::released, this, [this] { keepDraft(); });
    panel->addWidget(m_trim);

    m_addText = new ToolTile(kTextIcon, QStringLiteral("Add text"));
    connect(m_addText, &QAbstractButton::clicked, this, [this] { addText(); });
    m_songButton = new ToolTile(kMusicIcon, songButtonLabel(false));
    connect(m_songButton, &QAbstractButton::clicked, this, [this] { chooseSong(); });
    panel->addLayout(toolRow({m_addText, m_songButton}));
    m_mirror = new ToolTile(kMirrorIcon, mirrorButtonLabel(Mirror::none));
    connect(m_mirror, &QAbstractButton::clicked, this, [this] { chooseMirror(); });
    m_rotate = new ToolTile(kRotateIcon, rotateButtonLabel(0));
    connect(m_rotate, &QAbstractButton::clicked, this, [this] { chooseRotation(); });
    m_crop = new ToolTile(kCropIcon, cropButtonLabel(false));
    connect(m_crop, &QAbstractButton::clicked, this, [this] { chooseCrop(); });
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

    m_wordsHint = smallText(
        QStringLiteral("Drag the words to move them; tap them to change or remove them."));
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
    openLayout->addWidget(m_scroll);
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
}

void VideoEditPage::resizeEvent(QResizeEvent* event) {
    ui::Page::resizeEvent(event);
    // The controls take at most 45 % of the height and scroll beyond it.
    if (m_scroll)
        m_scroll->setMaximumHeight(int(height() * 0.45));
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
    m_busyRow->setVisible(m_state.busy);
    if (m_state.progress) {
        const int permille = int(std::lround(std::clamp(*m_state.progress, 0.0, 1.0) * 1000));
        m_progress->setRange(0, 1000);
        m_progress->setValue(permille);
        m_progressText->setText(QStringLiteral("Making the video… %1 %").arg(permille / 10));
    } else {
        // Until the first run tells how far it is, the bar only moves.
        m_progress->setRange(0, 0);
        m_progressText->setText(QStringLiteral("Making the video…"));
    }
    m_errorLine->setVisible(m_state.error.has_value());
    m_errorLine->setText(m_state.error.value_or(QString()));
    m_errorLine->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.error.name()));
    m_panel->setEnabled(!m_state.busy);

    m_trimTimes->setText(trimClock(c.trim->start) + QStringLiteral(" – ") + trimClock(c.trim->end));
    m_trim->setMaximum(m_player.isInitialised() ? m_state.length : TimeMs(0));
    m_trim->setSpan(*c.trim);
    m_songButton->setLabel(songButtonLabel(c.song.has_value()));
    m_mirror->setLabel(mirrorButtonLabel(c.mirror));
    m_rotate->setLabel(rotateButtonLabel(c.turns));
    m_crop->setLabel(cropButtonLabel(c.crop.has_value()));
    m_spokenRow->setVisible(c.spoken.has_value());
    if (c.spoken)
        m_spokenText->setText(spokenLinesText(c.spoken->size()));
    m_wordsHint->setVisible(!c.captions.empty());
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
}

QCoro::Task<> VideoEditPage::open() {
    QPointer<VideoEditPage> guard(this);
    try {
        m_player.open(m_path);
        auto initialising = m_player.initialise();
        co_await std::move(initialising);
        if (!guard)
            co_return;
        m_state.length = m_player.length();
        refresh();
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
    const bool playing = m_player.isPlaying();
    if (playing != m_wasPlaying) {
        m_wasPlaying = playing;
        if (m_picture)
            m_picture->setPlaying(playing);
    }
}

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
            startSong(p - c.trim->start);
    }
    refresh();
}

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
        if (!m_player.isPlaying())
            co_return;
        m_song.seek(offset);
        m_song.play();
    } catch (const std::exception&) {
        if (guard)
            m_songLoaded.clear();
    }
}

bool VideoEditPage::moveTrim(TimeSpan wanted) {
    auto& trim = m_state.choices.trim;
    if (!trim || m_state.busy)
        return false;
    wanted.start = std::clamp(wanted.start, TimeMs(0), m_state.length);
    wanted.end = std::clamp(wanted.end, wanted.start, m_state.length);
    const std::optional<TimeSpan> moved = movedTrim(wanted);
    if (!moved)
        return false;
    const TimeSpan before = *trim;
    trim = *moved;
    m_player.seek(trimSeekTarget(before, *moved));
    refresh();
    return true;
}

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

void VideoEditPage::stepFrame(int direction) {
    if (!m_state.choices.trim || m_player.isPlaying())
        return;
    const double fps = m_player.frameRate() > 0 ? m_player.frameRate() : 25.0;
    const TimeMs frame(std::max<qint64>(1, std::llround(1000.0 / fps)));
    const TimeMs to =
        std::clamp(m_player.position() + direction * frame, TimeMs(0), m_state.length);
    m_player.seek(to);
}

QCoro::Task<> VideoEditPage::addText() {
    QPointer<VideoEditPage> guard(this);
    if (!isOpen() || m_state.busy)
        co_return;
    auto asking = ui::askForText(this);
    const std::optional<edit::TextChoice> answer = co_await std::move(asking);
    if (!guard || !answer || answer->text.isEmpty())
        co_return;
    m_state.choices.captions.push_back(Caption{*answer, kNewWordsAt});
    keepDraft();
    refresh();
}

QCoro::Task<> VideoEditPage::editWords(std::size_t index) {
    QPointer<VideoEditPage> guard(this);
    if (m_state.busy || index >= m_state.choices.captions.size())
        co_return;
    const edit::TextChoice start = m_state.choices.captions[index].choice;
    auto asking = ui::askForText(this, start);
    const std::optional<edit::TextChoice> answer = co_await std::move(asking);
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

void VideoEditPage::dropSpokenLines() {
    m_state.choices.spoken.reset();
    keepDraft();
    refresh();
}

QCoro::Task<> VideoEditPage::chooseMirror() {
    QPointer<VideoEditPage> guard(this);
    if (!isOpen() || m_state.busy)
        co_return;
    pauseAll();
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
    chooseTurns(m_state.choices, answer->turns);
    keepDraft();
    refresh();
}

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
    const ffmpeg::JobHandle job = std::make_shared<ffmpeg::RunJob>();
    m_job = job;
    refresh();
    try {
        // The words picture is drawn on a worker: at 1920 pixels it would stall the screen.
        const std::vector<Caption> captions = m_state.choices.captions;
        const QSizeF shown = QSizeF(m_picture->words()->size());
        QFuture<std::optional<QByteArray>> drawing =
            QtConcurrent::run([captions, shown] { return wordsPicture(captions, shown); });
        std::optional<QByteArray> picture = co_await drawing;
        if (!guard)
            co_return;
        job->throwIfStopped();
        SaveRequest request{m_path, m_state.choices, m_state.length, std::move(picture)};
        request.job = job;
        request.onProgress = progressReporter();
        auto saving = saveVideo(std::move(request));
        const QString result = co_await std::move(saving);
        if (!guard)
            co_return;
        m_job.reset();
        ui::Navigator* nav = ui::Navigator::of(this);
        if (nav)
            nav->pop(this, QVariant(result));
        co_return;
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        // Stopped by the user: back to the page as it was, with nothing to report.
        if (!job->isStopped())
            m_state.error = QString::fromUtf8(e.what());
    }
    m_job.reset();
    m_state.busy = false;
    m_state.progress.reset();
    refresh();
}

} // namespace orvane::video

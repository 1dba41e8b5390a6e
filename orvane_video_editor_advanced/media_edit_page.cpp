#include "orvane_video_editor_advanced/media_edit_page.h"

#include "orvane_edit/owned_task.h"
#include "orvane_media/editor_lock.h"
#include "orvane_media/media_drafts.h"
#include "orvane_ui/app_bar.h"
#include "orvane_ui/busy_overlay.h"
#include "orvane_ui/dialogs.h"
#include "orvane_ui/elided_label.h"
#include "orvane_ui/icons.h"
#include "orvane_ui/menu_sheet.h"
#include "orvane_ui/notification_bar.h"
#include "orvane_ui/text_dialog.h"
#include "orvane_ui/text_size.h"
#include "orvane_ui/theme.h"
#include "orvane_ui/typography.h"
#include "orvane_video_editor_advanced/core/media_download.h"
#include "orvane_video_editor_advanced/core/preview_picture.h"
#include "orvane_video_editor_advanced/core/project_draft.h"
#include "orvane_video_editor_advanced/core/timeline_files.h"
#include "orvane_video_editor_advanced/core/timeline_log.h"
#include "orvane_video_editor_advanced/core/timeline_media.h"
#include "orvane_video_editor_advanced/core/track_sheet_rules.h"
#include "orvane_video_editor_advanced/media_edit_dialogs.h"
#include "orvane_video_editor_advanced/media_preview.h"
#include "orvane_video_editor_advanced/open_media_editor.h"
#include "orvane_video_editor_advanced/sound_mixer.h"
#include "orvane_video_editor_advanced/timeline_canvas.h"
#include "orvane_video_editor_advanced/track_pictures.h"
#include "orvane_video_editor_advanced/track_sheet.h"
#include "platform/file_chooser/file_chooser.h"
#include "platform/video_player/video_player.h"

#include <QApplication>
#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLockFile>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <utility>

namespace orvane::timeline {
namespace {

constexpr char16_t kNewIcon = 0xe05e;       // fiber new
constexpr char16_t kUndoIcon = 0xe166;      // undo
constexpr char16_t kRedoIcon = 0xe15a;      // redo
constexpr char16_t kReplay5Icon = 0xe05b;   // replay 5
constexpr char16_t kForward5Icon = 0xe058;  // forward 5
constexpr char16_t kFitIcon = 0xe56b;       // zoom out map
constexpr char16_t kZoomOutIcon = 0xe900;   // zoom out
constexpr char16_t kZoomInIcon = 0xe8ff;    // zoom in
constexpr char16_t kMovieIcon = 0xe02c;     // movie
constexpr char16_t kLibraryIcon = 0xe030;   // library music
constexpr char16_t kLinkIcon = 0xe157;      // link
constexpr char16_t kAddPhotoIcon = 0xe439;  // add a photo
constexpr char16_t kCropIcon = 0xe3be;      // crop
constexpr char16_t kScissorsIcon = 0xe14e;  // content cut
constexpr char16_t kVolumeOnIcon = 0xe050;  // volume up
constexpr char16_t kVolumeOffIcon = 0xe04f; // volume off
constexpr char16_t kUnlinkIcon = 0xe16f;    // link off
constexpr char16_t kEditIcon = 0xe3c9;      // edit
constexpr char16_t kBinIcon = 0xe872;       // delete

constexpr char16_t kCompactIcon = 0xe240; // format line spacing
constexpr char16_t kRulerIcon = 0xe41c;   // straighten
constexpr char16_t kLayersIcon = 0xe53b;  // layers

// Shown by addPath() when probeMedia() gives no result for the file.
const char* const kNotMedia = "That is not a video or sound this editor can read.";

// The program's own groups, titled for the timeline's questions.
platform::FileTypeGroup videoGroup() {
    return platform::FileTypes::videos().titled(QStringLiteral("Add a video"));
}

platform::FileTypeGroup soundGroup() {
    return platform::FileTypes::sounds().titled(QStringLiteral("Add a sound"));
}

platform::FileTypeGroup photoGroup() {
    return platform::FileTypes::images("Photos").titled(QStringLiteral("Add photos"));
}

// A folder with the right name does not count, nor does a link whose target is gone. readDraft()
// hands this same test to restoreDraft() and goneTracks(), so what is left out and what the user
// is told about rest on one rule.
bool fileThere(const QString& path) {
    return QFileInfo(path).isFile();
}

QToolButton* iconButton(char16_t icon, const QString& tip, int size = 22) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setIcon(ui::makeIcon(ui::Icon(icon), ui::Ink::onSurfaceVariant, size));
    button->setIconSize(QSize(size, size));
    return button;
}

QWidget* iconLabel(char16_t icon, ui::Ink ink, int size = 18) {
    return new ui::IconView(ui::Icon(icon), ink, size);
}

} // namespace

QCoro::Task<> openMediaEditor(const QWidget* context) {
    ui::Navigator* nav = ui::Navigator::of(context);
    if (!nav)
        co_return;
    // One timeline at a time: there is one project draft, and a second window would write its
    // project over this one's. Held until the page closes.
    const std::shared_ptr<QLockFile> hold =
        media::holdDraft(QString::fromLatin1(draftEditor), QString::fromLatin1(draftSource));
    if (!hold) {
        ui::NotificationBar::show(context,
                                  QStringLiteral("The timeline is open in another window."));
        co_return;
    }
    ui::PageBuilder builder = []() -> QWidget* { return new MediaEditPage; };
    ui::RouteSettings settings{QStringLiteral("/media_editor"), {}};
    QCoro::Task<std::optional<QVariant>> pushed =
        nav->push(std::move(builder), std::move(settings), ui::RouteKind::result);
    co_await std::move(pushed);
}

// The order matters: installKeys() and refresh() work on a finished page, and refresh() touches
// widgets that build() creates, without null checks. The draft is not read here but after the
// first show, in showEvent().
MediaEditPage::MediaEditPage(QString audioOutput, QWidget* parent)
    : ui::Page(parent), m_audioOutput(std::move(audioOutput)) {
    build();
    installKeys();
    refresh();
}

MediaEditPage::~MediaEditPage() {
    // Closing the page stops an export under way; a download's file is dropped when it comes.
    if (m_export)
        m_export->cancel();
    if (m_ticker)
        m_ticker->stop();
    m_preview->setPlayer(nullptr);
    if (m_video)
        m_video->release();
}

// Finds a button by its visible label. refresh() looks up "Crop" and "Trim" this way and uses the
// result unchecked, so a label renamed in buildBottomBar() must be renamed there too.
QAbstractButton* MediaEditPage::bottomButton(const QString& label) const {
    for (QToolButton* button : m_bottom)
        if (button->text() == label)
            return button;
    return nullptr;
}

QAbstractButton* MediaEditPage::playButton() const {
    return m_play;
}

QAbstractButton* MediaEditPage::compactButton() const {
    return m_compact;
}

void MediaEditPage::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_newProject = iconButton(kNewIcon, QStringLiteral("New project"));
    connect(m_newProject, &QToolButton::clicked, this, [this] {
        if (!m_state.busyText)
            orvane::edit::startOwned(this, lcTimeline(), "timeline", newProject());
    });
    m_save = new ui::OrvaneBarConfirm(QStringLiteral("Save"), ui::Icon::save, [this] {
        if (!m_state.busyText)
            orvane::edit::startOwned(this, lcTimeline(), "timeline", save());
    });
    m_undo = iconButton(kUndoIcon, QStringLiteral("Undo"));
    connect(m_undo, &QToolButton::clicked, this, &MediaEditPage::undo);
    m_redo = iconButton(kRedoIcon, QStringLiteral("Redo"));
    connect(m_redo, &QToolButton::clicked, this, &MediaEditPage::redo);
    std::vector<ui::BarItem> actions;
    actions.push_back(m_undo);
    actions.push_back(m_redo);
    actions.push_back(m_newProject);
    actions.push_back(m_save);
    m_appBar = new ui::OrvaneAppBar(QStringLiteral("Media Editor"), true, std::move(actions));
    column->addWidget(m_appBar);

    m_body = new QWidget;
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    column->addWidget(m_body, 1);

    m_preview = new MediaPreview(m_state, {[this](CropRect crop) { setCropRect(crop); },
                                           [this] { resetCrop(); }, [this] { finishCrop(); }});
    body->addWidget(m_preview);
    body->addWidget(buildTransport());
    m_zoomRow = buildZoomRow();
    body->addWidget(m_zoomRow);

    m_timelineStack = new QStackedWidget;
    m_empty = new QWidget;
    auto* empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(32, 16, 32, 16);
    empty->addStretch(1);
    auto* title = new QLabel(QStringLiteral("Add a video or a sound to start"));
    title->setAlignment(Qt::AlignCenter);
    ui::Typography::style(title, ui::TextRole::titleMedium);
    empty->addWidget(title);
    auto* hint = new QLabel(QStringLiteral(
        "A video's sound becomes a track you can move, mute or save on its own. Add as many "
        "more sounds as you like."));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    ui::Typography::style(hint, ui::TextRole::bodySmall);
    empty->addWidget(hint);
    empty->addStretch(1);
    m_timelineStack->addWidget(m_empty);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(false);
    // Focus stays on the page, so its keys work after a click on the timeline.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_canvas = new TimelineCanvas(
        m_state, {[this](double t) { seek(t); }, [this] { refresh(); }, [this] { keepDraft(); }});
    m_pictures = new TrackPictures(this);
    m_mixer = new SoundMixer(this);
    m_canvas->setPictures(m_pictures);
    m_scroll->setWidget(m_canvas);
    m_scroll->viewport()->installEventFilter(this);
    // The ruler is drawn at the top of the rows in view: a scroll of the rows moves it.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, m_canvas,
            qOverload<>(&QWidget::update));
    m_timelineStack->addWidget(m_scroll);
    body->addWidget(m_timelineStack, 1);

    body->addWidget(buildSelectionPanel());
    body->addWidget(buildBottomBar());

    // Over the whole body while a long step runs.
    m_busy = new ui::BusyOverlay(ui::BusyOverlay::Look::shade, QStringLiteral("Stop"), m_body);
    m_body->installEventFilter(this);
    setAcceptDrops(true);
}

QWidget* MediaEditPage::buildTransport() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 4, 12, 4);
    layout->setSpacing(4);
    m_back5 = iconButton(kReplay5Icon, QStringLiteral("−5 s"));
    connect(m_back5, &QToolButton::clicked, this, [this] { skip(-5); });
    m_play = new QToolButton;
    m_play->setFocusPolicy(Qt::NoFocus);
    m_play->setIconSize(QSize(24, 24));
    m_play->setFixedSize(40, 40);
    ui::followTheme(m_play, [play = m_play] {
        play->setStyleSheet(
            QStringLiteral("QToolButton { background: %1; border: none; border-radius: 20px; }"
                           "QToolButton:disabled { background: %2; }")
                .arg(ui::Theme::scheme().secondaryContainer.name(),
                     ui::withAlpha(ui::Theme::scheme().onSurface, 0.12).name(QColor::HexArgb)));
    });
    connect(m_play, &QToolButton::clicked, this, &MediaEditPage::togglePlay);
    m_forward5 = iconButton(kForward5Icon, QStringLiteral("+5 s"));
    connect(m_forward5, &QToolButton::clicked, this, [this] { skip(5); });
    layout->addWidget(m_back5);
    layout->addWidget(m_play);
    layout->addWidget(m_forward5);
    layout->addSpacing(4);
    m_time = new QLabel;
    // Figures of one width at the text size of the moment.
    auto figures = [time = m_time] {
        QFont font = ui::Typography::font(ui::TextRole::labelLarge);
        font.setStyleHint(QFont::Monospace);
        font.setFamilies({QStringLiteral("DejaVu Sans Mono"), font.family()});
        time->setFont(font);
    };
    figures();
    connect(&ui::TextSize::current(), &ui::TextSize::changed, m_time, figures);
    layout->addWidget(m_time);
    layout->addStretch(1);
    return row;
}

QWidget* MediaEditPage::buildZoomRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(2);
    QToolButton* fit = iconButton(kFitIcon, QStringLiteral("Zoom to fit"), 20);
    connect(fit, &QToolButton::clicked, this, &MediaEditPage::zoomToFit);
    QToolButton* out = iconButton(kZoomOutIcon, QStringLiteral("Zoom out"), 20);
    connect(out, &QToolButton::clicked, this, &MediaEditPage::zoomOut);
    QToolButton* in = iconButton(kZoomInIcon, QStringLiteral("Zoom in"), 20);
    connect(in, &QToolButton::clicked, this, &MediaEditPage::zoomIn);
    m_zoom = new QSlider(Qt::Horizontal);
    m_zoom->setFocusPolicy(Qt::NoFocus);
    m_zoom->setRange(int(zoom::least), int(zoom::most));
    m_zoom->setAccessibleName(QStringLiteral("Zoom"));
    connect(m_zoom, &QSlider::sliderPressed, this, [this] { m_state.holding = true; });
    connect(m_zoom, &QSlider::valueChanged, this, [this](int value) { setZoom(value); });
    connect(m_zoom, &QSlider::sliderReleased, this, [this] {
        m_state.holding = false;
        keepDraft();
    });
    m_compact = iconButton(kCompactIcon, QStringLiteral("Compact rows"), 20);
    m_compact->setCheckable(true);
    connect(m_compact, &QToolButton::toggled, this, &MediaEditPage::setCompact);
    for (QWidget* w :
         {static_cast<QWidget*>(fit), static_cast<QWidget*>(out), static_cast<QWidget*>(m_zoom),
          static_cast<QWidget*>(in), static_cast<QWidget*>(m_compact)})
        layout->addWidget(w, w == m_zoom ? 1 : 0);
    return row;
}

QWidget* MediaEditPage::buildSelectionPanel() {
    m_selection = new QWidget;
    m_selection->setAttribute(Qt::WA_StyledBackground);
    m_selection->setObjectName(QStringLiteral("selectionPanel"));
    ui::followTheme(m_selection, [panel = m_selection] {
        panel->setStyleSheet(QStringLiteral("#selectionPanel { background: %1; }")
                                 .arg(ui::Theme::scheme().surfaceContainerLow.name()));
    });
    auto* stack = new QVBoxLayout(m_selection);
    stack->setContentsMargins(12, 4, 4, 4);
    stack->setSpacing(0);

    m_nothingPanel = new QWidget;
    m_nothingPanel->setFixedHeight(4);
    stack->addWidget(m_nothingPanel);

    m_trackPanel = new QWidget;
    auto* track = new QHBoxLayout(m_trackPanel);
    track->setContentsMargins(0, 0, 0, 0);
    track->setSpacing(6);
    m_trackText = new ui::ElidedLabel(QString(), 1);
    track->addWidget(m_trackText, 1);
    m_volumeRow = new QWidget;
    auto* volume = new QHBoxLayout(m_volumeRow);
    volume->setContentsMargins(0, 0, 0, 0);
    volume->setSpacing(4);
    m_volumeIcon = new ui::IconView(ui::Icon(kVolumeOnIcon), ui::Ink::onSurfaceVariant, 18);
    volume->addWidget(m_volumeIcon);
    m_volume = new QSlider(Qt::Horizontal);
    m_volume->setFocusPolicy(Qt::NoFocus);
    m_volume->setRange(0, 200);
    m_volume->setMinimumWidth(90);
    m_volume->setAccessibleName(QStringLiteral("Volume"));
    connect(m_volume, &QSlider::sliderPressed, this, [this] {
        m_state.holding = true;
        // Press to let-go is one step, however many values the slider passes.
        m_state.beginStep(EditStep::volume);
    });
    connect(m_volume, &QSlider::valueChanged, this,
            [this](int value) { setSelectedVolume(value / 100.0); });
    connect(m_volume, &QSlider::sliderReleased, this, [this] {
        m_state.endStep();
        m_state.holding = false;
        changed(); // the draft, and Undo now naming the step
    });
    volume->addWidget(m_volume);
    m_volumeText = new QLabel;
    m_volumeText->setMinimumWidth(40);
    volume->addWidget(m_volumeText);
    track->addWidget(m_volumeRow);
    auto* separate = new QPushButton(QStringLiteral("Separate"));
    separate->setFlat(true);
    separate->setFocusPolicy(Qt::NoFocus);
    separate->setIcon(ui::makeIcon(ui::Icon(kUnlinkIcon), ui::Ink::primary, 18));
    connect(separate, &QPushButton::clicked, this, &MediaEditPage::separateSelected);
    m_separate = separate;
    track->addWidget(separate);
    QToolButton* edit = iconButton(kEditIcon, QStringLiteral("Edit this layer"), 20);
    connect(edit, &QToolButton::clicked, this, [this] {
        if (m_state.selectedTrack && !m_state.busyText)
            orvane::edit::startOwned(this, lcTimeline(), "timeline",
                                     editTrack(m_state.selectedTrack));
    });
    track->addWidget(edit);
    QToolButton* removeTrack = iconButton(kBinIcon, QStringLiteral("Remove this track"), 20);
    connect(removeTrack, &QToolButton::clicked, this, &MediaEditPage::removeSelected);
    track->addWidget(removeTrack);
    stack->addWidget(m_trackPanel);

    m_cutPanel = new QWidget;
    auto* cut = new QHBoxLayout(m_cutPanel);
    cut->setContentsMargins(0, 0, 0, 0);
    cut->setSpacing(8);
    cut->addWidget(iconLabel(kScissorsIcon, ui::Ink::error));
    m_cutText = new QLabel;
    ui::Typography::style(m_cutText, ui::TextRole::bodyMedium);
    cut->addWidget(m_cutText, 1);
    QToolButton* removeCut = iconButton(kBinIcon, QStringLiteral("Remove this trim section"), 20);
    connect(removeCut, &QToolButton::clicked, this, &MediaEditPage::removeSelected);
    cut->addWidget(removeCut);
    stack->addWidget(m_cutPanel);
    return m_selection;
}

QWidget* MediaEditPage::buildBottomBar() {
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 6);
    row->setSpacing(0);
    auto add = [&](char16_t icon, const QString& label, std::function<void()> action) {
        auto* button = new QToolButton;
        button->setText(label);
        button->setAccessibleName(label);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(QSize(22, 22));
        button->setIcon(ui::makeIcon(ui::Icon(icon), ui::Ink::onSurfaceVariant, 22));
        ui::Typography::style(button, ui::TextRole::labelSmall);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        connect(button, &QToolButton::clicked, this, [this, action] {
            if (!m_state.busyText)
                action();
        });
        row->addWidget(button, 1);
        m_bottom.push_back(button);
    };
    add(kMovieIcon, QStringLiteral("Video"),
        [this] { orvane::edit::startOwned(this, lcTimeline(), "timeline", pickVideo()); });
    add(kLibraryIcon, QStringLiteral("Add sound"),
        [this] { orvane::edit::startOwned(this, lcTimeline(), "timeline", pickSound()); });
    add(kLinkIcon, QStringLiteral("Link"),
        [this] { orvane::edit::startOwned(this, lcTimeline(), "timeline", askLink()); });
    add(kAddPhotoIcon, QStringLiteral("Add photo"),
        [this] { orvane::edit::startOwned(this, lcTimeline(), "timeline", pickPhotos()); });
    add(kCropIcon, QStringLiteral("Crop"), [this] { toggleCrop(); });
    add(kScissorsIcon, QStringLiteral("Trim"), [this] { addCut(); });
    return bar;
}

void MediaEditPage::installKeys() {
    auto key = [this](QKeySequence sequence, std::function<void()> action) {
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, action] {
            if (!m_state.busyText)
                action();
        });
    };
    key(Qt::Key_Space, [this] { togglePlay(); });
    key(Qt::Key_J, [this] { shuttle(ShuttleKey::back); });
    key(Qt::Key_K, [this] { shuttle(ShuttleKey::pause); });
    key(Qt::Key_L, [this] { shuttle(ShuttleKey::forward); });
    key(Qt::Key_Left, [this] { skip(-1); });
    key(Qt::Key_Right, [this] { skip(1); });
    key(QKeySequence(Qt::SHIFT | Qt::Key_Left), [this] { skip(-5); });
    key(QKeySequence(Qt::SHIFT | Qt::Key_Right), [this] { skip(5); });
    key(Qt::Key_Home, [this] { seek(m_state.project().origin()); });
    key(Qt::Key_End, [this] { seek(m_state.project().endTime()); });
    key(Qt::Key_Delete, [this] { removeSelected(); });
    key(QKeySequence::Save,
        [this] { orvane::edit::startOwned(this, lcTimeline(), "timeline", save()); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { undo(); });
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { redo(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { redo(); });
}

bool MediaEditPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_body && event->type() == QEvent::Resize) {
        m_busy->setGeometry(m_body->rect());
    } else if (watched == m_scroll->viewport()) {
        if (event->type() == QEvent::Resize) {
            // The width at the last layout; zoom to fit reads it. No rebuild for this.
            m_state.timelineWidth = m_scroll->viewport()->width();
            m_canvas->fitTo(m_scroll->viewport()->size());
        } else if (event->type() == QEvent::Wheel) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            const QPoint delta = wheel->angleDelta();
            if (wheel->modifiers() & Qt::ControlModifier) {
                if (delta.y() != 0)
                    zoomAround(std::pow(zoom::step, delta.y() / 120.0), wheel->position().x());
                return true;
            }
            // A timeline reads sideways: the wheel scrolls along it unless the rows overflow;
            // with Shift it always does.
            const bool rowsOverflow = m_scroll->verticalScrollBar()->maximum() > 0;
            const bool sideways = !rowsOverflow || (wheel->modifiers() & Qt::ShiftModifier);
            if (sideways && delta.x() == 0 && delta.y() != 0) {
                QScrollBar* bar = m_scroll->horizontalScrollBar();
                bar->setValue(bar->value() - delta.y());
                return true;
            }
        }
    }
    return ui::Page::eventFilter(watched, event);
}

void MediaEditPage::say(const QString& text) {
    ui::NotificationBar::show(this, text);
}

void MediaEditPage::keepDraft() {
    switch (draftStep(m_state)) {
    case DraftStep::none:
        break;
    case DraftStep::save:
        media::MediaDrafts::instance().save(QString::fromLatin1(draftEditor),
                                            QString::fromLatin1(draftSource),
                                            m_state.project().toJson());
        break;
    case DraftStep::clear:
        clearDraft();
        break;
    }
}

void MediaEditPage::clearDraft() {
    orvane::edit::startOwned(
        this, lcTimeline(), "timeline",
        media::MediaDrafts::instance().clear(QString::fromLatin1(draftEditor),
                                             QString::fromLatin1(draftSource)));
}

void MediaEditPage::changed() {
    if (!m_state.missing.empty())
        m_state.missing = missingTracks(m_state.project());
    // Each sound opened in the mixer as soon as it is on the timeline, so its first play never
    // waits for it.
    for (const TrackPtr& sound : m_state.project().audio)
        m_mixer->prepare(sound->id, sound->path);
    refresh();
    if (!m_state.holding)
        keepDraft();
}

void MediaEditPage::refresh() {
    const EditProject& project = m_state.project();
    const bool empty = project.isEmpty();
    const bool busy = m_state.busyText.has_value();

    m_newProject->setVisible(!empty);
    m_newProject->setEnabled(!busy);
    const auto arrow = [busy](QToolButton* button, const QString& verb,
                              std::optional<EditStep> step) {
        button->setEnabled(!busy && step);
        const QString tip = step ? verb + QLatin1Char(' ') + stepName(*step) : verb;
        button->setToolTip(tip);
    };
    arrow(m_undo, QStringLiteral("Undo"), m_state.history.nextUndo());
    arrow(m_redo, QStringLiteral("Redo"), m_state.history.nextRedo());
    m_save->setEnabled(!busy);
    m_save->setReady(!empty);

    m_preview->refresh();

    m_back5->setEnabled(!empty);
    m_play->setEnabled(!empty);
    m_forward5->setEnabled(!empty);
    const QSize iconKey(m_state.playing ? 1 : 0, empty ? 1 : 0);
    if (iconKey != m_iconKey || m_play->icon().isNull()) {
        m_iconKey = iconKey;
        const QString what = m_state.playing ? QStringLiteral("Pause") : QStringLiteral("Play");
        m_play->setToolTip(what);
        m_play->setAccessibleName(what);
        m_play->setIcon(ui::makeIcon(m_state.playing ? ui::Icon::pause : ui::Icon::play,
                                     ui::Ink::onSecondaryContainer, 24));
    }
    refreshPlayhead();

    m_zoomRow->setVisible(!empty);
    {
        const QSignalBlocker block(m_zoom);
        m_zoom->setValue(int(std::lround(zoom::limited(m_state.pixelsPerSecond))));
    }

    m_timelineStack->setCurrentWidget(empty ? m_empty : static_cast<QWidget*>(m_scroll));
    m_canvas->fitTo(m_scroll->viewport()->size());
    m_canvas->update();

    refreshSelection();

    bottomButton(QStringLiteral("Crop"))->setEnabled(project.video != nullptr);
    bottomButton(QStringLiteral("Trim"))->setEnabled(!empty);

    if (m_job)
        m_job->setProgress(m_state.progress);
}

void MediaEditPage::refreshSelection() {
    const TrackPtr& track = m_state.selectedTrack;
    const SectionPtr& cut = m_state.selectedCut;
    m_nothingPanel->setVisible(!track && !cut);
    m_trackPanel->setVisible(track != nullptr);
    m_cutPanel->setVisible(!track && cut);
    if (track) {
        QString text;
        if (track->layer >= 1)
            text = QStringLiteral("#%1  ").arg(track->layer);
        text += track->name + QStringLiteral("  ·  ") + timeText(track->playLength());
        m_trackText->setText(text);
        const bool sound = track->kind == TrackKind::audio;
        m_volumeRow->setVisible(sound);
        if (sound) {
            const double volume = std::isfinite(track->volume) ? track->volume : 1.0;
            m_volumeIcon->setIcon(ui::Icon(volume == 0 ? kVolumeOffIcon : kVolumeOnIcon));
            const QSignalBlocker block(m_volume);
            m_volume->setValue(int(std::lround(std::clamp(volume, 0.0, 2.0) * 100)));
            m_volumeText->setText(QStringLiteral("%1%").arg(std::lround(volume * 100)));
        }
        m_separate->setVisible(sound && track->linked);
    } else if (cut) {
        const double origin = m_state.project().origin();
        m_cutText->setText(QStringLiteral("Trim section ") + timeText(cut->start - origin) +
                           QStringLiteral(" to ") + timeText(cut->end - origin) +
                           QStringLiteral(" is cut out"));
    }
}

void MediaEditPage::setProject(EditProject project) {
    stop();
    m_mixer->releaseAll();
    releaseVideo();
    m_state.reset(std::move(project));
    m_state.clearSelection();
    m_state.started.clear();
    m_state.cropping = false;
    m_state.playhead = m_state.project().origin();
    if (m_state.project().video && !m_state.project().video->isStill)
        orvane::edit::startOwned(this, lcTimeline(), "timeline",
                                 loadVideo(m_state.project().video));
    changed();
}

// Zoom -------------------------------------------------------------------------------------

void MediaEditPage::setZoom(double pixelsPerSecond) {
    // A scale that is zero, negative or not a number is ignored, because positions on the timeline
    // could not be turned back into times with it.
    if (!std::isfinite(pixelsPerSecond) || !(pixelsPerSecond > 0))
        return;
    // The playhead keeps its place on screen when it is in view; else the left edge keeps its
    // time.
    const double playheadX =
        m_state.geometry().xOf(m_state.playhead) - m_scroll->horizontalScrollBar()->value();
    // The number passed on is the place in the viewport that must keep its time: with the playhead
    // 300 pixels from the left edge, it is 300; with the playhead out of view, it is 0, the left
    // edge.
    const bool playheadShown = playheadX >= 0 && playheadX <= m_scroll->viewport()->width();
    zoomTo(pixelsPerSecond, playheadShown ? playheadX : 0);
}

void MediaEditPage::zoomIn() {
    setZoom(zoom::in(m_state.pixelsPerSecond));
}

void MediaEditPage::zoomOut() {
    setZoom(zoom::out(m_state.pixelsPerSecond));
}

void MediaEditPage::zoomToFit() {
    setZoom(zoom::fit(m_state.project().span(), m_state.timelineWidth));
    m_scroll->horizontalScrollBar()->setValue(0);
}

// Used for the wheel, where the fixed point is the pointer and not the playhead. The product is
// limited first, as repeated turns would otherwise push the scale out of range.
void MediaEditPage::zoomAround(double factor, double viewportX) {
    zoomTo(zoom::limited(m_state.pixelsPerSecond * factor), viewportX);
}

void MediaEditPage::setCompact(bool compact) {
    if (m_state.compact == compact)
        return;
    m_state.compact = compact;
    {
        const QSignalBlocker block(m_compact);
        m_compact->setChecked(compact);
    }
    refresh();
}

void MediaEditPage::showTrack(const TrackPtr& track) {
    if (!track)
        return;
    m_canvas->fitTo(m_scroll->viewport()->size());
    const QRectF block = m_state.blockRect(*track);
    QScrollBar* across = m_scroll->horizontalScrollBar();
    across->setValue(scrollToShow(block.left() - measure::gutter / 2, block.right(),
                                  across->value(), m_scroll->viewport()->width()));
    // The ruler covers the top of the rows in view.
    QScrollBar* down = m_scroll->verticalScrollBar();
    down->setValue(scrollToShow(block.top() - measure::rulerHeight, block.bottom(), down->value(),
                                m_scroll->viewport()->height()));
}

void MediaEditPage::zoomTo(double pixelsPerSecond, double viewportX) {
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    // The time under viewportX must be read before the scale changes. With the bar at 400 and
    // viewportX at 100, this is the time at canvas position 500.
    const double time = m_state.geometry().timeAt(bar->value() + viewportX);
    m_state.pixelsPerSecond = pixelsPerSecond;
    changed();
    // Comes after changed(), since fitTo() has sized the canvas for the new scale by then and the
    // bar has its new range; set earlier, the value could be cut to the old one. If the kept time
    // now lies at 900 and viewportX is 100, the bar goes to 800.
    bar->setValue(int(std::lround(m_state.geometry().xOf(time) - viewportX)));
}

// Selection ------------------------------------------------------------------------------

void MediaEditPage::selectTrack(TrackPtr track) {
    m_state.selectTrack(std::move(track));
    changed();
}

void MediaEditPage::selectCut(SectionPtr cut) {
    m_state.selectCut(std::move(cut));
    changed();
}

void MediaEditPage::setSelectedVolume(double volume) {
    const TrackPtr& track = m_state.selectedTrack;
    if (!track || track->kind != TrackKind::audio || !std::isfinite(volume))
        return;
    m_state.setVolume(track, volume);
    m_mixer->setVolume(track->id, std::clamp(track->volume, 0.0, 1.0));
    changed();
}

void MediaEditPage::separateSelected() {
    if (!m_state.selectedTrack)
        return;
    m_state.separate(m_state.selectedTrack);
    changed();
}

void MediaEditPage::removeSelected() {
    if (const TrackPtr track = m_state.selectedTrack) {
        if (track == m_state.project().video) {
            // The linked sounds' players stay, paused, until the page closes.
            stop();
            releaseVideo();
            m_state.removeTrack(track);
        } else {
            m_state.removeTrack(track);
            if (track->kind == TrackKind::audio)
                releaseSound(track->id);
        }
        changed();
    } else if (const SectionPtr cut = m_state.selectedCut) {
        m_state.removeCut(cut);
        changed();
    }
}

void MediaEditPage::addCut() {
    if (m_state.project().isEmpty())
        return;
    m_state.addCutHere();
    changed();
}

// Crop -------------------------------------------------------------------------------------

void MediaEditPage::toggleCrop() {
    if (!m_state.project().video)
        return;
    m_state.cropping = !m_state.cropping;
    if (m_state.cropping)
        m_state.cropRect = m_state.project().crop.value_or(CropRect{});
    changed();
}

void MediaEditPage::setCropRect(CropRect crop) {
    m_state.cropRect = crop;
    changed();
}

void MediaEditPage::resetCrop() {
    m_state.cropRect = CropRect{};
    m_state.setCrop(std::nullopt);
    changed();
}

void MediaEditPage::finishCrop() {
    m_state.setCrop(m_state.cropRect);
    m_state.unsaved = true;
    m_state.cropping = false;
    changed();
}

// Undo ----------------------------------------------------------------------------------------

namespace {
QString loadedVideo(const EditProject& project) {
    return project.video && !project.video->isStill ? project.video->path : QString();
}

std::map<qint64, QString> soundFiles(const EditProject& project) {
    std::map<qint64, QString> files;
    for (const TrackPtr& sound : project.audio)
        files[sound->id] = sound->path;
    return files;
}
} // namespace

void MediaEditPage::undo() {
    // Not under a job (an export reads the project) nor mid-drag.
    if (m_state.busyText || m_state.stepOpen() || !m_state.history.nextUndo())
        return;
    stop();
    const QString videoBefore = loadedVideo(m_state.project());
    const std::map<qint64, QString> soundsBefore = soundFiles(m_state.project());
    m_state.undo();
    tookBack(videoBefore, soundsBefore);
}

void MediaEditPage::redo() {
    // Not under a job (an export reads the project) nor mid-drag.
    if (m_state.busyText || m_state.stepOpen() || !m_state.history.nextRedo())
        return;
    stop();
    const QString videoBefore = loadedVideo(m_state.project());
    const std::map<qint64, QString> soundsBefore = soundFiles(m_state.project());
    m_state.redo();
    tookBack(videoBefore, soundsBefore);
}

void MediaEditPage::tookBack(const QString& videoBefore,
                             const std::map<qint64, QString>& soundsBefore) {
    // Sound players are made again when playback reaches them; one that played a file the
    // project no longer holds at that id must not be reused.
    const std::map<qint64, QString> soundsNow = soundFiles(m_state.project());
    std::vector<qint64> stale;
    for (const auto& [id, file] : soundsBefore) {
        const auto now = soundsNow.find(id);
        const auto before = soundsBefore.find(id);
        if (now == soundsNow.end() || before == soundsBefore.end() || now->second != before->second)
            stale.push_back(id);
    }
    for (qint64 id : stale)
        releaseSound(id);
    const QString videoNow = loadedVideo(m_state.project());
    if (videoNow != videoBefore) {
        releaseVideo();
        if (!videoNow.isEmpty())
            orvane::edit::startOwned(this, lcTimeline(), "timeline",
                                     loadVideo(m_state.project().video));
    }
    for (const TrackPtr& sound : m_state.project().audio)
        m_mixer->setVolume(sound->id, std::clamp(sound->volume, 0.0, 1.0));
    m_state.playhead =
        std::clamp(m_state.playhead, m_state.project().origin(),
                   std::max(m_state.project().origin(), m_state.project().endTime()));
    changed();
}

// The draft and leaving ----------------------------------------------------------------------

QAbstractButton* MediaEditPage::newProjectButton() const {
    return m_newProject;
}

QAbstractButton* MediaEditPage::undoButton() const {
    return m_undo;
}

QAbstractButton* MediaEditPage::redoButton() const {
    return m_redo;
}

void MediaEditPage::showEvent(QShowEvent* event) {
    ui::Page::showEvent(event);
    if (!m_draftAsked) {
        m_draftAsked = true;
        QTimer::singleShot(0, this, [this] {
            orvane::edit::startOwned(this, lcTimeline(), "timeline", readDraft());
        });
    }
}

QCoro::Task<> MediaEditPage::readDraft() {
    QPointer<MediaEditPage> guard(this);
    QCoro::Task<std::optional<media::DraftDocument>> loading = media::MediaDrafts::instance().load(
        QString::fromLatin1(draftEditor), QString::fromLatin1(draftSource));
    std::optional<media::DraftDocument> document = co_await std::move(loading);
    if (!guard)
        co_return;
    // Drafts of older versions point at files the program left in the temporary folder, which
    // the system may empty at any start: they are copied into the project's own folder, on a
    // worker, as a video may be large and on another disk.
    QStringList copied;
    // A project already on the page (brought by the caller) is kept, and the draft not read.
    const bool reading = m_state.project().isEmpty();
    if (document && reading) {
        QFuture<MovedDraft> moving =
            QtConcurrent::run([draft = *document] { return moveTemporaryFiles(draft, QString()); });
        MovedDraft moved = co_await moving;
        if (!guard)
            co_return;
        document = std::move(moved.document);
        copied = std::move(moved.copied);
    }
    const bool taken = restoreDraft(m_state, document ? &*document : nullptr, fileThere);
    if (taken)
        m_state.forgetHistory();
    if (!copied.isEmpty()) {
        // The old files go only once the draft that points at the copies is on the disk.
        if (taken)
            media::MediaDrafts::instance().save(QString::fromLatin1(draftEditor),
                                                QString::fromLatin1(draftSource),
                                                m_state.project().toJson());
        media::MediaDrafts::instance().flush();
        if (taken)
            for (const QString& old : copied)
                QFile::remove(old);
    }
    // Tracks whose files are gone are left out; the user is told which, or they would seem
    // lost by the editor.
    QString said =
        document && reading ? goneTracksText(goneTracks(*document, fileThere)) : QString();
    if (taken && m_state.project().video && !m_state.project().video->isStill)
        orvane::edit::startOwned(this, lcTimeline(), "timeline",
                                 loadVideo(m_state.project().video));
    changed();
    // Tracks whose files were replaced by files of another kind stay, as the user placed them,
    // but without a word they would only show up as a failed save.
    if (taken) {
        QCoro::Task<QStringList> checking = unreadableTracks(m_state.project());
        const QStringList unreadable = co_await std::move(checking);
        if (!guard)
            co_return;
        if (const QString text = unreadableTracksText(unreadable); !text.isEmpty())
            said = said.isEmpty() ? text : said + QLatin1Char(' ') + text;
    }
    if (!said.isEmpty())
        say(said);
}

void MediaEditPage::releaseAllSounds() {
    m_mixer->releaseAll();
    m_state.started.clear();
}

QCoro::Task<> MediaEditPage::newProject() {
    QPointer<MediaEditPage> guard(this);
    QCoro::Task<bool> asking = ui::orvaneConfirm(this, QStringLiteral("Start a new project?"),
                                                 QStringLiteral("Your current work will be "
                                                                "discarded."));
    const bool yes = co_await std::move(asking);
    if (!guard || !yes)
        co_return;
    stop();
    releaseAllSounds();
    releaseVideo();
    const QString folder = std::exchange(m_state.folder, QString());
    clearProject(m_state);
    // The old project's own files go below: no step may bring back tracks that point at them.
    m_state.forgetHistory();
    changed();
    // The files the program made for the old project go with it; the user's own stay where
    // they are.
    removeProjectFolder(folder);
}

// Yields "save" or "discard", or no value for Cancel or a dismissed dialog. mayLeave() compares
// with these exact words and treats anything but "discard" as a wish to save.
QCoro::Task<std::optional<QString>> MediaEditPage::confirmLeave() {
    ui::DialogBuilder builder = []() -> QWidget* {
        return new ui::OrvaneDialogFrame(
            ui::DialogIcon{ui::Icon::save, std::nullopt}, QStringLiteral("Save your work?"),
            ui::OrvaneDialogFrame::message(
                QStringLiteral("You have unsaved work in the Media Editor. Save it before you "
                               "leave, or discard it.")),
            {closing(ui::textButton(QStringLiteral("Cancel")), std::nullopt),
             closing(ui::textButton(QStringLiteral("Discard")), QStringLiteral("discard")),
             closing(ui::filledButton(QStringLiteral("Save")), QStringLiteral("save"))});
    };
    QCoro::Task<std::optional<QString>> asking = ui::orvaneDialog<QString>(this, builder);
    co_return co_await std::move(asking);
}

QCoro::Task<bool> MediaEditPage::mayLeave() {
    QPointer<MediaEditPage> guard(this);
    if (mayLeaveAtOnce(m_state))
        co_return true;
    if (!mayAskToLeave(m_state))
        co_return false;
    QCoro::Task<std::optional<QString>> asking = confirmLeave();
    const std::optional<QString> answer = co_await std::move(asking);
    if (!guard || !answer)
        co_return false;
    if (*answer == QStringLiteral("discard")) {
        m_state.unsaved = false;
        m_state.loaded = false; // no more draft writing
        stop();
        const QString folder = std::exchange(m_state.folder, QString());
        QCoro::Task<> clearing = media::MediaDrafts::instance().clear(
            QString::fromLatin1(draftEditor), QString::fromLatin1(draftSource));
        co_await std::move(clearing);
        // Once no draft points at them, the files the program made for the project go.
        removeProjectFolder(folder);
        co_return bool(guard);
    }
    QCoro::Task<bool> saving = save();
    const bool saved = co_await std::move(saving);
    co_return saved&& guard;
}

// Adding media -----------------------------------------------------------------------------

QCoro::Task<> MediaEditPage::pickVideo() {
    QCoro::Task<> picking = pick(true);
    co_await std::move(picking);
}

QCoro::Task<> MediaEditPage::pickSound() {
    QCoro::Task<> picking = pick(false);
    co_await std::move(picking);
}

// The flag chooses only the file types offered. Whether the file becomes the video or a sound is
// decided in place() by what the probe finds in it.
QCoro::Task<> MediaEditPage::pick(bool video) {
    QPointer<MediaEditPage> guard(this);
    QCoro::Task<std::optional<QString>> picking =
        platform::FileChooser::instance().openFile(this, video ? videoGroup() : soundGroup());
    const std::optional<QString> path = co_await std::move(picking);
    if (!guard || !path)
        co_return;
    QCoro::Task<> adding = addPath(*path, QFileInfo(*path).fileName());
    co_await std::move(adding);
}

// The photos are handed on together, so that their length and layer are asked once for the whole
// choice and not for each picture.
QCoro::Task<> MediaEditPage::pickPhotos() {
    QPointer<MediaEditPage> guard(this);
    QCoro::Task<QStringList> picking =
        platform::FileChooser::instance().openFiles(this, photoGroup());
    const QStringList paths = co_await std::move(picking);
    if (!guard || paths.isEmpty())
        co_return;
    std::vector<PickedFile> photos;
    for (const QString& path : paths)
        photos.push_back({QFileInfo(path).fileName(), path});
    QCoro::Task<> adding = addPhotos(std::move(photos));
    co_await std::move(adding);
}

QCoro::Task<> MediaEditPage::askLink() {
    QPointer<MediaEditPage> guard(this);
    auto* below = new QLabel(QStringLiteral(
        "A direct link to a video or sound file. Pages on YouTube and other video sites are not "
        "files and cannot be downloaded here."));
    below->setWordWrap(true);
    ui::Typography::style(below, ui::TextRole::bodySmall);
    ui::AskTextOptions options;
    options.below = below;
    QCoro::Task<std::optional<QString>> asking =
        ui::askText(this, QStringLiteral("https://…/clip.mp4"), ui::OrvaneTextKind::url,
                    QStringLiteral("Add"), QStringLiteral("Paste a link"), options);
    const std::optional<QString> answer = co_await std::move(asking);
    if (!guard)
        co_return;
    const QString text = answer.value_or(QString()).trimmed();
    if (text.isEmpty())
        co_return;
    edit::Job* job = beginBusy(QStringLiteral("Downloading…"), true);
    // Stop abandons the download at once; its file goes when it arrives.
    connect(job, &edit::Job::stopRequested, this, [this, job] {
        endBusy(job);
        changed();
    });
    // Gone with the page, or stopped: either way the download is abandoned.
    const QPointer<edit::Job> download(job);
    changed();
    const QUrl link(text, QUrl::StrictMode);
    QString path;
    QString error;
    bool failed = false;
    try {
        DownloadProgress onProgress = [this, guard, download](std::optional<double> fraction) {
            if (!guard || !download || download->isStopping())
                return;
            m_state.progress = fraction;
            refresh();
        };
        std::function<QCoro::Task<QString>()> work = [&] {
            return downloadMedia(link, std::move(onProgress), {}, projectFolder(m_state));
        };
        QCoro::Task<edit::JobEnd<QString>> loading = job->run<QString>(std::move(work));
        const edit::JobEnd<QString> end = co_await std::move(loading);
        failed = !end.ok();
        error = end.sentence;
        path = end.value.value_or(QString());
    } catch (const std::exception& e) {
        failed = true;
        error = QString::fromUtf8(e.what());
    }
    if (!download || download->isStopping() || !guard) {
        // Stopped, or the page closed: nothing of it stays.
        if (!failed && !path.isEmpty())
            QFile::remove(path);
        if (download)
            download->deleteLater();
        co_return;
    }
    endBusy(job);
    changed();
    if (failed) {
        say(error);
        co_return;
    }
    QString name = link.fileName();
    if (name.isEmpty())
        name = QStringLiteral("Link");
    QCoro::Task<> adding = addPath(path, name);
    co_await std::move(adding);
}

void MediaEditPage::stopBusy() {
    if (m_job && m_job->canStop())
        m_job->stop();
}

edit::Job* MediaEditPage::beginBusy(QString label, bool stoppable) {
    auto* job = new edit::Job(label, this);
    job->setCanStop(stoppable);
    m_job = job;
    m_state.busyText = std::move(label);
    m_state.progress.reset();
    m_busy->show(job);
    return job;
}

void MediaEditPage::endBusy(edit::Job* job) {
    if (m_job == job) {
        m_job = nullptr;
        m_state.busyText.reset();
        m_state.progress.reset();
        m_busy->show(nullptr);
    }
    job->deleteLater();
}

QWidget* MediaEditPage::busyOverlay() const {
    return m_busy;
}

QAbstractButton* MediaEditPage::stopButton() const {
    return m_busy->stopButton();
}

QCoro::Task<> MediaEditPage::addPath(QString path, QString name) {
    QPointer<MediaEditPage> guard(this);
    if (isPhotoName(name)) {
        QCoro::Task<> adding = addPhotos({PickedFile{name, path}});
        co_await std::move(adding);
        co_return;
    }
    edit::Job* job = beginBusy(QStringLiteral("Reading ") + name + QStringLiteral("…"), false);
    changed();
    std::function<QCoro::Task<std::optional<MediaProbe>>()> work = [path] {
        return probeMedia(path);
    };
    QCoro::Task<edit::JobEnd<std::optional<MediaProbe>>> probing =
        job->run<std::optional<MediaProbe>>(std::move(work));
    const edit::JobEnd<std::optional<MediaProbe>> read = co_await std::move(probing);
    if (!guard)
        co_return;
    endBusy(job);
    changed();
    const std::optional<MediaProbe> probe = read.value.value_or(std::nullopt);
    if (!probe) {
        say(QString::fromLatin1(kNotMedia));
        co_return;
    }
    QCoro::Task<> placing = place(path, name, *probe);
    co_await std::move(placing);
}

// Videos and sounds are added one by one, each waiting for the dialogs of the one before. Photos
// are put aside to the end: dropping a photo, a video and another photo adds the video first, then
// asks once about two photos, which go over that video.
QCoro::Task<> MediaEditPage::addDropped(QStringList paths) {
    QPointer<MediaEditPage> guard(this);
    std::vector<PickedFile> photos;
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        if (isPhotoName(name)) {
            photos.push_back({name, path});
            continue;
        }
        QCoro::Task<> adding = addPath(path, name);
        co_await std::move(adding);
        if (!guard)
            co_return;
    }
    if (!photos.empty()) {
        QCoro::Task<> adding = addPhotos(std::move(photos));
        co_await std::move(adding);
    }
}

void MediaEditPage::dragEnterEvent(QDragEnterEvent* event) {
    if (m_state.busyText || !event->mimeData()->hasUrls())
        return;
    // One local file among the dragged items is enough to accept the drag; dropEvent() then leaves
    // out the items that are not local.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
}

void MediaEditPage::dropEvent(QDropEvent* event) {
    if (m_state.busyText)
        return;
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    orvane::edit::startOwned(this, lcTimeline(), "timeline", addDropped(paths));
}

QCoro::Task<> MediaEditPage::place(QString path, QString name, MediaProbe probe) {
    QPointer<MediaEditPage> guard(this);
    const PickedFile file{name, path};
    if (probe.hasVideo) {
        if (m_state.project().video) {
            QCoro::Task<bool> asking = ui::orvaneConfirm(
                this, QStringLiteral("Replace the video?"),
                QStringLiteral(
                    "This editor holds one video. The new one takes its place, and its sound."));
            const bool yes = co_await std::move(asking);
            if (!guard || !yes)
                co_return;
        }
        stop();
        // The old video going and the new one coming are one step to undo.
        m_state.beginStep(EditStep::place);
        for (qint64 id : dropVideo(m_state))
            releaseSound(id);
        releaseVideo();
        TrackPtr video = placeVideo(m_state, file, probe);
        m_state.endStep();
        changed();
        QCoro::Task<> loading = loadVideo(video);
        co_await std::move(loading);
        if (!guard)
            co_return;
        if (const auto pair = firstMismatch(m_state.project())) {
            QCoro::Task<> asking = askLength(*pair);
            co_await std::move(asking);
            if (!guard)
                co_return;
        }
    } else {
        TrackPtr sound = placeSound(m_state, file, probe);
        changed();
        showTrack(sound);
        if (const auto pair = m_state.project().lengthMismatch(sound)) {
            QCoro::Task<> asking = askLength(*pair);
            co_await std::move(asking);
            if (!guard)
                co_return;
        }
    }
    changed();
}

QCoro::Task<> MediaEditPage::askLength(LengthPair pair) {
    QPointer<MediaEditPage> guard(this);
    ui::DialogBuilder builder = [pair]() -> QWidget* {
        return new ui::OrvaneDialogFrame(
            ui::DialogIcon{ui::Icon(kRulerIcon), std::nullopt},
            QStringLiteral("The lengths differ"),
            ui::OrvaneDialogFrame::message(lengthsDifferText(pair)),
            {closing(ui::textButton(QStringLiteral("Leave them")), std::nullopt),
             closing(ui::textButton(trimLongerLabel(pair)), int(LengthFix::trimLonger)),
             closing(ui::filledButton(extendShorterLabel(pair)), int(LengthFix::extendShorter))});
    };
    QCoro::Task<std::optional<int>> asking = ui::orvaneDialog<int>(this, builder);
    const std::optional<int> answer = co_await std::move(asking);
    if (!guard || !answer)
        co_return;
    m_state.change(EditStep::trim, [&] { EditProject::fixLength(pair, LengthFix(*answer)); });
    changed();
}

QCoro::Task<std::optional<double>> MediaEditPage::askPhotoLength(int count, QString fitTo) {
    ui::DialogBuilder builder = [count, fitTo]() -> QWidget* {
        return new PhotoLengthDialog(count, fitTo);
    };
    QCoro::Task<std::optional<double>> asking = ui::orvaneDialog<double>(this, builder);
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<int>> MediaEditPage::askPhotoLayer() {
    if (m_state.project().layers().empty())
        co_return 0;
    std::vector<ui::OrvaneMenuItem<int>> items;
    for (const PhotoLayerChoice& choice : photoLayerChoices(m_state.project())) {
        ui::OrvaneMenuItem<int> item;
        item.title = choice.title;
        item.subtitle = choice.subtitle;
        item.value = choice.layer;
        if (choice.layer > 0) {
            const QString badge = choice.badge;
            item.leading = [badge]() -> QWidget* {
                auto* label = new QLabel(badge);
                label->setFixedSize(28, 28);
                label->setAlignment(Qt::AlignCenter);
                label->setStyleSheet(
                    QStringLiteral("background: %1; color: %2; border-radius: 14px;")
                        .arg(ui::Theme::scheme().primaryContainer.name(),
                             ui::Theme::scheme().onPrimaryContainer.name()));
                return label;
            };
        } else {
            item.icon = ui::Icon(kLayersIcon);
            item.tint = ui::Theme::scheme().primary;
        }
        items.push_back(std::move(item));
    }
    QCoro::Task<std::optional<int>> asking =
        ui::showOrvaneMenuSheet<int>(this, std::move(items), QStringLiteral("Where do they go?"));
    co_return co_await std::move(asking);
}

QCoro::Task<> MediaEditPage::addPhotos(std::vector<PickedFile> photos) {
    QPointer<MediaEditPage> guard(this);
    if (photos.empty())
        co_return;
    const int count = int(photos.size());
    std::optional<double> answer;
    if (m_state.project().video || !m_state.project().audio.empty()) {
        QCoro::Task<std::optional<double>> asking =
            askPhotoLength(count, m_state.project().video ? QStringLiteral("the video")
                                                          : QStringLiteral("the sound"));
        answer = co_await std::move(asking);
    } else {
        QCoro::Task<std::optional<double>> asking = ui::askNumber(this, photoLengthTitle(count));
        answer = co_await std::move(asking);
    }
    if (!guard || !answer)
        co_return;
    if (m_state.project().video) {
        QCoro::Task<std::optional<int>> asking = askPhotoLayer();
        const std::optional<int> layer = co_await std::move(asking);
        if (!guard || !layer || !m_state.project().video)
            co_return;
        const std::vector<TrackPtr> added = addPhotoOverlays(m_state, photos, *answer, *layer);
        changed();
        if (!added.empty())
            showTrack(added.back());
        co_return;
    }
    const double seconds = mainPhotoSeconds(m_state.project(), *answer, count);
    if (count == 1) {
        placeStill(m_state, photos.front(), seconds);
        changed();
        co_return;
    }
    edit::Job* job = beginBusy(QStringLiteral("Creating slideshow…"), false);
    changed();
    std::vector<SlidePhoto> slides;
    for (const PickedFile& photo : photos)
        slides.push_back({photo.path, timeOf(seconds)});
    std::function<QCoro::Task<QString>()> work = [&] {
        return makeSlideshow(std::move(slides), projectFolder(m_state));
    };
    QCoro::Task<edit::JobEnd<QString>> making = job->run<QString>(std::move(work));
    const edit::JobEnd<QString> made = co_await std::move(making);
    if (!guard)
        co_return;
    endBusy(job);
    changed();
    if (!made.ok()) {
        say(made.sentence);
        co_return;
    }
    const QString show = *made.value;
    QCoro::Task<std::optional<MediaProbe>> probing = probeMedia(show);
    const std::optional<MediaProbe> probe = co_await std::move(probing);
    if (!guard)
        co_return;
    if (!probe) {
        say(QStringLiteral("Could not read the slideshow."));
        co_return;
    }
    QCoro::Task<> placing = place(show, QStringLiteral("%1 photos").arg(count), *probe);
    co_await std::move(placing);
}

} // namespace orvane::timeline

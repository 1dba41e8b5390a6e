// The sound editor's keys and mouse habits beyond its buttons: the shortcuts, the sheet of keys,
// typed selection edges, and files dropped on the page.
#include "orvane_audio_editor/audio_dialogs.h"
#include "orvane_audio_editor/audio_edit_page.h"
#include "orvane_audio_editor/audio_waveform.h"
#include "orvane_audio_editor/core/audio_keys.h"
#include "orvane_audio_editor/core/audio_log.h"
#include "orvane_edit/owned_task.h"
#include "orvane_ui/modal.h"
#include "orvane_ui/sheets.h"
#include "orvane_ui/typography.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

namespace orvane::audio {
namespace {

// The first local file among dropped things, if any.
std::optional<QString> droppedFile(const QMimeData* data) {
    // Plain text and other drags without links end here, and a null mime data is allowed.
    if (!data || !data->hasUrls())
        return std::nullopt;
    // Web links and folders are passed over rather than ending the search: a drop of a link, a
    // folder and then a.wav gives a.wav. Only being a regular file is tested, not holding sound,
    // so a text file also gets through.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            return url.toLocalFile();
    return std::nullopt;
}

} // namespace

QWidget* keysSheetContent() {
    // Shown as a sheet: it scrolls when the window is short.
    auto* content = new QWidget;
    content->setObjectName("soundKeys");
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 16);
    auto* title = new QLabel("Keys");
    ui::Typography::style(title, ui::TextRole::titleLarge);
    column->addWidget(title);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    int row = 0;
    // The rows come from soundShortcuts() alone; a key bound by hand in installKeys() shows here
    // only if that table lists it.
    for (const ShortcutLine& line : soundShortcuts()) {
        auto* keys = new QLabel(QString::fromUtf8(line.keys));
        ui::Typography::style(keys, ui::TextRole::labelLarge);
        auto* does = new QLabel(QString::fromUtf8(line.does));
        does->setWordWrap(true);
        ui::Typography::style(does, ui::TextRole::bodyMedium);
        grid->addWidget(keys, row, 0, Qt::AlignTop);
        grid->addWidget(does, row, 1);
        ++row;
    }
    // The descriptions take the spare width and wrap in it, while the key names keep their natural
    // width.
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    return content;
}

QCoro::Task<> AudioEditPage::showKeys() {
    // One sheet at a time: a second F1 while it is open does nothing.
    if (m_keysOpen)
        co_return;
    // Raised before the first suspension, because a second F1 can arrive while this coroutine
    // waits for the sheet.
    m_keysOpen = true;
    // The page can be deleted while the sheet is open, so no member is touched afterwards without
    // this check.
    QPointer<AudioEditPage> guard(this);
    ui::SheetBuilder builder = [] { return keysSheetContent(); };
    QCoro::Task<std::optional<std::any>> sheet = ui::openSheet(this, std::move(builder));
    co_await std::move(sheet);
    if (guard)
        m_keysOpen = false;
}

QCoro::Task<> AudioEditPage::typeSelection() {
    if (!m_state.sound)
        co_return;
    QPointer<AudioEditPage> guard(this);
    // Without a selection both fields start at the play line: at 1.5 s the dialog offers 1.500 and
    // 1.500.
    const TimeSpan now =
        roundedMs(m_state.view.selection.value_or(SoundSpan{m_state.view.play, m_state.view.play}));
    QCoro::Task<std::optional<std::pair<TimeMs, TimeMs>>> asking =
        askSelection(this, now, length());
    const std::optional<std::pair<TimeMs, TimeMs>> typed = co_await std::move(asking);
    // The sound is tested again, since the state may have changed while the dialog was open.
    if (!guard || !typed || !m_state.sound)
        co_return;
    // The ends may be typed in either order, and the length is read afresh after the wait. Typing
    // 5.000 and 2.000 for a sound now 4 s long selects 2.000 to 4.000.
    const TimeMs start = std::clamp(std::min(typed->first, typed->second), TimeMs(0), length());
    const TimeMs end = std::clamp(std::max(typed->first, typed->second), TimeMs(0), length());
    // Tested after clamping, which can bring the ends together. The message spells its figure out,
    // so it must change along with kShortestSelection.
    if (end - start < kShortestSelection) {
        say(QStringLiteral("A selection is at least 0.020 s long."));
        co_return;
    }
    select(TimeSpan{start, end});
    moveTo(start);
}

// The path is taken by value so that it lives in the coroutine's frame after dropEvent() and its
// local copy are gone. The busy text is the one of the addSound tool.
QCoro::Task<> AudioEditPage::addFile(QString file) {
    QCoro::Task<> inserting = insert(QString::fromUtf8(soundTool(ToolId::addSound).busy), file);
    co_await std::move(inserting);
}

// Qt delivers the drop only if the drag was accepted, so a busy or empty page refuses it here
// already.
void AudioEditPage::dragEnterEvent(QDragEnterEvent* event) {
    if (m_state.sound && !busy() && droppedFile(event->mimeData()))
        event->acceptProposedAction();
}

// The conditions are tested again because a step may have begun between the drag's entry and the
// drop. Of several files only the first is inserted.
void AudioEditPage::dropEvent(QDropEvent* event) {
    const std::optional<QString> file = droppedFile(event->mimeData());
    if (!file || !m_state.sound || busy())
        return;
    event->acceptProposedAction();
    orvane::edit::startOwned(this, lcSound(), "sound edit", addFile(*file));
}

bool AudioEditPage::eventFilter(QObject* watched, QEvent* event) {
    // The time readout is also the way to type the selection's ends.
    if ((watched == m_selectionLabel || watched == m_positionLabel) &&
        event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Typing needs no test for a sound here: typeSelection() returns at once without one.
        orvane::edit::startOwned(this, lcSound(), "sound edit", typeSelection());
        return true;
    }
    return ui::Page::eventFilter(watched, event);
}

// Must run only once per page: Qt treats two enabled shortcuts with the same keys as ambiguous and
// activates neither. The same holds for a tool's shortcut that repeats a key bound by hand.
void AudioEditPage::installKeys() {
    auto key = [this](QKeySequence sequence, std::function<void()> then) {
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, then] {
            // Keys do what the buttons do, and only where the buttons would.
            if (m_state.sound && !busy())
                then();
        });
    };
    key(Qt::Key_Space, [this] { playPause(); });
    key(QKeySequence::Undo,
        [this] { orvane::edit::startOwned(this, lcSound(), "sound edit", undo()); });
    // Both redo combinations are bound explicitly, as QKeySequence::Redo would give only the
    // platform's primary one.
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
        [this] { orvane::edit::startOwned(this, lcSound(), "sound edit", redo()); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Y),
        [this] { orvane::edit::startOwned(this, lcSound(), "sound edit", redo()); });
    // Tools with no shortcut are skipped. The id is copied into the handler, which outlives the
    // loop's reference.
    for (const SoundTool& tool : soundTools())
        if (tool.shortcut)
            key(QKeySequence(QString::fromLatin1(tool.shortcut)), [this, id = tool.id] {
                orvane::edit::startOwned(this, lcSound(), "sound edit", useTool(id));
            });
    key(QKeySequence::SelectAll, [this] { select(TimeSpan{TimeMs(0), length()}); });
    // This also leaves the page: done() renders any changes and then pops the page with the
    // resulting path.
    key(QKeySequence(Qt::CTRL | Qt::Key_S),
        [this] { orvane::edit::startOwned(this, lcSound(), "sound edit", done()); });

    // The view's keys work while a step runs, as the zoom buttons do.
    auto viewKey = [this](QKeySequence sequence, std::function<void()> then) {
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, then] {
            if (m_state.sound)
                then();
        });
    };
    // On many layouts plus is Shift with the equals key, so Ctrl and equals zooms in too.
    for (QKeySequence in :
         {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)})
        viewKey(in, [this] { m_zoomIn->click(); });
    // Going through click() keeps the button's own limits, since a disabled button ignores it.
    viewKey(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { m_zoomOut->click(); });
    viewKey(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { setView(TimeSpan{TimeMs(0), length()}); });

    // The list of keys opens wherever the page is, sound or not.
    for (QKeySequence help : {QKeySequence(Qt::Key_F1), QKeySequence(Qt::Key_Question)}) {
        auto* shortcut = new QShortcut(help, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this] { orvane::edit::startOwned(this, lcSound(), "sound edit", showKeys()); });
    }
}

// The play line's keys reach the page from whatever inside it has the focus and does not use
// them itself (a slider keeps its arrows).
void AudioEditPage::keyPressEvent(QKeyEvent* event) {
    // Keys on the numeric pad carry this extra flag, which would make the exact comparisons below
    // fail.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool extend = mods == Qt::ShiftModifier;
    const bool page = mods == Qt::ControlModifier;
    std::optional<PlayKey> key;
    switch (event->key()) {
    case Qt::Key_Home:
        key = PlayKey::home;
        break;
    case Qt::Key_End:
        key = PlayKey::end;
        break;
    case Qt::Key_Left:
        key = page ? PlayKey::pageLeft : PlayKey::left;
        break;
    case Qt::Key_Right:
        key = page ? PlayKey::pageRight : PlayKey::right;
        break;
    default:
        break;
    }
    // Ctrl pages with the arrows only, so Ctrl+Home finds a key but is still passed on, as are
    // Alt+Left and Ctrl+Shift+Left.
    const bool known = mods == Qt::NoModifier || extend ||
                       (page && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right));
    if (!key || !known || !m_state.sound) {
        ui::Page::keyPressEvent(event);
        return;
    }
    // Worked out on a copy, so the shown view stays unchanged until the snapping is done.
    ViewState next = afterPlayKey(m_state.view, length(), *key, extend);
    // Zoomed in to the samples, the keys too leave the play line and the edges on samples.
    const int rate = int(m_state.sound->rate);
    // The new window decides, not the old one, because the key may have moved it.
    if (snapsToSamples(next.window, m_waveform->width(), rate)) {
        const auto snap = [&](SoundTime t) {
            // The nearest sample may lie past the end, hence the limit. At 8000 samples a second
            // they are 0.125 ms apart, so 10.20 ms becomes 10.25 ms.
            return std::min<SoundTime>(nearestSampleTime(t, rate), length());
        };
        next.play = snap(next.play);
        // Both edges use the same rounding as the play line, so an edge that lay on it stays on
        // it.
        if (next.selection)
            next.selection = SoundSpan{snap(next.selection->start), snap(next.selection->end)};
    }
    // Window and selection are stored first, so they are in place when moveTo() takes the play
    // line to its new time.
    m_state.view.window = next.window;
    m_state.view.selection = next.selection;
    moveTo(next.play);
    event->accept();
}

} // namespace orvane::audio

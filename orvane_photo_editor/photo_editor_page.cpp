/*
 * Runs one photo edit from opening the page to handing its result to the caller. editPhoto pushes
 * a PhotoEditorPage and waits until it is popped; the first show starts setUp, which looks for a
 * kept photo on disk and then builds the editor. From there the editor's callbacks lead: finishing
 * stores the bytes in m_state and starts writing them to disk, and closing the main editor goes
 * through close to handOver, which waits for a running write and pops the page. The page may be
 * destroyed during a wait, so coroutines that use it hold a QPointer and test it afterwards.
 */
#include "orvane_photo_editor/photo_editor_page.h"

#include "orvane_edit/owned_task.h"
#include "orvane_photo_editor/core/finished_photo.h"
#include "orvane_photo_editor/core/photo_editor_rules.h"
#include "orvane_photo_editor/edit_photo.h"
#include "orvane_ui/look.h"
#include "orvane_ui/notification_bar.h"
#include "orvane_ui/text_entry_sheet.h"
#include "platform/image_editor/view/image_editor.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace orvane::photo {
namespace {

using platform::TextLayer;

// Gives nothing when the sheet is cancelled or the page is gone by the time it answers; the editor
// then has no layer to add.
QCoro::Task<std::optional<TextLayer>> newTextLayer(QPointer<PhotoEditorPage> page) {
    if (!page)
        co_return std::nullopt;
    QCoro::Task<std::optional<edit::TextChoice>> asking = ui::askForText(page.data());
    const std::optional<edit::TextChoice> choice = co_await std::move(asking);
    if (!choice || !page)
        co_return std::nullopt;
    co_return textLayerFrom(*choice);
}

// The layer is taken by value so that it lives in the coroutine while the sheet is open. It serves
// twice: for the sheet's start value, and as the base that keeps place, turn and scale.
QCoro::Task<std::optional<TextLayer>> changedTextLayer(QPointer<PhotoEditorPage> page,
                                                       TextLayer layer) {
    if (!page)
        co_return std::nullopt;
    QCoro::Task<std::optional<edit::TextChoice>> asking =
        ui::askForText(page.data(), textChoiceOf(layer));
    const std::optional<edit::TextChoice> choice = co_await std::move(asking);
    if (!choice || !page)
        co_return std::nullopt;
    co_return textLayerFrom(*choice, layer);
}

// Made outside the coroutine below: GCC 12 mistranslates capturing lambdas inside coroutines.
ui::PageBuilder pageFor(QByteArray bytes) {
    // The bytes are captured by value, since the builder is run after this function has returned.
    return [bytes]() -> QWidget* { return new PhotoEditorPage(bytes); };
}

} // namespace

QCoro::Task<std::optional<edit::EditResult<QByteArray>>> editPhoto(const QWidget* context,
                                                                   QByteArray bytes) {
    ui::Navigator* nav = ui::Navigator::of(context);
    if (!nav)
        co_return std::nullopt;
    // Kept because bytes is moved into the builder below, and the name of the kept file is a hash
    // of exactly these bytes. The copy shares its data, so it costs little.
    const QByteArray opened = bytes;
    ui::PageBuilder builder = pageFor(std::move(bytes));
    ui::RouteSettings settings{QStringLiteral("/photo_edit"), {}};
    QCoro::Task<std::optional<QVariant>> pushed =
        nav->push(std::move(builder), std::move(settings), ui::RouteKind::result);
    const std::optional<QVariant> result = co_await std::move(pushed);
    // A page popped without a finished photo gives no result, which the caller sees as leaving
    // without finishing.
    if (!result || result->typeId() != QMetaType::QByteArray)
        co_return std::nullopt;
    // The finished photo stays on disk until the caller has stored it.
    const QString kept = keptPhotoPath(opened);
    // The cleanup captures the path alone, so it neither holds the opened photo in memory nor
    // hashes it again.
    co_return edit::EditResult<QByteArray>{result->toByteArray(), [kept] { QFile::remove(kept); }};
}

PhotoEditorPage::PhotoEditorPage(QByteArray bytes, QWidget* parent) : ui::Page(parent) {
    m_state.opened = std::move(bytes);
    setAttribute(Qt::WA_StyledBackground);
    // A style sheet's type selector writes the "::" of a namespaced class as "--". A QWidget
    // subclass paints such a background only with WA_StyledBackground set.
    setStyleSheet(QStringLiteral("orvane--photo--PhotoEditorPage { background: black; }"));
    m_stack = new QStackedLayout(this);
    auto* waiting = new QWidget(this);
    waiting->setAttribute(Qt::WA_StyledBackground);
    waiting->setStyleSheet(QStringLiteral("background: black;"));
    auto* centre = new QVBoxLayout(waiting);
    centre->addStretch();
    centre->addWidget(new ui::OrvaneBusyDot(waiting, 28), 0, Qt::AlignCenter);
    centre->addStretch();
    m_stack->addWidget(waiting);
}

// Null until setUp has read the disk and made the editor.
platform::ImageEditor* PhotoEditorPage::editor() const {
    return m_editor.data();
}

void PhotoEditorPage::showEvent(QShowEvent* event) {
    ui::Page::showEvent(event);
    // A page can be shown more than once. m_settingUp covers the time while the disk is read and
    // ready the time after it, so only one editor is made.
    if (!m_state.ready && !m_settingUp)
        orvane::edit::startOwned(this, "photo edit", setUp());
}

QCoro::Task<> PhotoEditorPage::setUp() {
    QPointer<PhotoEditorPage> self(this);
    m_settingUp = true;
    // A photo finished before and never stored (the program died first) comes back as the
    // result, and the editor opens on it.
    QFuture<std::optional<QByteArray>> reading =
        QtConcurrent::run(&keptFinishedPhoto, m_state.opened);
    const std::optional<QByteArray> kept = co_await std::move(reading);
    if (!self)
        co_return;
    // Counts as already finished: if the user closes without pressing Done again, handOver returns
    // this photo.
    m_state.result = kept;
    platform::ImageEditorCallbacks callbacks;
    callbacks.onImageEditingComplete = [self](QByteArray bytes) {
        // Finishing twice keeps the last photo.
        if (!self)
            return;
        // Copied before the bytes are moved into the write below.
        self->m_state.result = bytes;
        // On disk before the page hands it over: from then on it is stored or still kept.
        self->m_keeping =
            QtConcurrent::run(&keepFinishedPhoto, self->m_state.opened, std::move(bytes));
    };
    callbacks.onCloseEditor = [self](platform::ImageEditorMode mode) {
        // Closing anything other than the main editor leaves the page open.
        if (self && mode == platform::ImageEditorMode::main)
            self->close();
    };
    callbacks.createTextLayer = [self] { return newTextLayer(self); };
    callbacks.editTextLayer = [self](TextLayer layer) { return changedTextLayer(self, layer); };
    // m_state.opened stays the photo first passed in even when the editor shows the kept one, so
    // finishing again replaces the same file on disk.
    m_editor = new platform::ImageEditor(kept.value_or(m_state.opened), photoEditorConfigs(),
                                         std::move(callbacks), this);
    m_stack->addWidget(m_editor);
    m_stack->setCurrentWidget(m_editor);
    m_editor->setFocus();
    m_state.ready = true;
    if (kept)
        ui::NotificationBar::show(this, QStringLiteral("Your finished photo was not saved last "
                                                       "time, so it opens as you finished it."));
}

void PhotoEditorPage::close() {
    // Left to the event loop: the editor that asked is still inside its own call.
    QTimer::singleShot(0, this,
                       [this] { orvane::edit::startOwned(this, "photo edit", handOver()); });
}

QCoro::Task<> PhotoEditorPage::handOver() {
    QPointer<PhotoEditorPage> self(this);
    // Without a Done there was no write: a default QFuture is not running, and the page is popped
    // at once.
    if (m_keeping.isRunning()) {
        QFuture<bool> keeping = m_keeping;
        co_await std::move(keeping);
        if (!self)
            co_return;
    }
    ui::Navigator* nav = ui::Navigator::of(this);
    if (!nav)
        co_return;
    // Left empty when nothing was finished, which is how editPhoto tells that from a photo.
    std::optional<QVariant> result;
    if (m_state.result)
        result = QVariant(*m_state.result);
    nav->pop(this, std::move(result));
}

// Before the editor exists there is nothing to lose and the page may go. Afterwards the answer is
// always false, because the page leaves by itself: an accepted requestClose comes back through
// onCloseEditor to close and handOver, which pops it with the result.
QCoro::Task<bool> PhotoEditorPage::mayLeave() {
    if (!m_editor)
        co_return true;
    m_editor->requestClose();
    co_return false;
}

} // namespace orvane::photo

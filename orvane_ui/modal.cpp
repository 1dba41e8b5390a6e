#include "orvane_ui/modal.h"

#include "orvane_ui/overlay.h"
#include "orvane_ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <coroutine>

namespace orvane::ui {
namespace {

constexpr const char* autofocusProperty = "orvaneAutofocus";
constexpr const char* defaultProperty = "orvaneDefault";
bool g_animations = true;

// Widgets with a focus proxy are left out: the focus would land on the proxy, and
// focusNextPrevChild would then not find the focused widget in its list.
bool takesTabFocus(const QWidget* w) {
    return w->isVisibleTo(w->window()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
           !w->focusProxy();
}

} // namespace

// What the opener waits for: filled in once, when the entry closes. The waiting coroutine
// is resumed right there, so the answer never depends on the entry outliving its close.
struct ModalOutcome {
    std::optional<std::any> value;
    bool done = false;
    std::coroutine_handle<> waiter;

    // Sets done first, so an opener that has not suspended yet does not wait. The handle is taken
    // out before resuming, and no member is touched afterwards, because the resumed frame may drop
    // its share of the outcome.
    void finish() {
        done = true;
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }
};

namespace {

// Awaiting an outcome. It holds a plain pointer (the waiting frame keeps the outcome alive):
// GCC 12 may destroy a co_await operand twice, which only trivial members survive.
struct OutcomeAwaiter {
    ModalOutcome* outcome;
    // Already true when place or opened closed the entry before run reached its co_await.
    bool await_ready() const noexcept { return outcome->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { outcome->waiter = h; }
    std::optional<std::any> await_resume() { return std::move(outcome->value); }
};

} // namespace

ModalEntry::ModalEntry(QWidget* panel, bool dismissOnTapOutside, double scrimOpacity)
    : m_panel(panel), m_dismissOnTapOutside(dismissOnTapOutside), m_scrimOpacity(scrimOpacity) {
    panel->setParent(this);
    // Presses on the panel stay there; only presses on the scrim reach the entry.
    panel->setAttribute(Qt::WA_NoMousePropagation);
    panel->installEventFilter(this);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoMousePropagation);
}

ModalEntry::~ModalEntry() {
    if (!m_closed) {
        // The window went away with the modal still open: whoever waits gets nothing.
        m_closed = true;
        qApp->removeEventFilter(this);
        if (auto outcome = std::exchange(m_outcome, {}))
            outcome->finish();
        emit closed();
    }
}

ModalEntry* ModalEntry::of(const QWidget* inside) {
    for (const QWidget* w = inside; w; w = w->parentWidget())
        if (auto* entry = qobject_cast<const ModalEntry*>(w))
            return const_cast<ModalEntry*>(entry);
    return nullptr;
}

bool ModalEntry::closeWith(const QWidget* inside, std::any value) {
    ModalEntry* entry = of(inside);
    if (!entry)
        return false;
    entry->close(std::move(value));
    return true;
}

void ModalEntry::autofocus(QWidget* control) {
    control->setProperty(autofocusProperty, true);
}

void ModalEntry::markDefault(QWidget* button) {
    button->setProperty(defaultProperty, true);
}

void ModalEntry::setAnimationsEnabled(bool enabled) {
    g_animations = enabled;
}

bool ModalEntry::animationsEnabled() {
    return g_animations;
}

// Takes ownership of the entry and deletes it when there is no overlay. A QCoro task starts at
// once, so the modal is up and focused when the call returns.
QCoro::Task<std::optional<std::any>> ModalEntry::run(const QWidget* context, ModalEntry* entry) {
    Overlay* overlay = context ? Overlay::of(context) : nullptr;
    if (!overlay) {
        delete entry;
        co_return std::nullopt;
    }
    auto outcome = std::make_shared<ModalOutcome>();
    entry->m_outcome = outcome;
    // Read before insert and takeFocus can move the focus.
    entry->m_previousFocus = overlay->window()->focusWidget();
    overlay->insert(entry, Overlay::Placement::fill);
    qApp->installEventFilter(entry);
    entry->place();
    entry->takeFocus();
    entry->opened();
    co_return co_await OutcomeAwaiter{outcome.get()};
}

void ModalEntry::close(std::any value) {
    // Stored before dismiss, which resumes the opener that reads it. On an entry already closed,
    // or one not run, the value is dropped.
    if (!m_closed && m_outcome)
        m_outcome->value = std::move(value);
    dismiss();
}

// m_closed is set first because the steps below run other code that may call back in here. The
// focus returns before the opener resumes, so a modal it opens next records the page's control as
// its previous focus, not one from this modal.
void ModalEntry::dismiss() {
    if (m_closed)
        return;
    m_closed = true;
    qApp->removeEventFilter(this);
    if (Overlay* overlay = Overlay::of(this); overlay && overlay->contains(this))
        overlay->remove(this);
    else
        deleteLater();
    if (m_previousFocus)
        m_previousFocus->setFocus(Qt::OtherFocusReason);
    // The resumed opener may delete this entry; the signal is then skipped.
    QPointer<ModalEntry> guard(this);
    if (auto outcome = std::exchange(m_outcome, {}))
        outcome->finish();
    if (guard)
        emit closed();
}

// Tries an enabled control marked by autofocus, then the first Tab stop, then the panel itself, so
// that keys still climb to the entry when it has no control to focus.
void ModalEntry::takeFocus() {
    QWidget* first = nullptr;
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->property(autofocusProperty).toBool() && w->isEnabled()) {
            first = w;
            break;
        }
    }
    if (!first) {
        for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
            if (isAncestorOf(w) && takesTabFocus(w)) {
                first = w;
                break;
            }
    }
    if (first)
        first->setFocus(Qt::OtherFocusReason);
    else
        m_panel->setFocus(Qt::OtherFocusReason);
}

void ModalEntry::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), withAlpha(Theme::scheme().scrim, m_scrimOpacity));
}

void ModalEntry::resizeEvent(QResizeEvent*) {
    place();
}

void ModalEntry::mousePressEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() == Qt::BackButton) {
        dismiss();
        return;
    }
    if (m_dismissOnTapOutside && !m_panel->geometry().contains(e->position().toPoint()))
        dismiss();
}

void ModalEntry::wheelEvent(QWheelEvent* e) {
    e->accept(); // the page under the scrim does not scroll
}

void ModalEntry::keyPressEvent(QKeyEvent* e) {
    e->accept(); // nothing typed here reaches the page underneath
    const bool back = e->key() == Qt::Key_Escape || e->key() == Qt::Key_Back ||
                      (e->key() == Qt::Key_Left && e->modifiers() == Qt::AltModifier);
    if (back) {
        dismiss();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // A focused button answers Enter as well as Space.
        if (auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            button && isAncestorOf(button) && button->isEnabled()) {
            button->click();
            return;
        }
        for (QAbstractButton* button : findChildren<QAbstractButton*>())
            if (button->property(defaultProperty).toBool() && button->isEnabled() &&
                button->isVisibleTo(this)) {
                button->click();
                return;
            }
    }
}

// Tab in a child climbs to here through its parents. The stops are gathered afresh on each call,
// so controls hidden or disabled meanwhile drop out. With stops A, B and C, next from C gives A
// and previous from A gives C. When the focus is on none of them, such as on the panel, next
// starts at A and previous at C.
bool ModalEntry::focusNextPrevChild(bool next) {
    std::vector<QWidget*> chain;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && takesTabFocus(w))
            chain.push_back(w);
    // True counts the key as used, so the focus stays in the modal.
    if (chain.empty())
        return true;
    QWidget* now = window()->focusWidget();
    auto at = std::find(chain.begin(), chain.end(), now);
    QWidget* target = nullptr;
    if (at == chain.end())
        target = next ? chain.front() : chain.back();
    else if (next)
        target = std::next(at) == chain.end() ? chain.front() : *std::next(at);
    else
        target = at == chain.begin() ? chain.back() : *std::prev(at);
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// While installed on the application, this sees events before their receivers do; the ancestor
// test limits the key branches to widgets inside the modal. A LayoutRequest is passed on after
// place, because the panel still has to lay itself out.
bool ModalEntry::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_panel && event->type() == QEvent::LayoutRequest) {
        place();
    } else if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
               isAncestorOf(static_cast<QWidget*>(watched))) {
        // Back closes the modal even where a control would take the key for itself (buttons
        // move the focus on arrow keys).
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Back ||
            (key->key() == Qt::Key_Left && key->modifiers() == Qt::AltModifier)) {
            dismiss();
            return true;
        }
    } else if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
               isAncestorOf(static_cast<QWidget*>(watched))) {
        // Keys typed in the modal are the modal's: the page's shortcuts underneath must not
        // fire while it covers them.
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvane::ui

namespace orvane::ui {

void followColour(QWidget* widget, std::function<QColor(const ColorScheme&)> role) {
    // As the widget's own style sheet, made anew after every restyling: a palette of its own
    // did not reach the text of a rich-text label once the application's sheet was set again.
    followTheme(widget, [widget, role] {
        widget->setStyleSheet(
            QString("color: %1;").arg(role(Theme::scheme()).name(QColor::HexArgb)));
    });
}

FitScrollArea::FitScrollArea(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(content);
    // The controls inside take the focus, not the area around them.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    // setWidget turns this on for the content, so it has to be switched off after that call.
    content->setAutoFillBackground(false);
    content->installEventFilter(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Takes off the width lost to frame and scroll bar, asks the content, then adds the height lost
// the same way. If the area is 400 wide with a 390 viewport, a width of 300 asks the content about
// 290.
int FitScrollArea::heightForWidth(int width) const {
    const QWidget* content = widget();
    if (!content)
        return 0;
    const int inner = width - (this->width() - viewport()->width());
    const int h = content->hasHeightForWidth() ? content->heightForWidth(std::max(1, inner))
                                               : content->sizeHint().height();
    return h + (height() - viewport()->height());
}

QSize FitScrollArea::sizeHint() const {
    const QWidget* content = widget();
    if (!content)
        return {};
    const QSize hint = content->sizeHint();
    const int w = hint.width() + (width() - viewport()->width());
    return {w, heightForWidth(width() > 0 ? width() : w)};
}

// Height 0 lets the holder squeeze the area, which is when it scrolls. The width stays the
// content's minimum because the horizontal scroll bar is off.
QSize FitScrollArea::minimumSizeHint() const {
    return {widget() ? widget()->minimumSizeHint().width() : 0, 0};
}

bool FitScrollArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

} // namespace orvane::ui

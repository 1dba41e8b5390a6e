/*
 * Builds the app's dialogs and shows them over the window. The button makers record their look in
 * a "variant" property, and the action row reads it back to restyle each button for a dialog. A
 * frame stacks icon, title, scrolled content and actions, and an entry sizes and centres that
 * frame. Opening runs a builder, hands its widget to the modal machinery and suspends until the
 * dialog is closed; the value a control passed to ModalEntry::closeWith becomes the result.
 */
#include "orvane_ui/dialogs.h"

#include "orvane_ui/look.h"
#include "orvane_ui/theme.h"
#include "orvane_ui/typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane::ui {
namespace {

QPushButton* button(const QString& label, const char* variant, QWidget* parent) {
    auto* b = new QPushButton(label, parent);
    b->setProperty("variant", variant);
    b->setCursor(Qt::PointingHandCursor);
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter could then
    // press one that was not meant.
    b->setAutoDefault(false);
    return b;
}

// The looks buttons take on inside a dialog's action row.
QString dialogActionStyle(const QString& variant) {
    // Colours are written as #AARRGGBB so that a translucent one, such as the 38% disabled text,
    // keeps its alpha in the style sheet. The radius of 24 is half the minimum height of 48, which
    // gives a button of that height fully round ends.
    const ColorScheme& s = Theme::scheme();
    auto c = [](const QColor& col) { return col.name(QColor::HexArgb); };
    const QString shape = "min-height: 48px; border-radius: 24px; padding: 0 16px;";
    if (variant == "text") {
        // A default-made scheme leaves its colours invalid, so the plain surface stands in when
        // the highest container has no colour.
        const QColor fill =
            s.surfaceContainerHighest.isValid() ? s.surfaceContainerHighest : s.surface;
        return QString("QPushButton { %1 background: %2; color: %3; border: none;"
                       " font-weight: 600; }"
                       "QPushButton:hover { background: %4; }"
                       "QPushButton:focus { border: 2px solid %5; }"
                       "QPushButton:disabled { color: %6; }")
            .arg(shape, c(fill), c(s.onSurface), c(mix(fill, s.onSurface, 0.08)), c(s.primary),
                 c(withAlpha(s.onSurface, 0.38)));
    }
    if (variant == "filled")
        return QString("QPushButton { %1 font-weight: 700; }"
                       "QPushButton:focus { border: 2px solid %2; }")
            .arg(shape, c(s.onSurface));
    if (variant == "outlined")
        return QString("QPushButton { %1 } QPushButton:focus { border: 2px solid %2; }")
            .arg(shape, c(s.primary));
    // Any other variant, including a button that never had the property set, only gets the common
    // minimum height.
    return "QPushButton { min-height: 48px; }";
}

// The variant is read once and captured, so changing the property later does not alter the look.
// The style sheet is built inside the callback because its text holds the colours of the scheme at
// that moment.
void giveDialogLook(QPushButton* b) {
    const QString variant = b->property("variant").toString();
    Typography::style(b, TextRole::titleMedium, variant == "filled" ? 700 : 600);
    followTheme(b, [b, variant] { b->setStyleSheet(dialogActionStyle(variant)); });
}

} // namespace

QPushButton* filledButton(const QString& label, QWidget* parent) {
    return button(label, "filled", parent);
}

QPushButton* outlinedButton(const QString& label, QWidget* parent) {
    return button(label, "outlined", parent);
}

QPushButton* textButton(const QString& label, QWidget* parent) {
    return button(label, "text", parent);
}

// The list is moved into m_actions before the body runs, so the body must use m_actions and not
// the emptied parameter; stacked() counts m_actions as well. Two actions give a row with gaps of
// 12, three a column with gaps of 8.
OrvaneDialogActions::OrvaneDialogActions(std::vector<QWidget*> actions, QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions)) {
    QBoxLayout* layout = stacked() ? static_cast<QBoxLayout*>(new QVBoxLayout(this))
                                   : static_cast<QBoxLayout*>(new QHBoxLayout(this));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(stacked() ? 8 : 12);
    for (QWidget* action : m_actions) {
        // Actions that are not push buttons are laid out like the rest but keep their own look.
        if (auto* b = qobject_cast<QPushButton*>(action))
            giveDialogLook(b);
        if (stacked()) {
            action->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            layout->addWidget(action);
        } else {
            // Ignored width: every action gets the same share, whatever its label.
            action->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            layout->addWidget(action, 1);
        }
    }
}

// Turns the text into a label, or into no title at all when it is empty, and delegates to the
// other constructor. The label has no parent until that constructor adds it to the layout. It is
// centred below an icon and left-aligned without one.
OrvaneDialogFrame::OrvaneDialogFrame(std::optional<DialogIcon> icon, const QString& title,
                                     QWidget* content, std::vector<QWidget*> actions,
                                     QWidget* parent)
    : OrvaneDialogFrame(
          icon,
          [&]() -> QWidget* {
              if (title.isEmpty())
                  return nullptr;
              auto* label = new QLabel(title);
              label->setWordWrap(true);
              label->setAlignment(icon ? Qt::AlignHCenter : Qt::AlignLeft);
              return label;
          }(),
          content, std::move(actions), parent) {}

OrvaneDialogFrame::OrvaneDialogFrame(std::optional<DialogIcon> icon, QWidget* title,
                                     QWidget* content, std::vector<QWidget*> actions,
                                     QWidget* parent)
    : QWidget(parent), m_title(title), m_content(content) {
    // DialogEntry::place() reads this limit back through maximumWidth().
    setMaximumWidth(maxWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(0);
    if (icon) {
        column->addWidget(new OrvaneIconCircle(icon->icon, icon->colour, 56), 0, Qt::AlignHCenter);
        column->addSpacing(12);
    }
    if (title) {
        Typography::style(title, TextRole::titleLarge, 700);
        followColour(title, [](const ColorScheme& s) { return s.onSurface; });
        // A label is announced by its text; any other title widget keeps the accessible name it
        // came with.
        title->setAccessibleName(qobject_cast<QLabel*>(title) ? qobject_cast<QLabel*>(title)->text()
                                                              : title->accessibleName());
        column->addWidget(title);
    }
    if (content) {
        if ((icon || title))
            column->addSpacing(12);
        // With an icon above, a label as content is centred too, whatever alignment message() gave
        // it.
        if (auto* label = qobject_cast<QLabel*>(content); label && icon)
            label->setAlignment(Qt::AlignHCenter);
        column->addWidget(new FitScrollArea(content), 1);
    }
    // Without actions no row is made and actions() stays null, so callers must check it.
    if (!actions.empty()) {
        column->addSpacing(24);
        m_actions = new OrvaneDialogActions(std::move(actions));
        column->addWidget(m_actions);
    }
}

// Escaping has to come before the newlines are replaced; the other way round, the inserted line
// breaks would be escaped too and appear as text. The accessible name takes the plain text, free
// of the markup.
QLabel* OrvaneDialogFrame::message(const QString& text, bool centred) {
    // Rich text only for the line height; the message itself is shown as written.
    auto* label = new QLabel(QString("<div style=\"line-height:140%\">%1</div>")
                                 .arg(text.toHtmlEscaped().replace('\n', "<br>")));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setAccessibleName(text);
    label->setAlignment(centred ? Qt::AlignHCenter : Qt::AlignLeft);
    Typography::style(label, TextRole::bodyMedium);
    followColour(label, [](const ColorScheme& s) {
        return s.onSurfaceVariant.isValid() ? s.onSurfaceVariant : s.onSurface;
    });
    return label;
}

void OrvaneDialogFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::scheme().surfaceContainerHigh);
    p.drawRoundedRect(QRectF(rect()), 24, 24);
}

DialogEntry::DialogEntry(QWidget* dialog) : ModalEntry(dialog, true, 0.54) {}

// Chooses the width first, then the height that width needs, and centres the result. In a window
// 1000 wide the room is 952 and the dialog gets 400 to 460; in one 360 wide the room is 312 and so
// is the dialog. Lowering the minimum to `widest` keeps the bounds of std::clamp in order, which
// it requires.
void DialogEntry::place() {
    QWidget* dialog = panel();
    const QRect room = rect().adjusted(windowMargin, windowMargin, -windowMargin, -windowMargin);
    // A window of 48 pixels or less on either side has no room inside its margins; the dialog
    // keeps its last geometry.
    if (room.width() <= 0 || room.height() <= 0)
        return;
    const int widest = std::min(room.width(), dialog->maximumWidth());
    const int w = std::clamp(dialog->sizeHint().width(), std::min(400, widest), widest);
    // Wrapped text grows taller as it gets narrower, so the height is asked for at the chosen
    // width where the dialog supports that.
    const int wanted =
        dialog->hasHeightForWidth() ? dialog->heightForWidth(w) : dialog->sizeHint().height();
    // A dialog cut to the room here relies on the frame's scroll area to keep its content
    // reachable.
    const int h = std::min(wanted, room.height());
    QRect box(0, 0, w, h);
    box.moveCenter(rect().center());
    dialog->setGeometry(box);
}

QCoro::Task<std::optional<std::any>> openDialog(const QWidget* context, DialogBuilder builder) {
    QWidget* dialog = builder();
    QCoro::Task<std::optional<std::any>> shown = ModalEntry::run(context, new DialogEntry(dialog));
    co_return co_await std::move(shown);
}

// The texts are taken by value because the coroutine outlives the call that started it. Each
// button closes the dialog with its own bool, and the button is also the connection's context, so
// the connection ends with it.
QCoro::Task<bool> orvaneConfirm(const QWidget* context, QString title, QString message) {
    DialogBuilder builder = [title, message]() -> QWidget* {
        QPushButton* cancel = textButton("Cancel");
        QPushButton* ok = filledButton("OK");
        QObject::connect(cancel, &QPushButton::clicked, cancel,
                         [cancel] { ModalEntry::closeWith(cancel, false); });
        QObject::connect(ok, &QPushButton::clicked, ok, [ok] { ModalEntry::closeWith(ok, true); });
        std::vector<QWidget*> actions;
        actions.push_back(cancel);
        actions.push_back(ok);
        return new OrvaneDialogFrame(std::nullopt, title, OrvaneDialogFrame::message(message),
                                     std::move(actions));
    };
    QCoro::Task<std::optional<bool>> asked = orvaneDialog<bool>(context, std::move(builder));
    const std::optional<bool> answer = co_await std::move(asked);
    // Closing without a button gives no value, which counts as "Cancel".
    co_return answer.value_or(false);
}

} // namespace orvane::ui

/*
 * Builds and runs the one-field question dialog, and offers it as two coroutines that give back a
 * text or a number. The widgets are made first, because the dialog frame's constructor wants them,
 * and are wired up afterwards. Each change of the text leads to refresh(), which asks the
 * question's rules for an error and sets the button, the error sentence and the field's look from
 * the answer. confirm() asks the same rules again and closes the dialog with a value, which the
 * waiting coroutine converts for its caller; cancelling gives no value.
 */
#include "orvane_ui/text_dialog.h"

#include "orvane_ui/elided_label.h"
#include "orvane_ui/icons.h"
#include "orvane_ui/text_field.h"
#include "orvane_ui/theme.h"
#include "orvane_ui/typography.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace orvane::ui {
namespace {

// The bold "T" in front of a public PIN's digits.
QIcon prefixIcon(const QString& prefix) {
    QFont font = Typography::font(TextRole::bodyLarge, 700);
    const int size = QFontMetrics(font).height();
    QIcon icon;
    // One pixmap for normal and one for doubled screens. With the device pixel ratio set, the
    // drawing below uses the same size x size coordinates for both.
    for (qreal dpr : {1.0, 2.0}) {
        QPixmap pm(QSize(size, size) * dpr);
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(Theme::scheme().onSurface);
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, prefix);
        // The painter has to finish before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

// Hints steer an on-screen keyboard and do not stop other characters from being typed; that is the
// job of the input filter set in Parts::build(). The switch has no default, so a compiler can warn
// when a new kind is not handled.
Qt::InputMethodHints hintsFor(OrvaneTextKind kind, bool decimals) {
    switch (kind) {
    case OrvaneTextKind::password:
        return Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase |
               Qt::ImhNoPredictiveText;
    case OrvaneTextKind::pin:
    case OrvaneTextKind::publicPin:
        return Qt::ImhDigitsOnly | Qt::ImhNoAutoUppercase;
    case OrvaneTextKind::number:
        return (decimals ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly) |
               Qt::ImhNoAutoUppercase;
    case OrvaneTextKind::phone:
        return Qt::ImhDialableCharactersOnly | Qt::ImhNoAutoUppercase;
    case OrvaneTextKind::url:
        return Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText;
    case OrvaneTextKind::plain:
    case OrvaneTextKind::name:
    case OrvaneTextKind::message:
        break;
    }
    return Qt::ImhNone;
}

} // namespace

// The widgets made ahead of the dialog itself: the base class takes content and buttons in its
// constructor, when the dialog's own members do not exist yet. Just one of line and multi is set,
// and the rest of the class tells the two forms apart by that null pointer.
struct OrvaneTextDialog::Parts {
    QWidget* content = nullptr;
    QLineEdit* line = nullptr;
    GrowingTextEdit* multi = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* confirm = nullptr;
    ElidedLabel* error = nullptr;

    static Parts build(const TextDialogOptions& o) {
        Parts parts;
        parts.content = new QWidget;
        auto* column = new QVBoxLayout(parts.content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        if (!o.label.isEmpty()) {
            auto* label = new QLabel(o.label);
            Typography::style(label, TextRole::bodySmall, 600);
            followColour(label, [](const ColorScheme& s) { return s.primary; });
            column->addWidget(label);
            column->addSpacing(4);
        }
        const TextQuestion question = o.question();
        // A password is kept on one line whatever the options say, since the echo mode that hides
        // it belongs to QLineEdit.
        const bool multi = o.multiLine && o.kind != OrvaneTextKind::password;
        QWidget* editor = nullptr;
        if (multi) {
            parts.multi = new GrowingTextEdit(1, 5);
            parts.multi->setPlainText(o.initial);
            // With the starting text selected, the first key typed replaces it.
            parts.multi->selectAll();
            parts.multi->setHint(o.hint, withAlpha(Theme::scheme().onSurfaceVariant, 0.7));
            if (TextFormatter filter = question.inputFilter())
                parts.multi->setFormatter(std::move(filter));
            editor = parts.multi;
        } else {
            parts.line = new QLineEdit;
            if (TextFormatter filter = question.inputFilter())
                parts.line->setValidator(new FormatterValidator(std::move(filter), parts.line));
            parts.line->setText(o.initial);
            parts.line->selectAll();
            parts.line->setPlaceholderText(o.hint);
            editor = parts.line;
        }
        editor->setInputMethodHints(hintsFor(o.kind, o.decimals));
        editor->setAccessibleName(o.label.isEmpty() ? o.title : o.label);
        Typography::style(editor, TextRole::bodyLarge);
        ModalEntry::autofocus(editor);
        column->addWidget(editor);
        parts.error = new ElidedLabel({}, 2);
        Typography::style(parts.error, TextRole::bodySmall);
        parts.error->setInk(Ink::error);
        parts.error->hide();
        auto* errorRow = new QHBoxLayout;
        errorRow->setContentsMargins(16, 4, 16, 0);
        errorRow->addWidget(parts.error);
        column->addLayout(errorRow);
        if (o.below) {
            // The content's layout adopts this widget, so it is destroyed with the dialog and
            // cannot be used for a second one.
            column->addSpacing(8);
            column->addWidget(o.below);
        }
        parts.cancel = textButton("Cancel");
        parts.confirm = filledButton(o.confirmLabel);
        return parts;
    }
};

OrvaneTextDialog::OrvaneTextDialog(TextDialogOptions options, QWidget* parent)
    : OrvaneTextDialog(options, Parts::build(options), parent) {}

// The order matters here. The base reads options.title before options is moved into m_options, and
// m_question is then built from m_options, not from the emptied parameter. That relies on
// m_options being declared before m_question in the class.
OrvaneTextDialog::OrvaneTextDialog(TextDialogOptions options, Parts parts, QWidget* parent)
    : OrvaneDialogFrame(
          std::nullopt, options.title, parts.content,
          [&] {
              std::vector<QWidget*> actions;
              actions.push_back(parts.cancel);
              actions.push_back(parts.confirm);
              return actions;
          }(),
          parent),
      m_options(std::move(options)), m_question(m_options.question()), m_line(parts.line),
      m_multi(parts.multi), m_cancel(parts.cancel), m_confirm(parts.confirm),
      m_errorLabel(parts.error) {
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (ModalEntry* entry = ModalEntry::of(this))
            entry->dismiss();
    });
    connect(m_confirm, &QPushButton::clicked, this, &OrvaneTextDialog::confirm);
    if (m_line) {
        connect(m_line, &QLineEdit::textEdited, this, &OrvaneTextDialog::edited);
        connect(m_line, &QLineEdit::textChanged, this, &OrvaneTextDialog::refresh);
        // With a validator set, Qt emits returnPressed only while the validator accepts the text.
        connect(m_line, &QLineEdit::returnPressed, this, &OrvaneTextDialog::confirm);
        if (m_options.kind == OrvaneTextKind::password) {
            // Hidden characters are drawn as bullets.
            m_line->setStyleSheet("lineedit-password-character: 8226;"
                                  " lineedit-password-mask-delay: 0;");
            m_eye = m_line->addAction(QIcon(), QLineEdit::TrailingPosition);
            connect(m_eye, &QAction::triggered, this, [this] {
                m_hidden = !m_hidden;
                refresh();
            });
        } else if (m_options.kind == OrvaneTextKind::publicPin) {
            // The prefix is decoration: it is disabled so that it cannot be clicked, and text()
            // does not contain it.
            QAction* prefix = m_line->addAction(prefixIcon("T"), QLineEdit::LeadingPosition);
            prefix->setEnabled(false);
        }
    } else {
        // QTextEdit has no signal for user edits alone, so a change made by code would also count
        // as an edit. The starting text does not, because Parts::build() sets it before this
        // connection exists.
        connect(m_multi, &QTextEdit::textChanged, this, [this] {
            edited();
            refresh();
        });
        // Enter makes a new line here; Ctrl+Enter confirms.
        m_multi->installEventFilter(this);
    }
    refresh();
}

QWidget* OrvaneTextDialog::editor() const {
    return m_line ? static_cast<QWidget*>(m_line) : m_multi;
}

QString OrvaneTextDialog::text() const {
    return m_line ? m_line->text() : m_multi->toPlainText();
}

// Only sets the flag; the refresh() that follows on the same change makes the error visible. Until
// then an invalid starting text just disables the confirm button, without a sentence.
void OrvaneTextDialog::edited() {
    m_errorShown = true;
}

// Checks the rules itself, because Enter and Ctrl+Enter get here without passing the confirm
// button, which may be disabled. On an error the dialog stays open and shows it, even if nothing
// was typed yet. The value leaves as a QVariant, the type that askText() and askNumber() wait for.
void OrvaneTextDialog::confirm() {
    if (!error().isEmpty()) {
        m_errorShown = true;
        refresh();
        return;
    }
    ModalEntry::closeWith(this, std::any(m_question.value(text())));
}

void OrvaneTextDialog::refresh() {
    const QString err = error();
    m_confirm->setEnabled(err.isEmpty());
    const bool show = m_errorShown && !err.isEmpty();
    m_errorLabel->setText(err);
    m_errorLabel->setVisible(show);
    QWidget* field = editor();
    // A style sheet rule on a property is not looked up again when the property changes, so the
    // field is unpolished and polished. Doing this only on a real change spares the work on most
    // keystrokes. A property never set reads as false.
    if (field->property("error").toBool() != show) {
        field->setProperty("error", show);
        field->style()->unpolish(field);
        field->style()->polish(field);
    }
    if (m_multi)
        m_multi->setStyleSheet(
            show ? QString("QTextEdit { border: 1px solid %1; }").arg(Theme::scheme().error.name())
                 : QString());
    if (m_eye) {
        m_line->setEchoMode(m_hidden ? QLineEdit::Password : QLineEdit::Normal);
        // Icon and tip tell what a click will do, not the present state: a hidden password offers
        // "Show".
        m_eye->setIcon(
            makeIcon(m_hidden ? Icon::visibility : Icon::visibilityOff, Ink::onSurfaceVariant, 20));
        m_eye->setToolTip(m_hidden ? "Show" : "Hide");
        m_eye->setText(m_eye->toolTip());
    }
}

bool OrvaneTextDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_multi && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Return is the main key, Enter the one on the keypad. The modifier is tested as a bit,
        // since the keypad key carries a modifier of its own. Returning true keeps the line break
        // out of the text.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            confirm();
            return true;
        }
    }
    return OrvaneDialogFrame::eventFilter(watched, event);
}

QCoro::Task<std::optional<QString>> askText(const QWidget* context, QString hint,
                                            OrvaneTextKind kind, QString confirmLabel,
                                            QString title, AskTextOptions options) {
    TextDialogOptions dialog;
    dialog.title = std::move(title);
    dialog.label = options.label;
    dialog.hint = std::move(hint);
    dialog.initial = options.initial;
    dialog.confirmLabel = std::move(confirmLabel);
    dialog.kind = kind;
    dialog.multiLine = kind == OrvaneTextKind::message;
    dialog.allowEmpty = options.allowEmpty;
    dialog.below = options.below;
    // The options are captured by copy, so the builder does not depend on this local. Range and
    // decimals keep their defaults here, so a number asked for this way has no bounds.
    DialogBuilder builder = [dialog]() -> QWidget* { return new OrvaneTextDialog(dialog); };
    QCoro::Task<std::optional<QVariant>> asked =
        orvaneDialog<QVariant>(context, std::move(builder));
    const std::optional<QVariant> value = co_await std::move(asked);
    // No value means cancelled, which callers can tell from an empty text.
    if (!value)
        co_return std::nullopt;
    co_return value->toString();
}

QCoro::Task<std::optional<double>> askNumber(const QWidget* context, QString title) {
    TextDialogOptions dialog;
    dialog.title = std::move(title);
    dialog.label = "seconds";
    dialog.initial = "5";
    dialog.confirmLabel = "Next";
    dialog.kind = OrvaneTextKind::number;
    dialog.decimals = true;
    // The bounds in seconds, up to four hours. The starting "5" lies inside them.
    dialog.lower = 0.2;
    dialog.upper = 14400;
    DialogBuilder builder = [dialog]() -> QWidget* { return new OrvaneTextDialog(dialog); };
    QCoro::Task<std::optional<QVariant>> asked =
        orvaneDialog<QVariant>(context, std::move(builder));
    const std::optional<QVariant> value = co_await std::move(asked);
    if (!value)
        co_return std::nullopt;
    co_return value->toDouble();
}

} // namespace orvane::ui

#pragma once
#include "orvane_ui/dialogs.h"
#include "orvane_ui/text_rules.h"

#include <QCoro/QCoroTask>
#include <QVariant>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane::ui {

class ElidedLabel;
class GrowingTextEdit;

struct TextDialogOptions {
    QString title;
    QString label; // the field's label, also a unit such as "seconds" or ".mp4"
    QString hint;  // grey text in the empty field
    QString initial;
    QString confirmLabel = "OK";
    OrvaneTextKind kind = OrvaneTextKind::plain;
    bool multiLine = false;
    bool allowEmpty = false;
    QWidget* below = nullptr; // shown under the field
    bool decimals = false;
    std::optional<double> lower;
    std::optional<double> upper;

    TextQuestion question() const { return {kind, allowEmpty, decimals, lower, upper}; }
};

// The one-field question: a field with its label, its error sentence once the user has
// typed, and "Cancel" and the confirm button. It closes its dialog with a QVariant: the
// number for numeric questions, else the text (trimmed by kind).
class OrvaneTextDialog : public OrvaneDialogFrame {
    Q_OBJECT
public:
    explicit OrvaneTextDialog(TextDialogOptions options, QWidget* parent = nullptr);

    QString text() const;
    // The sentence the rules give for the present text (shown or not).
    QString error() const { return m_question.error(text()); }
    bool errorShown() const { return m_errorShown; }
    bool hidden() const { return m_hidden; }

    // Confirm button or Enter: shows the error and stays, or closes with the value.
    void confirm();

    // The field's editor: a QLineEdit, or a GrowingTextEdit when multi-line.
    QWidget* editor() const;
    QLineEdit* lineEdit() const { return m_line; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }
    ElidedLabel* errorLabel() const { return m_errorLabel; }
    QAction* eyeAction() const { return m_eye; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Parts;
    OrvaneTextDialog(TextDialogOptions options, Parts parts, QWidget* parent);
    void edited();
    void refresh();

    TextDialogOptions m_options;
    TextQuestion m_question;
    QLineEdit* m_line = nullptr;
    GrowingTextEdit* m_multi = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_confirm = nullptr;
    ElidedLabel* m_errorLabel = nullptr;
    QAction* m_eye = nullptr;
    bool m_hidden = false;
    bool m_errorShown = false;
};

struct AskTextOptions {
    bool allowEmpty = false;
    QWidget* below = nullptr;
    QString initial;
    QString label;
};

// Asks for one text; nothing when cancelled. Multi-line for messages.
QCoro::Task<std::optional<QString>> askText(const QWidget* context, QString hint,
                                            OrvaneTextKind kind, QString confirmLabel,
                                            QString title, AskTextOptions options = {});

// Asks for a number of seconds from 0.2 to 14400 (starting at 5); nothing when cancelled.
QCoro::Task<std::optional<double>> askNumber(const QWidget* context, QString title);

} // namespace orvane::ui

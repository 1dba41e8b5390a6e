#pragma once
#include "orvane_ui/text_rules.h"

#include <QTextEdit>
#include <QValidator>

class QLineEdit;

namespace orvane::ui {

// Runs an input filter on every edit of a one-line field, cursor included.
class FormatterValidator : public QValidator {
    Q_OBJECT
public:
    FormatterValidator(TextFormatter formatter, QObject* parent);
    State validate(QString& input, int& pos) const override;

private:
    TextFormatter m_formatter;
};

// A plain-text field that grows with its text from `minLines` to `maxLines` lines and
// scrolls after that. Enter makes a new line; Tab moves on.
class GrowingTextEdit : public QTextEdit {
    Q_OBJECT
public:
    GrowingTextEdit(int minLines, int maxLines, QWidget* parent = nullptr);
    // Runs `formatter` on every edit, keeping the cursor after the same character.
    void setFormatter(TextFormatter formatter);
    // Grey text while the field is empty, drawn in the field's alignment.
    void setHint(const QString& hint, const QColor& colour);
    void setCentred(bool centred);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int linesHeight(int lines) const;
    void format();
    TextFormatter m_formatter;
    int m_minLines;
    int m_maxLines;
    QString m_hint;
    QColor m_hintColour;
    bool m_formatting = false;
};

} // namespace orvane::ui

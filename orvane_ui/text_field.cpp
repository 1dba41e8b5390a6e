/*
 * Runs text filters over typed input and sizes a multi-line field to its contents. A one-line
 * field hands each edit to the validator, which rewrites text and cursor in place. The multi-line
 * field reacts to its document instead: a change runs format(), which may replace the text, and
 * then asks the layout to read sizeHint() again. Replacing the text signals another change, so
 * m_formatting has to be set around it to stop the recursion.
 */
#include "orvane_ui/text_field.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

namespace orvane::ui {

FormatterValidator::FormatterValidator(TextFormatter formatter, QObject* parent)
    : QValidator(parent), m_formatter(std::move(formatter)) {}

QValidator::State FormatterValidator::validate(QString& input, int& pos) const {
    // The formatter must hold a function, since calling an empty std::function throws.
    // TextQuestion::inputFilter returns an empty one for kinds such as plain.
    const TextEdit out = m_formatter(TextEdit::at(input, pos));
    input = out.text;
    // An extent of -1 means no selection, so the cursor then stays where the caller had it.
    if (out.selectionExtent >= 0)
        pos = out.selectionExtent;
    return Acceptable;
}

GrowingTextEdit::GrowingTextEdit(int minLines, int maxLines, QWidget* parent)
    : QTextEdit(parent), m_minLines(minLines), m_maxLines(maxLines) {
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        format();
        updateGeometry();
    });
    // Wrapping can change the height without any edit, for instance when the field gets narrower,
    // so contentsChanged alone is not enough.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { updateGeometry(); });
}

void GrowingTextEdit::setFormatter(TextFormatter formatter) {
    m_formatter = std::move(formatter);
    // Text already in the field goes through the new filter at once.
    format();
}

void GrowingTextEdit::setHint(const QString& hint, const QColor& colour) {
    m_hint = hint;
    m_hintColour = colour;
    setAccessibleDescription(hint);
    viewport()->update();
}

void GrowingTextEdit::setCentred(bool centred) {
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(centred ? Qt::AlignHCenter : Qt::AlignLeft);
    document()->setDefaultTextOption(option);
    // Blocks made before keep their own alignment.
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextBlockFormat block;
    block.setAlignment(option.alignment());
    all.mergeBlockFormat(block);
}

void GrowingTextEdit::format() {
    if (!m_formatter || m_formatting)
        return;
    const QTextCursor cursor = textCursor();
    const TextEdit edit{toPlainText(), cursor.anchor(), cursor.position()};
    const TextEdit out = m_formatter(edit);
    // Only the text is compared, so an unchanged text keeps its cursor and adds no undo step.
    if (out.text == edit.text)
        return;
    m_formatting = true;
    QTextCursor all(document());
    // The replacement goes through a cursor in one edit block because setPlainText would clear the
    // undo history.
    all.beginEditBlock();
    all.select(QTextCursor::Document);
    all.insertText(out.text);
    all.endEditBlock();
    QTextCursor moved(document());
    const int end = int(out.text.size());
    // The base becomes the anchor and the extent the cursor, which keeps the direction of a
    // selection. A position of -1 ends up at 0.
    moved.setPosition(std::clamp(out.selectionBase, 0, end));
    moved.setPosition(std::clamp(out.selectionExtent, 0, end), QTextCursor::KeepAnchor);
    setTextCursor(moved);
    m_formatting = false;
}

int GrowingTextEdit::linesHeight(int lines) const {
    return qCeil(fontMetrics().lineSpacing() * lines + 2 * document()->documentMargin());
}

QSize GrowingTextEdit::sizeHint() const {
    ensurePolished();
    // Border and padding come from the style sheet; once laid out the viewport tells them.
    const int chrome = isVisible() && viewport()->height() > 0 ? height() - viewport()->height()
                                                               : 2 * frameWidth();
    const int content = qCeil(document()->documentLayout()->documentSize().height());
    // With a line spacing of 20 and a margin of 4, limits of 1 and 4 lines give 28 and 88: a
    // content height of 48 is kept, 200 becomes 88 and the rest scrolls. minLines must not exceed
    // maxLines.
    const int h = std::clamp(content, linesHeight(m_minLines), linesHeight(m_maxLines));
    return {QTextEdit::sizeHint().width(), h + chrome};
}

QSize GrowingTextEdit::minimumSizeHint() const {
    return {QTextEdit::minimumSizeHint().width(), sizeHint().height()};
}

void GrowingTextEdit::paintEvent(QPaintEvent* e) {
    QTextEdit::paintEvent(e);
    if (m_hint.isEmpty() || !document()->isEmpty())
        return;
    QPainter p(viewport());
    p.setPen(m_hintColour);
    p.setFont(font());
    const double margin = document()->documentMargin();
    const Qt::Alignment align =
        document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask;
    p.drawText(viewport()->rect().adjusted(int(margin), int(margin), -int(margin), 0),
               int(align | Qt::AlignTop | Qt::TextWordWrap), m_hint);
}

} // namespace orvane::ui

/*
 * Draws text in a limited number of lines. Painting, height for width and shownLines() all take
 * their lines from linesFor(), so what is measured is what is drawn. Nothing is cached: the lines
 * are worked out anew from the present text, font and width.
 */
#include "orvane_ui/elided_label.h"

#include "orvane_edit/text_lines.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

namespace orvane::ui {

// A line limit below 1 counts as 1. The Ignored policy lets the layout set the width regardless of
// the text's length.
ElidedLabel::ElidedLabel(const QString& text, int maxLines, QWidget* parent)
    : QWidget(parent), m_text(text), m_maxLines(qMax(1, maxLines)) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setAccessibleName(text);
}

void ElidedLabel::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ElidedLabel::setMaxLines(int lines) {
    m_maxLines = qMax(1, lines);
    updateGeometry();
    update();
}

void ElidedLabel::setInk(Ink ink) {
    m_ink = ink;
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

QStringList ElidedLabel::linesFor(int width) const {
    const QFontMetrics fm(font());
    if (m_text.isEmpty() || width <= 0)
        return {};
    // Empty text or no width gives no lines; a single line is elided by Qt, more are wrapped by
    // edit::wrapLines.
    if (m_maxLines == 1)
        return {fm.elidedText(m_text, Qt::ElideRight, width)};
    return edit::wrapLines(m_text, font(), width, m_maxLines);
}

QStringList ElidedLabel::shownLines() const {
    return linesFor(width());
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(m_text), fm.height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QFontMetrics(font()).height()};
}

// Without lines the height is still one line, so an empty label keeps its place.
int ElidedLabel::heightForWidth(int width) const {
    return qMax<int>(1, int(linesFor(width).size())) * QFontMetrics(font()).lineSpacing();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(m_ink ? inkColour(*m_ink) : palette().color(QPalette::WindowText));
    const QStringList lines = linesFor(width());
    const int lineHeight = fontMetrics().lineSpacing();
    // A single line is centred: height 30 and spacing 16 start it at 7. Several lines start at the
    // top.
    int y = (m_maxLines == 1) ? (height() - lineHeight) / 2 : 0;
    for (const QString& line : lines) {
        p.drawText(QRect(0, y, width(), lineHeight),
                   int(m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

void ElidedLabel::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(e);
}

} // namespace orvane::ui

/*
 * Remembers up to four measured heights and forgets them when something they depend on changes.
 */
#include "orvane_ui/wrap_label.h"

#include <QEvent>

namespace orvane::ui {

WrapLabel::WrapLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setWordWrap(true);
}

int WrapLabel::heightForWidth(int width) const {
    // These are compared on each call, before any lookup. Without word wrap nothing remembered is
    // reused.
    if (text() != m_knownText || margin() != m_knownMargin || indent() != m_knownIndent ||
        !wordWrap()) {
        m_known.fill({});
        m_knownText = text();
        m_knownMargin = margin();
        m_knownIndent = indent();
    }
    for (const Known& k : m_known)
        if (k.width == width)
            return k.height;
    const int height = QLabel::heightForWidth(width);
    // m_next keeps counting and wraps by the array size, so a fifth width replaces the oldest
    // entry.
    m_known[m_next++ % m_known.size()] = {width, height};
    return height;
}

void WrapLabel::changeEvent(QEvent* event) {
    // What changes the text's size: its font, the style, the contents margins.
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
        m_known.fill({});
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}

} // namespace orvane::ui

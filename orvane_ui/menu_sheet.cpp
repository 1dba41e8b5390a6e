/*
 * Builds a titled column of choice rows and turns the picked row into the modal's result. The
 * sheet makes one tile per item and hands it the item's value as a std::any. Mouse release and key
 * press both end in choose(), which passes a copy of that value to ModalEntry::closeWith. The
 * modal is found by walking up the parents, so a tile needs no pointer or signal back to its
 * sheet.
 */
#include "orvane_ui/menu_sheet.h"

#include "orvane_ui/elided_label.h"
#include "orvane_ui/look.h"
#include "orvane_ui/theme.h"
#include "orvane_ui/typography.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane::ui {
namespace {

// One row of the menu sheet: icon or leading control, title and subtitle on a rounded
// panel. It answers a tap, Enter or Space; a disabled row is faded and answers nothing.
class Tile : public QWidget {
public:
    // Only the value is moved out of `item` here; its other fields are still whole when the body
    // reads them.
    Tile(OrvaneMenuItem<std::any> item, QWidget* parent = nullptr)
        : QWidget(parent), m_value(std::move(item.value)) {
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(item.title);
        setAccessibleDescription(item.subtitle);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(16);
        if (item.leading)
            row->addWidget(item.leading(), 0, Qt::AlignVCenter);
        else
            row->addWidget(new OrvaneIconCircle(item.icon, item.tint, 40), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = new QLabel(item.title);
        title->setWordWrap(true);
        Typography::style(title, TextRole::titleMedium, 700);
        followColour(title, [](const ColorScheme& s) { return s.onSurface; });
        texts->addWidget(title);
        if (!item.subtitle.isEmpty()) {
            auto* subtitle = new QLabel(item.subtitle);
            subtitle->setWordWrap(true);
            Typography::style(subtitle, TextRole::bodySmall);
            followColour(subtitle, [](const ColorScheme& s) {
                return s.onSurfaceVariant.isValid() ? s.onSurfaceVariant : s.onSurface;
            });
            texts->addWidget(subtitle);
        }
        row->addLayout(texts, 1);
        setEnabled(item.enabled);
        if (!item.enabled) {
            auto* fade = new QGraphicsOpacityEffect(this);
            fade->setOpacity(0.45);
            setGraphicsEffect(fade);
            setCursor(Qt::ArrowCursor);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const ColorScheme& s = Theme::scheme();
        const QColor fill =
            s.surfaceContainerHighest.isValid() ? s.surfaceContainerHighest : s.surface;
        p.setBrush(withAlpha(fill, 0.45));
        p.drawRoundedRect(QRectF(rect()), 16, 16);
        if (!isEnabled())
            return;
        // Read at paint time; WA_Hover, set in the constructor, brings the repaint when the
        // pointer enters or leaves.
        const bool hover = testAttribute(Qt::WA_UnderMouse);
        if (m_pressed || hover || hasFocus()) {
            p.setBrush(withAlpha(s.onSurface, m_pressed ? 0.12 : 0.06));
            p.drawRoundedRect(QRectF(rect()), 16, 16);
        }
        if (hasFocus()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(s.primary, 2));
            // A 2 px pen straddles its path, so insetting by 1 px keeps the whole stroke inside
            // the widget; the radius shrinks with it, from 16 to 15.
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 15, 15);
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) {
            m_pressed = true;
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const bool wasPressed = m_pressed;
        // Cleared before choose(), which may close the modal. A press released outside the row
        // chooses nothing.
        m_pressed = false;
        update();
        if (wasPressed && rect().contains(e->position().toPoint()))
            choose();
    }
    void keyPressEvent(QKeyEvent* e) override {
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            choose();
            return;
        case Qt::Key_Down:
            // The request climbs the parents to the ModalEntry, whose override wraps around: Down
            // on the last control goes to the first.
            focusNextPrevChild(true);
            return;
        case Qt::Key_Up:
            focusNextPrevChild(false);
            return;
        default:
            // The base class ignores the key, so it travels on to the modal, where Escape
            // dismisses.
            QWidget::keyPressEvent(e);
        }
    }

private:
    void choose() {
        if (isEnabled())
            ModalEntry::closeWith(this, m_value);
    }
    std::any m_value;
    bool m_pressed = false;
};

} // namespace

OrvaneMenuSheet::OrvaneMenuSheet(const QString& title, std::vector<OrvaneMenuItem<std::any>> items,
                                 QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 16);
    column->setSpacing(0);
    auto* header = new ElidedLabel(title, 1);
    Typography::style(header, TextRole::titleLarge, 700);
    header->setInk(Ink::onSurface);
    header->setAccessibleName(title);
    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(8, 4, 8, 12);
    headerRow->addWidget(header);
    column->addLayout(headerRow);
    for (OrvaneMenuItem<std::any>& item : items) {
        // `items` is the sheet's own copy, so each item can be moved from. The tile gets its
        // parent from addWidget below, and m_tiles only points to it.
        auto* tile = new Tile(std::move(item));
        m_tiles.push_back(tile);
        // With the column's spacing at 0, 4 px on each side puts neighbouring rows 8 px apart.
        column->addSpacing(4);
        column->addWidget(tile);
        column->addSpacing(4);
    }
}

} // namespace orvane::ui

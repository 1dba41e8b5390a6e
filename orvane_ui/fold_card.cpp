/*
 * Draws a panel whose header folds its body away. A click or key on the header only emits
 * toggled(); the open state changes when someone calls setOpen(), and refresh() then brings the
 * widgets in line with it. The fold card answers toggled() itself by flipping its state and
 * storing it in OrvaneFolds under its identifier, while a forced state takes precedence over the
 * stored one when the card is made and when the stored folds arrive.
 */
#include "orvane_ui/fold_card.h"

#include "orvane_ui/accessibility.h"

#include "orvane_ui/folds.h"
#include "orvane_ui/typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace orvane::ui {

// The turn is a fraction of a full circle: 0 points the chevron down, 0.5 turns it 180 degrees to
// point up.
OrvaneFoldArrow::OrvaneFoldArrow(bool open, QWidget* parent)
    : QWidget(parent), m_turn(open ? 0.5 : 0.0), m_animation(new QVariantAnimation(this)) {
    setFixedSize(34, 34);
    // Clicks on the arrow must reach the header below it, which does the toggling.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation->setDuration(200);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_turn = v.toDouble();
        update();
    });
}

void OrvaneFoldArrow::setOpen(bool open) {
    const double target = open ? 0.5 : 0.0;
    // This also covers a card that is opened before its window is shown: it appears with the arrow
    // already turned.
    if (!isVisible()) {
        m_turn = target;
        update();
        return;
    }
    m_animation->stop();
    // Starting from the present turn keeps a quick second click smooth: an arrow stopped at 0.3 on
    // its way open turns back from 0.3, not from 0.5.
    m_animation->setStartValue(m_turn);
    m_animation->setEndValue(target);
    m_animation->start();
}

void OrvaneFoldArrow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& s = Theme::scheme();
    p.setBrush(s.surface);
    p.setPen(QPen(withAlpha(QColor::fromRgba(OrvaneColors::orchid), 0.6), 1.5));
    // The inset of 0.75 is half the pen's width, so the ring fits the widget exactly: 0.75 + 32.5
    // + 0.75 = 34.
    p.drawEllipse(QRectF(0.75, 0.75, 32.5, 32.5));
    // With the origin moved to the centre, the rotation turns the chevron on the spot; its box of
    // 23.8 reaches 11.9 to each side of that origin.
    p.translate(17, 17);
    p.rotate(m_turn * 360);
    p.setPen(Qt::NoPen);
    p.setBrush(s.onSurfaceVariant.isValid() ? s.onSurfaceVariant : s.onSurface);
    p.drawPath(iconPath(Icon::chevronDown, QRectF(-11.9, -11.9, 23.8, 23.8)));
}

OrvanePanel::OrvanePanel(Icon icon, const QString& title, QWidget* child, QWidget* parent)
    : OrvaneBevel(parent, 16), m_header(new QWidget(this)), m_badge(new OrvaneBadge(icon)),
      m_title(new QLabel(title)), m_subtitleRow(new QWidget),
      m_errorIcon(new IconView(Icon::error, Ink::error, 18)), m_subtitle(new ElidedLabel),
      m_arrow(new OrvaneFoldArrow(false)), m_body(new QWidget(this)), m_child(child) {
    m_header->setCursor(Qt::PointingHandCursor);
    m_header->setFocusPolicy(Qt::StrongFocus);
    m_header->setAccessibleName(title);
    setAccessibleRole(m_header, QAccessible::PushButton);
    // The header is a plain widget, so its clicks, keys and focus changes are handled in
    // eventFilter().
    m_header->installEventFilter(this);
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    Typography::style(m_title, TextRole::titleMedium, 700);
    m_title->setWordWrap(true);
    texts->addWidget(m_title);
    auto* subRow = new QHBoxLayout(m_subtitleRow);
    subRow->setContentsMargins(0, 0, 0, 0);
    subRow->setSpacing(4);
    m_errorIcon->setFixedSize(18, 18);
    subRow->addWidget(m_errorIcon, 0, Qt::AlignTop);
    subRow->addWidget(m_subtitle, 1);
    texts->addWidget(m_subtitleRow);
    row->addLayout(texts, 1);
    row->addWidget(m_arrow, 0, Qt::AlignVCenter);

    auto* bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(12, 0, 12, 16);
    if (child)
        bodyLayout->addWidget(child);
    content()->addWidget(m_header);
    content()->addWidget(m_body);
    // setOpen() returns early when nothing changes, so the starting state has to be applied here.
    refresh();
}

// Does not emit toggled(), so a change made by code is not stored as the user's choice by the fold
// card.
void OrvanePanel::setOpen(bool open) {
    if (open == m_open)
        return;
    m_open = open;
    m_arrow->setOpen(open);
    refresh();
}

void OrvanePanel::setSubtitle(const QString& subtitle) {
    m_subtitleText = subtitle;
    refresh();
}

void OrvanePanel::setAttention(bool attention) {
    m_attention = attention;
    refresh();
}

// An open panel hides its subtitle unless it calls for attention; an empty one never shows.
bool OrvanePanel::subtitleShown() const {
    return !m_subtitleText.isEmpty() && (!m_open || m_attention);
}

void OrvanePanel::refresh() {
    m_badge->setDot(m_attention);
    m_subtitleRow->setVisible(subtitleShown());
    m_errorIcon->setVisible(m_attention);
    if (m_attention) {
        Typography::style(m_subtitle, TextRole::bodySmall, 700);
        m_subtitle->setInk(Ink::error);
        m_subtitle->setMaxLines(2);
        m_subtitle->setText(m_subtitleText);
    } else {
        Typography::style(m_subtitle, TextRole::bodySmall);
        m_subtitle->setInk(Ink::onSurfaceVariant);
        m_subtitle->setMaxLines(1);
        m_subtitle->setText(m_subtitleText);
    }
    m_body->setVisible(m_open);
    m_header->setAccessibleDescription(m_open ? "expanded" : "collapsed");
    setAccessibleExpanded(m_header, m_open);
}

void OrvanePanel::paintEvent(QPaintEvent* e) {
    // The base paints first so that the focus ring lies on top of its background.
    OrvaneBevel::paintEvent(e);
    if (m_header->hasFocus()) {
        QPainter p(this);
        paintFocusRing(p, QRectF(m_header->geometry()).adjusted(4, 2, -4, -2), 16);
    }
}

bool OrvanePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_header) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update(); // the focus ring around the header
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(event);
            // Letting go outside the header cancels the click. Releases of any button end here,
            // but only the left one toggles.
            if (me->button() == Qt::LeftButton &&
                m_header->rect().contains(me->position().toPoint()))
                emit toggled();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                emit toggled();
                return true;
            }
        }
    }
    return OrvaneBevel::eventFilter(watched, event);
}

OrvaneFoldCard::OrvaneFoldCard(QString identifier, Icon icon, const QString& title, QWidget* child,
                               QWidget* parent, std::optional<bool> forced)
    : OrvanePanel(icon, title, child, parent), m_identifier(std::move(identifier)),
      m_forced(forced) {
    setOpen(forced ? *forced : OrvaneFolds::isOpen(m_identifier));
    connect(this, &OrvanePanel::toggled, this, [this] {
        const bool next = !isOpen();
        setOpen(next);
        OrvaneFolds::set(m_identifier, next);
    });
    // The stored folds may still be on their way, so the state set above is provisional. The
    // connection is made before loading starts, so that a load which finishes at once is not
    // missed.
    if (!OrvaneFolds::isLoaded()) {
        // A connection, not a wait: it ends with the card if the card goes first.
        connect(
            &OrvaneFolds::instance(), &OrvaneFolds::loaded, this,
            [this] {
                // Checked on arrival, not when connecting, so a state forced in the meantime still
                // wins.
                if (!m_forced)
                    setOpen(OrvaneFolds::isOpen(m_identifier));
            },
            Qt::SingleShotConnection);
        OrvaneFolds::startLoading();
    }
}

// Only a new forced value moves the card. If it was forced open and the user closed it, passing
// true again leaves it closed; passing nothing lifts the force and keeps the card as it is.
void OrvaneFoldCard::setForced(std::optional<bool> forced) {
    if (forced && forced != m_forced && *forced != isOpen())
        setOpen(*forced);
    m_forced = forced;
}

} // namespace orvane::ui

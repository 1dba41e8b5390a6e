#pragma once
#include "orvane_ui/icons.h"
#include "orvane_ui/theme.h"

#include <QLinearGradient>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <optional>

class QPropertyAnimation;
class QGraphicsOpacityEffect;
class QVBoxLayout;

namespace orvane::ui {

// The brand gradient: violet, orchid, apricot, top-left to bottom-right.
struct OrvaneColors {
    static constexpr QRgb violet = 0xFF9585F2;
    static constexpr QRgb orchid = 0xFFD67FE6;
    static constexpr QRgb apricot = 0xFFEDBB86;
    // The gradient over `box` with each colour at `opacity`.
    static QLinearGradient soft(double opacity, const QRectF& box);
    static QLinearGradient gradient(const QRectF& box) { return soft(1.0, box); }
};

// Colours of tinted controls on a theme.
struct OrvaneTint {
    // Moved 15 % towards on-surface on the light theme, unchanged on the dark one.
    static QColor inkOn(const AppTheme& theme, const QColor& colour);
    // The colour at 16 % (light) or 28 % (dark) over the surface colour.
    static QColor fillOn(const AppTheme& theme, const QColor& colour);
};

// Paints the raised panel: coloured rim, shadow, and the top-lit body.
void paintBevel(QPainter& p, const QRectF& body, double radius, const AppTheme& theme);

// The ring that shows which hand-drawn control has the keyboard's focus: 2 px of the theme's
// primary colour just inside `box`.
void paintFocusRing(QPainter& p, const QRectF& box, double radius);

// Space a bevel keeps around its body for the rim's shadow.
inline constexpr QMargins bevelShadowMargins{3, 1, 3, 7};

// The bevel of a widget of `size` (its shadow margins included) at `scale`, drawn once for each
// size and look and then kept: cards of one size share one drawing, and a card repainted under
// the pointer copies it instead of filling the seven layers again. Null for a bevel too large to
// keep, which is painted directly.
QPixmap keptBevel(QSize size, double radius, const AppTheme& theme, qreal scale);

// A container drawn as a raised panel; its layout holds the content.
class OrvaneBevel : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneBevel(QWidget* parent = nullptr, double radius = 16);
    QVBoxLayout* content() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double m_radius;
    QVBoxLayout* m_layout;
};

// A bevel around a tappable surface. The whole card reacts to a tap unless disabled.
class OrvaneCard : public OrvaneBevel {
    Q_OBJECT
public:
    explicit OrvaneCard(QWidget* parent = nullptr, QMargins innerSpace = {});
    void setTappable(bool tappable);
    bool isTappable() const { return m_tappable; }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    bool m_tappable = true;
    bool m_hover = false;
    bool m_pressed = false;
};

// An icon painted with the brand gradient, which shows through the icon's shape only.
class NeonIcon : public QWidget {
    Q_OBJECT
public:
    NeonIcon(Icon icon, int size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Icon m_icon;
    int m_size;
};

// A tinted circle with a ring and the icon in its centre; without a colour of its own, tinted
// with the primary colour of the theme it is painted in.
class OrvaneIconCircle : public QWidget {
    Q_OBJECT
public:
    OrvaneIconCircle(Icon icon, std::optional<QColor> colour, int size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Icon m_icon;
    std::optional<QColor> m_colour;
    int m_size;
};

// The 38 px badge of fold cards: a gradient ring with a glow around a neon icon.
class OrvaneBadge : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneBadge(Icon icon, QWidget* parent = nullptr);
    void setDot(bool dot);
    QSize sizeHint() const override { return {38, 38}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Icon m_icon;
    bool m_dot = false;
};

// An 18 px spinning progress ring with a 2 px stroke.
class OrvaneBusyDot : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneBusyDot(QWidget* parent = nullptr, int size = 18);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void timerEvent(QTimerEvent*) override;

private:
    int m_size;
    int m_timer = 0;
    int m_angle = 0;
};

// Fades `target` from full opacity to 35 % and back, continuously, while it is shown.
class OrvanePulse : public QObject {
    Q_OBJECT
public:
    OrvanePulse(QWidget* target, int periodMs);
    ~OrvanePulse() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_target;
    QGraphicsOpacityEffect* m_effect;
    QPropertyAnimation* m_animation;
};

} // namespace orvane::ui

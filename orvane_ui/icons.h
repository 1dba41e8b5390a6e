#pragma once
#include <QColor>
#include <QIcon>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

namespace orvane::ui {

// Icons by role, drawn from the Material icon font.
enum class Icon : char16_t {
    settings = 0xe8b8,
    help = 0xe8fd, // question mark in a circle, outlined
    back = 0xe5c4,
    forward = 0xe5c8,
    moreVert = 0xe5d4,
    check = 0xe5ca,
    close = 0xe5cd,
    save = 0xe161,
    error = 0xe000,
    chevronDown = 0xe5cf,
    pause = 0xe034,
    play = 0xe037,
    textSize = 0xe245,
    movieEdit = 0xe404,
    photoFilter = 0xe43b,
    graphicEq = 0xe1b8,
    timeline = 0xeb85,
    folder = 0xe2c7,
    saveAlt = 0xe171,
    audio = 0xe3a1,
    photo = 0xe410,
    visibility = 0xe8f4,
    visibilityOff = 0xe8f5,
    trash = 0xe872,
    touch = 0xe913, // a finger touching
};

struct AppTheme;

// The colour an icon is drawn in, by its role in the theme. Icons keep the role, not a colour:
// they are drawn in the role's colour of the theme in force when they are painted, so a change
// of the desktop's light or dark setting repaints every icon of every open page in its new
// colours.
enum class Ink {
    onSurface,
    onSurfaceVariant,
    primary,
    onPrimary,
    error,
    onInverseSurface,
    onSecondaryContainer,
    white,    // over pictures and video, and on the green of a finished task's button
    whiteDim, // quieter marks over pictures and video
};

// The ink's colour on `theme`; a disabled control's icon is the theme's disabled content colour.
QColor inkColour(Ink ink, const AppTheme& theme, bool disabled = false);
QColor inkColour(Ink ink, bool disabled = false);

// A drawing of the icon in a colour known at paint time (inside a paintEvent).
QPixmap iconPixmap(Icon icon, int size, const QColor& colour, qreal devicePixelRatio = 1.0);
// The one way controls show an icon: drawn when painted, in the ink's colour of the theme then in
// force and of the control's state (normal, hovered, disabled).
QIcon makeIcon(Icon icon, Ink ink, int size = 24);

// An icon on its own, as a picture among labels: painted in its ink's colour of the theme in
// force, dimmed while disabled.
class IconView : public QWidget {
    Q_OBJECT
public:
    IconView(Icon icon, Ink ink, int size, QWidget* parent = nullptr);
    void setIcon(Icon icon);
    void setInk(Ink ink);
    Icon icon() const { return m_icon; }
    Ink ink() const { return m_ink; }
    QSize sizeHint() const override { return {m_size, m_size}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Icon m_icon;
    Ink m_ink;
    int m_size;
};
// The icon's outline centred in `box`, for filling with a gradient.
QPainterPath iconPath(Icon icon, const QRectF& box);

} // namespace orvane::ui

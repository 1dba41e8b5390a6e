#pragma once
#include <QColor>
#include <QIcon>
#include <QPainterPath>
#include <QPixmap>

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

QPixmap iconPixmap(Icon icon, int size, const QColor& colour, qreal devicePixelRatio = 1.0);
QIcon makeIcon(Icon icon, const QColor& colour, int size = 24);
// The icon's outline centred in `box`, for filling with a gradient.
QPainterPath iconPath(Icon icon, const QRectF& box);

} // namespace orvane::ui

#pragma once
#include <QFont>

class QWidget;

namespace orvane::ui {

// The type scale of the theme, in logical pixels at text scale 1.
enum class TextRole {
    displayLarge,
    displayMedium,
    displaySmall,
    headlineLarge,
    headlineMedium,
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
    labelMedium,
    labelSmall,
};

struct Typography {
    // The role's font at the current text scale; `weight` (100..900) overrides the role's.
    static QFont font(TextRole role, int weight = -1);
    static double baseSize(TextRole role);

    // The scale every font is drawn at (the device's factor times the chosen text size).
    static double scale();
    static void setScale(double scale);

    // Gives `widget` the role's font now and again whenever the text scale changes.
    static void style(QWidget* widget, TextRole role, int weight = -1);
    // Re-applies the fonts of every styled widget under `root` (after a scale change).
    static void restyle(QWidget* root);
};

} // namespace orvane::ui

#pragma once
// TEMPORARY: replaced by the generated scheme.
#include <QColor>
#include <QRgb>

namespace orvane::ui {

struct ColorScheme {
    bool dark = false;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
    QColor surfaceDim, surfaceBright, surfaceContainerLowest, surfaceContainerLow, surfaceContainer,
        surfaceContainerHigh, surfaceContainerHighest;
    QColor inverseSurface, onInverseSurface, inversePrimary;
    QColor outline, outlineVariant, shadow, scrim, surfaceTint;

    static ColorScheme fromSeed(QRgb seed, bool dark);
};

} // namespace orvane::ui

#pragma once

// The Material 3 colour roles both themes are painted with, all derived from one seed colour.

#include <QColor>
#include <QRgb>

#include <span>

namespace orvane::ui {

struct ColorScheme {
    bool dark = false;

    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor tertiary;
    QColor onTertiary;
    QColor tertiaryContainer;
    QColor onTertiaryContainer;
    QColor error;
    QColor onError;
    QColor errorContainer;
    QColor onErrorContainer;
    QColor surface;
    QColor onSurface;
    QColor surfaceVariant;
    QColor onSurfaceVariant;
    QColor surfaceDim;
    QColor surfaceBright;
    QColor surfaceContainerLowest;
    QColor surfaceContainerLow;
    QColor surfaceContainer;
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
    QColor inverseSurface;
    QColor onInverseSurface;
    QColor inversePrimary;
    QColor outline;
    QColor outlineVariant;
    QColor shadow;
    QColor scrim;
    QColor surfaceTint;

    // The "tonal spot" scheme of `seed` (its alpha is ignored): primary keeps the seed's hue at
    // a calm chroma, secondary is a greyer version of it, tertiary sits 60° further round, and
    // the surfaces are near-neutral greys tinted with the seed's hue. Text on its fill keeps
    // at least 6.4:1 contrast and accents 4.5:1 on every surface, for any seed. All colours
    // are opaque.
    static ColorScheme fromSeed(QRgb seed, bool dark);

    // Every colour role by its name (the member's name), in declaration order; for tools that
    // list or export the scheme.
    struct Role {
        const char* name;
        QColor ColorScheme::*color;
    };
    static std::span<const Role> roles();

    friend bool operator==(const ColorScheme&, const ColorScheme&) = default;
};

} // namespace orvane::ui

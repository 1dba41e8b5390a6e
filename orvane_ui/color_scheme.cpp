#include "orvane_ui/color_scheme.h"

namespace orvane::ui {

ColorScheme ColorScheme::fromSeed(QRgb, bool dark) {
    ColorScheme s;
    s.dark = dark;
    auto c = [](QRgb v) { return QColor::fromRgba(v); };
    if (!dark) {
        s.primary = c(0xFF4A5C92);
        s.onPrimary = c(0xFFFFFFFF);
        s.primaryContainer = c(0xFFDBE1FF);
        s.onPrimaryContainer = c(0xFF00174B);
        s.secondary = c(0xFF595D72);
        s.onSecondary = c(0xFFFFFFFF);
        s.secondaryContainer = c(0xFFDEE1F9);
        s.onSecondaryContainer = c(0xFF161B2C);
        s.tertiary = c(0xFF75546F);
        s.onTertiary = c(0xFFFFFFFF);
        s.tertiaryContainer = c(0xFFFFD7F5);
        s.onTertiaryContainer = c(0xFF2C122A);
        s.error = c(0xFFBA1A1A);
        s.onError = c(0xFFFFFFFF);
        s.errorContainer = c(0xFFFFDAD6);
        s.onErrorContainer = c(0xFF410002);
        s.surface = c(0xFFFAF8FF);
        s.onSurface = c(0xFF1A1B21);
        s.surfaceVariant = c(0xFFE2E1EC);
        s.onSurfaceVariant = c(0xFF45464F);
        s.surfaceDim = c(0xFFDAD9E0);
        s.surfaceBright = c(0xFFFAF8FF);
        s.surfaceContainerLowest = c(0xFFFFFFFF);
        s.surfaceContainerLow = c(0xFFF4F3FA);
        s.surfaceContainer = c(0xFFEEEDF4);
        s.surfaceContainerHigh = c(0xFFE8E7EF);
        s.surfaceContainerHighest = c(0xFFE2E2E9);
        s.inverseSurface = c(0xFF2F3036);
        s.onInverseSurface = c(0xFFF1F0F7);
        s.inversePrimary = c(0xFFB3C5FF);
        s.outline = c(0xFF757780);
        s.outlineVariant = c(0xFFC5C6D0);
    } else {
        s.primary = c(0xFFB3C5FF);
        s.onPrimary = c(0xFF1A2D60);
        s.primaryContainer = c(0xFF324478);
        s.onPrimaryContainer = c(0xFFDBE1FF);
        s.secondary = c(0xFFC1C5DD);
        s.onSecondary = c(0xFF2B3042);
        s.secondaryContainer = c(0xFF414659);
        s.onSecondaryContainer = c(0xFFDEE1F9);
        s.tertiary = c(0xFFE3BADA);
        s.onTertiary = c(0xFF43273F);
        s.tertiaryContainer = c(0xFF5B3D56);
        s.onTertiaryContainer = c(0xFFFFD7F5);
        s.error = c(0xFFFFB4AB);
        s.onError = c(0xFF690005);
        s.errorContainer = c(0xFF93000A);
        s.onErrorContainer = c(0xFFFFDAD6);
        s.surface = c(0xFF121318);
        s.onSurface = c(0xFFE2E2E9);
        s.surfaceVariant = c(0xFF45464F);
        s.onSurfaceVariant = c(0xFFC5C6D0);
        s.surfaceDim = c(0xFF121318);
        s.surfaceBright = c(0xFF38393F);
        s.surfaceContainerLowest = c(0xFF0C0E13);
        s.surfaceContainerLow = c(0xFF1A1B21);
        s.surfaceContainer = c(0xFF1E1F25);
        s.surfaceContainerHigh = c(0xFF282A2F);
        s.surfaceContainerHighest = c(0xFF33353A);
        s.inverseSurface = c(0xFFE2E2E9);
        s.onInverseSurface = c(0xFF2F3036);
        s.inversePrimary = c(0xFF4A5C92);
        s.outline = c(0xFF8F909A);
        s.outlineVariant = c(0xFF45464F);
    }
    s.shadow = c(0xFF000000);
    s.scrim = c(0xFF000000);
    s.surfaceTint = s.primary;
    return s;
}

} // namespace orvane::ui

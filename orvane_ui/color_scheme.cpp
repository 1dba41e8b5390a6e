#include "orvane_ui/color_scheme.h"

#include "orvane_ui/hct.h"
#include "orvane_ui/tonal_palette.h"

#include <array>
#include <cstddef>

namespace orvane::ui {

namespace {

enum class Palette { primary, secondary, tertiary, neutral, neutralVariant, error };

// Each role is one tone (L*) of one palette, in the light and the dark theme.
//
// Contrast between two colours depends on their tones alone, so these tones give the same
// contrast whatever the seed: text on its fill reaches at least 6.4:1 (white on tone 40 is the
// lowest), accents stand 4.6:1 off the dimmest light surface (tone 87) and 6.8:1 off the
// brightest dark one (tone 24), outlines more than 3:1, and each container is 50 tones from
// its accent.
struct RoleTone {
    const char* name;
    QColor ColorScheme::*color;
    Palette palette;
    double lightTone;
    double darkTone;
};

using enum Palette;
constexpr std::array<RoleTone, 35> kRoleTones{{
    {"primary", &ColorScheme::primary, primary, 40, 80},
    {"onPrimary", &ColorScheme::onPrimary, primary, 100, 20},
    {"primaryContainer", &ColorScheme::primaryContainer, primary, 90, 30},
    {"onPrimaryContainer", &ColorScheme::onPrimaryContainer, primary, 10, 90},
    {"secondary", &ColorScheme::secondary, secondary, 40, 80},
    {"onSecondary", &ColorScheme::onSecondary, secondary, 100, 20},
    {"secondaryContainer", &ColorScheme::secondaryContainer, secondary, 90, 30},
    {"onSecondaryContainer", &ColorScheme::onSecondaryContainer, secondary, 10, 90},
    {"tertiary", &ColorScheme::tertiary, tertiary, 40, 80},
    {"onTertiary", &ColorScheme::onTertiary, tertiary, 100, 20},
    {"tertiaryContainer", &ColorScheme::tertiaryContainer, tertiary, 90, 30},
    {"onTertiaryContainer", &ColorScheme::onTertiaryContainer, tertiary, 10, 90},
    {"error", &ColorScheme::error, error, 40, 80},
    {"onError", &ColorScheme::onError, error, 100, 20},
    {"errorContainer", &ColorScheme::errorContainer, error, 90, 30},
    {"onErrorContainer", &ColorScheme::onErrorContainer, error, 10, 90},
    {"surface", &ColorScheme::surface, neutral, 98, 6},
    {"onSurface", &ColorScheme::onSurface, neutral, 10, 90},
    {"surfaceVariant", &ColorScheme::surfaceVariant, neutralVariant, 90, 30},
    {"onSurfaceVariant", &ColorScheme::onSurfaceVariant, neutralVariant, 30, 80},
    {"surfaceDim", &ColorScheme::surfaceDim, neutral, 87, 6},
    {"surfaceBright", &ColorScheme::surfaceBright, neutral, 98, 24},
    {"surfaceContainerLowest", &ColorScheme::surfaceContainerLowest, neutral, 100, 4},
    {"surfaceContainerLow", &ColorScheme::surfaceContainerLow, neutral, 96, 10},
    {"surfaceContainer", &ColorScheme::surfaceContainer, neutral, 94, 12},
    {"surfaceContainerHigh", &ColorScheme::surfaceContainerHigh, neutral, 92, 17},
    {"surfaceContainerHighest", &ColorScheme::surfaceContainerHighest, neutral, 90, 22},
    {"inverseSurface", &ColorScheme::inverseSurface, neutral, 20, 90},
    {"onInverseSurface", &ColorScheme::onInverseSurface, neutral, 95, 20},
    {"inversePrimary", &ColorScheme::inversePrimary, primary, 80, 40},
    {"outline", &ColorScheme::outline, neutralVariant, 50, 60},
    {"outlineVariant", &ColorScheme::outlineVariant, neutralVariant, 80, 30},
    {"shadow", &ColorScheme::shadow, neutral, 0, 0},
    {"scrim", &ColorScheme::scrim, neutral, 0, 0},
    {"surfaceTint", &ColorScheme::surfaceTint, primary, 40, 80},
}};

constexpr auto kRoles = [] {
    std::array<ColorScheme::Role, kRoleTones.size()> roles{};
    for (std::size_t i = 0; i < kRoleTones.size(); ++i)
        roles[i] = {kRoleTones[i].name, kRoleTones[i].color};
    return roles;
}();

} // namespace

ColorScheme ColorScheme::fromSeed(QRgb seed, bool dark) {
    const double hue = Hct(seed).hue();
    // Chromas of the tonal-spot scheme: one restrained accent, two quieter companions, and
    // barely tinted neutrals. Error is a fixed red whatever the seed.
    const std::array<TonalPalette, 6> palettes{
        TonalPalette(hue, 36.0), TonalPalette(hue, 16.0), TonalPalette(hue + 60.0, 24.0),
        TonalPalette(hue, 6.0),  TonalPalette(hue, 8.0),  TonalPalette(25.0, 84.0),
    };
    ColorScheme scheme;
    scheme.dark = dark;
    for (const RoleTone& role : kRoleTones) {
        const TonalPalette& palette = palettes[static_cast<std::size_t>(role.palette)];
        scheme.*role.color = QColor::fromRgb(palette.tone(dark ? role.darkTone : role.lightTone));
    }
    return scheme;
}

std::span<const ColorScheme::Role> ColorScheme::roles() {
    return kRoles;
}

} // namespace orvane::ui

#include "orvane_ui/color_scheme.h"

#include "orvane_ui/hct.h"
#include "orvane_ui/tonal_palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

namespace orvane::ui {

namespace {

// --- Contrast between tones ---------------------------------------------------------------
//
// Contrast ratio is the WCAG one, (Y_light + 5) / (Y_dark + 5), so it depends on tone alone.

double ratioOfYs(double y1, double y2) {
    const double lighter = std::max(y1, y2);
    const double darker = std::min(y1, y2);
    return (lighter + 5.0) / (darker + 5.0);
}

double ratioOfTones(double a, double b) {
    return ratioOfYs(yFromLstar(std::clamp(a, 0.0, 100.0)), yFromLstar(std::clamp(b, 0.0, 100.0)));
}

// The lightest tone at least `ratio` away from `tone`, or nothing. The 0.4 margins keep the
// ratio after the tone is rounded to an sRGB colour.
std::optional<double> lighterTone(double tone, double ratio) {
    if (tone < 0.0 || tone > 100.0)
        return std::nullopt;
    const double darkY = yFromLstar(tone);
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    const double reached = ratioOfYs(lightY, darkY);
    if (reached < ratio && std::abs(reached - ratio) > 0.04)
        return std::nullopt;
    const double result = lstarFromY(lightY) + 0.4;
    if (result < 0.0 || result > 100.0)
        return std::nullopt;
    return result;
}

std::optional<double> darkerTone(double tone, double ratio) {
    if (tone < 0.0 || tone > 100.0)
        return std::nullopt;
    const double lightY = yFromLstar(tone);
    const double darkY = (lightY + 5.0) / ratio - 5.0;
    const double reached = ratioOfYs(lightY, darkY);
    if (reached < ratio && std::abs(reached - ratio) > 0.04)
        return std::nullopt;
    const double result = lstarFromY(darkY) - 0.4;
    if (result < 0.0 || result > 100.0)
        return std::nullopt;
    return result;
}

// Tones up to 59 read better with light text on them: 50..59 is where light and dark text
// are equally poor, and light is the designers' choice there.
bool prefersLightForeground(double tone) {
    return std::round(tone) < 60.0;
}

// A tone for text on `background` reaching `ratio` if any can; otherwise the side that gets
// closest.
double foregroundTone(double background, double ratio) {
    const double lighter = lighterTone(background, ratio).value_or(100.0);
    const double darker = darkerTone(background, ratio).value_or(0.0);
    const double lighterRatio = ratioOfTones(lighter, background);
    const double darkerRatio = ratioOfTones(darker, background);
    if (prefersLightForeground(background)) {
        const bool neitherReaches = std::abs(lighterRatio - darkerRatio) < 0.1 &&
                                    lighterRatio < ratio && darkerRatio < ratio;
        return lighterRatio >= ratio || lighterRatio >= darkerRatio || neitherReaches ? lighter
                                                                                      : darker;
    }
    return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darker : lighter;
}

// --- Roles ----------------------------------------------------------------------------------

// Same order as ColorScheme's members; `highestSurface` is not a role but stands for the
// surface other roles must contrast with: the dimmest surface in light, brightest in dark.
enum class Id : std::size_t {
    primary,
    onPrimary,
    primaryContainer,
    onPrimaryContainer,
    secondary,
    onSecondary,
    secondaryContainer,
    onSecondaryContainer,
    tertiary,
    onTertiary,
    tertiaryContainer,
    onTertiaryContainer,
    error,
    onError,
    errorContainer,
    onErrorContainer,
    surface,
    onSurface,
    surfaceVariant,
    onSurfaceVariant,
    surfaceDim,
    surfaceBright,
    surfaceContainerLowest,
    surfaceContainerLow,
    surfaceContainer,
    surfaceContainerHigh,
    surfaceContainerHighest,
    inverseSurface,
    onInverseSurface,
    inversePrimary,
    outline,
    outlineVariant,
    shadow,
    scrim,
    surfaceTint,
    count,
    highestSurface = count,
};
constexpr std::size_t kRoleCount = static_cast<std::size_t>(Id::count);

enum class Palette { primary, secondary, tertiary, neutral, neutralVariant, error };

struct Spec {
    Palette palette;
    double lightTone;
    double darkTone;
    // Roles that others are drawn on avoid tones 50..59 so both light and dark text work.
    bool isBackground = false;
    std::optional<Id> background = std::nullopt;
    // Contrast ratio wanted against `background`.
    double minContrast = 1.0;
    // An accent and its container stay at least 10 tones apart, the container nearer to the
    // surface; both name the container as `nearer`.
    std::optional<Id> pairedWith = std::nullopt;
    bool nearerInPair = false;
};

// Text on its fill aims at 7:1 (WCAG AAA); accents, which also carry text, and secondary
// text aim at 4.5:1 (AA); outlines at 3:1, the WCAG figure for UI parts. Containers and
// decorative outlines are told apart by tone alone and need no ratio.
constexpr double kText = 7.0;
constexpr double kAccent = 4.5;
constexpr double kSecondaryText = 4.5;
constexpr double kOutline = 3.0;
constexpr double kContainer = 1.0;

constexpr Spec accent(Palette p, Id container) {
    return {p, 40.0, 80.0, true, Id::highestSurface, kAccent, container, false};
}
constexpr Spec container(Palette p, Id accentRole) {
    return {p, 90.0, 30.0, true, Id::highestSurface, kContainer, accentRole, true};
}
constexpr Spec textOn(Palette p, double light, double dark, Id background) {
    return {p, light, dark, false, background, kText};
}
constexpr Spec surfaceTone(double light, double dark) {
    return {Palette::neutral, light, dark, true};
}

constexpr std::array<Spec, kRoleCount> kSpecs{{
    accent(Palette::primary, Id::primaryContainer),
    textOn(Palette::primary, 100.0, 20.0, Id::primary),
    container(Palette::primary, Id::primary),
    textOn(Palette::primary, 10.0, 90.0, Id::primaryContainer),
    accent(Palette::secondary, Id::secondaryContainer),
    textOn(Palette::secondary, 100.0, 20.0, Id::secondary),
    container(Palette::secondary, Id::secondary),
    textOn(Palette::secondary, 10.0, 90.0, Id::secondaryContainer),
    accent(Palette::tertiary, Id::tertiaryContainer),
    textOn(Palette::tertiary, 100.0, 20.0, Id::tertiary),
    container(Palette::tertiary, Id::tertiary),
    textOn(Palette::tertiary, 10.0, 90.0, Id::tertiaryContainer),
    accent(Palette::error, Id::errorContainer),
    textOn(Palette::error, 100.0, 20.0, Id::error),
    container(Palette::error, Id::error),
    textOn(Palette::error, 10.0, 90.0, Id::errorContainer),
    // surface, onSurface, surfaceVariant, onSurfaceVariant
    surfaceTone(98.0, 6.0),
    textOn(Palette::neutral, 10.0, 90.0, Id::highestSurface),
    {Palette::neutralVariant, 90.0, 30.0, true},
    {Palette::neutralVariant, 30.0, 80.0, false, Id::highestSurface, kSecondaryText},
    // surfaceDim, surfaceBright, then the containers from lowest to highest
    surfaceTone(87.0, 6.0),
    surfaceTone(98.0, 24.0),
    surfaceTone(100.0, 4.0),
    surfaceTone(96.0, 10.0),
    surfaceTone(94.0, 12.0),
    surfaceTone(92.0, 17.0),
    surfaceTone(90.0, 22.0),
    // inverseSurface, onInverseSurface, inversePrimary
    {Palette::neutral, 20.0, 90.0},
    textOn(Palette::neutral, 95.0, 20.0, Id::inverseSurface),
    {Palette::primary, 80.0, 40.0, false, Id::inverseSurface, kAccent},
    // outline, outlineVariant
    {Palette::neutralVariant, 50.0, 60.0, false, Id::highestSurface, kOutline},
    {Palette::neutralVariant, 80.0, 30.0, false, Id::highestSurface, kContainer},
    // shadow, scrim, surfaceTint
    {Palette::neutral, 0.0, 0.0},
    {Palette::neutral, 0.0, 0.0},
    {Palette::primary, 40.0, 80.0, true},
}};

constexpr std::array<ColorScheme::Role, kRoleCount> kRoles{{
    {"primary", &ColorScheme::primary},
    {"onPrimary", &ColorScheme::onPrimary},
    {"primaryContainer", &ColorScheme::primaryContainer},
    {"onPrimaryContainer", &ColorScheme::onPrimaryContainer},
    {"secondary", &ColorScheme::secondary},
    {"onSecondary", &ColorScheme::onSecondary},
    {"secondaryContainer", &ColorScheme::secondaryContainer},
    {"onSecondaryContainer", &ColorScheme::onSecondaryContainer},
    {"tertiary", &ColorScheme::tertiary},
    {"onTertiary", &ColorScheme::onTertiary},
    {"tertiaryContainer", &ColorScheme::tertiaryContainer},
    {"onTertiaryContainer", &ColorScheme::onTertiaryContainer},
    {"error", &ColorScheme::error},
    {"onError", &ColorScheme::onError},
    {"errorContainer", &ColorScheme::errorContainer},
    {"onErrorContainer", &ColorScheme::onErrorContainer},
    {"surface", &ColorScheme::surface},
    {"onSurface", &ColorScheme::onSurface},
    {"surfaceVariant", &ColorScheme::surfaceVariant},
    {"onSurfaceVariant", &ColorScheme::onSurfaceVariant},
    {"surfaceDim", &ColorScheme::surfaceDim},
    {"surfaceBright", &ColorScheme::surfaceBright},
    {"surfaceContainerLowest", &ColorScheme::surfaceContainerLowest},
    {"surfaceContainerLow", &ColorScheme::surfaceContainerLow},
    {"surfaceContainer", &ColorScheme::surfaceContainer},
    {"surfaceContainerHigh", &ColorScheme::surfaceContainerHigh},
    {"surfaceContainerHighest", &ColorScheme::surfaceContainerHighest},
    {"inverseSurface", &ColorScheme::inverseSurface},
    {"onInverseSurface", &ColorScheme::onInverseSurface},
    {"inversePrimary", &ColorScheme::inversePrimary},
    {"outline", &ColorScheme::outline},
    {"outlineVariant", &ColorScheme::outlineVariant},
    {"shadow", &ColorScheme::shadow},
    {"scrim", &ColorScheme::scrim},
    {"surfaceTint", &ColorScheme::surfaceTint},
}};

// Works out each role's tone, memoised because most roles are measured against the same few.
class ToneSolver {
public:
    explicit ToneSolver(bool dark) : m_dark(dark) {}

    double tone(Id id) {
        id = resolve(id);
        auto& cached = m_tones[static_cast<std::size_t>(id)];
        if (!cached) {
            const Spec& s = spec(id);
            cached = s.pairedWith ? pairedTone(id, s) : singleTone(s);
        }
        return *cached;
    }

private:
    Id resolve(Id id) const {
        if (id == Id::highestSurface)
            return m_dark ? Id::surfaceBright : Id::surfaceDim;
        return id;
    }
    static const Spec& spec(Id id) { return kSpecs[static_cast<std::size_t>(id)]; }
    double baseTone(const Spec& s) const { return m_dark ? s.darkTone : s.lightTone; }

    double singleTone(const Spec& s) {
        double answer = baseTone(s);
        if (!s.background)
            return answer;
        const double bg = tone(*s.background);
        const double wanted = s.minContrast;
        // A tone that already contrasts enough stays where the palette puts it.
        if (ratioOfTones(bg, answer) < wanted)
            answer = foregroundTone(bg, wanted);
        if (s.isBackground && answer >= 50.0 && answer < 60.0)
            answer = ratioOfTones(49.0, bg) >= wanted ? 49.0 : 60.0;
        return answer;
    }

    double pairedTone(Id self, const Spec& s) {
        const Id nearerId = s.nearerInPair ? self : *s.pairedWith;
        const Id fartherId = s.nearerInPair ? *s.pairedWith : self;
        const Spec& nearer = spec(nearerId);
        const Spec& farther = spec(fartherId);
        constexpr double delta = 10.0;
        const double bg = tone(*s.background);
        // Away from the surface: up in dark themes, down in light ones.
        const double away = m_dark ? 1.0 : -1.0;

        const auto fit = [&](const Spec& role) {
            const double wanted = role.minContrast;
            const double initial = baseTone(role);
            if (ratioOfTones(bg, initial) >= wanted)
                return initial;
            return foregroundTone(bg, wanted);
        };
        double nTone = fit(nearer);
        double fTone = fit(farther);

        if ((fTone - nTone) * away < delta) {
            fTone = std::clamp(nTone + delta * away, 0.0, 100.0);
            if ((fTone - nTone) * away < delta)
                nTone = std::clamp(fTone - delta * away, 0.0, 100.0);
        }

        // Keep both out of 50..59, moving the farther one along if the nearer has to move.
        if (nTone >= 50.0 && nTone < 60.0) {
            if (away > 0) {
                nTone = 60.0;
                fTone = std::max(fTone, nTone + delta * away);
            } else {
                nTone = 49.0;
                fTone = std::min(fTone, nTone + delta * away);
            }
        } else if (fTone >= 50.0 && fTone < 60.0) {
            fTone = away > 0 ? 60.0 : 49.0;
        }
        return self == nearerId ? nTone : fTone;
    }

    bool m_dark;
    std::array<std::optional<double>, kRoleCount> m_tones{};
};

} // namespace

ColorScheme ColorScheme::fromSeed(QRgb seed, bool dark) {
    const Hct source(seed);
    const double hue = source.hue();
    // Chromas of the tonal-spot scheme: one restrained accent, two quieter companions, and
    // barely tinted neutrals. Error is a fixed red whatever the seed.
    const std::array<TonalPalette, 6> palettes{
        TonalPalette(hue, 36.0), TonalPalette(hue, 16.0), TonalPalette(hue + 60.0, 24.0),
        TonalPalette(hue, 6.0),  TonalPalette(hue, 8.0),  TonalPalette(25.0, 84.0),
    };

    ToneSolver solver(dark);
    ColorScheme scheme;
    scheme.dark = dark;
    for (std::size_t i = 0; i < kRoleCount; ++i) {
        const TonalPalette& palette = palettes[static_cast<std::size_t>(kSpecs[i].palette)];
        scheme.*kRoles[i].color = QColor::fromRgb(palette.tone(solver.tone(static_cast<Id>(i))));
    }
    return scheme;
}

std::span<const ColorScheme::Role> ColorScheme::roles() {
    return kRoles;
}

} // namespace orvane::ui

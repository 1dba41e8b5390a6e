/*
 * Keeps a hue, normalised by sanitizeDegrees, and a chroma, and solves for a colour anew each time
 * a tone is asked.
 */
#include "orvane_ui/tonal_palette.h"

#include "orvane_ui/hct.h"

namespace orvane::ui {

TonalPalette::TonalPalette(double hue, double chroma)
    : m_hue(sanitizeDegrees(hue)), m_chroma(chroma) {}

TonalPalette TonalPalette::fromArgb(QRgb argb) {
    const Hct hct(argb);
    return TonalPalette(hct.hue(), hct.chroma());
}

QRgb TonalPalette::tone(double tone) const {
    return solveHct(m_hue, m_chroma, tone);
}

} // namespace orvane::ui

#pragma once

#include <QRgb>

namespace orvane::ui {

// All the tones (L* 0..100) of one hue at one chroma. Tones whose chroma the gamut cannot hold
// come out as the most colourful sRGB colour of that hue and tone.
class TonalPalette {
public:
    TonalPalette(double hue, double chroma);
    // The palette of a colour's own hue and chroma.
    static TonalPalette fromArgb(QRgb argb);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }

    // Opaque colour at `tone`; tones need not be whole numbers.
    QRgb tone(double tone) const;

private:
    double m_hue;
    double m_chroma;
};

} // namespace orvane::ui

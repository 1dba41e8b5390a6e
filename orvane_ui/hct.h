#pragma once

// HCT colour space: CAM16 hue and chroma paired with CIE L* as tone. Tone alone decides
// contrast between two colours, which is what lets a theme be built as "tone 40 on tone 98"
// and still hold whatever hue the seed brings.

#include <QRgb>

#include <array>

namespace orvane::ui {

// Relative luminance Y (0..100) of a CIE L* lightness (0..100), and back.
double yFromLstar(double lstar);
double lstarFromY(double y);

// L* of an sRGB colour (alpha ignored).
double lstarFromArgb(QRgb argb);
// The opaque grey whose L* is `lstar`.
QRgb argbFromLstar(double lstar);

// Wraps an angle into [0, 360).
double sanitizeDegrees(double degrees);

// The surround a colour is seen in. standard() is the one every HCT value here assumes:
// D65 white, a mid-grey (L* 50) background, average surround, ~11.7 cd/m² adapting luminance.
struct ViewingConditions {
    double n = 0;
    double aw = 0;
    double nbb = 0;
    double ncb = 0;
    double c = 0;
    double nc = 0;
    std::array<double, 3> rgbD{};
    double fl = 0;
    double flRoot = 0;
    double z = 0;

    static ViewingConditions make(const std::array<double, 3>& whitePointXyz,
                                  double adaptingLuminance, double backgroundLstar, double surround,
                                  bool discountingIlluminant);
    static const ViewingConditions& standard();
};

// A colour's appearance under CAM16.
struct Cam16 {
    double hue = 0; // degrees, [0, 360)
    double chroma = 0;
    double j = 0; // lightness
    double q = 0; // brightness
    double m = 0; // colourfulness
    double s = 0; // saturation
    double jstar = 0;
    double astar = 0;
    double bstar = 0;

    static Cam16 fromArgb(QRgb argb, const ViewingConditions& vc = ViewingConditions::standard());
    static Cam16 fromXyz(double x, double y, double z,
                         const ViewingConditions& vc = ViewingConditions::standard());
    static Cam16 fromJch(double j, double chroma, double hue,
                         const ViewingConditions& vc = ViewingConditions::standard());

    // The sRGB colour that looks like this under `vc` (opaque, clipped to the gamut).
    QRgb toArgb(const ViewingConditions& vc = ViewingConditions::standard()) const;
    // CAM16-UCS distance.
    double distance(const Cam16& other) const;
};

// A colour by hue (CAM16, degrees), chroma (CAM16) and tone (L*). Always an sRGB colour:
// asking for more chroma than the gamut holds at that hue and tone gives the most it does hold,
// and hue(), chroma() and tone() report the colour actually produced.
class Hct {
public:
    explicit Hct(QRgb argb);
    static Hct from(double hue, double chroma, double tone);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    double tone() const { return m_tone; }
    QRgb toArgb() const { return m_argb; }

private:
    double m_hue = 0;
    double m_chroma = 0;
    double m_tone = 0;
    QRgb m_argb = 0xff000000;
};

// The sRGB colour with the given hue and tone whose chroma is as close to `chroma` as the gamut
// allows.
QRgb solveHct(double hue, double chroma, double tone);

} // namespace orvane::ui

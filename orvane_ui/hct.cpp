/*
 * Converts colours between sRGB and hue, chroma and tone, in both directions. Going forward, a
 * colour is made linear and taken through XYZ into CAM16 cone responses for hue and chroma, while
 * tone comes from its luminance alone. Going back, solveHct answers greys directly, then tries a
 * Newton search for an in-gamut match, and when that yields nothing it bisects along the gamut's
 * surface. The solver works on linear channels of 0 to 100 in double precision and rounds to 8
 * bits at the very end. The standard viewing conditions and the solver's tables are built on first
 * use and then shared unchanged; the tables are derived from those conditions, so the solver's
 * results hold for them alone.
 */
#include "orvane_ui/hct.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

namespace orvane::ui {

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr double kPi = std::numbers::pi;

// Linear sRGB (0..100) to CIE XYZ, and back.
constexpr Mat3 kSrgbToXyz{{
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
}};
// This must stay the inverse of kSrgbToXyz: a change to one matrix needs the other recomputed, or
// a colour no longer survives the trip to CAM16 and back.
constexpr Mat3 kXyzToSrgb{{
    {3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
    {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
    {0.05562093689691305, -0.20395524564742123, 1.0571799111220335},
}};

// CAM16's cone space (M16) and its inverse.
constexpr Mat3 kXyzToCone{{
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
}};
constexpr Mat3 kConeToXyz{{
    {1.86206786, -1.01125463, 0.14918677},
    {0.38752654, 0.62144744, -0.00897398},
    {-0.01584150, -0.03412294, 1.04996444},
}};

// Scaled so that Y is 100, the range yFromLstar returns; make() divides one by the other to get n.
constexpr Vec3 kWhitePointD65{95.047, 100.0, 108.883};

Vec3 multiply(const Mat3& m, const Vec3& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// On a column vector the product applies b first and then a, so a chain of steps is written from
// right to left.
Mat3 multiply(const Mat3& a, const Mat3& b) {
    Mat3 out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                out[i][j] += a[i][k] * b[k][j];
    return out;
}

// Cofactors divided by the determinant. Nothing tests for a determinant of zero, so the caller
// must pass a matrix that can be inverted.
Mat3 inverse(const Mat3& m) {
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    return {{
        {c00 / det, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det,
         (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det},
        {c01 / det, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det,
         (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det},
        {c02 / det, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det,
         (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det},
    }};
}

double signum(double x) {
    return x < 0 ? -1.0 : (x > 0 ? 1.0 : 0.0);
}

// sRGB channel (0..255) to linear light (0..100).
double linearized(double channel) {
    const double normalized = channel / 255.0;
    // The curve has a straight foot. Channel 10 is 0.0392 of full scale and takes this branch,
    // giving about 0.304; channel 11 is 0.0431 and takes the power curve.
    if (normalized <= 0.040449936)
        return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

// Linear light (0..100) to an sRGB channel value (0..255, unrounded).
double delinearizedExact(double linear) {
    const double normalized = linear / 100.0;
    // A negative value takes the straight branch, so std::pow never gets a negative base here.
    const double encoded = normalized <= 0.0031308
                               ? normalized * 12.92
                               : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return encoded * 255.0;
}

int delinearized(double linear) {
    // The clamp absorbs small overshoots: findResultByJ lets a channel reach 100.01, which still
    // has to come out as 255.
    return std::clamp(static_cast<int>(std::round(delinearizedExact(linear))), 0, 255);
}

QRgb argbFromLinrgb(const Vec3& linrgb) {
    return qRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

Vec3 linrgbFromArgb(QRgb argb) {
    return {linearized(qRed(argb)), linearized(qGreen(argb)), linearized(qBlue(argb))};
}

// The cube root and the straight line meet at e: there kappa * t is 8, and (8 + 16) / 116 equals
// the cube root, 6/29. Changing one constant without the other opens a step in the lightness
// scale.
double labF(double t) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

double labInvF(double ft) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double cubed = ft * ft * ft;
    // The branch is picked on the cubed value, which is the t that labF compared with e, so both
    // directions switch at the same point.
    return cubed > e ? cubed : (116.0 * ft - 16.0) / kappa;
}

// Compresses a cone response towards, but never up to, 400 and keeps its sign. The input must
// already carry the fl / 100 factor, which the solver's matrix includes.
double chromaticAdaptation(double component) {
    const double af = std::pow(std::abs(component), 0.42);
    return signum(component) * 400.0 * af / (af + 27.13);
}

double inverseChromaticAdaptation(double adapted) {
    const double magnitude = std::abs(adapted);
    // Solves the forward curve for af. A magnitude above 400, which the forward curve cannot
    // produce, makes the quotient negative; the max turns that into 0 instead of taking a
    // fractional power of a negative number.
    const double base = std::max(0.0, 27.13 * magnitude / (400.0 - magnitude));
    return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

// --- Solver -------------------------------------------------------------------------------
//
// Finding the sRGB colour for (hue, chroma, tone) runs CAM16 backwards: tone fixes Y, so for a
// given J the inverse model yields linear RGB, and a few Newton steps on J make that RGB's Y
// match. When the request lies outside the gamut, the answer is on the gamut's surface: the
// plane of constant Y cuts the RGB cube in a polygon, and a bisection along that polygon's
// edges (then along the sRGB quantisation planes) finds the point with the wanted hue.

struct SolverTables {
    // Linear RGB straight to CAM16's adapted cone responses (before the nonlinearity), for the
    // standard viewing conditions, and its inverse.
    Mat3 scaledDiscountFromLinrgb;
    Mat3 linrgbFromScaledDiscount;
    // Linear values at which an sRGB channel rounds to the next integer.
    std::array<double, 255> criticalPlanes;
};

// Built on the first call and kept for the life of the process. Building it calls
// ViewingConditions::standard(), which must not call back in here, since a static may not be
// entered again during its own initialisation.
const SolverTables& solverTables() {
    static const SolverTables tables = [] {
        const ViewingConditions& vc = ViewingConditions::standard();
        // Folding the adaptation factors and fl / 100 into the matrix leaves one multiplication
        // per colour before the nonlinear curve.
        const Mat3 discount{{
            {vc.rgbD[0] * vc.fl / 100.0, 0, 0},
            {0, vc.rgbD[1] * vc.fl / 100.0, 0},
            {0, 0, vc.rgbD[2] * vc.fl / 100.0},
        }};
        SolverTables t{};
        t.scaledDiscountFromLinrgb = multiply(discount, multiply(kXyzToCone, kSrgbToXyz));
        t.linrgbFromScaledDiscount = inverse(t.scaledDiscountFromLinrgb);
        // Entry i is the border between channel values i and i + 1, so 256 values have 255
        // borders; entry 127 is the linear value of 127.5.
        for (int i = 0; i < 255; ++i)
            t.criticalPlanes[i] = linearized(i + 0.5);
        return t;
    }();
    return tables;
}

// Equal to the Y row of kSrgbToXyz. The weights add up to 1, so linear white at 100 in each
// channel has a Y of 100.
constexpr Vec3 kYFromLinrgb{0.2126, 0.7152, 0.0722};

double sanitizeRadians(double angle) {
    // std::fmod keeps the sign of its argument, so four full turns are added first. The hue
    // differences passed in do not fall below minus one turn, so the result lies in 0 to 2π.
    return std::fmod(angle + kPi * 8, kPi * 2);
}

// CAM16 hue, in radians, of a linear RGB colour.
double hueOf(const Vec3& linrgb) {
    const Vec3 scaled = multiply(solverTables().scaledDiscountFromLinrgb, linrgb);
    const double rA = chromaticAdaptation(scaled[0]);
    const double gA = chromaticAdaptation(scaled[1]);
    const double bA = chromaticAdaptation(scaled[2]);
    // These two opponent formulas must match those in Cam16::fromXyz, or the hue the solver aims
    // at would differ from the hue that Hct reports.
    const double a = (11.0 * rA - 12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    return std::atan2(b, a);
}

// Whether b lies on the way from a to c going counter-clockwise.
bool areInCyclicOrder(double a, double b, double c) {
    // Measuring both angles from a removes the wrap-around: for a = 3, b = -3 and c = -2 the
    // offsets are about 0.28 and 1.28, so b counts as between them although its number is smaller
    // than a. It also lets hues from atan2, which may be negative, be compared with a target in 0
    // to 2π.
    return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

Vec3 lerp(const Vec3& from, double t, const Vec3& to) {
    return {from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t,
            from[2] + (to[2] - from[2]) * t};
}

// The point of segment [from, to] whose `axis` coordinate is `coordinate`.
Vec3 pointAtCoordinate(const Vec3& from, double coordinate, const Vec3& to, int axis) {
    // The two ends must differ on this axis, or this divides by zero; bisectToLimit skips an axis
    // on which they are equal.
    const double t = (coordinate - from[axis]) / (to[axis] - from[axis]);
    return lerp(from, t, to);
}

bool inCube(double x) {
    return 0.0 <= x && x <= 100.0;
}

// The n-th (0..11) candidate corner of the polygon where the plane of luminance y cuts the
// linear RGB cube: two channels pinned to 0 or 100, the third solved for y. Empty if the third
// falls outside the cube.
std::optional<Vec3> nthVertex(double y, int n) {
    // Within each group of four, n runs through the pairs (0, 0), (0, 100), (100, 0) and (100,
    // 100) for the two pinned channels.
    const double first = n % 4 <= 1 ? 0.0 : 100.0;
    const double second = n % 2 == 0 ? 0.0 : 100.0;
    const int free = n < 4 ? 0 : (n < 8 ? 1 : 2);
    // Pinned channels in the order (g, b), (b, r), (r, g) for a free r, g, b.
    const int pinnedA = n < 4 ? 1 : (n < 8 ? 2 : 0);
    const int pinnedB = n < 4 ? 2 : (n < 8 ? 0 : 1);
    Vec3 v{};
    v[pinnedA] = first;
    v[pinnedB] = second;
    // For y = 50 and n = 5, blue is pinned to 0 and red to 100, so green is (50 - 21.26) / 0.7152,
    // about 40.2, and the corner is kept. For n = 0 red alone would need about 235, so there is no
    // corner.
    v[free] = (y - v[pinnedA] * kYFromLinrgb[pinnedA] - v[pinnedB] * kYFromLinrgb[pinnedB]) /
              kYFromLinrgb[free];
    if (!inCube(v[free]))
        return std::nullopt;
    return v;
}

// The edge of the constant-luminance polygon whose end points bracket `targetHue`.
std::pair<Vec3, Vec3> bisectToSegment(double y, double targetHue) {
    Vec3 left{-1, -1, -1};
    Vec3 right = left;
    double leftHue = 0;
    double rightHue = 0;
    bool initialized = false;
    // After the first corner both ends share one hue, and the arc between them has length zero, so
    // areInCyclicOrder would reject each further corner. This flag lets the second one through to
    // make the first cut.
    bool uncut = true;
    for (int n = 0; n < 12; ++n) {
        const std::optional<Vec3> mid = nthVertex(y, n);
        if (!mid)
            continue;
        const double midHue = hueOf(*mid);
        if (!initialized) {
            left = right = *mid;
            leftHue = rightHue = midHue;
            initialized = true;
            continue;
        }
        // Corners arrive in no particular order around the polygon. One outside the current arc
        // cannot narrow it and is ignored; one inside replaces the end that keeps targetHue
        // between left and right.
        if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = *mid;
                rightHue = midHue;
            } else {
                left = *mid;
                leftHue = midHue;
            }
        }
    }
    return {left, right};
}

int criticalPlaneBelow(double x) {
    // Plane i sits at channel value i + 0.5. For x = 100.2 this gives 99, the plane at 99.5, and
    // criticalPlaneAbove gives 100, the plane at 100.5.
    return static_cast<int>(std::floor(x - 0.5));
}
int criticalPlaneAbove(double x) {
    return static_cast<int>(std::ceil(x - 0.5));
}

// The colour of luminance y and hue `targetHue` on the surface of the gamut.
Vec3 bisectToLimit(double y, double targetHue) {
    auto [left, right] = bisectToSegment(y, targetHue);
    double leftHue = hueOf(left);
    const auto& planes = solverTables().criticalPlanes;
    // Narrows the segment on red, then green, then blue. Each pass starts from the ends the
    // previous one left, and the ends stay on the same straight edge throughout.
    for (int axis = 0; axis < 3; ++axis) {
        if (left[axis] == right[axis])
            continue;
        int lPlane = 0;
        int rPlane = 0;
        if (left[axis] < right[axis]) {
            // The bounds are rounded outwards to enclose the whole segment, so they can be -1 or
            // 255, outside the table. They are never used as an index themselves.
            lPlane = criticalPlaneBelow(delinearizedExact(left[axis]));
            rPlane = criticalPlaneAbove(delinearizedExact(right[axis]));
        } else {
            lPlane = criticalPlaneAbove(delinearizedExact(left[axis]));
            rPlane = criticalPlaneBelow(delinearizedExact(right[axis]));
        }
        // Eight halvings cover the 255 planes.
        for (int i = 0; i < 8 && std::abs(rPlane - lPlane) > 1; ++i) {
            // The loop runs while the bounds are more than 1 apart, so the middle lies strictly
            // between them and stays within 0 to 254. From -1 and 255 the first middle is 127.
            const int mPlane = static_cast<int>(std::floor((lPlane + rPlane) / 2.0));
            const Vec3 mid = pointAtCoordinate(left, planes[mPlane], right, axis);
            const double midHue = hueOf(mid);
            // Keeps the half that contains the target, as bisectToSegment does. The hue at the
            // right end is never asked for, so it is not tracked.
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rPlane = mPlane;
            } else {
                left = mid;
                leftHue = midHue;
                lPlane = mPlane;
            }
        }
    }
    // Both ends now lie between neighbouring rounding planes on each channel that varied, so the
    // point halfway is as close as 8-bit channels can tell apart.
    return lerp(left, 0.5, right);
}

// The in-gamut colour with exactly this hue, chroma and luminance, if there is one.
std::optional<QRgb> findResultByJ(double hueRadians, double chroma, double y) {
    const ViewingConditions& vc = ViewingConditions::standard();
    const Mat3& toLinrgb = solverTables().linrgbFromScaledDiscount;
    // For tone 50, y is about 18.42 and the search starts at a J of about 47.2.
    double j = std::sqrt(y) * 11.0; // first guess
    const double tInnerCoeff = 1.0 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    for (int round = 0; round < 5; ++round) {
        const double jNormalized = j / 100.0;
        // Undoes chroma = alpha * sqrt(J / 100) from the forward model. The test on j avoids a
        // division by zero.
        const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
        const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
        const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
        const double p2 = ac / vc.nbb;
        // Substituting a = gamma * cos(h) and b = gamma * sin(h) into the forward formula for t
        // and solving for gamma fixes the hue exactly, so just J is left to search for.
        const double gamma =
            23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        // Solves the forward equations for p2, a and b. With a and b at zero, all three responses
        // are 460/1403 of p2, and (40 + 20 + 1) / 20 times that gives p2 back.
        const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const Vec3 linrgb =
            multiply(toLinrgb, Vec3{inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA),
                                    inverseChromaticAdaptation(bA)});
        // A negative channel means the trial colour is outside the gamut. The search ends at once,
        // and solveHct goes on to the gamut's surface.
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0)
            return std::nullopt;
        const double fnj =
            kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
        // Y is the divisor in the Newton step below, so zero must not get that far.
        if (fnj <= 0)
            return std::nullopt;
        // The last round accepts its colour even when Y is still off by more than 0.002. The upper
        // limit is tested just here, because an earlier guess may overshoot 100 and still come
        // back.
        if (round == 4 || std::abs(fnj - y) < 0.002) {
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01)
                return std::nullopt;
            return argbFromLinrgb(linrgb);
        }
        // Newton step, with 2 * fn(j) / j standing in for fn'(j).
        j = j - (fnj - y) * j / (2 * fnj);
    }
    return std::nullopt;
}

} // namespace

double yFromLstar(double lstar) {
    // L* 50 gives (50 + 16) / 116 = 0.569, whose cube is 0.1842, so Y is about 18.42.
    return 100.0 * labInvF((lstar + 16.0) / 116.0);
}

double lstarFromY(double y) {
    return labF(y / 100.0) * 116.0 - 16.0;
}

double lstarFromArgb(QRgb argb) {
    const Vec3 lin = linrgbFromArgb(argb);
    return lstarFromY(kYFromLinrgb[0] * lin[0] + kYFromLinrgb[1] * lin[1] +
                      kYFromLinrgb[2] * lin[2]);
}

QRgb argbFromLstar(double lstar) {
    // Tone 50 becomes channel 119. Because of that rounding, the grey's own L* is about 50.03
    // rather than exactly 50.
    const int component = delinearized(yFromLstar(lstar));
    return qRgb(component, component, component);
}

double sanitizeDegrees(double degrees) {
    // std::fmod keeps the sign, so -30 stays -30 here and the next line makes it 330.
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0 ? degrees + 360.0 : degrees;
}

// Precomputes what depends on the surroundings and not on the colour. The background's L* must be
// above 0, because n becomes the base of a division for nbb. The steps build on each other: rgbD,
// fl and nbb have to be set before the white point's response aw can be computed.
ViewingConditions ViewingConditions::make(const std::array<double, 3>& whitePointXyz,
                                          double adaptingLuminance, double backgroundLstar,
                                          double surround, bool discountingIlluminant) {
    const Vec3 rgbW = multiply(kXyzToCone, whitePointXyz);
    const double f = 0.8 + surround / 10.0;
    const auto mix = [](double a, double b, double t) { return a + (b - a) * t; };
    // Both branches give 0.59 at f = 0.9, so c has no jump there. A surround of 2 makes f 1.0 and
    // c 0.69.
    const double c =
        f >= 0.9 ? mix(0.59, 0.69, (f - 0.9) * 10.0) : mix(0.525, 0.59, (f - 0.8) * 10.0);
    double d = discountingIlluminant
                   ? 1.0
                   : f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = std::clamp(d, 0.0, 1.0);

    ViewingConditions vc;
    vc.nc = f;
    vc.c = c;
    // With d = 1 the white point's cone responses are all scaled to 100; with d = 0 each factor is
    // 1 and nothing is adapted.
    for (int i = 0; i < 3; ++i)
        vc.rgbD[i] = d * (100.0 / rgbW[i]) + 1.0 - d;
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    vc.fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    vc.flRoot = std::pow(vc.fl, 0.25);
    vc.n = yFromLstar(backgroundLstar) / whitePointXyz[1];
    vc.z = 1.48 + std::sqrt(vc.n);
    vc.nbb = 0.725 / std::pow(vc.n, 0.2);
    vc.ncb = vc.nbb;
    Vec3 rgbA{};
    for (int i = 0; i < 3; ++i) {
        const double factor = std::pow(vc.fl * vc.rgbD[i] * rgbW[i] / 100.0, 0.42);
        rgbA[i] = 400.0 * factor / (factor + 27.13);
    }
    // This is the same sum as p2 in fromXyz, where 40/20, 20/20 and 1/20 are 2, 1 and 0.05. The
    // white point therefore gets ac equal to aw, and a J of 100.
    vc.aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * vc.nbb;
    return vc;
}

const ViewingConditions& ViewingConditions::standard() {
    // The luminance works out as 200 / π * 18.42 / 100, about 11.7.
    static const ViewingConditions vc =
        make(kWhitePointD65, 200.0 / kPi * yFromLstar(50.0) / 100.0, 50.0, 2.0, false);
    return vc;
}

Cam16 Cam16::fromArgb(QRgb argb, const ViewingConditions& vc) {
    const Vec3 xyz = multiply(kSrgbToXyz, linrgbFromArgb(argb));
    return fromXyz(xyz[0], xyz[1], xyz[2], vc);
}

Cam16 Cam16::fromXyz(double x, double y, double z, const ViewingConditions& vc) {
    const Vec3 cone = multiply(kXyzToCone, Vec3{x, y, z});
    Vec3 adapted{};
    for (int i = 0; i < 3; ++i) {
        const double discounted = vc.rgbD[i] * cone[i];
        // The absolute value keeps std::pow defined for a negative cone response; signum puts the
        // sign back on the next line.
        const double af = std::pow(vc.fl * std::abs(discounted) / 100.0, 0.42);
        adapted[i] = signum(discounted) * 400.0 * af / (af + 27.13);
    }
    const auto [rA, gA, bA] = adapted;
    const double a = (11.0 * rA - 12.0 * gA + bA) / 11.0; // redness-greenness
    const double b = (rA + gA - 2.0 * bA) / 9.0;          // yellowness-blueness
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;

    double hue = std::atan2(b, a) * 180.0 / kPi;
    if (hue < 0)
        hue += 360.0;
    else if (hue >= 360.0)
        hue -= 360.0;
    const double hueRadians = hue * kPi / 180.0;

    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double q = 4.0 / vc.c * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.flRoot;
    // Adding a full turn does not change the cosine below, so findResultByJ and toArgb can use the
    // plain hue in their eHue and still agree with this one.
    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    // For black both the hypotenuse and u are zero, and the 0.305 keeps the division defined, so
    // chroma comes out as 0.
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(1.64 - std::pow(0.29, vc.n), 0.73) * std::pow(t, 0.9);
    const double chroma = alpha * std::sqrt(j / 100.0);
    const double m = chroma * vc.flRoot;
    const double s = 50.0 * std::sqrt(alpha * vc.c / (vc.aw + 4.0));
    // Compresses lightness for distance() but leaves the ends in place: J of 0 stays 0, and J of
    // 100 gives 1.7 * 100 / 1.7 = 100.
    const double jstar = (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
    const double mstar = 1.0 / 0.0228 * std::log1p(0.0228 * m);

    Cam16 cam;
    cam.hue = hue;
    cam.chroma = chroma;
    cam.j = j;
    cam.q = q;
    cam.m = m;
    cam.s = s;
    cam.jstar = jstar;
    cam.astar = mstar * std::cos(hueRadians);
    cam.bstar = mstar * std::sin(hueRadians);
    return cam;
}

// Fills in the remaining attributes by the same formulas as fromXyz. It takes hue, chroma and J as
// given and does not test the gamut, so the result may describe a colour sRGB cannot show.
Cam16 Cam16::fromJch(double j, double chroma, double hue, const ViewingConditions& vc) {
    const double hueRadians = hue * kPi / 180.0;
    const double m = chroma * vc.flRoot;
    const double alpha = j == 0.0 ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double mstar = 1.0 / 0.0228 * std::log1p(0.0228 * m);

    Cam16 cam;
    cam.hue = hue;
    cam.chroma = chroma;
    cam.j = j;
    cam.q = 4.0 / vc.c * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.flRoot;
    cam.m = m;
    cam.s = 50.0 * std::sqrt(alpha * vc.c / (vc.aw + 4.0));
    cam.jstar = (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
    cam.astar = mstar * std::cos(hueRadians);
    cam.bstar = mstar * std::sin(hueRadians);
    return cam;
}

// Uses the algebra of findResultByJ, but J is already known, so one pass is enough and other
// viewing conditions work too.
QRgb Cam16::toArgb(const ViewingConditions& vc) const {
    const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double hueRadians = hue * kPi / 180.0;
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double ac = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    const Vec3 adapted{(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0,
                       (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                       (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
    Vec3 cone{};
    for (int i = 0; i < 3; ++i) {
        const double magnitude = std::abs(adapted[i]);
        const double base = std::max(0.0, 27.13 * magnitude / (400.0 - magnitude));
        // Takes back both scalings of fromXyz: the fl / 100 factor and the per-cone adaptation.
        cone[i] = signum(adapted[i]) * (100.0 / vc.fl) * std::pow(base, 1.0 / 0.42) / vc.rgbD[i];
    }
    const Vec3 xyz = multiply(kConeToXyz, cone);
    // Channels outside the gamut are clamped one by one, which can shift hue and lightness;
    // solveHct instead looks for a colour that holds them.
    return argbFromLinrgb(multiply(kXyzToSrgb, xyz));
}

double Cam16::distance(const Cam16& other) const {
    const double dJ = jstar - other.jstar;
    const double dA = astar - other.astar;
    const double dB = bstar - other.bstar;
    // The power compresses large differences: a plain distance of 10 becomes about 6.0.
    return 1.41 * std::pow(std::sqrt(dJ * dJ + dA * dA + dB * dB), 0.63);
}

QRgb solveHct(double hue, double chroma, double tone) {
    // Greys, black and white need no search (and the search cannot find a hue for them).
    if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999)
        return argbFromLstar(tone);
    const double hueRadians = sanitizeDegrees(hue) / 180.0 * kPi;
    const double y = yFromLstar(tone);
    // An empty result means the search found no colour inside the gamut, and the chroma is then
    // given up in favour of hue and luminance.
    if (const std::optional<QRgb> exact = findResultByJ(hueRadians, chroma, y))
        return *exact;
    return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

// The alpha is forced to opaque, and the three coordinates are measured from the colour itself.
Hct::Hct(QRgb argb) : m_argb(argb | 0xff000000) {
    const Cam16 cam = Cam16::fromArgb(m_argb);
    m_hue = cam.hue;
    m_chroma = cam.chroma;
    m_tone = lstarFromArgb(m_argb);
}

Hct Hct::from(double hue, double chroma, double tone) {
    // Goes through the rounded colour, so the stored values describe what sRGB can show and may
    // differ from the request; code that needs the requested numbers must keep them itself.
    return Hct(solveHct(hue, chroma, tone));
}

} // namespace orvane::ui

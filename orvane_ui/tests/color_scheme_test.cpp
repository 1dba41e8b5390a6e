/*
 * Checks the colour maths, and the colour schemes built on it, against fixed reference values and
 * against rules that must hold for many seeds. The data slots turn the tables into rows, and the
 * slot of the same name runs once per row: it computes a colour, looks a role up by name and
 * compares hex strings, so a failure prints two readable colours. Other checks need no table, such
 * as the sweep of the solver over hue, chroma and tone. The tests share constants but no changing
 * state, so each can run alone.
 */
#include "orvane_ui/color_scheme.h"
#include "orvane_ui/hct.h"
#include "orvane_ui/tonal_palette.h"

#include <QColor>
#include <QTest>

#include <cmath>

using namespace orvane::ui;

namespace {

// One role with its expected colour in a light and in a dark scheme. The name must equal one in
// ColorScheme::roles() letter for letter, and the colours are full ARGB because the alpha byte is
// compared too.
struct RoleRef {
    const char* role;
    QRgb light;
    QRgb dark;
};

// ColorScheme.fromSeed(seedColor: Colors.blue) in Flutter, both brightnesses (from Flutter's own
// colour scheme tests).
constexpr QRgb kFlutterBlue = 0xff2196f3;
// Each entry becomes two rows, one per brightness. Some values hang together: surfaceTint repeats
// primary, and inversePrimary is the primary of the other brightness, here 0xffa0cafd for light
// and 0xff36618e for dark.
constexpr RoleRef kFlutterBlueRoles[] = {
    {"primary", 0xff36618e, 0xffa0cafd},
    {"onPrimary", 0xffffffff, 0xff003258},
    {"primaryContainer", 0xffd1e4ff, 0xff194975},
    {"onPrimaryContainer", 0xff001d36, 0xffd1e4ff},
    {"secondary", 0xff535f70, 0xffbbc7db},
    {"onSecondary", 0xffffffff, 0xff253140},
    {"secondaryContainer", 0xffd7e3f7, 0xff3b4858},
    {"onSecondaryContainer", 0xff101c2b, 0xffd7e3f7},
    {"tertiary", 0xff6b5778, 0xffd6bee4},
    {"onTertiary", 0xffffffff, 0xff3b2948},
    {"tertiaryContainer", 0xfff2daff, 0xff523f5f},
    {"onTertiaryContainer", 0xff251431, 0xfff2daff},
    {"error", 0xffba1a1a, 0xffffb4ab},
    {"onError", 0xffffffff, 0xff690005},
    {"errorContainer", 0xffffdad6, 0xff93000a},
    {"onErrorContainer", 0xff410002, 0xffffdad6},
    {"surface", 0xfff8f9ff, 0xff111418},
    {"onSurface", 0xff191c20, 0xffe1e2e8},
    {"surfaceVariant", 0xffdfe2eb, 0xff43474e},
    {"onSurfaceVariant", 0xff43474e, 0xffc3c7cf},
    {"surfaceDim", 0xffd8dae0, 0xff111418},
    {"surfaceBright", 0xfff8f9ff, 0xff36393e},
    {"surfaceContainerLowest", 0xffffffff, 0xff0b0e13},
    {"surfaceContainerLow", 0xfff2f3fa, 0xff191c20},
    {"surfaceContainer", 0xffeceef4, 0xff1d2024},
    {"surfaceContainerHigh", 0xffe6e8ee, 0xff272a2f},
    {"surfaceContainerHighest", 0xffe1e2e8, 0xff32353a},
    {"inverseSurface", 0xff2e3135, 0xffe1e2e8},
    {"onInverseSurface", 0xffeff0f7, 0xff2e3135},
    {"inversePrimary", 0xffa0cafd, 0xff36618e},
    {"outline", 0xff73777f, 0xff8d9199},
    {"outlineVariant", 0xffc3c7cf, 0xff43474e},
    {"shadow", 0xff000000, 0xff000000},
    {"scrim", 0xff000000, 0xff000000},
    {"surfaceTint", 0xff36618e, 0xffa0cafd},
};

// The program's seed. These match what the material-color-utilities reference implementation
// (tonal spot, contrast 0) gives for it, so a change here is a change in the app's look.
constexpr QRgb kOrvaneSeed = 0xff3d5afe;
// As in the table above, the light surface equals surfaceBright and the dark surface equals
// surfaceDim, so a new surface tone shows up as two failing roles, not one.
constexpr RoleRef kOrvaneRoles[] = {
    {"primary", 0xff525a92, 0xffbbc3ff},
    {"onPrimary", 0xffffffff, 0xff232c61},
    {"primaryContainer", 0xffdee0ff, 0xff3a4379},
    {"onPrimaryContainer", 0xff0c154b, 0xffdee0ff},
    {"secondary", 0xff5b5d72, 0xffc4c5dd},
    {"onSecondary", 0xffffffff, 0xff2d2f42},
    {"secondaryContainer", 0xffe0e1f9, 0xff434559},
    {"onSecondaryContainer", 0xff181a2c, 0xffe0e1f9},
    {"tertiary", 0xff77536d, 0xffe6bad7},
    {"onTertiary", 0xffffffff, 0xff44263d},
    {"tertiaryContainer", 0xffffd7f1, 0xff5d3c54},
    {"onTertiaryContainer", 0xff2d1227, 0xffffd7f1},
    {"error", 0xffba1a1a, 0xffffb4ab},
    {"onError", 0xffffffff, 0xff690005},
    {"errorContainer", 0xffffdad6, 0xff93000a},
    {"onErrorContainer", 0xff410002, 0xffffdad6},
    {"surface", 0xfffbf8ff, 0xff131318},
    {"onSurface", 0xff1b1b21, 0xffe4e1e9},
    {"surfaceVariant", 0xffe3e1ec, 0xff46464f},
    {"onSurfaceVariant", 0xff46464f, 0xffc7c5d0},
    {"surfaceDim", 0xffdbd9e0, 0xff131318},
    {"surfaceBright", 0xfffbf8ff, 0xff39393f},
    {"surfaceContainerLowest", 0xffffffff, 0xff0d0e13},
    {"surfaceContainerLow", 0xfff5f2fa, 0xff1b1b21},
    {"surfaceContainer", 0xffefedf4, 0xff1f1f25},
    {"surfaceContainerHigh", 0xffe9e7ef, 0xff29292f},
    {"surfaceContainerHighest", 0xffe4e1e9, 0xff34343a},
    {"inverseSurface", 0xff303036, 0xffe4e1e9},
    {"onInverseSurface", 0xfff2eff7, 0xff303036},
    {"inversePrimary", 0xffbbc3ff, 0xff525a92},
    {"outline", 0xff767680, 0xff90909a},
    {"outlineVariant", 0xffc7c5d0, 0xff46464f},
    {"shadow", 0xff000000, 0xff000000},
    {"scrim", 0xff000000, 0xff000000},
    {"surfaceTint", 0xff525a92, 0xffbbc3ff},
};

// Pure blue, from material-color-utilities' own tonal-spot tests.
struct PureBlueRef {
    const char* role;
    // One brightness per entry, unlike RoleRef, because the two brightnesses don't list the same
    // roles: onTertiary and onError stand here for dark only.
    bool dark;
    QRgb expected;
};
constexpr QRgb kPureBlue = 0xff0000ff;
constexpr PureBlueRef kPureBlueRoles[] = {
    {"primary", false, 0xff555992},
    {"primaryContainer", false, 0xffe0e0ff},
    {"onPrimaryContainer", false, 0xff11144b},
    {"surface", false, 0xfffbf8ff},
    {"onSurface", false, 0xff1b1b21},
    {"onSecondary", false, 0xffffffff},
    {"primary", true, 0xffbec2ff},
    {"primaryContainer", true, 0xff3e4278},
    {"onPrimaryContainer", true, 0xffe0e0ff},
    {"onTertiaryContainer", true, 0xffffd8ee},
    {"onSecondary", true, 0xff2e2f42},
    {"onTertiary", true, 0xff46263b},
    {"onError", true, 0xff690005},
    {"surface", true, 0xff131318},
    {"onSurface", true, 0xffe4e1e9},
};

// Walks the role list and reads the colour through the pointer to member kept in each role, so a
// role missing from ColorScheme::roles() can't be found even if the struct has the field. An
// unknown name gives an invalid QColor, which the caller has to check.
QColor roleColor(const ColorScheme& scheme, const QString& name) {
    for (const ColorScheme::Role& role : ColorScheme::roles()) {
        if (name == QLatin1String(role.name))
            return scheme.*role.color;
    }
    return {};
}

// Gives "#aarrggbb", for example "#ff36618e" for 0xff36618e. It goes through fromRgba because the
// plain QColor(QRgb) constructor drops the alpha byte and makes the colour opaque.
QString hex(QRgb argb) {
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

// WCAG contrast of two colours, in either order. Luminance runs from 0 to 100 here, so the
// formula's usual 0.05 becomes 5: white on black gives (100 + 5) / (0 + 5) = 21. Alpha plays no
// part, since rgb() returns an opaque colour.
double contrastRatio(const QColor& a, const QColor& b) {
    const double ya = yFromLstar(lstarFromArgb(a.rgb()));
    const double yb = yFromLstar(lstarFromArgb(b.rgb()));
    return (std::max(ya, yb) + 5.0) / (std::min(ya, yb) + 5.0);
}

// True when at least one channel is at its end, 0 or 255, so the colour touches a face of the RGB
// cube. For example 0xff008040 counts because of its red, while 0xff4f7d78 does not.
bool onGamutBoundary(QRgb argb) {
    const auto edge = [](int c) { return c == 0 || c == 255; };
    return edge(qRed(argb)) || edge(qGreen(argb)) || edge(qBlue(argb));
}

// The shorter way round the hue circle, for two hues within 0 to 360. Hues 359 and 3 differ by
// 356, and min(356, 360 - 356) gives 4; a plain difference would fail a hue that merely crossed
// zero.
double hueDistance(double a, double b) {
    const double d = std::abs(a - b);
    return std::min(d, 360.0 - d);
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is called first and fills the
// table for the slot with the same name without the ending, so the two names must be changed
// together.
class ColorSchemeTest : public QObject {
    Q_OBJECT

private slots:
    void cam16MatchesReference_data();
    void cam16MatchesReference();
    void hctRoundTrip_data();
    void hctRoundTrip();
    void hctSolverHoldsHueAndTone();
    void schemeMatchesReference_data();
    void schemeMatchesReference();
    void textKeepsContrast_data();
    void textKeepsContrast();
    void seedAlphaIsIgnored();
};

// The column names and types must agree with the QFETCH lines in cam16MatchesReference, and the
// values in a row follow the column order. White isn't quite colourless in this model, with a
// chroma of 2.869, so greys must not be expected to give zero.
void ColorSchemeTest::cam16MatchesReference_data() {
    QTest::addColumn<QRgb>("argb");
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("chroma");
    QTest::addColumn<double>("j");
    QTest::addColumn<double>("m");
    QTest::addColumn<double>("s");
    QTest::addColumn<double>("q");
    // material-color-utilities' CAM16 test values.
    QTest::newRow("red") << QRgb(0xffff0000) << 27.408 << 113.357 << 46.445 << 89.494 << 91.889
                         << 105.988;
    QTest::newRow("green") << QRgb(0xff00ff00) << 142.139 << 108.410 << 79.331 << 85.587 << 78.604
                           << 138.520;
    QTest::newRow("blue") << QRgb(0xff0000ff) << 282.788 << 87.230 << 25.465 << 68.867 << 93.674
                          << 78.481;
    QTest::newRow("white") << QRgb(0xffffffff) << 209.492 << 2.869 << 100.0 << 2.265 << 12.068
                           << 155.521;
    QTest::newRow("black") << QRgb(0xff000000) << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
}

void ColorSchemeTest::cam16MatchesReference() {
    QFETCH(QRgb, argb);
    const Cam16 cam = Cam16::fromArgb(argb);
    // The reference values have three decimals, so rounding alone can put them off by 0.0005.
    // QCOMPARE on doubles is far stricter than that and would fail, hence an absolute tolerance;
    // it also works for black, where the expected values are zero.
    const auto near = [](double actual, double expected) {
        return std::abs(actual - expected) < 0.001;
    };
    QFETCH(double, hue);
    QFETCH(double, chroma);
    QFETCH(double, j);
    QFETCH(double, m);
    QFETCH(double, s);
    QFETCH(double, q);
    QVERIFY2(near(cam.hue, hue), qPrintable(QString::number(cam.hue)));
    QVERIFY2(near(cam.chroma, chroma), qPrintable(QString::number(cam.chroma)));
    QVERIFY2(near(cam.j, j), qPrintable(QString::number(cam.j)));
    QVERIFY2(near(cam.m, m), qPrintable(QString::number(cam.m)));
    QVERIFY2(near(cam.s, s), qPrintable(QString::number(cam.s)));
    QVERIFY2(near(cam.q, q), qPrintable(QString::number(cam.q)));
}

// Covers the corners of the RGB cube, where a channel sits at its limit, neutrals with next to no
// chroma, a colour close to black, and ordinary colours from inside the cube.
void ColorSchemeTest::hctRoundTrip_data() {
    QTest::addColumn<QRgb>("argb");
    QTest::newRow("red") << QRgb(0xffff0000);
    QTest::newRow("green") << QRgb(0xff00ff00);
    QTest::newRow("blue") << QRgb(0xff0000ff);
    QTest::newRow("yellow") << QRgb(0xffffff00);
    QTest::newRow("white") << QRgb(0xffffffff);
    QTest::newRow("black") << QRgb(0xff000000);
    QTest::newRow("grey") << QRgb(0xff777777);
    QTest::newRow("near black") << QRgb(0xff010203);
    QTest::newRow("seed") << kOrvaneSeed;
    QTest::newRow("flutter blue") << kFlutterBlue;
    QTest::newRow("muted teal") << QRgb(0xff4f7d78);
}

void ColorSchemeTest::hctRoundTrip() {
    QFETCH(QRgb, argb);
    const Hct hct(argb);
    // Takes the colour apart into hue, chroma and tone and solves for it again. The result must
    // match in all 8 bits of each channel; being close isn't enough, or colours would drift each
    // time they pass through Hct.
    QCOMPARE(hex(Hct::from(hct.hue(), hct.chroma(), hct.tone()).toArgb()), hex(argb));
    // The same trip through Cam16's own inverse, without the solver, so a failure here but not
    // above points to Cam16.
    QCOMPARE(hex(Cam16::fromArgb(argb).toArgb()), hex(argb));
    // A palette made from a colour holds that colour at its own tone.
    QCOMPARE(hex(TonalPalette::fromArgb(argb).tone(hct.tone())), hex(argb));
}

void ColorSchemeTest::hctSolverHoldsHueAndTone() {
    // Over the whole hue circle and far past the gamut: tone always lands, hue lands whenever
    // the colour has any chroma, chroma never overshoots, and when it falls short the colour is
    // as colourful as sRGB allows, i.e. on the cube's surface.
    for (int hue = 15; hue < 360; hue += 30) {
        // With 12 hues, 16 chromas and 7 tones this makes 1344 colours. Tones near 0 and 100 are
        // left out, as little chroma fits there and the hue of an 8-bit colour becomes coarse.
        for (int chroma = 0; chroma <= 150; chroma += 10) {
            for (int tone = 20; tone <= 80; tone += 10) {
                const Hct hct = Hct::from(hue, chroma, tone);
                // Built before the checks so that each failure names both the request and the
                // result; the loops have no data rows to tell one step from another.
                const QString where = QStringLiteral("h%1 c%2 t%3 -> %4 (h%5 c%6 t%7)")
                                          .arg(hue)
                                          .arg(chroma)
                                          .arg(tone)
                                          .arg(hex(hct.toArgb()))
                                          .arg(hct.hue())
                                          .arg(hct.chroma())
                                          .arg(hct.tone());
                // The result is rounded to 8 bits per channel, so tone, hue and chroma can only
                // come near the request. The tolerances allow for that rounding.
                QVERIFY2(std::abs(hct.tone() - tone) < 0.5, qPrintable(where));
                // At chroma 0 the result is a grey, whose hue is little more than rounding noise,
                // so hue is not compared.
                if (chroma > 0)
                    QVERIFY2(hueDistance(hct.hue(), hue) < 4.0, qPrintable(where));
                QVERIFY2(hct.chroma() < chroma + 2.5, qPrintable(where));
                // For a request of 150 that comes back as 60, 60 < 147.5 holds, so some channel
                // must be at 0 or 255. If none were, a more colourful colour would still have been
                // possible.
                if (hct.chroma() < chroma - 2.5)
                    QVERIFY2(onGamutBoundary(hct.toArgb()), qPrintable(where));
            }
        }
    }
}

void ColorSchemeTest::schemeMatchesReference_data() {
    QTest::addColumn<QRgb>("seed");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("expected");

    // The table is a generic reference parameter so that it stays an array and the range loop
    // knows its length. The light and dark rows of one role stand next to each other.
    const auto addRoles = [](const char* label, QRgb seed, const auto& table) {
        for (const RoleRef& ref : table) {
            // The row name is built from label, brightness and role, so a single role can be run
            // by name. The entry for primary gives "flutter blue dark primary", with true for dark
            // and "#ffa0cafd" expected.
            QTest::addRow("%s light %s", label, ref.role)
                << seed << false << QString::fromLatin1(ref.role) << hex(ref.light);
            QTest::addRow("%s dark %s", label, ref.role)
                << seed << true << QString::fromLatin1(ref.role) << hex(ref.dark);
        }
    };
    addRoles("flutter blue", kFlutterBlue, kFlutterBlueRoles);
    addRoles("orvane", kOrvaneSeed, kOrvaneRoles);

    for (const PureBlueRef& ref : kPureBlueRoles) {
        QTest::addRow("pure blue %s %s", ref.dark ? "dark" : "light", ref.role)
            << kPureBlue << ref.dark << QString::fromLatin1(ref.role) << hex(ref.expected);
    }
}

// Builds a whole scheme for each row and looks at one role, so one wrong role fails one row and
// leaves the others to report their own result.
void ColorSchemeTest::schemeMatchesReference() {
    QFETCH(QRgb, seed);
    QFETCH(bool, dark);
    QFETCH(QString, role);
    QFETCH(QString, expected);
    const ColorScheme scheme = ColorScheme::fromSeed(seed, dark);
    QCOMPARE(scheme.dark, dark);
    const QColor actual = roleColor(scheme, role);
    // Needed before the comparison: an invalid QColor prints as "#ff000000", which is just what
    // shadow and scrim expect, so a missing role could otherwise pass.
    QVERIFY2(actual.isValid(), qPrintable(QStringLiteral("no role named ") + role));
    QCOMPARE(actual.name(QColor::HexArgb), expected);
}

void ColorSchemeTest::textKeepsContrast_data() {
    QTest::addColumn<QRgb>("seed");
    QTest::addColumn<bool>("dark");
    // Seeds whose natural tones sit where text is hardest to place: very light hues (yellow,
    // cyan), greys with no hue at all, and near-black/near-white.
    const QRgb seeds[] = {kOrvaneSeed, 0xffffff00, 0xff00ffff, 0xff00ff00, 0xff808080,
                          0xff010101,  0xfffefefe, 0xffff0000, 0xffe8c400};
    // Nine seeds in two brightnesses give 18 rows, each named after its seed, such as "#ffffff00
    // dark".
    for (QRgb seed : seeds) {
        for (bool dark : {false, true})
            QTest::addRow("%s %s", qPrintable(hex(seed)), dark ? "dark" : "light") << seed << dark;
    }
}

void ColorSchemeTest::textKeepsContrast() {
    QFETCH(QRgb, seed);
    QFETCH(bool, dark);
    const ColorScheme s = ColorScheme::fromSeed(seed, dark);
    // Text and the fill it is drawn on. onSurface is tried on surface and on
    // surfaceContainerHighest, the container closest to the text in lightness, so the containers
    // between them are covered as well.
    const struct {
        const char* what;
        QColor text;
        QColor background;
    } pairs[] = {
        {"onPrimary", s.onPrimary, s.primary},
        {"onPrimaryContainer", s.onPrimaryContainer, s.primaryContainer},
        {"onSecondary", s.onSecondary, s.secondary},
        {"onSecondaryContainer", s.onSecondaryContainer, s.secondaryContainer},
        {"onTertiary", s.onTertiary, s.tertiary},
        {"onTertiaryContainer", s.onTertiaryContainer, s.tertiaryContainer},
        {"onError", s.onError, s.error},
        {"onErrorContainer", s.onErrorContainer, s.errorContainer},
        {"onSurface on surface", s.onSurface, s.surface},
        {"onSurface on highest container", s.onSurface, s.surfaceContainerHighest},
        {"onSurfaceVariant", s.onSurfaceVariant, s.surface},
        {"onInverseSurface", s.onInverseSurface, s.inverseSurface},
    };
    // Whatever the seed, text stays readable on its fill: at least 4.5:1 (WCAG AA). The roles
    // aim higher, but white on a tone-40 accent, for one, tops out at about 6.5:1.
    for (const auto& pair : pairs) {
        // For the white text mentioned above: tone 40 has a luminance of about 11.25, so the ratio
        // is (100 + 5) / (11.25 + 5), about 6.46.
        const double ratio = contrastRatio(pair.text, pair.background);
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2 on %3 is %4:1")
                                              .arg(QLatin1String(pair.what), pair.text.name(),
                                                   pair.background.name())
                                              .arg(ratio)));
    }
    // Accents carry text and icons straight on the surfaces, down to the dimmest (light) or
    // brightest (dark) of them.
    const QColor& hardestSurface = dark ? s.surfaceBright : s.surfaceDim;
    // There is little room here. For kOrvaneSeed in light, primary 0xff525a92 has a luminance of
    // about 11.2 and surfaceDim 0xffdbd9e0 about 70.1, so the ratio is 75.1 / 16.2, about 4.6. A
    // slightly lighter accent or darker surface would fail.
    for (const QColor& accent : {s.primary, s.secondary, s.tertiary, s.error})
        QVERIFY2(contrastRatio(accent, hardestSurface) >= 4.5, qPrintable(accent.name()));
}

void ColorSchemeTest::seedAlphaIsIgnored() {
    // Colours read from settings or QColor::rgba() may carry any alpha; the scheme is the same.
    const ColorScheme opaque = ColorScheme::fromSeed(kOrvaneSeed, false);
    // Alpha 0 here and 0x80 in the next check, over the same red, green and blue. Both schemes
    // must equal the one from the opaque seed.
    QVERIFY(ColorScheme::fromSeed(kOrvaneSeed & 0x00ffffff, false) == opaque);
    QVERIFY(ColorScheme::fromSeed((kOrvaneSeed & 0x00ffffff) | 0x80000000, false) == opaque);
    QCOMPARE(opaque.primary.alpha(), 255);
}

// QColor needs no running GUI application, so the guiless main lets these tests run without a
// display.
QTEST_GUILESS_MAIN(ColorSchemeTest)
#include "color_scheme_test.moc"

#include "orvane_ui/icons.h"

#include "orvane_ui/theme.h"

#include <QApplication>
#include <QImage>
#include <QTest>

using namespace orvane::ui;

namespace {

// The colour of the pixel drawn most opaque (the inside of the shape).
QColor inkOf(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QRgb most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > qAlpha(most))
                most = image.pixel(x, y);
    return QColor::fromRgba(most);
}

// Returns the highest alpha, 0 to 255, so soft edges and empty corners do not count; an image
// without pixels gives 0.
int mostOpaque(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            most = qMax(most, qAlpha(image.pixel(x, y)));
    return most;
}

} // namespace

class IconsTest : public QObject {
    Q_OBJECT
private slots:
    // An icon is drawn at the size and scale it is shown at, never above its design size, in
    // its colour, and faded when disabled.
    void drawnAsShown_data() {
        QTest::addColumn<int>("asked");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("opacity");
        QTest::newRow("design size") << 24 << 1.0 << int(QIcon::Normal) << 24 << 255;
        QTest::newRow("smaller") << 16 << 1.0 << int(QIcon::Normal) << 16 << 255;
        QTest::newRow("larger stays at design") << 48 << 1.0 << int(QIcon::Normal) << 24 << 255;
        QTest::newRow("twice the scale") << 24 << 2.0 << int(QIcon::Normal) << 48 << 255;
        QTest::newRow("fractional scale") << 24 << 1.5 << int(QIcon::Normal) << 36 << 255;
        QTest::newRow("disabled") << 24 << 1.0 << int(QIcon::Disabled) << 24 << 97;
        QTest::newRow("disabled, twice") << 24 << 2.0 << int(QIcon::Disabled) << 48 << 97;
    }
    void drawnAsShown() {
        QFETCH(int, asked);
        QFETCH(qreal, scale);
        QFETCH(int, mode);
        QFETCH(int, pixels);
        QFETCH(int, opacity);
        Theme::instance().setDark(false);
        const QIcon icon = makeIcon(Icon::settings, Ink::onSurface);
        const QPixmap pm = icon.pixmap(QSize(asked, asked), scale, QIcon::Mode(mode));
        QCOMPARE(pm.size(), QSize(pixels, pixels));
        QCOMPARE(pm.devicePixelRatio(), scale);
        QVERIFY(qAbs(mostOpaque(pm) - opacity) <= 1);
        QCOMPARE(icon.actualSize(QSize(asked, asked)), QSize(qMin(asked, 24), qMin(asked, 24)));
        // Asked again, the same drawing is handed back.
        QCOMPARE(icon.pixmap(QSize(asked, asked), scale, QIcon::Mode(mode)).cacheKey(),
                 pm.cacheKey());
    }

    // One icon, made once, is drawn in the colours of the theme in force when it is painted, and
    // of its state: a page built in the light theme shows its icons right after the desktop
    // turns dark, and a disabled control's icon is dimmed in either.
    void drawnInTheThemeOfTheMoment_data() {
        QTest::addColumn<int>("ink");
        QTest::addColumn<int>("mode");
        QTest::newRow("on surface") << int(Ink::onSurface) << int(QIcon::Normal);
        QTest::newRow("primary") << int(Ink::primary) << int(QIcon::Normal);
        QTest::newRow("primary, hovered") << int(Ink::primary) << int(QIcon::Active);
        QTest::newRow("on primary, disabled") << int(Ink::onPrimary) << int(QIcon::Disabled);
        QTest::newRow("variant, disabled") << int(Ink::onSurfaceVariant) << int(QIcon::Disabled);
    }
    void drawnInTheThemeOfTheMoment() {
        QFETCH(int, ink);
        QFETCH(int, mode);
        Theme::instance().setDark(false);
        const QIcon icon = makeIcon(Icon::play, Ink(ink));
        const bool disabled = mode == int(QIcon::Disabled);
        for (bool dark : {false, true, false}) {
            Theme::instance().setDark(dark);
            const AppTheme theme = dark ? AppTheme::darkTheme() : AppTheme::light();
            const QColor want = inkColour(Ink(ink), theme, disabled);
            const QColor got = inkOf(icon.pixmap(QSize(24, 24), 1.0, QIcon::Mode(mode)));
            // A faint colour comes back from premultiplied pixels a few levels off.
            for (auto [a, b] : {std::pair{got.red(), want.red()},
                                {got.green(), want.green()},
                                {got.blue(), want.blue()},
                                {got.alpha(), want.alpha()}})
                QVERIFY2(qAbs(a - b) <= 3, qPrintable(got.name(QColor::HexArgb) + " for " +
                                                      want.name(QColor::HexArgb)));
        }
        // Disabled is the theme's disabled content colour whatever the ink.
        if (disabled)
            QCOMPARE(inkColour(Ink(ink), AppTheme::light(), true),
                     withAlpha(AppTheme::light().scheme.onSurface, 0.38));
    }
};

QTEST_MAIN(IconsTest)
#include "icons_test.moc"

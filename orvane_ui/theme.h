#pragma once
#include "orvane_ui/color_scheme.h"

#include <QFont>
#include <QObject>
#include <QPalette>
#include <functional>

class QWidget;

namespace orvane::ui {

inline constexpr QRgb seedColour = 0xFF3D5AFE;

// One theme: the colour scheme of one brightness and what the widgets make of it.
struct AppTheme {
    ColorScheme scheme;
    bool dark = false;

    static AppTheme light();
    static AppTheme darkTheme();

    QPalette palette() const;
    QString styleSheet() const;
};

// The theme now in force. It follows the system's light or dark setting unless told
// otherwise (the gallery renders both); every change is announced.
class Theme : public QObject {
    Q_OBJECT
public:
    static Theme& instance();
    static const AppTheme& current() { return instance().m_theme; }
    static const ColorScheme& scheme() { return instance().m_theme.scheme; }
    static bool isDark() { return instance().m_theme.dark; }

    // Applies style, palette and style sheet to the application (call once the application
    // exists) and starts following the desktop's light or dark setting. The start of the
    // program passes `forFirstWindow`, which keeps two costs away from the first frame:
    // - the style sheet waits for applyStyleSheet(), called once the first window is built and
    //   before it shows: built under the sheet, each widget is styled again at every step of
    //   building (every new parent), an eighth of the start-up;
    // - the desktop's setting is read once the first frame is painted: connecting to the
    //   session bus takes milliseconds that frame need not wait for.
    enum InstallTiming { installNow, forFirstWindow };
    void install(InstallTiming timing = installNow);
    void applyStyleSheet();
    // Styles every widget again under the application's font, palette and style sheet: a
    // widget polished under a style sheet keeps the font it had then, whatever the application's
    // font becomes, until it is polished again.
    void restyleApplication();
    void setDark(bool dark);
    void followSystem();
    static bool systemPrefersDark();

signals:
    void aboutToChange(); // the old look is still in force
    void changed();
    // Every widget has been styled again (a new theme or text size): a style sheet put back
    // what each had when it was styled before, so looks of their own are made again.
    void restyled();

private:
    Theme();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void apply();
    void switchTo(bool dark);
    AppTheme m_theme;
    bool m_followSystem = true;
    bool m_installed = false;
    bool m_sheetApplied = false;
    bool m_desktopWatchPending = false;
};

// Runs `look` now and again after every change of theme, for as long as `owner` lives: the one
// way a widget that takes colours into a style sheet or a palette of its own keeps them those of
// the theme in force.
void followTheme(QObject* owner, std::function<void()> look);

// Mixes `a` towards `b` by `t` (0 gives a, 1 gives b), alpha included.
QColor mix(const QColor& a, const QColor& b, double t);
// `top` at its own opacity painted over the opaque `bottom`.
QColor over(const QColor& top, const QColor& bottom);
QColor withAlpha(QColor c, double opacity);

} // namespace orvane::ui

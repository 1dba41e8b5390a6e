/*
 * Turns one seed colour into a light or dark scheme, and that scheme into the application's
 * palette and style sheet. install() sets up the style, the event filter and the desktop watch
 * once, then applies the theme. Later changes come through setDark or followSystem into switchTo,
 * which replaces the theme, reapplies it and signals the change. Text size changes enter at
 * restyleApplication, which leaves the palette alone. The style sheet can be held back at start,
 * and m_sheetApplied records whether it is in use.
 */
#include "orvane_ui/theme.h"

#include "orvane_ui/accessibility.h"
#include "orvane_ui/desktop_appearance.h"
#include "orvane_ui/typography.h"
#include "orvane_ui/wheel_guard.h"

#include <QApplication>
#include <QEvent>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

namespace orvane::ui {
namespace {

// Tooltips wake up after 300 ms.
class TooltipTiming : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 300;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

QColor mix(const QColor& a, const QColor& b, double t) {
    auto lerp = [t](double x, double y) { return x + (y - x) * t; };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()),
                            lerp(a.blueF(), b.blueF()), lerp(a.alphaF(), b.alphaF()));
}

// The alpha of `top` is the weight of the mix, and the result takes the alpha of `bottom`. Black
// at 0.25 over opaque white gives an opaque grey of 0.75.
QColor over(const QColor& top, const QColor& bottom) {
    QColor opaqueTop = top;
    opaqueTop.setAlphaF(1.0);
    QColor result = mix(bottom, opaqueTop, top.alphaF());
    result.setAlphaF(bottom.alphaF());
    return result;
}

// Replaces the colour's alpha; an alpha it already had is not multiplied in.
QColor withAlpha(QColor c, double opacity) {
    c.setAlphaF(opacity);
    return c;
}

AppTheme AppTheme::light() {
    return {ColorScheme::fromSeed(seedColour, false), false};
}

AppTheme AppTheme::darkTheme() {
    return {ColorScheme::fromSeed(seedColour, true), true};
}

QPalette AppTheme::palette() const {
    const ColorScheme& s = scheme;
    QPalette p;
    auto set = [&p](QPalette::ColorRole role, const QColor& c) {
        p.setColor(QPalette::All, role, c);
    };
    set(QPalette::Window, s.surface);
    set(QPalette::WindowText, s.onSurface);
    set(QPalette::Base, s.surfaceContainerLowest);
    set(QPalette::AlternateBase, s.surfaceContainerLow);
    set(QPalette::Text, s.onSurface);
    set(QPalette::PlaceholderText, withAlpha(s.onSurfaceVariant, 0.7));
    set(QPalette::Button, s.surfaceContainerLow);
    set(QPalette::ButtonText, s.primary);
    set(QPalette::BrightText, s.onError);
    set(QPalette::Highlight, s.primary);
    set(QPalette::HighlightedText, s.onPrimary);
    set(QPalette::ToolTipBase, s.inverseSurface);
    set(QPalette::ToolTipText, s.onInverseSurface);
    set(QPalette::Link, s.primary);
    set(QPalette::Mid, s.outlineVariant);
    set(QPalette::Dark, s.outline);
    set(QPalette::Light, s.surfaceBright);
    set(QPalette::Shadow, s.shadow);
    // This has to follow the calls above: QPalette::All writes the disabled group too and would
    // overwrite these fainter colours.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, withAlpha(s.onSurface, 0.38));
    return p;
}

QString AppTheme::styleSheet() const {
    const ColorScheme& s = scheme;
    // HexArgb keeps the alpha, so a colour at 0.5 is written as #80rrggbb. The default name()
    // would drop it and turn the faint hover and disabled colours solid.
    auto c = [](const QColor& col) { return col.name(QColor::HexArgb); };
    const QString fieldFill = c(s.surfaceContainerLowest);
    QString css;
    css += QString("QToolTip { background: %1; color: %2; border: none; border-radius: 16px;"
                   " padding: 8px 16px; font-weight: 700; }\n")
               .arg(c(s.inverseSurface), c(s.onInverseSurface));
    // Qt does not look at a property selector again when the property changes, so code that sets
    // `error` on a visible field must have it polished again. The same holds for `variant` on
    // buttons.
    css += QString("QLineEdit, QPlainTextEdit, QTextEdit { background: %1; color: %2;"
                   " border: 1px solid %3; border-radius: 16px; padding: 12px 16px; }\n"
                   "QLineEdit:focus, QPlainTextEdit:focus { border: 1.6px solid %4; }\n"
                   "QLineEdit:disabled { border: 1px solid %5; }\n"
                   "QLineEdit[error=\"true\"] { border: 1px solid %6; }\n"
                   "QLineEdit[error=\"true\"]:focus { border: 1.6px solid %6; }\n")
               .arg(fieldFill, c(s.onSurface), c(s.outlineVariant), c(s.primary),
                    c(withAlpha(s.outlineVariant, 0.5)), c(s.error));
    // The radii are half the minimum heights, 26 of 52 and 20 of 40, which gives round ends. The
    // filled button hovers in a solid mix, while the transparent ones use a thin layer of the
    // primary colour.
    css +=
        QString("QPushButton[variant=\"filled\"] { background: %1; color: %2; border: none;"
                " border-radius: 26px; min-height: 52px; padding: 0 24px; font-weight: 600; }\n"
                "QPushButton[variant=\"filled\"]:hover { background: %3; }\n"
                "QPushButton[variant=\"filled\"]:disabled { background: %4; color: %5; }\n"
                "QPushButton[variant=\"outlined\"] { background: transparent; color: %1;"
                " border: 1px solid %6; border-radius: 26px; min-height: 52px; padding: 0 24px; }\n"
                "QPushButton[variant=\"outlined\"]:hover { background: %7; }\n"
                "QPushButton[variant=\"text\"] { background: transparent; color: %1; border: none;"
                " border-radius: 20px; min-height: 40px; padding: 0 12px; }\n"
                "QPushButton[variant=\"text\"]:hover { background: %7; }\n")
            .arg(c(s.primary), c(s.onPrimary), c(mix(s.primary, s.onPrimary, 0.08)),
                 c(withAlpha(s.onSurface, 0.12)), c(withAlpha(s.onSurface, 0.38)),
                 c(s.outlineVariant), c(withAlpha(s.primary, 0.08)));
    css +=
        QString("QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: 16px;"
                " padding: 8px 0; }\n"
                "QMenu::item { padding: 0 16px; min-height: 56px; }\n"
                "QMenu::item:selected { background: %4; }\n")
            .arg(fieldFill, c(s.onSurface), c(s.outlineVariant), c(withAlpha(s.onSurface, 0.08)));
    // 16 pixels plus a 2 pixel border on each side make 20, so a radius of 10 is a circle. The
    // gradient draws the dot up to half its radius, and the short run from 0.5 to 0.56 softens the
    // edge.
    css += QString("QCheckBox::indicator { border-radius: 6px; }\n"
                   "QRadioButton::indicator { width: 16px; height: 16px; border-radius: 10px;"
                   " border: 2px solid %1; background: transparent; }\n"
                   "QRadioButton::indicator:checked { border: 2px solid %2; background:"
                   " qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 %2,"
                   " stop:0.5 %2, stop:0.56 transparent); }\n")
               .arg(c(s.onSurfaceVariant), c(s.primary));
    // The margin of -7 lets the 18 pixel handle stand out evenly from the 4 pixel groove: 7 + 4 +
    // 7. With focus, 12 plus two borders of 3 is again 18, so the handle keeps its size.
    css += QString(
               "QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: %1; }\n"
               "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: %2; }\n"
               "QSlider::handle:horizontal { width: 18px; height: 18px; margin: -7px 0;"
               " border-radius: 9px; background: %2; }\n"
               "QSlider::handle:horizontal:focus { border: 3px solid %4; width: 12px;"
               " height: 12px; }\n"
               "QSlider::handle:horizontal:disabled, QSlider::sub-page:horizontal:disabled"
               " { background: %3; }\n")
               .arg(c(s.secondaryContainer), c(s.primary), c(withAlpha(s.onSurface, 0.38)),
                    c(s.onSurface));
    css += QString("QProgressBar { background: %1; border: none; max-height: 4px; }\n"
                   "QProgressBar::chunk { background: %2; }\n")
               .arg(c(s.primaryContainer), c(s.primary));
    // With focus, 2 of border and 6 of padding replace the 8 of padding, so the icon does not
    // move.
    css += QString("QToolButton { border: none; border-radius: 20px; padding: 8px; }\n"
                   "QToolButton:hover { background: %1; }\n"
                   "QToolButton:pressed { background: %2; }\n"
                   "QToolButton:focus { border: 2px solid %3; padding: 6px; }\n")
               .arg(c(withAlpha(s.onSurface, 0.08)), c(withAlpha(s.onSurface, 0.12)), c(s.primary));
    return css;
}

Theme::Theme() : m_theme(systemPrefersDark() ? AppTheme::darkTheme() : AppTheme::light()) {}

Theme& Theme::instance() {
    static Theme theme;
    return theme;
}

// The first source with an answer decides; an ORVANE_THEME other than "dark" or "light" counts as
// no answer.
bool Theme::systemPrefersDark() {
    // Qt 6.4 has no colour-scheme hint: the test's override first, then the desktop's portal,
    // then what the environment and the desktop's own palette say.
    const QByteArray forced = qgetenv("ORVANE_THEME");
    if (forced == "dark")
        return true;
    if (forced == "light")
        return false;
    if (const std::optional<bool> desktop = DesktopAppearance::instance().prefersDark())
        return *desktop;
    // Matches forms such as "Name:dark" and "Name-dark", in upper or lower case.
    const QByteArray gtk = qgetenv("GTK_THEME");
    if (gtk.toLower().contains(":dark") || gtk.toLower().endsWith("-dark"))
        return true;
    if (!qApp)
        return false;
    // The style's standard palette is asked because apply() puts our own colours in the
    // application's palette. A window darker than its text means dark; equal lightness means
    // light.
    const QPalette system =
        QApplication::style() ? QApplication::style()->standardPalette() : QPalette();
    return system.color(QPalette::Window).lightness() <
           system.color(QPalette::WindowText).lightness();
}

// May be called again: the hooks are set up the first time, while the theme is applied on each
// call. m_sheetApplied never goes back to false, so a later deferred call does not withdraw the
// sheet.
void Theme::install(InstallTiming timing) {
    m_sheetApplied = m_sheetApplied || timing == installNow;
    if (!m_installed) {
        m_installed = true;
        // The application takes ownership of the proxy style, and the proxy of the Fusion style
        // inside it.
        QApplication::setStyle(new TooltipTiming(QStyleFactory::create("Fusion")));
        qApp->installEventFilter(this);
        installWheelGuard();
        nameControlsByTheirHints();
        connect(&DesktopAppearance::instance(), &DesktopAppearance::changed, this, [this] {
            // After setDark the user's choice stands, and changes on the desktop are ignored until
            // followSystem is called.
            if (m_followSystem)
                followSystem();
        });
        if (timing == installNow)
            DesktopAppearance::instance().watch();
        else
            m_desktopWatchPending = true; // see eventFilter
    }
    apply();
}

void Theme::setDark(bool dark) {
    m_followSystem = false;
    switchTo(dark);
}

void Theme::followSystem() {
    m_followSystem = true;
    switchTo(systemPrefersDark());
}

// Does nothing, and signals nothing, when the theme is already the wanted one. Otherwise
// aboutToChange comes while the old theme is still in place, and changed comes last, with the new
// one applied.
void Theme::switchTo(bool dark) {
    if (dark == m_theme.dark)
        return;
    emit aboutToChange();
    m_theme = dark ? AppTheme::darkTheme() : AppTheme::light();
    // Before install() the theme is just remembered; install() applies it.
    if (m_installed)
        apply();
    emit changed();
}

void Theme::apply() {
    QApplication::setPalette(m_theme.palette());
    restyleApplication();
}

// TextSize also calls this after setting a new scale, so the font is fetched afresh. restyled
// comes last, when listeners can already read the new font and sheet.
void Theme::restyleApplication() {
    QApplication::setFont(Typography::font(TextRole::bodyMedium));
    if (m_sheetApplied)
        qApp->setStyleSheet(m_theme.styleSheet());
    emit restyled();
}

// Once installed, a theme switch runs `look` twice, through restyled and then changed, so it must
// be harmless to repeat. Both connections end with `owner`. The move has to stay in the last use,
// since it empties `look`.
void followTheme(QObject* owner, std::function<void()> look) {
    look();
    QObject::connect(&Theme::instance(), &Theme::restyled, owner, look);
    QObject::connect(&Theme::instance(), &Theme::changed, owner, std::move(look));
}

void Theme::applyStyleSheet() {
    if (m_sheetApplied)
        return;
    // Set so that later restyles include the sheet.
    m_sheetApplied = true;
    qApp->setStyleSheet(m_theme.styleSheet());
}

// Sees the events of the whole application and lets them pass on.
bool Theme::eventFilter(QObject* watched, QEvent* event) {
    if (m_desktopWatchPending && event->type() == QEvent::Paint) {
        // The first frame is being painted: the desktop's setting is read right after it.
        m_desktopWatchPending = false;
        // A zero timer fires from the event loop, after the present paint event has returned. The
        // flag was cleared first, so this happens once.
        QTimer::singleShot(0, this, [] { DesktopAppearance::instance().watch(); });
    }
    // Other objects can get ThemeChange too; checking for qApp avoids reading the system setting
    // for each of them.
    if (event->type() == QEvent::ThemeChange && watched == qApp && m_followSystem)
        followSystem();
    return QObject::eventFilter(watched, event);
}

} // namespace orvane::ui

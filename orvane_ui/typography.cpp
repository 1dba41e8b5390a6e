/*
 * Turns a text role into a font and keeps styled widgets wearing it. A table gives each role's
 * size, weight and spacing, and one scale shared by the whole program multiplies the size. style()
 * records role and weight as properties on the widget; the polish filter and restyle() read them
 * back to build the same font again. A new scale reaches existing widgets only when restyle() runs
 * over them or they are polished again.
 */
#include "orvane_ui/typography.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace orvane::ui {
namespace {

struct RoleStyle {
    double size;
    int weight;
    double letterSpacing;
};

RoleStyle styleOf(TextRole role) {
    switch (role) {
    case TextRole::displayLarge:
        return {57, 400, -0.25};
    case TextRole::displayMedium:
        return {45, 400, 0};
    case TextRole::displaySmall:
        return {36, 400, 0};
    case TextRole::headlineLarge:
        return {32, 400, 0};
    case TextRole::headlineMedium:
        return {28, 400, 0};
    case TextRole::headlineSmall:
        return {24, 400, 0};
    case TextRole::titleLarge:
        return {22, 400, 0};
    case TextRole::titleMedium:
        return {16, 500, 0.15};
    case TextRole::titleSmall:
        return {14, 500, 0.1};
    case TextRole::bodyLarge:
        return {16, 400, 0.5};
    case TextRole::bodyMedium:
        return {14, 400, 0.25};
    case TextRole::bodySmall:
        return {12, 400, 0.4};
    case TextRole::labelLarge:
        return {14, 500, 0.1};
    case TextRole::labelMedium:
        return {12, 500, 0.5};
    case TextRole::labelSmall:
        return {11, 500, 0.5};
    }
    // Reached only by a number that names no role, since the roles travel through a widget
    // property as plain integers.
    return {14, 400, 0};
}

double g_scale = 1.0;
constexpr const char* roleProperty = "orvaneTextRole";
constexpr const char* weightProperty = "orvaneTextWeight";

// Gives a widget its role's font again once the style sheet has polished it: polishing under
// the application's style sheet hands a widget styled while it had no parent the font it is
// polished with, and its weight was lost.
class KeepRoleFonts : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            const QVariant role = w->property(roleProperty);
            if (role.isValid()) {
                const QFont want = Typography::font(static_cast<TextRole>(role.toInt()),
                                                    w->property(weightProperty).toInt());
                if (w->font() != want)
                    w->setFont(want);
            }
        }
        // The event is never consumed, so the widget still gets its own polishing.
        return false;
    }
};

void keepRoleFonts() {
    static bool installed = false;
    // Without an application nothing is marked as installed, so a later style() call tries again.
    if (installed || !qApp)
        return;
    installed = true;
    // Owned by the application, which outlives every widget it watches.
    auto* filter = new KeepRoleFonts;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}

} // namespace

double Typography::baseSize(TextRole role) {
    return styleOf(role).size;
}

QFont Typography::font(TextRole role, int weight) {
    const RoleStyle s = styleOf(role);
    QFont f;
    // Whole pixels, and at least 1 because Qt refuses a pixel size of zero or less: labelSmall at
    // scale 1.5 is 16.5, which becomes 17.
    f.setPixelSize(qMax(1, qRound(s.size * g_scale)));
    // Zero counts as "no override" too: a missing weight property reads back as 0.
    f.setWeight(static_cast<QFont::Weight>(weight > 0 ? weight : s.weight));
    // The spacing is not scaled: bodyLarge keeps 0.5 pixels at scale 2.
    f.setLetterSpacing(QFont::AbsoluteSpacing, s.letterSpacing);
    return f;
}

double Typography::scale() {
    return g_scale;
}

void Typography::setScale(double scale) {
    g_scale = scale;
}

void Typography::style(QWidget* widget, TextRole role, int weight) {
    keepRoleFonts();
    // Both properties are set before polishing, so the filter already finds the role when the
    // polish event arrives.
    widget->setProperty(roleProperty, static_cast<int>(role));
    widget->setProperty(weightProperty, weight);
    widget->ensurePolished();
    widget->setFont(font(role, weight));
}

void Typography::restyle(QWidget* root) {
    auto apply = [](QWidget* w) {
        const QVariant role = w->property(roleProperty);
        if (role.isValid())
            w->setFont(
                font(static_cast<TextRole>(role.toInt()), w->property(weightProperty).toInt()));
    };
    // findChildren() returns descendants only, so the root needs its own call.
    apply(root);
    for (QWidget* w : root->findChildren<QWidget*>())
        apply(w);
}

} // namespace orvane::ui

#include "orvane_ui/text_size.h"

#include "orvane_ui/theme.h"
#include "orvane_ui/typography.h"
#include "platform/settings/settings_store.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace orvane::ui {

const TextSizeInfo& infoOf(TextSizeStep step) {
    return textSizes[static_cast<size_t>(step)];
}

TextSizeStep stepNamed(const QString& name) {
    for (const TextSizeInfo& info : textSizes)
        if (name == QLatin1String(info.name))
            return info.step;
    return TextSizeStep::standard;
}

TextSize& TextSize::current() {
    static TextSize instance;
    return instance;
}

void TextSize::setValue(TextSizeStep step) {
    if (step == m_value)
        return;
    m_value = step;
    Typography::setScale(effectiveScale());
    // Text that names no role of its own follows the application's font.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        Theme::instance().restyleApplication();
    emit changed(step);
}

QCoro::Task<> TextSize::load() {
    try {
        const auto stored = platform::SettingsStore::instance().read(key);
        current().setValue(stepNamed(stored ? stored->toString() : QString()));
    } catch (const platform::SettingsError&) {
        // The size stays as it is for this run.
    }
    co_return;
}

void TextSize::set(TextSizeStep step) {
    current().setValue(step);
    try {
        platform::SettingsStore::instance().write(key, QString::fromLatin1(infoOf(step).name));
    } catch (const platform::SettingsError&) {
    }
}

double TextSize::deviceScale() {
    return current().m_deviceScale;
}

void TextSize::setDeviceScale(double scale) {
    current().m_deviceScale = scale;
    Typography::setScale(effectiveScale());
    emit current().changed(current().m_value);
}

double TextSize::desktopScaleOf(const QFont& font, double logicalDpi) {
    // Standard desktop text: 10 pt at 96 dpi, 13.33 pixels.
    constexpr double standardPixels = 10.0 * 96 / 72;
    const double pixels =
        font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * logicalDpi / 72;
    if (!(pixels > 0))
        return 1.0;
    // Beyond these the desktop's font is no text-size choice but a misreading.
    return std::clamp(pixels / standardPixels, 0.75, 3.0);
}

double TextSize::desktopScale() {
    // Without a desktop session (scripted runs, the offscreen platform) the toolkit's
    // built-in font says nothing about the user's wish.
    if (qEnvironmentVariableIsEmpty("XDG_CURRENT_DESKTOP") ||
        QGuiApplication::platformName() == QLatin1String("offscreen") ||
        QGuiApplication::platformName() == QLatin1String("minimal"))
        return 1.0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return desktopScaleOf(QFontDatabase::systemFont(QFontDatabase::GeneralFont),
                          screen ? screen->logicalDotsPerInchY() : 96.0);
}

double TextSize::effectiveScale() {
    return deviceScale() * infoOf(current().m_value).factor;
}

void TextSize::apply(QWidget* root) {
    Typography::setScale(effectiveScale());
    QPointer<QWidget> guard(root);
    QObject::connect(&current(), &TextSize::changed, root, [guard] {
        if (guard)
            Typography::restyle(guard);
    });
}

} // namespace orvane::ui

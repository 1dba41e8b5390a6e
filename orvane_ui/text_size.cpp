#include "orvane_ui/text_size.h"

#include "orvane_ui/typography.h"
#include "platform/settings/settings_store.h"

#include <QApplication>
#include <QPointer>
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
        QApplication::setFont(Typography::font(TextRole::bodyMedium));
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

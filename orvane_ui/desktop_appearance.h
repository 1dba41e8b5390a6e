#pragma once
#include <QObject>
#include <optional>

namespace orvane::ui {

// The desktop's light or dark setting as the freedesktop appearance portal gives it
// (org.freedesktop.portal.Settings, "org.freedesktop.appearance" / "color-scheme"), read once
// and then followed live. Qt 6.4 has no colour-scheme hint of its own.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    static DesktopAppearance& instance();
    // Dark or light when the desktop says; nothing without a portal or without a preference.
    std::optional<bool> prefersDark() const { return m_dark; }
    // Starts reading and following the portal on the session bus; again does nothing.
    void watch();
    // The portal's value: 1 prefers dark, 2 prefers light, anything else no preference.
    void take(uint scheme);

signals:
    void changed();

private:
    std::optional<bool> m_dark;
    bool m_watching = false;
};

} // namespace orvane::ui

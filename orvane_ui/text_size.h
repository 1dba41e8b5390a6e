#pragma once
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <array>

class QFont;
class QWidget;

namespace orvane::ui {

enum class TextSizeStep { standard, large, larger, largest };

struct TextSizeInfo {
    TextSizeStep step;
    const char* name; // stored under the settings key
    const char* label;
    const char* description; // the standard step's is shown as "The size your device sets"
    double factor;
};

inline constexpr std::array<TextSizeInfo, 4> textSizes{{
    {TextSizeStep::standard, "standard", "Standard", "The size your device sets", 1.0},
    {TextSizeStep::large, "large", "Large", "A fifth bigger", 1.2},
    {TextSizeStep::larger, "larger", "Larger", "Nearly half as big again", 1.45},
    {TextSizeStep::largest, "largest", "Largest", "Over two thirds bigger", 1.7},
}};

const TextSizeInfo& infoOf(TextSizeStep step);
// The first step whose name equals `name`, else standard.
TextSizeStep stepNamed(const QString& name);

// The chosen text size of this process, observable.
class TextSize : public QObject {
    Q_OBJECT
public:
    static inline const char* const key = "orvane_ui.text_size";

    static TextSize& current();
    TextSizeStep value() const { return m_value; }

    // Reads the stored step and makes it current; a failing store changes nothing.
    static QCoro::Task<> load();
    // Makes `step` current at once, then stores it (a failing store is ignored).
    static void set(TextSizeStep step);

    // The device's own text factor (1 on the desktop unless the environment says otherwise).
    static double deviceScale();
    static void setDeviceScale(double scale);
    // The desktop's own text size as a factor: its default font over the standard 10 pt at
    // 96 dpi, so a desktop set to larger text makes ours larger too. 1 where no desktop says.
    static double desktopScale();
    // The same for a default font of `font` on a screen of `logicalDpi`.
    static double desktopScaleOf(const QFont& font, double logicalDpi);
    // The scale all text is drawn at: the device's factor times the step's.
    static double effectiveScale();

    // Keeps every styled widget under `root` at the current scale from now on.
    static void apply(QWidget* root);

signals:
    void changed(orvane::ui::TextSizeStep step);

private:
    void setValue(TextSizeStep step);
    TextSizeStep m_value = TextSizeStep::standard;
    double m_deviceScale = 1.0;
};

} // namespace orvane::ui

#pragma once
#include "orvane_ui/icons.h"
#include "orvane_ui/sheets.h"

#include <QColor>
#include <QString>
#include <any>
#include <functional>
#include <optional>
#include <vector>

namespace orvane::ui {

// One choice of a menu sheet.
template <typename T> struct OrvaneMenuItem {
    Icon icon = Icon::check;
    std::optional<QColor> tint;        // the theme's primary colour when absent
    std::function<QWidget*()> leading; // replaces the icon when given
    QString title;
    QString subtitle;
    T value{};
    bool enabled = true;
};

// A sheet of large choice rows under a title. Choosing an enabled row closes the sheet
// with the row's value.
class OrvaneMenuSheet : public QWidget {
    Q_OBJECT
public:
    OrvaneMenuSheet(const QString& title, std::vector<OrvaneMenuItem<std::any>> items,
                    QWidget* parent = nullptr);
    // The rows, in list order.
    const std::vector<QWidget*>& tiles() const { return m_tiles; }

private:
    std::vector<QWidget*> m_tiles;
};

// Shows the menu sheet (with a drag handle) and completes with the chosen item's value, or
// with nothing when the sheet is closed without a choice.
template <typename T>
QCoro::Task<std::optional<T>>
showOrvaneMenuSheet(const QWidget* context, std::vector<OrvaneMenuItem<T>> items, QString title) {
    std::vector<OrvaneMenuItem<std::any>> rows;
    rows.reserve(items.size());
    for (OrvaneMenuItem<T>& item : items)
        rows.push_back({item.icon, item.tint, std::move(item.leading), std::move(item.title),
                        std::move(item.subtitle), std::any(std::move(item.value)), item.enabled});
    SheetBuilder builder = [title = std::move(title), rows = std::move(rows)]() -> QWidget* {
        return new OrvaneMenuSheet(title, rows);
    };
    QCoro::Task<std::optional<T>> shown = orvaneSheet<T>(context, std::move(builder), true);
    co_return co_await std::move(shown);
}

} // namespace orvane::ui

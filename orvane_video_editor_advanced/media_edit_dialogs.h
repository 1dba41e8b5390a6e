#pragma once
#include "orvane_ui/dialogs.h"

#include <QPushButton>
#include <any>
#include <optional>

namespace orvane::timeline {

// A dialog button that closes its dialog with `value`, or dismisses it without one.
inline QPushButton* closing(QPushButton* button, std::optional<std::any> value) {
    QObject::connect(button, &QPushButton::clicked, button, [button, value] {
        if (value)
            ui::ModalEntry::closeWith(button, *value);
        else if (ui::ModalEntry* modal = ui::ModalEntry::of(button))
            modal->dismiss();
    });
    return button;
}

} // namespace orvane::timeline

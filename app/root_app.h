#pragma once
#include "orvane_ui/app_frame.h"

namespace orvane::app {

// The root: one window-filling frame with the home screen as its first page.
class OrvanePlexaMediaEditorApp : public ui::AppFrame {
    Q_OBJECT
public:
    static constexpr const char* title = "Orvane Plexa Media Editor";
    explicit OrvanePlexaMediaEditorApp(QWidget* parent = nullptr);
};

} // namespace orvane::app

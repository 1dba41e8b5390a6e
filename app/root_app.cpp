/*
 * Hands the navigator a builder for the home screen under the route "/" during construction.
 */
#include "app/root_app.h"

#include "app/editor_home.h"
#include "orvane_ui/navigator.h"

namespace orvane::app {

OrvanePlexaMediaEditorApp::OrvanePlexaMediaEditorApp(QWidget* parent) : ui::AppFrame(parent) {
    navigator()->pushRoute([] { return new EditorHome; }, {"/"}, ui::RouteKind::other);
}

} // namespace orvane::app

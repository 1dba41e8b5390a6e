#pragma once
// libmpv, loaded when the first player is made rather than when the program starts: the
// library and the codecs behind it take longer to load than the whole rest of our start-up,
// and most runs (the home screen, the sound editor, most orvane_cli commands) never play a
// video.

#include <mpv/client.h>
#include <mpv/render.h>

namespace orvane::platform {

struct MpvLibrary {
    decltype(&::mpv_create) create;
    decltype(&::mpv_initialize) initialize;
    decltype(&::mpv_terminate_destroy) terminate_destroy;
    decltype(&::mpv_error_string) error_string;
    decltype(&::mpv_free) free;
    decltype(&::mpv_command_async) command_async;
    decltype(&::mpv_get_property) get_property;
    decltype(&::mpv_get_property_string) get_property_string;
    decltype(&::mpv_set_property_async) set_property_async;
    decltype(&::mpv_set_property_string) set_property_string;
    decltype(&::mpv_set_option_string) set_option_string;
    decltype(&::mpv_observe_property) observe_property;
    decltype(&::mpv_hook_add) hook_add;
    decltype(&::mpv_hook_continue) hook_continue;
    decltype(&::mpv_request_log_messages) request_log_messages;
    decltype(&::mpv_set_wakeup_callback) set_wakeup_callback;
    decltype(&::mpv_wait_event) wait_event;
    decltype(&::mpv_render_context_create) render_context_create;
    decltype(&::mpv_render_context_free) render_context_free;
    decltype(&::mpv_render_context_render) render_context_render;
    decltype(&::mpv_render_context_set_update_callback) render_context_set_update_callback;
    decltype(&::mpv_render_context_update) render_context_update;
};

// The loaded library, or nullptr when it cannot be loaded (then `mpvLoadError()` says why).
const MpvLibrary* mpvLibrary();
const char* mpvLoadError();

} // namespace orvane::platform

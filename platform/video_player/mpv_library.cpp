/*
 * Opens libmpv at run time and fills a table of function pointers through which callers reach it.
 * The first call of mpvLibrary() does the work, and its outcome, table or nullptr, is kept for the
 * rest of the process, so a failed load is not tried again. The reason for a failure goes into a
 * string mpvLoadError() reads: ask for the library first, then for the error.
 */
#include "platform/video_player/mpv_library.h"

#include <QByteArray>
#include <dlfcn.h>
#include <mutex>

namespace orvane::platform {
namespace {

QByteArray g_error;

// The cast takes its type from the slot, so the compiler cannot tell when `name` and `slot` belong
// to different functions.
template <typename F> bool bind(void* handle, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(handle, name));
    if (!slot)
        g_error = QByteArray("libmpv has no ") + name;
    return slot != nullptr;
}

const MpvLibrary* load() {
    void* handle = dlopen("libmpv.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        handle = dlopen("libmpv.so", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        g_error = dlerror(); // NOLINT(concurrency-mt-unsafe): glibc keeps one for each thread
        return nullptr;
    }
    static MpvLibrary lib{};
    // The chain stops at the first name not found: the error tells of that one, and the slots
    // after it stay null. A partly filled table is not handed out.
    const bool ok =
        bind(handle, "mpv_create", lib.create) && bind(handle, "mpv_initialize", lib.initialize) &&
        bind(handle, "mpv_terminate_destroy", lib.terminate_destroy) &&
        bind(handle, "mpv_error_string", lib.error_string) && bind(handle, "mpv_free", lib.free) &&
        bind(handle, "mpv_command_async", lib.command_async) &&
        bind(handle, "mpv_get_property", lib.get_property) &&
        bind(handle, "mpv_get_property_string", lib.get_property_string) &&
        bind(handle, "mpv_set_property_async", lib.set_property_async) &&
        bind(handle, "mpv_set_property_string", lib.set_property_string) &&
        bind(handle, "mpv_set_option_string", lib.set_option_string) &&
        bind(handle, "mpv_observe_property", lib.observe_property) &&
        bind(handle, "mpv_hook_add", lib.hook_add) &&
        bind(handle, "mpv_hook_continue", lib.hook_continue) &&
        bind(handle, "mpv_request_log_messages", lib.request_log_messages) &&
        bind(handle, "mpv_set_wakeup_callback", lib.set_wakeup_callback) &&
        bind(handle, "mpv_wait_event", lib.wait_event) &&
        bind(handle, "mpv_render_context_create", lib.render_context_create) &&
        bind(handle, "mpv_render_context_free", lib.render_context_free) &&
        bind(handle, "mpv_render_context_render", lib.render_context_render) &&
        bind(handle, "mpv_render_context_set_update_callback",
             lib.render_context_set_update_callback) &&
        bind(handle, "mpv_render_context_update", lib.render_context_update);
    return ok ? &lib : nullptr;
}

} // namespace

const MpvLibrary* mpvLibrary() {
    static const MpvLibrary* lib = load();
    return lib;
}

const char* mpvLoadError() {
    return g_error.constData();
}

} // namespace orvane::platform

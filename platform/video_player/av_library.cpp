#include "platform/video_player/av_library.h"

#include <QLoggingCategory>
#include <dlfcn.h>
#include <vector>

namespace orvane::platform {
namespace {

// The sonames of the versions whose headers we build against: another major version has
// another layout of the structures we read.
const char* const kLibraries[] = {
    "libavutil.so.57",
    "libavcodec.so.59",
    "libavformat.so.59",
    "libswscale.so.6",
};

const AvLibrary* load() {
    std::vector<void*> handles;
    for (const char* name : kLibraries) {
        void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // glibc keeps dlerror's message for each thread.
            qDebug("video player: %s cannot be loaded: %s", name,
                   dlerror()); // NOLINT(concurrency-mt-unsafe)
            return nullptr;
        }
        handles.push_back(handle);
    }
    static AvLibrary lib{};
    auto find = [&](const char* name) -> void* {
        for (void* handle : handles)
            if (void* symbol = dlsym(handle, name))
                return symbol;
        qDebug("video player: the libav libraries have no %s", name);
        return nullptr;
    };
    bool ok = true;
#define ORVANE_AV_BIND(name)                                                                       \
    lib.name = reinterpret_cast<decltype(lib.name)>(find(#name));                                  \
    ok = ok && lib.name;
    ORVANE_AV_FUNCTIONS(ORVANE_AV_BIND)
#undef ORVANE_AV_BIND
    return ok ? &lib : nullptr;
}

} // namespace

const AvLibrary* avLibrary() {
    // load() runs once even with several threads calling, and a failure is remembered too.
    static const AvLibrary* lib = load();
    return lib;
}

} // namespace orvane::platform

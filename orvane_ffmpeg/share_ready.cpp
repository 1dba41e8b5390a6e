#include "orvane_ffmpeg/share_ready.h"

namespace orvane::ffmpeg {

namespace {
ShareReadyHook& hookSlot() {
    static ShareReadyHook hook = whatsappReady;
    return hook;
}
} // namespace

QCoro::Task<QString> whatsappReady(QString path) {
    co_return path;
}

void setShareReadyHook(ShareReadyHook hook) {
    hookSlot() = hook ? std::move(hook) : ShareReadyHook(whatsappReady);
}

QCoro::Task<QString> shareReady(QString path) {
    // A copy: a hook replaced while this one runs must not be destroyed under it.
    const ShareReadyHook hook = hookSlot();
    co_return co_await hook(std::move(path));
}

} // namespace orvane::ffmpeg

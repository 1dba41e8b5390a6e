#include "orvane_ffmpeg/share_ready.h"

namespace orvane::ffmpeg {

namespace {
ShareReadyHook& hookSlot() {
    static ShareReadyHook hook;
    return hook;
}
} // namespace

QCoro::Task<QString> whatsappReady(QString path) {
    co_return path;
}

void setShareReadyHook(ShareReadyHook hook) {
    hookSlot() = std::move(hook);
}

const ShareReadyHook& shareReadyHook() {
    return hookSlot();
}

} // namespace orvane::ffmpeg

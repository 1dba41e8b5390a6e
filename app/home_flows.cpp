#include "app/home_flows.h"

#include "app/editor_home.h"
#include "orvane_ffmpeg/camera_media_exception.h"

namespace orvane::app {
namespace {

QCoro::Task<> notYet() {
    throw ffmpeg::CameraMediaException("This editor is not available yet.");
    co_return;
}

} // namespace

QCoro::Task<> videoFlow(EditorHome&) {
    co_await notYet();
}

QCoro::Task<> photoFlow(EditorHome&) {
    co_await notYet();
}

QCoro::Task<> soundFlow(EditorHome&) {
    co_await notYet();
}

QCoro::Task<> timelineFlow(EditorHome&) {
    co_await notYet();
}

} // namespace orvane::app

#include "platform/video_player/frame_grab.h"

#include "platform/video_player/video_player.h"

namespace orvane::platform {

QCoro::Task<QImage> grabFrame(QString path, std::chrono::milliseconds at) {
    VideoPlayer player(PlayerOptions{.picture = true, .sound = false, .audioOutput = "null"});
    player.open(path);
    co_await player.initialise();
    co_await player.seekTo(at, SeekMode::Exact);
    // A copy of its own: the player's buffer goes away with the player.
    co_return player.currentFrame().copy();
}

} // namespace orvane::platform

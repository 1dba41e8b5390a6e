#pragma once
#include "orvane_video_editor_advanced/core/media_download.h"

#include <QObject>
#include <QUrl>
#include <optional>

// What downloadMedia asks of the downloads module (orvane_video_editor_advanced/downloads), a
// library loaded on the first download: Qt Network and what it brings are not loaded with the
// program.
namespace orvane::timeline {

// How a transfer ended: the file in place, or a sentence for the user.
struct DownloadOutcome {
    QString target;
    std::optional<QString> failure;
};

struct DownloadCalls {
    DownloadProgress progress;
    // Where the file goes; the timeline folder when empty.
    QString folder;
    // Called once, on the calling thread; possibly before the entry returns.
    std::function<void(const DownloadOutcome&)> ended;
};

} // namespace orvane::timeline

// The module's one entry: starts fetching `link` (already vetted as a web link) into a new file in
// the calls' folder. Returns the transfer; deleting it (later: it may be inside one of its own
// signals) stops it. After `ended`, nothing more is called.
extern "C" QObject* orvane_start_download(const QUrl& link, orvane::timeline::DownloadLimits limits,
                                          orvane::timeline::DownloadCalls calls);
inline constexpr const char* kStartDownloadSymbol = "orvane_start_download";
using StartDownload = decltype(&orvane_start_download);

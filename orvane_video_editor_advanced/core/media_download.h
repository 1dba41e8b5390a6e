#pragma once
#include "orvane_edit/edit_time.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace orvane::timeline {

// A fraction of the whole, or nothing when the server did not say how much is coming.
using DownloadProgress = std::function<void(std::optional<double> fraction)>;

struct DownloadLimits {
    // How long the link may stay silent: before the answer's head, and between pieces of the body.
    edit::TimeMs quiet{30000};
    // Redirects followed, each from http or https to http or https, never from https to http.
    int redirects = 5;
    // The least a body must bring over each `slowWindow` once the answer has come: a link that
    // trickles a few bytes before each silence runs out would otherwise never end. 10 KB a
    // second is a minute of a small sound in about as long; any working link brings far more.
    qint64 minimumRate = 10 * 1024; // bytes a second
    edit::TimeMs slowWindow{60000};
    // The most a download may bring, in bytes: a link that sends without end (or a film far
    // larger than anyone meant to fetch here) would otherwise fill the disk. 8 GB holds a
    // two-hour film in high definition.
    qint64 largest = qint64(8) << 30;
};

// Fetches a media file from an http or https link into a new file in `folder` (the timeline
// folder when empty) and completes with its path. The file name comes from the link's extension
// (letters and digits only) or the answer's type, never from the server. Fails with a sentence for
// the user on a link of another scheme, an answer other than 200, a web page or data, silence, a
// broken or overlong body, or one larger than the limits' largest; a failed download leaves no
// file.
QCoro::Task<QString> downloadMedia(QUrl link, DownloadProgress onProgress = {},
                                   DownloadLimits limits = {}, QString folder = {});

// The extension a download is saved with: the link's own when its last path segment has a short
// one, else from the content type ("mp3" for audio, "mp4" for video, else "bin").
QString downloadExtension(const QUrl& link, const QString& contentType);

// The rules for the link and the answer's head, each on its own so they can be tried on any
// header text.
// Whether a link's scheme is http or https, in any case.
bool isWebScheme(const QString& scheme);
// Whether a redirect from `from` may go on to `to`: http or https only, never from https down
// to http.
bool mayRedirect(const QUrl& from, const QUrl& to);
// The address a redirect's Location header leads to from `current` (relative ones resolved).
QUrl redirectTarget(const QUrl& current, const QByteArray& location);
// Whether a content type is a web page or data rather than a media file.
bool isPageOrData(const QString& contentType);

inline const char* const notAWebLink = "Paste a link that starts with http:// or https://.";
inline const char* const webPageNotMedia =
    "That link is a web page, not a media file. Links to YouTube and other video sites cannot be "
    "downloaded here; paste a direct link to a video or sound file (.mp4, .mp3, .m4a…), or open a "
    "file from this device.";
inline const char* const linkSilent = "The link did not answer.";
inline const char* const linkUnreachable = "Could not reach that link.";
inline const char* const downloadBroken = "The download broke off before the end.";
inline const char* const downloadOverlong = "The link sent more than it said it would.";
inline const char* const redirectRefused =
    "The link leads on to an address that cannot be followed safely.";
inline const char* const tooManyRedirects = "The link leads on through too many addresses.";
inline const char* const downloadNotStored = "Could not store the downloaded file.";
inline const char* const downloadTooSlow =
    "The link sends too slowly to finish the download (less than 10 KB a second for a minute).";
// Said of a link whose file is, or turns out to be, larger than `largest` bytes.
QString downloadTooLarge(qint64 largest);
inline const char* const downloadsMissing =
    "Downloading is missing from this installation; open a file from this device instead.";

} // namespace orvane::timeline

#include "orvane_video_editor_advanced/core/media_download.h"

#include <algorithm>

// What a download makes of the link and the answer's head: plain functions apart from the
// transfer, so any text a server sends can be tried on them alone.
namespace orvane::timeline {

bool isWebScheme(const QString& scheme) {
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

namespace {

bool isSecure(const QUrl& url) {
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

} // namespace

bool mayRedirect(const QUrl& from, const QUrl& to) {
    return isWebScheme(to.scheme()) && !(isSecure(from) && !isSecure(to));
}

QUrl redirectTarget(const QUrl& current, const QByteArray& location) {
    return current.resolved(QUrl::fromEncoded(location));
}

bool isPageOrData(const QString& contentType) {
    const QString type = contentType.toLower();
    return type.startsWith(QLatin1String("text/")) || type.contains(QLatin1String("html")) ||
           type.contains(QLatin1String("json"));
}

QString downloadExtension(const QUrl& link, const QString& contentType) {
    const QString segment = link.path(QUrl::FullyDecoded).section(QLatin1Char('/'), -1);
    const auto dot = segment.lastIndexOf(QLatin1Char('.'));
    if (dot >= 1 && segment.size() - dot <= 5) {
        const QString extension = segment.mid(dot + 1).toLower();
        // Only letters and digits reach the file name, whatever the link holds.
        const bool plain =
            !extension.isEmpty() && std::all_of(extension.begin(), extension.end(), [](QChar c) {
                return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                       (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
            });
        if (plain)
            return extension;
    }
    const QString type = contentType.toLower();
    if (type.contains(QLatin1String("audio")))
        return QStringLiteral("mp3");
    if (type.contains(QLatin1String("video")))
        return QStringLiteral("mp4");
    return QStringLiteral("bin");
}

} // namespace orvane::timeline

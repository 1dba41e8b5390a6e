// The rules a download applies to what a server says, on any text: the link, the content type
// and a Location header, one a line. The saved file's extension is a few letters and digits
// whatever they hold, and no redirect leaves http and https or goes down from https to http.
#include "orvane_video_editor_advanced/core/media_download.h"

#include <QList>
#include <cstdlib>

using namespace orvane::timeline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArray> parts = bytes.split('\n');
    const QUrl link = QUrl::fromEncoded(parts.value(0));
    const QString type = QString::fromLatin1(parts.value(1));
    const QByteArray location = parts.value(2);

    const QString extension = downloadExtension(link, type);
    if (extension.isEmpty() || extension.size() > 4)
        std::abort();
    for (const QChar c : extension)
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
              (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            std::abort();

    (void)isPageOrData(type);

    const QUrl to = redirectTarget(link, location);
    if (mayRedirect(link, to)) {
        const QString from = link.scheme().toLower();
        const QString next = to.scheme().toLower();
        if ((next != QLatin1String("http") && next != QLatin1String("https")) ||
            (from == QLatin1String("https") && next != QLatin1String("https")))
            std::abort();
    }
    return 0;
}

/*
 * Reduces a path to its last part, strips the leading stamps, splits off the extension and decides
 * whether the stem that is left can serve as a title. If not, a dated name takes its place. No
 * state is kept except the patterns, which are compiled once.
 */
#include "orvane_media/media_names.h"

#include <QRegularExpression>

namespace orvane::media {

namespace {
const QRegularExpression& onlyNumber() {
    static const QRegularExpression pattern(QStringLiteral("^\\d+$"));
    return pattern;
}
const QRegularExpression& stamps() {
    // Only runs of ten or more digits count: "1700000000000_1700000000001_trip.mp4" gives
    // "trip.mp4", while "2024_trip.mp4" keeps its year.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{10,}_)+"));
    return pattern;
}
} // namespace

QString MediaNames::clean(const QString& path, const QString& kind, const QDateTime& now) {
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    QString name = path.split(separators).last();
    name.remove(stamps());

    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString stem = name;
    QString extension;
    // A dot in first place starts no extension, so ".cover" stays whole as the stem and becomes
    // ".cover.jpg" for a photo.
    if (dot >= 1) {
        stem = name.left(dot);
        extension = name.mid(dot + 1);
    }
    const bool video = kind == QLatin1String("video");
    const bool audio = kind == QLatin1String("audio");
    if (extension.isEmpty())
        extension = video   ? QStringLiteral("mp4")
                    : audio ? QStringLiteral("m4a")
                            : QStringLiteral("jpg");

    if (!stem.isEmpty() && !onlyNumber().match(stem).hasMatch())
        return stem + QLatin1Char('.') + extension;
    const QString prefix = video   ? QStringLiteral("VID")
                           : audio ? QStringLiteral("REC")
                                   : QStringLiteral("IMG");
    return prefix + QLatin1Char('_') + stamp(now) + QLatin1Char('.') + extension;
}

QString MediaNames::stamp(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

} // namespace orvane::media

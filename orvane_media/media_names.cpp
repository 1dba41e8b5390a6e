/*
 * Builds the titles that media gets when it is saved, from paths and, for sound, from a file's
 * first bytes. The work is on text alone: no file is opened or renamed here. The clean step comes
 * first: the edited title runs both the source and the result through it, taking the stem from one
 * and the extension from the other. The sound title is a separate step that callers apply to an
 * already cleaned name.
 */
#include "orvane_media/media_names.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace orvane::media {

namespace {
const QRegularExpression& onlyNumber() {
    static const QRegularExpression pattern(QStringLiteral("^\\d+$"));
    return pattern;
}
// Ten digits or more, so "1700000000000_clip.mp4" becomes "clip.mp4" while a date such as
// "20240131_" stays.
const QRegularExpression& stamps() {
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
    // A dot at position 0 starts a hidden name, not an extension, so ".clip" stays whole as the
    // stem.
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

    // The stem is empty when the path ends in a separator or held nothing but stamps.
    if (!stem.isEmpty() && !onlyNumber().match(stem).hasMatch())
        return stem + QLatin1Char('.') + extension;
    const QString prefix = video   ? QStringLiteral("VID")
                           : audio ? QStringLiteral("REC")
                                   : QStringLiteral("IMG");
    return prefix + QLatin1Char('_') + stamp(now) + QLatin1Char('.') + extension;
}

QString MediaNames::edited(const QString& source, const QString& result, const QString& kind,
                           const QDateTime& now) {
    const QString original = clean(source, kind, now);
    // Compares path text only, so a link to the source counts as a new result.
    if (QFileInfo(result).isAbsolute() &&
        QFileInfo(source).absoluteFilePath() == QFileInfo(result).absoluteFilePath())
        return original;
    static const QRegularExpression marked(QStringLiteral(" \\(edited\\)( \\(\\d+\\))?$"));
    QString stem = QFileInfo(original).completeBaseName();
    // Cuts "clip (edited) (2)" to "clip", but leaves "clip (2)" alone.
    stem.remove(marked);
    // What was made decides the extension: a PNG edited in the photo editor comes back a JPEG.
    const QString extension = QFileInfo(clean(result, kind, now)).suffix();
    return stem + QStringLiteral(" (edited).") + extension;
}

QString MediaNames::soundTitleFor(const QString& title, const QByteArray& head) {
    struct Kind {
        bool (*holds)(const QByteArray&);
        QStringList endings; // the first is the one given
    };
    static const Kind kinds[] = {
        {[](const QByteArray& h) { return h.startsWith("RIFF") && h.mid(8, 4) == "WAVE"; },
         {QStringLiteral("wav")}},
        {[](const QByteArray& h) { return h.mid(4, 4) == "ftyp"; },
         {QStringLiteral("m4a"), QStringLiteral("mp4"), QStringLiteral("m4b"),
          QStringLiteral("mov"), QStringLiteral("3gp")}},
        {[](const QByteArray& h) {
             // An MP3 without a tag starts at a frame header: 0xFF 0xFB passes, as 0xFB & 0xE6 is
             // 0xE2. The mask covers sync and layer bits, so AAC's 0xF1 gives 0xE0 and fails.
             return h.startsWith("ID3") ||
                    (h.size() >= 2 && quint8(h[0]) == 0xFF && (quint8(h[1]) & 0xE6) == 0xE2);
         },
         {QStringLiteral("mp3")}},
        {[](const QByteArray& h) { return h.startsWith("OggS"); },
         {QStringLiteral("ogg"), QStringLiteral("oga"), QStringLiteral("opus")}},
        {[](const QByteArray& h) { return h.startsWith("fLaC"); }, {QStringLiteral("flac")}},
    };
    const QFileInfo named(title);
    for (const Kind& kind : kinds) {
        // A short or empty head matches no kind, which leaves the title unchanged.
        if (!kind.holds(head))
            continue;
        if (kind.endings.contains(named.suffix().toLower()))
            return title;
        const QString stem = named.suffix().isEmpty() ? title : named.completeBaseName();
        return stem + QLatin1Char('.') + kind.endings.first();
    }
    return title;
}

QString MediaNames::stamp(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

} // namespace orvane::media

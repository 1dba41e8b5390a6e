#pragma once
#include <QDateTime>
#include <QString>

namespace orvane::media {

// Readable titles for files that leave the work folder for the user's libraries.
struct MediaNames {
    // The file name of `path` without the time stamps earlier steps put in front of it, with
    // an extension for its kind ("video", "audio", anything else is a photo) when it has none.
    // A name that is empty or only digits becomes VID_/REC_/IMG_ and the stamp of `now`.
    static QString clean(const QString& path, const QString& kind,
                         const QDateTime& now = QDateTime::currentDateTime());

    // The title of an edited result, after the source the user opened: "clip (edited).mp4",
    // with the extension of `result` (what was made). A source that was itself an edited result
    // ("clip (edited) (2).mp4") is not marked twice. The source's own title when `result` is
    // the source (nothing was changed).
    static QString edited(const QString& source, const QString& result, const QString& kind,
                          const QDateTime& now = QDateTime::currentDateTime());

    // `title` with an ending that says what a sound file holds, told by its first bytes `head`
    // (WAV, MP4, MP3, Ogg, FLAC): a sound taken from an MP4 under a name ending in .wav gets
    // .m4a, since players go by the ending. The title as it is when its ending already fits
    // what the file holds or the bytes are of none of these.
    static QString soundTitleFor(const QString& title, const QByteArray& head);

    // "yyyyMMdd_HHmmss" of the local time.
    static QString stamp(const QDateTime& time);
};

} // namespace orvane::media

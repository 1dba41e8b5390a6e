#pragma once
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace orvane::media {

// Writes encoded image bytes (JPEG) to a new file in the work folder and completes with its
// path. File-system errors pass through as std::runtime_error.
QCoro::Task<QString> keepPhoto(QByteArray bytes);

// Puts a finished photo or video into the user's library ("Pictures/Orvane" or
// "Movies/Orvane") under a readable title and completes with where it was stored. A video
// first passes through the share-ready hook when one is set. A failure asks for permission
// and tries once more; throws CameraMediaException with the sentence for the user.
QCoro::Task<QString> saveToGallery(QString path, bool isVideo);

// Puts an edited sound into "Music/Orvane" under the readable title of `name` (the path's own
// file name when empty); throws CameraMediaException "Could not save the sound." on failure.
QCoro::Task<QString> saveAudioToDevice(QString path, QString name);

} // namespace orvane::media

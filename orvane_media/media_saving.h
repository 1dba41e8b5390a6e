#pragma once
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace orvane::media {

// Writes encoded image bytes (JPEG) to a new file in the work folder and completes with its
// path. Throws CameraMediaException with the reason when it cannot.
QCoro::Task<QString> keepPhoto(QByteArray bytes);

// Puts a finished photo or video into the user's library ("Pictures/Orvane" or
// "Movies/Orvane") as `title` (the path's own readable title when empty; " (2)" and so on
// when taken) and completes with where it was stored. A video first passes through the
// share-ready hook when one is set. A failure asks for permission and tries once more; throws
// CameraMediaException with what failed and why ("Videos/Orvane cannot be written:
// permission denied.").
QCoro::Task<QString> saveToGallery(QString path, bool isVideo, QString title = {});

// Puts an edited sound into "Music/Orvane" under the readable title of `name` (the path's own
// file name when empty); throws CameraMediaException with what failed and why.
QCoro::Task<QString> saveAudioToDevice(QString path, QString name);

} // namespace orvane::media

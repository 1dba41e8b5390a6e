#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// The photo editor keeps no draft of its strokes, but a finished photo must not live only in
// memory until its caller has stored it: a program killed between Done and the stored file
// would lose it. So the finished photo is kept on disk, named after the photo it was opened on,
// until the caller says it is stored; opening the editor on that photo again brings it back.
// Blocking file work: call it off the UI thread.
namespace orvane::photo {

// "<application data>/photo_edit/<first 20 hex digits of the SHA-1 of the opened bytes>.jpg".
QString keptPhotoPath(const QByteArray& opened);

// Writes `finished` as the kept photo of `opened`, replacing an older one whole (never a
// half-written file under the name). False when it could not be written.
bool keepFinishedPhoto(const QByteArray& opened, const QByteArray& finished);

// The kept photo of `opened`, or nothing when there is none or it is not a whole JPEG.
std::optional<QByteArray> keptFinishedPhoto(const QByteArray& opened);

// Forgets the kept photo of `opened`: it is stored, or thrown away on purpose.
void forgetFinishedPhoto(const QByteArray& opened);

} // namespace orvane::photo

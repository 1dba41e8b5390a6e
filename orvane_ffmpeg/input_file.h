#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace orvane::ffmpeg {

// The largest draft or project read: the program writes them in kilobytes, a long caption
// list in a few hundred.
constexpr qint64 kMaxDocumentBytes = qint64(16) << 20;
// The largest picture read whole into memory: a 100-megapixel camera's raw-free JPEG or PNG
// is well below.
constexpr qint64 kMaxPictureBytes = qint64(256) << 20;

// A whole file read into memory, or the sentence saying why it was not.
struct ReadFile {
    std::optional<QByteArray> bytes;
    QString problem;
};

// The system's words for `error` (an errno) as the end of a sentence: "permission denied".
QString systemReason(int error);

// Reads the whole of `path` when it is a regular file (a link to one counts) of at most
// `limit` bytes. A pipe, a device or a folder is refused before it is opened for reading,
// without waiting (a FIFO would block the open, /dev/zero never ends), and so is a file
// larger than the limit; a file that grows past the limit while it is read is refused too.
// `problem` is a sentence for the user naming the file.
ReadFile readInputFile(const QString& path, qint64 limit);

} // namespace orvane::ffmpeg

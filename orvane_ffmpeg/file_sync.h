#pragma once
#include <QFileDevice>
#include <QString>

namespace orvane::ffmpeg {

// Flushes an open file and waits until its bytes are on the disk, so a power cut after a
// rename never leaves an empty or half file under the new name.
bool syncToDisk(QFileDevice& file);

// The same for a closed file, by its path. Best effort.
void syncFile(const QString& path);

// Makes a rename in `folder` itself survive a power cut. Best effort.
void syncFolder(const QString& folder);

} // namespace orvane::ffmpeg

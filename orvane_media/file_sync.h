#pragma once
#include <QFileDevice>
#include <QString>

namespace orvane::media {

// Flushes an open file and waits until its bytes are on the disk, so a power cut after a
// rename never leaves an empty or half file under the new name.
bool syncToDisk(QFileDevice& file);

// Makes a rename in `folder` itself survive a power cut. Best effort.
void syncFolder(const QString& folder);

} // namespace orvane::media

#pragma once
#include <QString>
#include <memory>

class QLockFile;

namespace orvane::media {

// One window's hold on one editor's draft of one source, across every window of this copy of
// the program and every other copy. Two windows on one draft would each write their own
// version over the other's, so the later writer silently drops the earlier one's change; the
// second window is refused instead. The hold is a lock file "<key>.lock" (the drafts store's
// key) in the "locks" folder of the application's data folder; it goes with the returned
// object, and one left by a program that died is found stale and taken over.
//
// Nothing when another window holds it. A lock folder that cannot be made refuses nothing:
// the editor then works as it would without locks.
std::shared_ptr<QLockFile> holdDraft(const QString& editor, const QString& source);

} // namespace orvane::media

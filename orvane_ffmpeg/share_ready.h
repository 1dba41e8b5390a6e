#pragma once
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

namespace orvane::ffmpeg {

// Makes a finished video ready to share. Nothing needs doing on the desktop, so it gives its
// argument back; every finished video still passes through it, so a platform that must
// re-wrap videos has one place to do it.
QCoro::Task<QString> whatsappReady(QString path);

// The process-wide share-ready hook: the program's entry stores whatsappReady here at start;
// tests may store another. Unset, it is whatsappReady.
using ShareReadyHook = std::function<QCoro::Task<QString>(QString)>;
void setShareReadyHook(ShareReadyHook hook);

// The one way every finished video is made ready: through the hook.
QCoro::Task<QString> shareReady(QString path);

} // namespace orvane::ffmpeg

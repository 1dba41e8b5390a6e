#pragma once
// The sound editor, as the rest of the program sees it: open it on a sound, get the finished
// sound back.
#include "orvane_edit/edit_result.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace orvane::audio {

// Stores a finished sound as a new sound of the user's; throws with a sentence on failure.
using KeepAsNew = std::function<QCoro::Task<>(QString path)>;

// Opens the sound editor on `path` over the page that holds `context` and completes with the
// finished sound's path (the source itself when nothing changed), or nothing after Back. The
// draft and the work folder stay until the caller has stored the sound and calls `stored()`.
QCoro::Task<std::optional<edit::EditResult<QString>>>
editAudioRecording(const QWidget* context, QString path, KeepAsNew keepAsNew = {});

// Forgets the draft and the work folder of the editor on `source`: the edit is stored.
QCoro::Task<> forgetAudioEdit(QString source);

} // namespace orvane::audio

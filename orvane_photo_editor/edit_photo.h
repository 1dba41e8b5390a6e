#pragma once
#include "orvane_edit/edit_result.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <optional>

class QWidget;

namespace orvane::photo {

// Opens the photo editor on the encoded picture `bytes` over the page that holds `context`, and
// completes when it closes with the edited photo (JPEG bytes), or nothing when the user left
// without finishing. The editor keeps no draft, so storing the result frees nothing.
QCoro::Task<std::optional<edit::EditResult<QByteArray>>> editPhoto(const QWidget* context,
                                                                   QByteArray bytes);

} // namespace orvane::photo

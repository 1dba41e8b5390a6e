#pragma once
#include <QLoggingCategory>

namespace orvane::media {

// Diagnostic lines of saving and drafts ("drafts: ...", "save to gallery: ..."); never shown
// to the user.
Q_DECLARE_LOGGING_CATEGORY(lcMedia)

} // namespace orvane::media

/*
 * Declares lcSound so that several source files can log to it.
 */
#pragma once
#include <QLoggingCategory>

namespace orvane::audio {
Q_DECLARE_LOGGING_CATEGORY(lcSound)
}

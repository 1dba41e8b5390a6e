#pragma once
#include <QString>

namespace orvane::ffmpeg {

// "camera" under the temporary folder, created with its parents when missing. It may be
// deleted between runs; every name made here brings it back.
QString workFolder();

// A new path in the work folder: "<ms since 1970>-<counter>.<extension>". The counter lasts
// for the process, so two names asked for in one millisecond still differ. The file is not
// created; the run that writes it does.
QString fresh(const QString& extension);

// A path as an FFmpeg argument: relative paths become absolute, so a name that starts with
// "-" is never read as an option and one with a ":" never as a protocol.
QString mediaArg(const QString& path);

} // namespace orvane::ffmpeg

/*
 * Reads a sound and prints its channels, length, number of peaks and highest peak as one line of
 * JSON, for scripts to parse.
 */
#include "cli/command.h"
#include "cli/command_files.h"
#include "orvane_audio_editor/core/audio_wav.h"
#include "orvane_ffmpeg/camera_media_exception.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace orvane::cli {

// The same reading the sound editor draws its waveform from.
QCoro::Task<int> peaksCommand(const QStringList& arguments, CommandIo& io) {
    // No output is passed, as the result goes to io.out, so only the input is checked.
    if (const auto refused = checkFiles(io, QStringList() << arguments.at(0)))
        co_return *refused;
    audio::SoundWav wav;
    try {
        QCoro::Task<audio::SoundWav> reading = audio::SoundWav::read(arguments.at(0));
        wav = co_await std::move(reading);
    } catch (const ffmpeg::CameraMediaException& e) {
        io.err << e.message() << '\n';
        co_return Failed;
    }
    // Starting from 0 means a sound without peaks reports 0.
    float maxPeak = 0;
    for (const float peak : wav.peaks)
        maxPeak = std::max(maxPeak, peak);
    // The ordered kind keeps the keys in the order they are set here; the plain json type would
    // sort them by name.
    nlohmann::ordered_json result;
    result["channels"] = wav.channels;
    result["lengthMs"] = wav.length.count();
    result["peakCount"] = wav.peaks.size();
    result["maxPeak"] = maxPeak;
    io.out << QString::fromStdString(result.dump()) << '\n';
    co_return Done;
}

} // namespace orvane::cli

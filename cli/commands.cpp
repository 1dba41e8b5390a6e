#include "cli/command.h"

namespace orvane::cli {

// One handler per command, each in its own <name>_command.cpp. A new command is one line here
// and one file.
QCoro::Task<int> probeCommand(const QStringList& arguments, CommandIo& io);
QCoro::Task<int> frameCommand(const QStringList& arguments, CommandIo& io);
QCoro::Task<int> peaksCommand(const QStringList& arguments, CommandIo& io);
QCoro::Task<int> soundCommand(const QStringList& arguments, CommandIo& io);
QCoro::Task<int> finishSoundCommand(const QStringList& arguments, CommandIo& io);
QCoro::Task<int> trimCommand(const QStringList& arguments, CommandIo& io);
QCoro::Task<int> captionsCommand(const QStringList& arguments, CommandIo& io);
QCoro::Task<int> exportCommand(const QStringList& arguments, CommandIo& io);
QCoro::Task<int> slideshowCommand(const QStringList& arguments, CommandIo& io);
QCoro::Task<int> downloadCommand(const QStringList& arguments, CommandIo& io);
QCoro::Task<int> photoCommand(const QStringList& arguments, CommandIo& io);
QCoro::Task<int> videoEditCommand(const QStringList& arguments, CommandIo& io);

const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"probe", "FILE",
         "Prints what FILE holds as one JSON object: duration (seconds), hasVideo, hasAudio, "
         "width and height as shown (null without a picture) and sampleRate (null without "
         "sound).",
         1, 1, probeCommand},
        {"frame", "VIDEO MS OUT.png",
         "Writes the frame the player shows at MS milliseconds into VIDEO to OUT.png, at the "
         "picture's own size with its rotation applied.",
         3, 3, frameCommand},
        {"peaks", "FILE.wav",
         "Reads a 16-bit WAV as the sound editor draws it and prints one JSON object: channels, "
         "lengthMs, peakCount (one peak per 10 ms) and maxPeak (0 to 1).",
         1, 1, peaksCommand},
        {"sound", "IN OUT.wav STEP",
         "Makes one edit step of the sound editor on IN and writes OUT.wav (16-bit, 44100 Hz). "
         "STEP is delete A B, keep A B, silence A B, insert-silence P N, paste A B OTHER or "
         "effect A B NAME [VALUE], times in milliseconds; paste A B OTHER puts the sound file "
         "OTHER in place of A to B (A = B: in at A). NAME is fade-in, fade-out, normalize, "
         "gain DB (-20 to 20), even-out, reduce-noise, reduce-noise-strong, remove-rumble, "
         "remove-hiss, clearer-voice, bass-treble BASS,TREBLE (-12 to 12 dB each), speed FACTOR "
         "(0.5 to 2, pitch kept), echo, room, reverse, remove-pauses, or mono (the whole sound).",
         5, 7, soundCommand},
        {"finish-sound", "IN OUT.m4a [OPTIONS]",
         "Writes IN from --from MS to --to MS (default: all of it) as AAC with the sound "
         "editor's --volume V (0.1 to 3), --speed S (0.5 to 2), --keep-pitch yes|no (yes: "
         "the pitch stays as recorded) and --semitones N (-12 to 12).",
         2, 14, finishSoundCommand},
        {"trim", "VIDEO OUT.mp4 START_MS END_MS [--mute]",
         "Cuts VIDEO to the span from START_MS to END_MS milliseconds without re-encoding "
         "(--mute leaves the sound out), writes it to OUT.mp4 and prints its path.",
         4, 6, trimCommand},
        {"captions", "VIDEO LINES.json [--from MS] [--to MS]",
         "Burns the lines of LINES.json (a JSON array of {\"start\": ms, \"end\": ms, "
         "\"text\": ...}) into VIDEO, which holds the span --from..--to of the lines' source, "
         "shows progress on standard error and prints the new file's path.",
         2, 6, captionsCommand, true},
        {"export", "PROJECT.json OUT.mp4|OUT.mp3",
         "Exports a timeline project kept in its JSON form as a video with every sound mixed in "
         "(.mp4) or as the sound alone (.mp3), shows progress on standard error, then prints the "
         "file's path and how the finished file compares with the plan.",
         2, 2, exportCommand},
        {"slideshow", "OUT.mp4 PHOTO SECONDS [PHOTO SECONDS ...]",
         "Makes a 1280x720 video that shows each photo for its SECONDS (0.2 to 14400), fitted on "
         "black, in the order given, and prints its path.",
         3, 401, slideshowCommand},
        {"download", "URL",
         "Downloads a video or sound from an http or https link into the temporary folder, shows "
         "progress on standard error and prints the file's path.",
         1, 1, downloadCommand},
        {"photo",
         "IN OUT.jpg [--crop L T R B] [--turns N] [--flip] [--tilt DEG] [--text WORDS X Y]",
         "Renders IN as the photo editor's Done does (upright, at most 2000 x 2000, JPEG quality "
         "90 4:4:4) with a crop (fractions of the picture as shown), quarter turns clockwise, a "
         "mirror, a tilt and white words centred at X Y (fractions of the result), and prints "
         "the result's size as JSON.",
         2, 40, photoCommand, true},
        {"video-edit", "VIDEO DRAFT.json OUT.mp4 [--format mpeg4|h264]",
         "Runs the video editor's Done on VIDEO with the choices of DRAFT.json (the editor's "
         "draft document: trim, mirror, turns, crop, words, song, captions) and writes OUT.mp4.",
         3, 5, videoEditCommand, true},
    };
    return table;
}

} // namespace orvane::cli

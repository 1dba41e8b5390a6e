/*
 * Builds the table that ties a command word to its argument form, its help text, the least and
 * most arguments it takes, and the coroutine that does the work. A handler gets the words after
 * the command name, so for probe arguments.at(0) is FILE, and it writes its answer to io.out and
 * its complaints to io.err. The task it returns ends with the exit status.
 */
#include "cli/command.h"

namespace orvane::cli {

// The commands that run on Qt Core alone, each in its own <name>_command.cpp. A new command that
// neither draws, downloads nor reads a project is one line here and one file; the others go in
// commands.cpp.
QCoro::Task<int> probeCommand(const QStringList& arguments, CommandIo& io);
QCoro::Task<int> peaksCommand(const QStringList& arguments, CommandIo& io);
// The table's 5 to 7 arguments are IN, OUT and a step of 3 to 5 words: "delete A B" makes 5 in
// all, "effect A B gain 3" makes 7. The exact count for each step is checked in readStep.
QCoro::Task<int> soundCommand(const QStringList& arguments, CommandIo& io);
// The upper limit of 14 is the two files plus six options, each followed by its value.
QCoro::Task<int> finishSoundCommand(const QStringList& arguments, CommandIo& io);
QCoro::Task<int> trimCommand(const QStringList& arguments, CommandIo& io);

const std::vector<Command>& quickCommands() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid across a command's suspensions. The ranges in the help texts are plain words: the
    // handlers enforce their own, such as 20 dB for gain in effectFilter, so a changed limit must
    // be changed in both places.
    static const std::vector<Command> table = {
        {"probe", "FILE",
         "Prints what FILE holds as one JSON object: duration (seconds), hasVideo, hasAudio, "
         "width and height as shown (null without a picture) and sampleRate (null without "
         "sound). A photo gives its size as shown (EXIF orientation applied) and a null "
         "duration.",
         1, 1, probeCommand},
        {"peaks", "FILE.wav",
         "Reads a 16-bit WAV as the sound editor draws it and prints one JSON object: channels, "
         "lengthMs, peakCount (one peak per 10 ms) and maxPeak (0 to 1).",
         1, 1, peaksCommand},
        {"sound", "IN OUT.wav STEP",
         "Makes one edit step of the sound editor on IN and writes OUT.wav (16-bit, 44100 Hz). "
         "STEP is delete A B, keep A B, silence A B, insert-silence P N, paste A B OTHER or "
         "effect A B NAME [VALUE], times as milliseconds (1500), seconds (1.5s) or a clock "
         "(0:01.5), END for the sound's end (a span past it is refused); paste A B OTHER puts the "
         "sound file "
         "OTHER in place of A to B (A = B: in at A). NAME is fade-in, fade-out, normalize, "
         "gain DB (-20 to 20; a gain that would clip is refused with the most that fits), "
         "even-out, reduce-noise, reduce-noise-strong, remove-rumble, "
         "remove-hiss, clearer-voice, bass-treble BASS,TREBLE (-12 to 12 dB each), speed FACTOR "
         "(0.5 to 2, pitch kept), echo, room, reverse, remove-pauses, loudness TARGET (LUFS from "
         "-50 to -5: measured, then one gain with true peaks under -1 dBTP; prints what the "
         "result measures), or mono (the whole sound).",
         5, 7, soundCommand},
        {"finish-sound", "IN OUT.m4a [OPTIONS]",
         "Writes IN from --from TIME to --to TIME (default: all of it) as AAC with the sound "
         "editor's --volume V (0.1 to 3), --speed S (0.5 to 2), --keep-pitch yes|no (yes: "
         "the pitch stays as recorded) and --semitones N (-12 to 12).",
         2, 14, finishSoundCommand},
        {"trim", "VIDEO OUT.mp4 START END [--mute]",
         "Cuts VIDEO to the frames shown from START to END (milliseconds, 1.5s or 1:30), "
         "copying the streams where that is exact and re-encoding the picture where not "
         "(--mute leaves the sound out), writes it to OUT.mp4 and prints its path.",
         4, 6, trimCommand},
    };
    return table;
}

} // namespace orvane::cli

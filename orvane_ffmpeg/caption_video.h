#pragma once
#include "orvane_ffmpeg/video_operations.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace orvane::ffmpeg {

// One caption: shown from `start` to `end`, measured from the start of the video it goes on.
struct CaptionLine {
    TimeMs start{0};
    TimeMs end{0};
    QString text;

    bool operator==(const CaptionLine&) const = default;
};

// How far a long job has got (0..1) and what it is doing, for a progress bar and its label.
using CaptionProgress = std::function<void(double fraction, const QString& label)>;
// Completes with the TGA bytes of the caption strip showing `text` (an empty text gives the
// empty strip).
using CaptionPictureMaker = std::function<QCoro::Task<QByteArray>(QString text)>;

// Burns `lines` into the picture of the video at `path`, with each strip's top edge at `top`,
// and completes with the new video (the source's sound and metadata copied unchanged). The
// picture is kept, as it is written, in one-minute pieces in a work folder named after the job
// until the whole video is done, so running the same job again after a failure or a cancel
// goes on from the minutes it did not finish. The minutes are independent, so on a machine
// with cores to spare they are made by `sideBySide` runs at once (0: as many as the machine's
// cores suit, captions::runsSideBySide), each over its own stretch of minutes; one run makes
// them in a single pass. Either way the pieces hold the same frames. Throws
// CameraMediaException with the sentence for the user.
QCoro::Task<QString> captionVideo(QString path, std::vector<CaptionLine> lines,
                                  CaptionProgress onProgress, CaptionPictureMaker pictureOf,
                                  int top, int sideBySide = 0);

// The rules a caption job follows, each testable on its own.
namespace captions {

inline constexpr TimeMs pieceLength{60000};

// 64-bit FNV-1a of the text's UTF-8 bytes, as signed hexadecimal ("-1a2b" for a negative value).
QString fingerprint(const QString& text);

// The text the job's fingerprint is made from.
QString jobText(const QString& path, qint64 size, qint64 modifiedMs, int top,
                const std::vector<CaptionLine>& lines);

// The one-minute pieces of a video `length` long: start and length of each.
struct Piece {
    TimeMs start{0};
    TimeMs length{0};
};
std::vector<Piece> pieces(TimeMs length);

// How many runs make `minutes` unfinished minutes side by side on a machine of `cores`: one
// below four cores, where a single pass already keeps them busy and a second would only take
// turns with it; else one a core but one, at most six (each holds its own decoder and encoder
// in memory), and never more than there are minutes.
int runsSideBySide(int cores, int minutes);

// The stretches of minutes that `runs` runs make side by side, given which minutes are
// finished: consecutive unfinished minutes, none longer than an even share of them, a
// stretch split evenly where it is longer.
struct MinuteRun {
    int first = 0;
    int count = 0;

    bool operator==(const MinuteRun&) const = default;
};
std::vector<MinuteRun> minuteRuns(const std::vector<bool>& finished, int runs);

// The lines that show during start..end, their times made relative to `start` and cut to the
// piece.
std::vector<CaptionLine> linesOfPiece(const std::vector<CaptionLine>& lines, TimeMs start,
                                      TimeMs end);

// What the overlay shows, in order: line `line` of the piece or the blank strip (no line), for
// `duration` (none for the closing entry). A line is shown from when the one before it ends at
// the earliest; one wholly covered by earlier lines is left out.
struct StripShow {
    std::optional<int> line;
    std::optional<TimeMs> duration;

    bool operator==(const StripShow&) const = default;
};
std::vector<StripShow> stripSchedule(const std::vector<CaptionLine>& pieceLines);

// An FFmpeg concat list: "file '<path>'" per entry, each followed by "duration <seconds>" when
// it has one.
struct ConcatEntry {
    QString path;
    std::optional<TimeMs> duration;
};
QByteArray concatList(const std::vector<ConcatEntry>& entries);

// The label of piece `index` of `count`, with the time left judged from the pieces made in this
// run (`made`, oldest first).
QString pieceLabel(int index, int count, const std::vector<TimeMs>& made);

} // namespace captions

} // namespace orvane::ffmpeg

// Caption lines as kept in drafts and handed to the captions command: any JSON gives lines
// that, cut to a span and to one-minute pieces, show only inside their piece, in order, each
// for a positive time.
#include "orvane_ffmpeg/caption_video.h"
#include "orvane_media/burn_captions.h"
#include "orvane_media/timed_words.h"

#include <cstdlib>

using namespace orvane;
using std::chrono::milliseconds;

namespace {

void checkPieces(const std::vector<ffmpeg::CaptionLine>& lines, milliseconds length) {
    for (const ffmpeg::captions::Piece& piece : ffmpeg::captions::pieces(length)) {
        const auto pieceLines =
            ffmpeg::captions::linesOfPiece(lines, piece.start, piece.start + piece.length);
        for (const ffmpeg::CaptionLine& line : pieceLines)
            if (line.start < milliseconds(0) || line.start >= line.end || line.end > piece.length)
                std::abort();
        const auto shows = ffmpeg::captions::stripSchedule(pieceLines);
        // The last two entries are the blank strip after the last line.
        if (shows.size() < 2)
            std::abort();
        milliseconds shown{0};
        for (size_t k = 0; k + 2 < shows.size(); ++k) {
            const auto& show = shows[k];
            if (!show.duration || *show.duration <= milliseconds(0) ||
                (show.line && (*show.line < 0 || size_t(*show.line) >= pieceLines.size())))
                std::abort();
            shown += *show.duration;
        }
        if (shown > piece.length)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto json = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (json.is_discarded())
        return 0;
    const std::vector<ffmpeg::CaptionLine> lines = media::captionLinesFromJson(json);
    for (const ffmpeg::CaptionLine& line : lines)
        if (media::captionLineFromJson(media::toJson(line)) != line)
            std::abort();
    struct Span {
        milliseconds from;
        std::optional<milliseconds> to;
    };
    for (const Span span :
         {Span{milliseconds(0), std::nullopt}, Span{milliseconds(1500), milliseconds(61'000)}}) {
        const auto kept = media::captionLinesWithin(lines, span.from, span.to);
        for (const ffmpeg::CaptionLine& line : kept)
            if (line.start < milliseconds(0) || line.start >= line.end ||
                (span.to && line.end > *span.to - span.from) || line.text.trimmed().isEmpty())
                std::abort();
        checkPieces(kept, milliseconds(150'000));
    }
    return 0;
}

/*
 * Turns the editor's choices into a JSON draft and back. draftOf writes the document, and
 * readDraft starts from untouched choices and takes over each key by itself through the small
 * typed readers, so one bad value costs only itself. A song whose file is gone is left out while
 * reading, and goneSong then compares the document with that reading to learn its name. holdsSound
 * goes further and probes whether a song file contains an audio stream.
 */
#include "orvane_video_editor_minimal/core/video_edit_draft.h"

#include "orvane_ffmpeg/ffmpeg_runner.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace orvane::video {

using Json = media::DraftDocument;

namespace {

// A missing key, another type and a value that is not finite all give the fallback. The range is
// not checked here, so callers clamp where it matters.
double number(const Json& doc, const char* key, double fallback) {
    const auto it = doc.find(key);
    if (it == doc.end() || !it->is_number())
        return fallback;
    const double value = it->get<double>();
    return std::isfinite(value) ? value : fallback;
}

// This and isFalse are not opposites: for a missing or non-boolean value both answer false.
// Reading mute with isTrue therefore starts it off, and reading keepSound with !isFalse starts it
// on.
bool isTrue(const Json& doc, const char* key) {
    const auto it = doc.find(key);
    return it != doc.end() && it->is_boolean() && it->get<bool>();
}

bool isFalse(const Json& doc, const char* key) {
    const auto it = doc.find(key);
    return it != doc.end() && it->is_boolean() && !it->get<bool>();
}

// Nothing means missing or not a string, while an empty string is returned as such.
std::optional<QString> text(const Json& doc, const char* key) {
    const auto it = doc.find(key);
    if (it == doc.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Whole milliseconds of a real time; a draft may keep fractions from a slider.
TimeMs wholeMs(double ms) {
    // Halves go away from zero, so 1500.5 becomes 1501. The value must fit the integer type, which
    // is why readDraft clamps before it calls this.
    return TimeMs(std::llround(ms));
}

QColor argbColour(const Json& value) {
    if (value.is_number_unsigned())
        return QColor::fromRgba(QRgb(value.get<std::uint64_t>() & 0xFFFFFFFFu));
    // Colours written as signed numbers come here. The low 32 bits are the same either way: -65536
    // and 4294901760 are both 0xFFFF0000, opaque red. fromRgba is needed to keep the alpha part.
    if (value.is_number_integer())
        return QColor::fromRgba(QRgb(std::uint64_t(value.get<std::int64_t>()) & 0xFFFFFFFFu));
    return QColor::fromRgba(0xFFFFFFFFu);
}

std::optional<PictureWords> captionFrom(const Json& entry) {
    if (!entry.is_object())
        return std::nullopt;
    // Words are the one thing a caption cannot do without. Every other field has a start value, so
    // an entry with a bad size or colour is still kept.
    const std::optional<QString> words = text(entry, "text");
    if (!words)
        return std::nullopt;
    PictureWords caption;
    caption.choice.text = *words;
    const auto colour = entry.find("color");
    caption.choice.colour =
        colour != entry.end() ? argbColour(*colour) : QColor::fromRgba(0xFFFFFFFFu);
    caption.choice.boxed = isTrue(entry, "boxed");
    caption.choice.sizeFactor = number(entry, "size", 1.0);
    caption.position = QPointF(std::clamp(number(entry, "x", kNewWordsAt.x()), 0.0, 1.0),
                               std::clamp(number(entry, "y", kNewWordsAt.y()), 0.0, 1.0));
    return caption;
}

// [left, top, width, height] as fractions of the picture. Done cuts exactly this, so a crop
// that reaches past the picture or has no size is dropped rather than handed to ffmpeg, which
// would refuse the whole video. An edge a rounding past 1 is the edge.
std::optional<edit::CropRect> cropFrom(const Json& crop) {
    // Size and types are checked before any element is read, because get<double> throws on a value
    // that is not a number.
    if (!crop.is_array() || crop.size() != 4 ||
        !std::all_of(crop.begin(), crop.end(), [](const Json& v) { return v.is_number(); }))
        return std::nullopt;
    const double l = crop[0].get<double>();
    const double t = crop[1].get<double>();
    const double r = l + crop[2].get<double>();
    const double b = t + crop[3].get<double>();
    constexpr double rounding = 1e-9;
    // Written as a negated whole so that a NaN, which fails every comparison, also drops the crop.
    // [0.5, 0, 0.5, 1] has its right edge at 1 and is kept; [0.5, 0, 0.6, 1] reaches 1.1 and is
    // dropped.
    if (!(l >= 0 && t >= 0 && r > l && b > t && r <= 1 + rounding && b <= 1 + rounding))
        return std::nullopt;
    return edit::CropRect{l, t, std::min(r, 1.0), std::min(b, 1.0)};
}

} // namespace

std::optional<media::DraftDocument> draftOf(const VideoEditChoices& c) {
    if (!c.trim)
        return std::nullopt;
    Json doc = Json::object();
    doc["start"] = double(c.trim->start.count());
    doc["end"] = double(c.trim->end.count());
    doc["mute"] = c.mute;
    doc["mirror"] = mirrorName(c.mirror).toStdString();
    doc["turns"] = c.turns;
    // The draft holds left, top, width and height, while CropRect holds edges. cropFrom adds them
    // up again.
    if (c.crop)
        doc["crop"] = Json::array({c.crop->left, c.crop->top, c.crop->width(), c.crop->height()});
    if (c.song)
        doc["song"] = c.song->toStdString();
    doc["songName"] = c.songName.toStdString();
    doc["keepSound"] = c.keepSound;
    doc["songVolume"] = c.songVolume;
    Json captions = Json::array();
    for (const PictureWords& caption : c.captions) {
        Json entry = Json::object();
        entry["text"] = caption.choice.text.toStdString();
        // The unsigned type keeps an opaque colour positive in the document, where the alpha bits
        // would make a signed number negative.
        entry["color"] = std::uint32_t(caption.choice.colour.rgba());
        entry["boxed"] = caption.choice.boxed;
        entry["size"] = caption.choice.sizeFactor;
        entry["x"] = caption.position.x();
        entry["y"] = caption.position.y();
        captions.push_back(std::move(entry));
    }
    doc["captions"] = std::move(captions);
    // An empty list is still written, as [], so that it stays apart from no list at all.
    if (c.spoken) {
        Json spoken = Json::array();
        for (const ffmpeg::CaptionLine& line : *c.spoken)
            spoken.push_back(media::toJson(line));
        doc["spoken"] = std::move(spoken);
    }
    return doc;
}

std::optional<QString> goneSong(const Json& doc, const VideoEditChoices& read) {
    if (read.song || !doc.is_object())
        return std::nullopt;
    const std::optional<QString> song = text(doc, "song");
    if (!song)
        return std::nullopt;
    const QString name = text(doc, "songName").value_or(QString());
    // A draft without a name for "/music/a.mp3" gives "a.mp3".
    return name.isEmpty() ? QFileInfo(*song).fileName() : name;
}

// The path is taken by value because the coroutine is suspended while probing, and a reference
// could outlive the caller's string.
QCoro::Task<bool> holdsSound(QString path) {
    try {
        auto probing = ffmpeg::FFmpegRunner::instance().probe(path);
        const std::optional<ffmpeg::MediaInformation> info = co_await std::move(probing);
        co_return info && info->firstStream(QStringLiteral("audio")) != nullptr;
    } catch (const std::exception&) {
        // ffprobe could not be started: that says nothing about the song.
        co_return true;
    }
}

QString unplayableSongText(const QString& name) {
    return QStringLiteral("The song \u201c%1\u201d cannot be played: its file is no longer a "
                          "sound. Choose another song or remove it.")
        .arg(name);
}

VideoEditChoices readDraft(const Json& doc, TimeMs length) {
    return readDraft(doc, length, [](const QString& path) { return QFileInfo::exists(path); });
}

VideoEditChoices readDraft(const Json& doc, TimeMs length, const FileExists& exists) {
    VideoEditChoices c;
    const TimeMs whole = std::max(TimeMs(0), length);
    c.trim = TimeSpan{TimeMs(0), whole};
    if (!doc.is_object())
        return c;

    // Held within the video as reals first, so a wild number never reaches the rounding.
    const double wholeReal = double(whole.count());
    const TimeMs start = wholeMs(std::clamp(number(doc, "start", 0), 0.0, wholeReal));
    // The end is held at or after the start, so a draft with start 8000 and end 6000 in a 10000 ms
    // video gives an empty span at 8000. The start was clamped to the video first, so the bounds
    // of this clamp are in order.
    const TimeMs end = std::clamp(
        wholeMs(std::clamp(number(doc, "end", wholeReal), 0.0, wholeReal)), start, whole);
    c.trim = TimeSpan{start, end};

    c.song = text(doc, "song");
    // Must come before songName is read, since the name is kept only together with a song.
    if (c.song && !exists(*c.song))
        c.song.reset();

    c.mute = isTrue(doc, "mute");
    c.mirror = mirrorFromName(text(doc, "mirror").value_or(QString())).value_or(Mirror::none);
    if (const auto turns = doc.find("turns"); turns != doc.end() && turns->is_number_integer()) {
        // Only the lowest two bits count: 5 quarter turns are one.
        const std::int64_t value = turns->is_number_unsigned()
                                       ? std::int64_t(turns->get<std::uint64_t>() & 3u)
                                       : turns->get<std::int64_t>();
        // Negative values wrap as well: -1 & 3 is 3, one quarter to the left. The unsigned case is
        // masked before the cast because it may not fit a signed number.
        c.turns = int(value & 3);
    }
    if (const auto crop = doc.find("crop"); crop != doc.end())
        c.crop = cropFrom(*crop);
    c.songName = c.song ? text(doc, "songName").value_or(QString()) : QString();
    c.keepSound = !isFalse(doc, "keepSound");
    c.songVolume = std::clamp(number(doc, "songVolume", 1.0), 0.0, 1.0);
    if (const auto captions = doc.find("captions"); captions != doc.end() && captions->is_array()) {
        for (const Json& entry : *captions)
            if (auto caption = captionFrom(entry))
                c.captions.push_back(std::move(*caption));
    }
    if (const auto spoken = doc.find("spoken"); spoken != doc.end() && spoken->is_array())
        c.spoken = media::captionLinesFromJson(*spoken);
    return c;
}

} // namespace orvane::video

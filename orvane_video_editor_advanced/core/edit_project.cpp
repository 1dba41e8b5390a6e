/*
 * Holds an editing project (a video, overlays, sounds and cuts), does its timeline arithmetic and
 * converts it to and from JSON. Tracks and cuts are shared pointers: tracks(), onLayer() and
 * lengthMismatch() hand out the project's own objects, so changing those changes the project,
 * while copying a project clones them. Cuts are stored as entered, and keptCuts() limits and
 * merges them for savedLength(). Reading drops unusable elements one by one, then repairs layers
 * and ids so that editing can go on from there.
 */
#include "orvane_video_editor_advanced/core/edit_project.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace orvane::timeline {

namespace {

// All three are in seconds: the floor for setPlayLength(), the distance from the file's length
// that counts as unchanged, and the smallest difference lengthMismatch() reports.
constexpr double shortestPlayLength = 0.2;
constexpr double sameLength = 0.01;
constexpr double markedMismatch = 0.75;
// Ids and layers beyond these come only from a hand-made document; they are renumbered so the
// counter can never run over.
constexpr qint64 largestId = qint64(1) << 53;
// A million fits an int, so the cast in readTrack() loses nothing and newLayer() has room to add
// one.
constexpr qint64 largestLayer = 1000000;

// Clones the track itself, not just the pointer; null stays null.
TrackPtr copyOf(const TrackPtr& track) {
    return track ? std::make_shared<EditTrack>(*track) : nullptr;
}

// A non-finite real cannot be stored (JSON would write null and lose the track on reading).
double stored(double value) {
    // Zero is a number that readTrack() accepts, so a track with a damaged length survives saving
    // and loading.
    return std::isfinite(value) ? value : 0.0;
}

// Whole numbers are accepted as well. A missing field, a JSON null and a wrong type all give
// nothing, which lets callers pick a default with value_or().
std::optional<double> number(const ProjectJson* value) {
    if (!value || !value->is_number())
        return std::nullopt;
    const double v = value->get<double>();
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

// An integer within [low, high]; an integer outside counts as no integer at all.
std::optional<qint64> integer(const ProjectJson* value, qint64 low, qint64 high) {
    if (!value || !value->is_number_integer())
        return std::nullopt;
    // Large unsigned values do not fit a signed 64-bit integer, so they are compared as unsigned
    // before being converted.
    if (value->is_number_unsigned()) {
        const auto v = value->get<std::uint64_t>();
        if (v > std::uint64_t(high))
            return std::nullopt;
        return qint64(v);
    }
    const auto v = value->get<std::int64_t>();
    if (v < low || v > high)
        return std::nullopt;
    return v;
}

// The pointer leads into `object` and lasts only as long as that stays alive and unchanged. A key
// that holds null gives a pointer to the null value, not nullptr.
const ProjectJson* field(const ProjectJson& object, const char* key) {
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<QString> text(const ProjectJson* value) {
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

// An absent value is written as null, which number() turns back into an absent one.
ProjectJson optionalReal(const std::optional<double>& value) {
    return value ? ProjectJson(stored(*value)) : ProjectJson(nullptr);
}

ProjectJson trackJson(const EditTrack& t) {
    ProjectJson j;
    j["id"] = t.id;
    j["kind"] = t.kind == TrackKind::video ? "video" : "audio";
    j["path"] = t.path.toStdString();
    j["name"] = t.name.toStdString();
    j["length"] = stored(t.length);
    j["start"] = stored(t.start);
    j["volume"] = stored(t.volume);
    j["trimmedTo"] = optionalReal(t.trimmedTo);
    j["extendedTo"] = optionalReal(t.extendedTo);
    j["linked"] = t.linked;
    j["isStill"] = t.isStill;
    // Opacity and layer are written only when they differ from 1 and 0, the defaults readTrack()
    // puts back.
    if (t.opacity < 1)
        j["opacity"] = stored(t.opacity);
    if (t.layer != 0)
        j["layer"] = t.layer;
    return j;
}

// Nothing unless the element has a whole-number id, texts for path and name, a number for
// length and a known kind; everything else falls back to its default.
TrackPtr readTrack(const ProjectJson& element) {
    if (!element.is_object())
        return nullptr;
    const ProjectJson* idField = field(element, "id");
    const auto path = text(field(element, "path"));
    const auto name = text(field(element, "name"));
    const auto length = number(field(element, "length"));
    const auto kind = text(field(element, "kind"));
    if (!idField || !idField->is_number_integer() || !path || !name || !length || !kind ||
        (*kind != QLatin1String("video") && *kind != QLatin1String("audio")))
        return nullptr;
    auto track = std::make_shared<EditTrack>();
    // An id out of range reads as 0 and is renumbered with the duplicates.
    track->id = integer(idField, 1, largestId).value_or(0);
    track->kind = *kind == QLatin1String("video") ? TrackKind::video : TrackKind::audio;
    track->path = *path;
    track->name = *name;
    track->length = *length;
    track->start = number(field(element, "start")).value_or(0.0);
    track->volume = number(field(element, "volume")).value_or(1.0);
    track->trimmedTo = number(field(element, "trimmedTo"));
    track->extendedTo = number(field(element, "extendedTo"));
    const ProjectJson* linked = field(element, "linked");
    // The type is checked first because get<bool>() throws on anything but a boolean.
    track->linked = linked && linked->is_boolean() && linked->get<bool>();
    const ProjectJson* still = field(element, "isStill");
    track->isStill = still && still->is_boolean() && still->get<bool>();
    track->opacity = std::clamp(number(field(element, "opacity")).value_or(1.0), 0.0, 1.0);
    track->layer = int(integer(field(element, "layer"), -largestLayer, largestLayer).value_or(0));
    return track;
}

std::vector<TrackPtr> readTracks(const ProjectJson* list, const FileTest& exists) {
    std::vector<TrackPtr> kept;
    if (!list || !list->is_array())
        return kept;
    // One unreadable element, or one whose file fails the test, is left out without losing the
    // others.
    for (const auto& element : *list)
        if (TrackPtr track = readTrack(element); track && exists(track->path))
            kept.push_back(std::move(track));
    return kept;
}

} // namespace

// Rounds to the nearest millisecond: 0.0416 s is 41.6 ms and becomes 42. The argument must be
// finite, as llround has no defined result otherwise.
edit::TimeMs timeOf(double seconds) {
    return edit::TimeMs(std::llround(seconds * 1000.0));
}

// An extension wins over a trim when both are set, so code that sets a trim has to clear the
// extension.
double EditTrack::playLength() const {
    if (extendedTo)
        return *extendedTo;
    if (trimmedTo)
        return *trimmedTo;
    return length;
}

void EditTrack::setPlayLength(double seconds) {
    if (!std::isfinite(seconds))
        return;
    const double wanted = std::max(seconds, shortestPlayLength);
    // For a still the length itself is rewritten, which leaves nothing to trim or extend.
    if (isStill) {
        length = wanted;
        trimmedTo.reset();
        extendedTo.reset();
        return;
    }
    // At most one of the two values remains. With a length of 10, asking for 10.005 clears both,
    // 12 sets extendedTo, 4 sets trimmedTo, and 0.05 is first raised to 0.2 and then set as a
    // trim.
    if (std::abs(wanted - length) < sameLength) {
        trimmedTo.reset();
        extendedTo.reset();
    } else if (wanted >= length) {
        extendedTo = wanted;
        trimmedTo.reset();
    } else {
        trimmedTo = wanted;
        extendedTo.reset();
    }
}

// Edits to the copy never reach the original, since each track and cut is cloned. The id counter
// comes along, so both projects go on numbering from the same point. Entries in `cuts` must not be
// null, as they are dereferenced here.
EditProject::EditProject(const EditProject& other)
    : video(copyOf(other.video)), ids(other.ids), crop(other.crop) {
    for (const auto& t : other.audio)
        audio.push_back(copyOf(t));
    for (const auto& t : other.overlays)
        overlays.push_back(copyOf(t));
    for (const auto& c : other.cuts)
        cuts.push_back(std::make_shared<TrimSection>(*c));
}

EditProject& EditProject::operator=(const EditProject& other) {
    if (this != &other)
        *this = EditProject(other);
    return *this;
}

// The order is video, overlays, audio. fromJson() relies on it when ids clash: the earlier track
// keeps its id.
std::vector<TrackPtr> EditProject::tracks() const {
    std::vector<TrackPtr> all;
    all.reserve(1 + overlays.size() + audio.size());
    if (video)
        all.push_back(video);
    all.insert(all.end(), overlays.begin(), overlays.end());
    all.insert(all.end(), audio.begin(), audio.end());
    return all;
}

bool EditProject::isEmpty() const {
    return !video && audio.empty() && overlays.empty();
}

double EditProject::origin() const {
    bool any = false;
    double earliest = 0;
    for (const auto& t : tracks()) {
        // The first track sets the value, so that the initial 0 does not compete: starts of 5 and
        // 8 give 5. Without tracks the result is 0.
        earliest = any ? std::min(earliest, t->start) : t->start;
        any = true;
    }
    return earliest;
}

double EditProject::endTime() const {
    bool any = false;
    double latest = 0;
    for (const auto& t : tracks()) {
        // As in origin(), the first track replaces the initial 0, which matters when every track
        // ends before zero.
        latest = any ? std::max(latest, t->end()) : t->end();
        any = true;
    }
    return latest;
}

// Each layer number in use appears once, in ascending order, gaps included. newLayer(),
// tidyLayers() and moveLayer() depend on that order.
std::vector<int> EditProject::layers() const {
    std::set<int> distinct;
    for (const auto& o : overlays)
        distinct.insert(o->layer);
    return {distinct.begin(), distinct.end()};
}

int EditProject::newLayer() const {
    const auto all = layers();
    // One above the highest in use, gaps or not: layers 1 and 4 give 5.
    return all.empty() ? 1 : all.back() + 1;
}

qint64 EditProject::nextId() {
    // `ids` holds the last number given out, so the first id of a fresh counter is 1 and 0 never
    // names a track.
    return ++ids;
}

TrackPtr EditProject::addVideoSound(const EditTrack& source) {
    auto sound = std::make_shared<EditTrack>();
    sound->id = nextId();
    sound->kind = TrackKind::audio;
    sound->path = source.path;
    sound->name = QStringLiteral("Sound of ") + source.name;
    sound->length = source.length;
    sound->start = source.start;
    // Linked sounds are the ones moveVideo() carries along.
    sound->linked = true;
    audio.push_back(sound);
    return sound;
}

SectionPtr EditProject::addCut(double at) {
    const double first = origin();
    const double last = endTime();
    // A new cut is as long as the project, but at least 0.5 s and at most 3 s.
    const double length = std::clamp(last - first, 0.5, 3.0);
    // The start is held back so the cut ends within the project: on 0 to 10, asking for 9 gives 7
    // to 10. The max keeps the bounds of the clamp below in order when the project is shorter than
    // the cut, as with 0 to 0.3, where the cut starts at 0 and runs to 0.5.
    const double latestStart = std::max(last - length, first);
    const double start = std::isfinite(at) ? std::clamp(at, first, latestStart) : first;
    auto section = std::make_shared<TrimSection>(TrimSection{start, start + length});
    cuts.push_back(section);
    return section;
}

std::vector<TrimSection> EditProject::keptCuts() const {
    const double first = origin();
    const double last = endTime();
    std::vector<TrimSection> inside;
    for (const auto& c : cuts) {
        // Cuts are limited to the project's present extent; one that lies outside it or runs
        // backwards ends up with no length and is dropped. The stored cuts stay as they are, so
        // they count in full again if the project grows.
        const TrimSection s{std::max(c->start, first), std::min(c->end, last)};
        if (s.end > s.start)
            inside.push_back(s);
    }
    std::stable_sort(inside.begin(), inside.end(),
                     [](const TrimSection& a, const TrimSection& b) { return a.start < b.start; });
    std::vector<TrimSection> merged;
    for (const auto& s : inside) {
        // Sorting by start makes it enough to compare with the last merged section. Touching cuts
        // join as well, and the max covers a cut lying wholly inside another: 1 to 3, 3 to 5 and 4
        // to 4.5 give 1 to 5.
        if (!merged.empty() && s.start <= merged.back().end)
            merged.back().end = std::max(merged.back().end, s.end);
        else
            merged.push_back(s);
    }
    return merged;
}

double EditProject::savedLength() const {
    double cut = 0;
    // Merged cuts are summed so that an overlap counts once: with a span of 10, cuts 1 to 4 and 3
    // to 5 remove 4 and leave 6.
    for (const auto& s : keptCuts())
        cut += s.end - s.start;
    return std::max(0.0, span() - cut);
}

std::optional<LengthPair> EditProject::lengthMismatch(const TrackPtr& track) const {
    if (!video || !track || track->kind != TrackKind::audio)
        return std::nullopt;
    const double d = track->playLength() - video->playLength();
    // Differences under 0.75 s are not reported; exactly 0.75 is.
    if (d == 0 || std::abs(d) < markedMismatch)
        return std::nullopt;
    if (track->playLength() > video->playLength())
        return LengthPair{track, video};
    return LengthPair{video, track};
}

void EditProject::fixLength(const LengthPair& pair, LengthFix fix) {
    if (!pair.longer || !pair.shorter)
        return;
    if (fix == LengthFix::trimLonger) {
        pair.longer->trimmedTo = pair.shorter->playLength();
        // playLength() prefers an extension, so one left standing would hide the new trim.
        pair.longer->extendedTo.reset();
    } else {
        pair.shorter->extendedTo = pair.longer->playLength();
        pair.shorter->trimmedTo.reset();
    }
}

std::vector<TrackPtr> EditProject::onLayer(int layer) const {
    std::vector<TrackPtr> on;
    for (const auto& o : overlays)
        if (o->layer == layer)
            on.push_back(o);
    // Overlays with equal starts keep their order in the project.
    std::stable_sort(on.begin(), on.end(),
                     [](const TrackPtr& a, const TrackPtr& b) { return a->start < b->start; });
    return on;
}

void EditProject::tidyLayers() {
    // The list is taken before any layer is rewritten, so every lookup finds its number. Each
    // layer becomes its rank counted from 1: 2, 5 and 9 turn into 1, 2 and 3.
    const auto all = layers();
    for (const auto& o : overlays)
        o->layer = int(std::lower_bound(all.begin(), all.end(), o->layer) - all.begin()) + 1;
}

bool EditProject::moveLayer(int layer, bool up) {
    const auto all = layers();
    const auto at = std::find(all.begin(), all.end(), layer);
    if (at == all.end())
        return false;
    const auto index = at - all.begin();
    const auto neighbourIndex = up ? index + 1 : index - 1;
    // The index is signed, so stepping down from the lowest layer gives -1 and is refused here, as
    // is stepping past the top.
    if (neighbourIndex < 0 || neighbourIndex >= std::ssize(all))
        return false;
    const int neighbour = all[size_t(neighbourIndex)];
    for (const auto& o : overlays) {
        // The two layers swap numbers and gaps stay: with 1, 4 and 7, moving 4 up puts its
        // overlays on 7 and those of 7 on 4. The else keeps an overlay that has just moved from
        // being moved straight back.
        if (o->layer == layer)
            o->layer = neighbour;
        else if (o->layer == neighbour)
            o->layer = layer;
    }
    return true;
}

void EditProject::moveVideo(double to) {
    if (!video || !std::isfinite(to))
        return;
    // Taken before the start is overwritten. Linked sounds keep their offset: moving the video
    // from 2 to 5 takes a linked sound from 3 to 6.
    const double shift = to - video->start;
    video->start = to;
    for (const auto& sound : audio)
        if (sound->linked)
            sound->start += shift;
}

ProjectJson EditProject::toJson() const {
    ProjectJson j;
    j["video"] = video ? trackJson(*video) : ProjectJson(nullptr);
    j["audio"] = ProjectJson::array();
    for (const auto& t : audio)
        j["audio"].push_back(trackJson(*t));
    // Overlays and crop appear only when there are some; fromJson() takes a missing key as none.
    if (!overlays.empty()) {
        j["overlays"] = ProjectJson::array();
        for (const auto& t : overlays)
            j["overlays"].push_back(trackJson(*t));
    }
    j["cuts"] = ProjectJson::array();
    for (const auto& c : cuts)
        j["cuts"].push_back(ProjectJson::array({stored(c->start), stored(c->end)}));
    // The counter is saved besides the tracks' own ids, so the id of a removed track is not given
    // out again after loading.
    j["ids"] = ids;
    if (crop)
        j["crop"] = ProjectJson::array(
            {stored(crop->left), stored(crop->top), stored(crop->right), stored(crop->bottom)});
    return j;
}

EditProject EditProject::fromJson(const ProjectJson& document, const FileTest& exists) {
    EditProject p;
    if (const ProjectJson* v = field(document, "video"))
        if (TrackPtr track = readTrack(*v); track && exists(track->path))
            p.video = std::move(track);
    p.audio = readTracks(field(document, "audio"), exists);
    p.overlays = readTracks(field(document, "overlays"), exists);
    // An overlay without a stored layer reads as 0 and is lifted to 1, the lowest layer newLayer()
    // gives.
    for (const auto& o : p.overlays)
        o->layer = std::max(o->layer, 1);

    if (const ProjectJson* list = field(document, "cuts"); list && list->is_array()) {
        for (const auto& element : *list) {
            if (!element.is_array() || element.size() != 2)
                continue;
            const auto start = number(&element[0]);
            const auto end = number(&element[1]);
            // Order is not checked here; keptCuts() leaves out a section that ends before it
            // starts.
            if (start && end)
                p.cuts.push_back(std::make_shared<TrimSection>(TrimSection{*start, *end}));
        }
    }
    if (const ProjectJson* c = field(document, "crop"); c && c->is_array() && c->size() == 4) {
        const auto l = number(&(*c)[0]), t = number(&(*c)[1]), r = number(&(*c)[2]),
                   b = number(&(*c)[3]);
        // A crop needs all four numbers; with one unusable there is no crop at all.
        if (l && t && r && b)
            p.crop = CropRect{*l, *t, *r, *b};
    }

    p.ids = integer(field(document, "ids"), 0, largestId).value_or(0);
    const auto all = p.tracks();
    // The counter is raised above every id in use before any is replaced, so nextId() cannot give
    // out one that a later track holds. With ids 3, 3 and 7 and a stored counter of 2, the counter
    // becomes 7 and the second 3 becomes 8.
    for (const auto& t : all)
        p.ids = std::max(p.ids, t->id);
    // Two tracks with one id would share a sound player in the preview; a hand-edited or damaged
    // document gets fresh ids for the later ones.
    std::set<qint64> seen;
    for (const auto& t : all)
        if (t->id < 1 || !seen.insert(t->id).second)
            t->id = p.nextId();

    // Cuts have nothing to act on when no track could be read.
    if (p.isEmpty())
        p.cuts.clear();
    return p;
}

} // namespace orvane::timeline

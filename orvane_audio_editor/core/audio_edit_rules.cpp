/*
 * Holds the editor's decisions apart from its widgets: the texts it shows, the undo history,
 * drafts, and the arithmetic of selections, playback and gain. Apart from EditHistory these are
 * functions that take values and return new ones. EditHistory keeps its entries, their sizes and
 * the current index in step, and deletes nothing itself: its calls return the files the caller may
 * delete. A draft leaves through writeDraft and comes back through readDraft, which keeps only
 * entries whose files still exist as WAV. Positions are finer than lengths and windows, so they
 * pass through roundedMs before they are shown.
 */
#include "orvane_audio_editor/core/audio_edit_rules.h"

#include "orvane_ffmpeg/audio_operations.h"
#include "platform/wav/wav_header.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

namespace orvane::audio {
namespace {

// The editor writes its work and clip files as WAV and nothing else; a file there that is no
// WAV has been replaced from outside and counts as gone, or the sound could never be opened
// again.
std::optional<QString> existingWav(const QString& path) {
    // An empty path, a folder, an unreadable file and a file with another header all count as
    // gone. Only the header is looked at, not the samples.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !platform::readWavHeader(file).isWav)
        return std::nullopt;
    return path;
}

std::optional<QString> existingFile(const media::DraftDocument& document, const char* key) {
    const auto it = document.find(key);
    if (it == document.end() || !it->is_string())
        return std::nullopt;
    return existingWav(QString::fromStdString(it->get<std::string>()));
}

// A missing, non-numeric or infinite value gives the default, but a finite one out of range goes
// to the nearest bound: a volume of 7 becomes 3.0, not 1.0. The finite test comes first because
// clamp would let a NaN through.
double numberOr(const media::DraftDocument& document, const char* key, double lower, double upper,
                double otherwise) {
    const auto it = document.find(key);
    if (it == document.end() || !it->is_number())
        return otherwise;
    const double value = it->get<double>();
    if (!std::isfinite(value))
        return otherwise;
    return std::clamp(value, lower, upper);
}

// Returned unchecked; draftSelection, which uses these numbers, does the range checks.
std::optional<double> number(const media::DraftDocument& document, const char* key) {
    const auto it = document.find(key);
    if (it == document.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

} // namespace

// A 64-bit FNV-1a hash over the UTF-8 bytes, in hex without leading zeros. It has no random seed,
// so a path gives the same name in each run. The work folders are named by it: with other
// constants the editor would no longer find the existing ones.
QString pathFingerprint(const QString& path) {
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char byte : path.toUtf8()) {
        // char may be signed; without the cast a byte above 127 would be sign-extended and flip
        // the upper bits of the hash too.
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    return QString::number(hash, 16);
}

// Only builds the path, it creates nothing. The source path is hashed as it is spelled, so two
// spellings of one file lead to two folders.
QString workFolderOf(const QString& source) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(QDir(data).filePath(kAudioEditor)).filePath(pathFingerprint(source));
}

QString timeText(TimeMs t, int decimals) {
    decimals = std::clamp(decimals, 1, 3);
    // The length of one tick of the last decimal in milliseconds: 100, 10 or 1.
    const qint64 unit = decimals == 1 ? 100 : decimals == 2 ? 10 : 1;
    const qint64 perSecond = 1000 / unit;
    // Rounded, not cut: a readout that says 0:01.9 for 1.999 s is off by nearly a tenth.
    const qint64 ticks = (qint64(std::max(t.count(), TimeMs::rep(0))) + unit / 2) / unit;
    // Split only after the rounding, so that it carries over: 59960 ms at one decimal is 600
    // ticks, 60 seconds, and reads 1:00.0. Minutes are not turned into hours: an hour reads
    // 60:00.0.
    const qint64 seconds = ticks / perSecond;
    return QStringLiteral("%1:%2.%3")
        .arg(seconds / 60)
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(ticks % perSecond, decimals, 10, QLatin1Char('0'));
}

int timeDecimals(TimeMs window) {
    // A window of exactly ten seconds already gets one decimal.
    return window < TimeMs(10000) ? 2 : 1;
}

QString speedLabel(double speed) {
    // Takes off trailing zeros, and the point if nothing is left behind it: 1.50 becomes 1.5 and
    // 1.00 becomes 1. With two decimals always written, a zero before the point is never touched.
    static const QRegularExpression trailing(QStringLiteral("\\.?0+$"));
    QString text = QString::number(speed, 'f', 2);
    text.remove(trailing);
    return text + QStringLiteral("×");
}

QString pitchLabel(double semitones) {
    // Rounded before the test, so a shift of 0.4 reads as recorded. The sign is written
    // separately, hence the absolute value below.
    const int n = qRound(semitones);
    if (n == 0)
        return QStringLiteral("As recorded");
    const QString sign = n > 0 ? QStringLiteral("+") : QStringLiteral("−");
    return sign + QString::number(std::abs(n)) + QStringLiteral(" semitone") +
           (std::abs(n) == 1 ? QString() : QStringLiteral("s"));
}

QString percentLabel(double volume) {
    return QString::number(qRound(volume * 100)) + QStringLiteral("%");
}

QString decibelLabel(double dB) {
    const int n = qRound(dB);
    return (n > 0 ? QStringLiteral("+") : QString()) + QString::number(n) + QStringLiteral(" dB");
}

QString selectionText(const std::optional<SoundSpan>& selection, int decimals) {
    if (!selection)
        return QStringLiteral("Drag across the waveform to select");
    // Each time is rounded on its own, so the length may differ from the shown ends by one in the
    // last place: 40 ms to 160 ms at one decimal reads 0:00.0 – 0:00.2 (0:00.1).
    return QStringLiteral("Selected %1 – %2 (%3)")
        .arg(timeText(roundedMs(selection->start), decimals),
             timeText(roundedMs(selection->end), decimals),
             timeText(roundedMs(selection->length()), decimals));
}

QString waveformWords(SoundTime play, const std::optional<SoundSpan>& selection, TimeMs length,
                      int decimals) {
    QString words = QStringLiteral("Play line at %1 of %2")
                        .arg(timeText(roundedMs(play), decimals), timeText(length, decimals));
    if (selection)
        words += QStringLiteral(", selected %1 – %2 (%3)")
                     .arg(timeText(roundedMs(selection->start), decimals),
                          timeText(roundedMs(selection->end), decimals),
                          timeText(roundedMs(selection->length()), decimals));
    return words;
}

// Begins anew with a single step; entries held before are forgotten without being reported as
// deletable.
void EditHistory::start(const QString& entry, qint64 bytes) {
    m_entries = {entry};
    m_bytes = {bytes};
    m_index = 0;
}

QStringList EditHistory::restore(const QStringList& entries, int index,
                                 const QList<qint64>& bytes) {
    // An empty list changes nothing: the history stays as it was.
    if (entries.isEmpty())
        return {};
    m_entries = entries;
    m_bytes.clear();
    for (qsizetype i = 0; i < entries.size(); ++i)
        m_bytes << std::max<qint64>(bytes.value(i), 0);
    // Clamped before trim, which relies on the index pointing at a real entry.
    m_index = std::clamp(index, 0, int(entries.size()) - 1);
    QStringList deletable;
    for (const QString& file : trim())
        if (mayDelete(file))
            deletable << file;
    return deletable;
}

// A new step ends the redo branch: with A, B, C and the index at A, pushing D drops C and B and
// leaves A, D with the index at 1.
QStringList EditHistory::push(const QString& entry, qint64 bytes) {
    QStringList dropped;
    while (m_entries.size() > m_index + 1) {
        dropped << m_entries.takeLast();
        m_bytes.removeLast();
    }
    m_entries << entry;
    m_bytes << std::max<qint64>(bytes, 0);
    m_index = int(m_entries.size()) - 1;
    dropped << trim();
    QStringList deletable;
    // Asked only now that the list has its final form: a dropped file may still stand elsewhere in
    // it, or be the recording or the clip. It may also have been dropped twice, but is reported
    // once.
    for (const QString& file : dropped)
        if (mayDelete(file) && !deletable.contains(file))
            deletable << file;
    return deletable;
}

// The oldest go first, and never the current entry: one step always stays, however large.
QStringList EditHistory::trim() {
    QStringList dropped;
    // Stops at the current entry and leaves redo steps alone, so a restored list whose index is 0
    // can stay above the limits. The usage is counted anew each time, since dropping an entry
    // frees nothing if its file is shared or exempt.
    while (m_index > 0 && (m_entries.size() > kHistoryLimit || usedBytes() > m_budget)) {
        dropped << m_entries.takeFirst();
        m_bytes.removeFirst();
        // The index moves along with the list, so it still points at the same entry.
        --m_index;
    }
    return dropped;
}

QStringList EditHistory::backToRecording(qint64 bytes) {
    if (!canGoBackToRecording())
        return {};
    // Going back is a step of its own and can be undone. The dereference relies on
    // canGoBackToRecording being false while baseFile is empty.
    return push(*baseFile, bytes);
}

qint64 EditHistory::usedBytes() const {
    qint64 used = 0;
    QStringList counted;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const QString& file = m_entries[i];
        // The recording and the clip would stay on disk even if their entries went, so they are
        // not charged to the history. A file that appears in several entries counts once, with the
        // size of the first.
        if (file == baseFile || file == clip || counted.contains(file))
            continue;
        counted << file;
        used += m_bytes[i];
    }
    return used;
}

std::optional<QString> EditHistory::replaceClip(const QString& newClip) {
    const std::optional<QString> previous = clip;
    // Set before mayDelete is asked, because that protects the current clip and would otherwise
    // never release the previous one.
    clip = newClip;
    if (previous && *previous != newClip && !m_entries.contains(*previous) && mayDelete(*previous))
        return previous;
    return std::nullopt;
}

bool EditHistory::mayDelete(const QString& file) const {
    // Judges the present state, so callers must update the entries and the clip before asking.
    return file != baseFile && file != clip && !m_entries.contains(file);
}

QString sizeText(qint64 bytes) {
    constexpr double mb = 1024.0 * 1024.0;
    constexpr double gb = mb * 1024.0;
    // Units are powers of 1024. Below one gigabyte whole megabytes are enough, and a negative size
    // counts as 0; 1610612736 bytes read 1.5 GB.
    if (bytes < qint64(gb))
        return QString::number(qRound64(std::max<qint64>(bytes, 0) / mb)) + QStringLiteral(" MB");
    return QString::number(bytes / gb, 'f', 1) + QStringLiteral(" GB");
}

QString historyText(int steps, qint64 used, qint64 budget) {
    const QString count =
        steps == 1 ? QStringLiteral("1 step") : QStringLiteral("%1 steps").arg(steps);
    return QStringLiteral("Undo keeps %1: %2 on disk, %3 at most.")
        .arg(count, sizeText(used), sizeText(budget));
}

DraftReading readDraft(const media::DraftDocument& document) {
    DraftReading draft;
    if (!document.is_object())
        return draft;
    // Noted even if the file itself is gone: draftSelection must tell a draft with work from one
    // that holds only a selection.
    draft.hasWorkKey = document.contains("work");
    draft.work = existingFile(document, "work");
    draft.clip = existingFile(document, "clip");
    draft.base = existingFile(document, "base");
    if (draft.work) {
        const auto kept = document.find("history");
        if (kept != document.end() && kept->is_array()) {
            const auto at = document.find("index");
            const qint64 index =
                at != document.end() && at->is_number_integer() ? at->get<qint64>() : -1;
            // A lost entry is left out; `work` must be the one at `index`, or the list is not
            // the history that led to it.
            qint64 i = 0;
            for (const auto& item : *kept) {
                const std::optional<QString> file =
                    item.is_string() ? existingWav(QString::fromStdString(item.get<std::string>()))
                                     : std::nullopt;
                // The cap bounds a damaged or huge list; trimming to the real limit is left to
                // EditHistory::restore.
                if (file && draft.history.size() < kHistoryLimit * 2) {
                    if (i == index && *file == *draft.work)
                        draft.index = int(draft.history.size());
                    draft.history << *file;
                }
                // Counts lost entries too, because the saved index refers to the saved list. With
                // a, b, c saved at index 2 and b lost, the history is a, c and draft.index becomes
                // 1.
                ++i;
            }
            // An index outside the list reads as an empty string here, which differs from any
            // existing work file and so clears the history.
            if (draft.history.value(draft.index) != *draft.work)
                draft.history.clear();
        }
        if (draft.history.isEmpty()) {
            // The work file outlives its history: it then stands as the only step, with nothing to
            // undo.
            draft.history << *draft.work;
            draft.index = 0;
        }
    }
    draft.settings.volume = numberOr(document, "volume", 0.1, 3.0, 1.0);
    draft.settings.speed = numberOr(document, "speed", 0.5, 2.0, 1.0);
    const auto keep = document.find("keepPitch");
    // Only an explicit false turns this off; a missing key or a value of another type keeps the
    // pitch.
    draft.settings.keepPitch =
        !(keep != document.end() && keep->is_boolean() && !keep->get<bool>());
    draft.settings.semitones = numberOr(document, "semitones", -12.0, 12.0, 0.0);
    draft.start = number(document, "start");
    draft.end = number(document, "end");
    return draft;
}

// The keys must match those in readDraft. No start or end is written, and with a work key present
// draftSelection would not use them.
media::DraftDocument writeDraft(const QString& work, const std::optional<QString>& clip,
                                const OutputSettings& settings) {
    media::DraftDocument document = media::DraftDocument::object();
    document["work"] = work.toStdString();
    if (clip)
        document["clip"] = clip->toStdString();
    document["volume"] = settings.volume;
    document["speed"] = settings.speed;
    document["keepPitch"] = settings.keepPitch;
    document["semitones"] = settings.semitones;
    return document;
}

media::DraftDocument writeDraft(const EditHistory& history, const OutputSettings& settings) {
    // The current entry is written as the work file, so it is the one at the saved index, which
    // readDraft insists on. The sizes are not saved; restore takes them as a separate list.
    media::DraftDocument document = writeDraft(history.current(), history.clip, settings);
    auto entries = media::DraftDocument::array();
    for (const QString& entry : history.entries())
        entries.push_back(entry.toStdString());
    document["history"] = std::move(entries);
    document["index"] = history.index();
    if (history.baseFile)
        document["base"] = history.baseFile->toStdString();
    return document;
}

std::optional<TimeSpan> draftSelection(const DraftReading& draft, TimeMs length) {
    if (draft.hasWorkKey || !draft.start || !draft.end)
        return std::nullopt;
    const double start = *draft.start;
    const double end = *draft.end;
    const double lengthMs = double(length.count());
    // Written as negated conditions so that a NaN fails them. A range that covers the whole sound
    // is no selection either: some part must be left outside.
    if (!(0 <= start && start < end) || !(start > 0 || end < lengthMs))
        return std::nullopt;
    // Held within the sound as reals first, so a wild number never reaches the rounding.
    const double last = std::max(lengthMs, 0.0);
    const TimeSpan span{TimeMs(std::llround(std::min(start, last))),
                        TimeMs(std::llround(std::min(end, last)))};
    // A span that lies beyond the sound, or is left shorter than a selection may be, is no
    // selection at all.
    if (span.length() < kShortestSelection)
        return std::nullopt;
    return span;
}

ViewState viewAfterShow(const ViewState& before, std::optional<TimeMs> oldLength,
                        TimeMs newLength) {
    // At least one millisecond, so the window is never empty, even for an empty sound.
    const TimeMs length = std::max(newLength, TimeMs(1));
    ViewState after = before;
    const bool showedAll =
        oldLength && before.window.start == TimeMs(0) && before.window.end >= *oldLength;
    // A view that showed the whole old sound shows the whole new one: 0 to 5000 becomes 0 to 8000
    // when the sound grows to 8000. A zoomed view of 1000 to 3000 stays, unless the new sound ends
    // before 3000.
    if (!oldLength || showedAll || before.window.end > length)
        after.window = {TimeMs(0), length};
    after.play = std::clamp<SoundTime>(before.play, SoundTime(0), length);
    if (before.selection) {
        // Cut to the new length: 1000 to 4000 in a sound now 2000 long becomes 1000 to 2000. One
        // lying wholly behind the new end shrinks to nothing and is dropped.
        const SoundSpan s{std::clamp<SoundTime>(before.selection->start, SoundTime(0), length),
                          std::clamp<SoundTime>(before.selection->end, SoundTime(0), length)};
        after.selection =
            s.length() < kShortestSelection ? std::nullopt : std::optional<SoundSpan>(s);
    }
    return after;
}

SoundTime playStart(SoundTime play, const std::optional<SoundSpan>& selection, TimeMs length) {
    SoundTime start = play;
    // The end of the selection counts as outside, since playTick would stop there at once.
    if (selection && (start < selection->start || start >= selection->end))
        start = selection->start;
    // The same at the end of the sound: with a length of 5000, starting at 4990 or later begins
    // again at 0.
    if (start >= length - TimeMs(10))
        start = SoundTime(0);
    return start;
}

TickOutcome playTick(SoundTime p, const ViewState& view, TimeMs length) {
    TickOutcome outcome;
    outcome.window = view.window;
    const SoundTime playEnd = view.selection ? view.selection->end : SoundTime(length);
    // Tested before any scrolling, so the last tick leaves the window alone and only puts the play
    // line back to where playing begins.
    if (p >= playEnd) {
        outcome.stop = true;
        outcome.play = view.selection ? view.selection->start : SoundTime(0);
        return outcome;
    }
    outcome.play = p;
    if (p < view.window.start || p > view.window.end) {
        const TimeMs span = view.window.length();
        // Turns the page instead of scrolling along: the new window starts at the play line and
        // keeps its length. In a sound of 10000 with the window 0 to 4000, a tick at 4001 shows
        // 4001 to 8001; one at 8002 is held back to 6000 to 10000.
        const TimeMs start =
            std::clamp(roundedMs(p), TimeMs(0), std::max(length - span, TimeMs(0)));
        outcome.window = {start, start + span};
    }
    return outcome;
}

double previewShift(const OutputSettings& settings) {
    // What is left of the pitch factor once the speed is divided out: a factor of 1 at speed 2
    // gives 0.5. The speed must not be 0; readDraft holds it at 0.5 or more.
    const double factor =
        ffmpeg::audioPitchFactor(settings.keepPitch, settings.semitones, settings.speed);
    return std::clamp(factor / settings.speed, 0.05, 3.0);
}

bool workChanged(bool currentIsBase, const OutputSettings& settings) {
    // Exact comparison works because the defaults are exactly 1.0 and 0.0. A changed keepPitch
    // alone does not count.
    return !currentIsBase || settings.volume != 1.0 || settings.speed != 1.0 ||
           settings.semitones != 0.0;
}

SoundSpan toolRange(const std::optional<SoundSpan>& selection, TimeMs length) {
    return selection ? *selection : SoundSpan(TimeSpan{TimeMs(0), length});
}

// A fade without a selection covers this much of the start or the end.
constexpr TimeMs kWholeSoundFade{2000};

SoundSpan fadeInRange(const std::optional<SoundSpan>& selection, TimeMs length) {
    // A sound shorter than the fade is covered whole.
    return selection ? *selection
                     : SoundSpan(TimeSpan{TimeMs(0), std::min(length, kWholeSoundFade)});
}

SoundSpan fadeOutRange(const std::optional<SoundSpan>& selection, TimeMs length) {
    // A length of 5000 gives 3000 to 5000; one of 1500 gives 0 to 1500, not a negative start.
    return selection ? *selection
                     : SoundSpan(TimeSpan{std::max(length - kWholeSoundFade, TimeMs(0)), length});
}

bool canSplitAt(SoundTime p, TimeMs length) {
    // Both parts keep at least 100 ms, so a sound under 200 ms cannot be split anywhere.
    return p >= TimeMs(100) && p <= length - TimeMs(100);
}

std::optional<QString> manyChannelsNotice(int channels) {
    if (channels <= 2)
        return std::nullopt;
    return QStringLiteral("This sound has %1 channels: edits mix it down to stereo.").arg(channels);
}

float peakWithin(const QList<float>& peaks, quint32 rate, SoundSpan range) {
    if (peaks.isEmpty() || rate == 0 || range.end <= range.start)
        return 0.f;
    // A peak stands for a hundredth of a second: 441 frames at 44100. The list must have been
    // built with the same block size, or the indexes below point at other times.
    const qint64 block = std::max<qint64>(rate / 100, 1);
    // Frames from microseconds, widened outwards: a block that the range only grazes counts.
    const auto frameAt = [&](SoundTime t, bool up) {
        const qint64 us = std::max<qint64>(t.count(), 0);
        const qint64 scaled = us * qint64(rate);
        return up ? (scaled + 999999) / 1000000 : scaled / 1000000;
    };
    // At 44100, 15 to 25 ms is frames 661 to 1103, which gives first 1 and last 3: blocks 1 and 2
    // are read. Beyond the end of the list both are held to its size, and the result is 0.
    const qint64 first = std::min<qint64>(frameAt(range.start, false) / block, peaks.size());
    const qint64 last =
        std::min<qint64>((frameAt(range.end, true) + block - 1) / block, peaks.size());
    float loudest = 0.f;
    for (qint64 i = first; i < last; ++i)
        loudest = std::max(loudest, peaks[i]);
    return loudest;
}

GainPlan gainWithoutClipping(double dB, float peak) {
    // Making a sound quieter cannot clip, and silence has no peak to measure against. The negated
    // test also catches a NaN peak.
    if (dB <= 0 || !(peak > 0))
        return {dB, std::nullopt};
    // 16-bit samples end at 32767, a step below the 32768 that peaks are measured against.
    const double fullScale = 32767.0 / 32768.0;
    // The gain in decibels that lifts the peak just to full scale. A peak of 0.5 leaves about 6.02
    // dB, so 6 dB pass unchanged and 10 dB are cut to 6.0 with a notice.
    const double room = 20 * std::log10(fullScale / double(peak));
    if (dB <= room)
        return {dB, std::nullopt};
    // In the tenths the filter is written with, rounded down so the loudest sample stays under.
    const double allowed = std::floor(room * 10) / 10;
    // A peak at 1.0 makes the room slightly negative, and rounding down gives -0.1. The gain is
    // then 0, so asking for louder never makes the sound quieter.
    if (allowed < 0.1)
        return {0, QStringLiteral("The loudest part is at full scale already: it cannot get "
                                  "louder without clipping.")};
    return {allowed, QStringLiteral("Made it %1 dB louder, not %2 dB: more would clip the "
                                    "loudest part.")
                         .arg(QString::number(allowed, 'f', 1))
                         .arg(qRound(dB))};
}

} // namespace orvane::audio

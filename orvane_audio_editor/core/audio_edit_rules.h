#pragma once
#include "orvane_audio_editor/core/waveform_model.h"
#include "orvane_edit/edit_history.h"
#include "orvane_media/media_drafts.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace orvane::audio {

// The editor's names in the drafts store and the application's data folder.
inline const QString kAudioEditor = QStringLiteral("audio_edit");
inline constexpr int kHistoryLimit = 100;
// The room the undo files may take on disk, the base file and the clip aside: an hour of
// stereo at 44.1 kHz is some 635 MB, so a long recording keeps fewer steps, never less than
// the current one.
inline constexpr qint64 kHistoryBudgetBytes = qint64(2) * 1024 * 1024 * 1024;

// The output settings: heard live while playing, put on the whole sound by Done.
struct OutputSettings {
    double volume = 1.0;
    double speed = 1.0;
    bool keepPitch = true;
    double semitones = 0.0;
    bool operator==(const OutputSettings&) const = default;
};

// 64-bit FNV-1a over the path's UTF-8, lower-case hexadecimal without leading zeros: the
// name of the path's work folder.
QString pathFingerprint(const QString& path);
// The work folder of the editor on `source`: its history's WAV files live there.
QString workFolderOf(const QString& source);

// "m:ss.t", or "m:ss.hh" with `decimals` 2, rounded to the last digit shown: 59.96 s reads
// 1:00.0, and 59.999 s 1:00.00.
QString timeText(TimeMs t, int decimals = 1);
// The decimals times are shown with while the view spans `window`: hundredths under 10 s.
int timeDecimals(TimeMs window);
// 1.00 -> "1×", 1.50 -> "1.5×", 0.75 -> "0.75×".
QString speedLabel(double speed);
// "As recorded", "+1 semitone", "−3 semitones" (a real minus sign).
QString pitchLabel(double semitones);
// 1.0 -> "100%".
QString percentLabel(double volume);
// "+6 dB", "0 dB", "-3 dB".
QString decibelLabel(double dB);
// "Selected 0:01.0 – 0:02.0 (0:01.0)", or the hint to drag without a selection.
QString selectionText(const std::optional<SoundSpan>& selection, int decimals = 1);

// What a screen reader says the waveform holds: "Play line at 0:01.0 of 0:10.0", then the
// selection ("selected 0:01.0 – 0:02.5 (0:01.5)") when there is one.
QString waveformWords(SoundTime play, const std::optional<SoundSpan>& selection, TimeMs length,
                      int decimals = 1);

// The undo history: WAV files of the work folder, oldest first, at most kHistoryLimit and, past
// the newest, at most `budget` bytes of them. The base file (the conversion of the source) and
// the clip are never deleted on its account, nor counted against the budget.
class EditHistory {
public:
    explicit EditHistory(qint64 budget = kHistoryBudgetBytes) : m_budget(budget) {}

    void start(const QString& entry, qint64 bytes = 0);
    // The entries kept with a draft, oldest first, `index` current (clamped), each with its
    // file's size; too many or too large for the budget, the oldest go (and are given back).
    QStringList restore(const QStringList& entries, int index, const QList<qint64>& bytes);
    QStringList entries() const { return m_entries; }
    int index() const { return m_entries.isEmpty() ? -1 : m_index; }
    QString current() const { return m_entries.isEmpty() ? QString() : m_entries.at(m_index); }
    bool canUndo() const { return m_index >= 1 && !m_entries.isEmpty(); }
    bool canRedo() const { return m_index + 1 < m_entries.size(); }

    // Drops the redo tail, appends `entry` (its file `bytes` long) and makes it current, then
    // drops the oldest while there are too many or they take more than the budget. Gives the
    // dropped files that may be deleted.
    QStringList push(const QString& entry, qint64 bytes = 0);
    void undo() {
        if (canUndo())
            --m_index;
    }
    void redo() {
        if (canRedo())
            ++m_index;
    }
    // "Back to the recording": the base file as a new entry, so the way back is one step and
    // one Undo returns to the edits. Nothing without a base file or when it is already shown.
    bool canGoBackToRecording() const { return baseFile && current() != *baseFile; }
    QStringList backToRecording(qint64 bytes = 0);
    // Makes `clip` the clip; gives the previous clip when it may be deleted now (it is not
    // in the history, nor the base file).
    std::optional<QString> replaceClip(const QString& clip);
    bool mayDelete(const QString& file) const;

    // The bytes the budget counts: each entry's file once, the base file and the clip aside.
    qint64 usedBytes() const;
    qint64 budget() const { return m_budget; }

    std::optional<QString> baseFile;
    std::optional<QString> clip;

private:
    QStringList trim();

    qint64 m_budget;
    QStringList m_entries;
    QList<qint64> m_bytes;
    int m_index = 0;
};

// The line of the output card about the undo history: "Undo keeps 3 steps: 12 MB on disk, 2.0 GB at
// most."
QString historyText(int steps, qint64 used, qint64 budget);
// "0 MB", "12 MB", "1.5 GB": whole megabytes under a gigabyte, tenths of gigabytes above.
QString sizeText(qint64 bytes);

// What a saved draft gives back on opening.
struct DraftReading {
    std::optional<QString> work; // an existing file
    std::optional<QString> clip; // an existing file
    // The undo history kept with it: its files that still exist, oldest first, with `work`
    // among them at `index` (just `work` when the draft kept none, or it lost `work`).
    QStringList history;
    int index = 0;
    std::optional<QString> base; // the conversion of the source, an existing file
    OutputSettings settings;
    bool hasWorkKey = false;
    std::optional<double> start;
    std::optional<double> end;
};

DraftReading readDraft(const media::DraftDocument& document);
media::DraftDocument writeDraft(const QString& work, const std::optional<QString>& clip,
                                const OutputSettings& settings);
// The same, with the whole history and the base file, so leaving and reopening keeps Undo,
// Redo and "Back to the recording".
media::DraftDocument writeDraft(const EditHistory& history, const OutputSettings& settings);
// The selection a draft written by another part of the program asks for ("start" and
// "end" without "work", in milliseconds), for a sound `length` long.
std::optional<TimeSpan> draftSelection(const DraftReading& draft, TimeMs length);

// Where the page's views stand; kept across the showing of a new history entry.
struct ViewState {
    TimeSpan window{TimeMs(0), TimeMs(1)};
    SoundTime play{0};
    std::optional<SoundSpan> selection;
};

// The views after a sound `newLength` long replaces one `oldLength` long (none when no sound
// was shown): a window that showed the whole sound, or that ends beyond the new one, shows
// the whole new sound; play line and selection are clamped, a too-short selection dropped.
ViewState viewAfterShow(const ViewState& before, std::optional<TimeMs> oldLength, TimeMs newLength);

// Where Play starts: inside the selection, and from 0 near the end.
SoundTime playStart(SoundTime play, const std::optional<SoundSpan>& selection, TimeMs length);

// One tick of the play line at position `p`.
struct TickOutcome {
    bool stop = false;
    SoundTime play{0};
    TimeSpan window;
};
TickOutcome playTick(SoundTime p, const ViewState& view, TimeMs length);

// The pitch shift of the playing voice so that it sounds as Done will write it.
double previewShift(const OutputSettings& settings);

// Whether Done has anything to write: a new history entry or a setting other than as
// recorded (keepPitch alone changes nothing).
bool workChanged(bool currentIsBase, const OutputSettings& settings);

// The range the effects work on.
SoundSpan toolRange(const std::optional<SoundSpan>& selection, TimeMs length);
SoundSpan fadeInRange(const std::optional<SoundSpan>& selection, TimeMs length);
SoundSpan fadeOutRange(const std::optional<SoundSpan>& selection, TimeMs length);
// Whether Split may cut at p: at least 100 ms from both ends.
bool canSplitAt(SoundTime p, TimeMs length);

// What the page says once, when it opens a sound of more than two channels: its edits come out
// in stereo (Make mono in one channel). Nothing for one or two channels.
std::optional<QString> manyChannelsNotice(int channels);

// The loudest sample of `range`, of full scale: the largest of the peaks (blocks of
// max(rate / 100, 1) frames) that the range touches.
float peakWithin(const QList<float>& peaks, quint32 rate, SoundSpan range);

// "Louder or quieter" never clips in silence: the gain that a change of `dB` may take when the
// loudest sample it touches is `peak` of full scale. Louder than the loudest sample allows, it
// stops a tenth of a decibel short of full scale, and says so; with no room at all the gain is
// 0 (nothing to do) and the sentence says why.
struct GainPlan {
    double dB = 0;
    std::optional<QString> notice;
};
GainPlan gainWithoutClipping(double dB, float peak);

} // namespace orvane::audio

#pragma once
#include "orvane_audio_editor/core/audio_edit_rules.h"
#include "orvane_audio_editor/core/audio_steps.h"
#include "orvane_audio_editor/core/audio_tools.h"
#include "orvane_audio_editor/core/audio_wav.h"
#include "orvane_audio_editor/core/sound_spectrogram.h"
#include "orvane_audio_editor/edit_audio.h"
#include "orvane_edit/job.h"
#include "orvane_ffmpeg/sound_measure.h"
#include "orvane_ui/navigator.h"
#include "platform/sound_engine/sound_engine.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QGridLayout;
class QDragEnterEvent;
class QDropEvent;
class QKeyEvent;
class QLabel;
class QScrollArea;
class QLockFile;
class QProgressBar;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace orvane::ui {
class OrvaneAppBar;
class OrvaneBarConfirm;
class BusyOverlay;
class OrvaneFoldCard;
class ToggleSwitch;
} // namespace orvane::ui

namespace orvane::audio {

class SoundOverview;
class SoundRuler;
class SoundWaveform;

// The sound editor: the waveform of the current history entry, playback with the output
// settings heard live, the tool cards, undo and redo, the draft, and Done.
class AudioEditPage : public ui::Page {
    Q_OBJECT
public:
    struct State {
        QString workFolder;
        int fileCounter = 0;
        EditHistory history;
        std::optional<SoundWav> sound;
        platform::SoundSource source = 0;
        platform::SoundVoice voice = 0;
        ViewState view;
        bool playing = false;
        OutputSettings settings;
        // The step going on (its label, its Cancel), while one is.
        QPointer<edit::Job> job;
        std::optional<QString> message;
        // The noise "Learn the noise" took from a selection; the clean-up takes it out.
        std::optional<ffmpeg::NoiseProfile> noise;
        // After a clean-up: the entry it was made from, heard instead while `hearingOriginal`.
        std::optional<QString> original;
        bool hearingOriginal = false;
        // The measurement after the last Loudness step, beside its target.
        std::optional<QString> loudnessResult;
        // The large view shows the spectrogram instead of the wave.
        bool spectrogram = false;
    };

    // What a step does besides laying out its pieces.
    struct StepOptions {
        std::optional<QString> layout;
        std::optional<QString> other;
        std::optional<SoundSpan> select;
        std::optional<SoundTime> moveTo;
    };
    using Action = std::function<QCoro::Task<>()>;

    AudioEditPage(QString path, KeepAsNew keepAsNew, QWidget* parent = nullptr);
    ~AudioEditPage() override;

    const State& state() const { return m_state; }
    const QString& path() const { return m_path; }
    bool busy() const { return m_state.job != nullptr; }
    TimeMs length() const { return m_state.sound ? m_state.sound->length : TimeMs(0); }
    // True until the opening has ended (shown, or failed with its message).
    bool isOpening() const { return m_opening; }

    // Operations of the page, also reached by the tools, the keys and tests.
    QCoro::Task<> run(QString label, Action action);
    QCoro::Task<> moveThroughHistory(QString label, int by);
    QCoro::Task<> step(QString label, SoundPieces pieces, StepOptions options = {});
    QCoro::Task<> undo();
    QCoro::Task<> redo();
    QCoro::Task<> backToRecording();
    QCoro::Task<> done();
    void cancel();
    void playPause();
    void pausePreview();
    void moveTo(SoundTime t);
    void select(std::optional<SoundSpan> selection);
    void setView(TimeSpan window);
    void setSettings(const OutputSettings& settings, bool keep);
    // A/B after a clean-up: plays the sound before it, or the cleaned one again, from the same
    // place, playing or paused as it was.
    void switchOriginal();

    // The tools of the cards (their table is in the core).
    QCoro::Task<> useTool(ToolId id);
    QPushButton* toolButton(ToolId id) const;
    // The texts of the tool buttons shown, in their order.
    QStringList toolLabels() const;

    // Widgets, for tests and the gallery.
    SoundWaveform* waveform() const { return m_waveform; }
    ui::OrvaneAppBar* appBar() const { return m_appBar; }
    ui::OrvaneBarConfirm* doneButton() const { return m_done; }
    QToolButton* undoButton() const { return m_undo; }
    QToolButton* redoButton() const { return m_redo; }
    QPushButton* backToRecordingButton() const { return m_backToRecording; }
    QLabel* historyLine() const { return m_historyLine; }
    QToolButton* playButton() const { return m_play; }
    QPushButton* cancelButton() const;
    ui::BusyOverlay* busyOverlay() const { return m_busy; }
    QLabel* messageLabel() const { return m_messageLabel; }
    QSlider* volumeSlider() const { return m_volume; }
    QSlider* speedSlider() const { return m_speed; }
    QSlider* pitchSlider() const { return m_pitch; }
    QScrollArea* toolList() const { return m_toolScroll; }
    QLabel* keepPitchLine() const { return m_keepPitchLine; }
    QLabel* positionLabel() const { return m_positionLabel; }
    QLabel* selectionLabel() const { return m_selectionLabel; }
    QPushButton* zoomInButton() const { return m_zoomIn; }
    QPushButton* zoomOutButton() const { return m_zoomOut; }
    QPushButton* selectAllButton() const { return m_selectAll; }
    QPushButton* spectrogramButton() const { return m_spectrogramButton; }
    SoundRuler* ruler() const { return m_ruler; }
    // Switches the large view between the wave and the spectrogram.
    void showSpectrogram(bool on);
    QPushButton* compareButton() const { return m_compare; }
    QLabel* loudnessLabel() const { return m_loudnessLabel; }
    const std::vector<ui::OrvaneFoldCard*>& cards() const { return m_cards; }

    // The sheet of every key (F1 or "?").
    QCoro::Task<> showKeys();
    bool keysShown() const { return m_keysOpen; }
    // Asks for the selection's start and end in seconds, and selects them.
    QCoro::Task<> typeSelection();
    // Adds a dropped file as "Add a sound" would.
    QCoro::Task<> addFile(QString file);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static platform::SoundEngine& engine();
    void build();
    void restyleIcons();
    void placeViewButtons();
    QWidget* buildEditCard();
    QWidget* buildEffectsCard();
    QWidget* buildOutputCard();
    void addTools(QWidget* grid, ToolCard card);
    void installKeys();
    void refresh();
    void say(const QString& text);

    QCoro::Task<> open();
    QCoro::Task<> show(QString file);
    QCoro::Task<> showOrRestore(QString target);
    QCoro::Task<> restore(ViewState before);
    QCoro::Task<> stepAction(SoundPieces pieces, StepOptions options);
    QCoro::Task<> copyAction();
    QCoro::Task<> insert(QString label, QString file);
    QCoro::Task<> effect(QString label, QString filter, SoundSpan range);
    QString freshName(const QString& kind);
    QString stepFailure(const QStringList& inputs, const std::exception& e) const;
    QString layoutOfSound() const;
    bool needSelection();
    void forget(const QStringList& files);
    void keepDraft();
    // Reads the samples of the view in the background once it is closer than the peaks go.
    void requestSamples();
    QCoro::Task<> fetchSamples(QString file, TimeSpan window);
    void requestSpectrogram();
    QCoro::Task<> measureSpectrum(QString file);
    void applyAll();
    void applyPitch();
    void onTick();
    void stopPlayback();

    QCoro::Task<> cutTool();
    QCoro::Task<> copyTool();
    QCoro::Task<> pasteTool();
    QCoro::Task<> putInSilenceTool();
    QCoro::Task<> addSoundTool();
    QCoro::Task<> splitTool();
    QCoro::Task<> selectionAsNewTool();
    QCoro::Task<> louderTool();
    QCoro::Task<> bassTrebleTool();
    QCoro::Task<> speedTool();
    QCoro::Task<> makeMonoTool();
    QCoro::Task<> loudnessTool();
    QCoro::Task<> learnNoiseTool();
    QCoro::Task<> cleanUpVoiceTool();
    QCoro::Task<> loadOriginal(QString file);
    void dropOriginal();
    platform::SoundSource heardSource() const;

    QString m_path;
    KeepAsNew m_keepAsNew;
    std::unique_ptr<QLockFile> m_lock;
    State m_state;
    bool m_opening = true;
    int m_showGeneration = 0;
    QTimer* m_ticker;

    ui::OrvaneAppBar* m_appBar = nullptr;
    ui::OrvaneBarConfirm* m_done = nullptr;
    QToolButton* m_undo = nullptr;
    QToolButton* m_redo = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_spinner = nullptr;
    QLabel* m_centreMessage = nullptr;
    SoundWaveform* m_waveform = nullptr;
    SoundOverview* m_overview = nullptr;
    SoundRuler* m_ruler = nullptr;
    QPushButton* m_spectrogramButton = nullptr;
    QToolButton* m_play = nullptr;
    QLabel* m_positionLabel = nullptr;
    QLabel* m_selectionLabel = nullptr;
    QGridLayout* m_viewRow = nullptr;
    QWidget* m_viewButtons = nullptr;
    QScrollArea* m_toolScroll = nullptr;
    QPushButton* m_zoomOut = nullptr;
    QPushButton* m_zoomIn = nullptr;
    QPushButton* m_selectAll = nullptr;
    QPushButton* m_compare = nullptr;
    QLabel* m_loudnessLabel = nullptr;
    platform::SoundSource m_originalSource = 0;
    ui::BusyOverlay* m_busy = nullptr;
    QLabel* m_messageLabel = nullptr;
    std::vector<ui::OrvaneFoldCard*> m_cards;
    std::vector<std::pair<ToolId, QPushButton*>> m_tools;
    QSlider* m_volume = nullptr;
    QSlider* m_speed = nullptr;
    QSlider* m_pitch = nullptr;
    ui::ToggleSwitch* m_keepPitch = nullptr;
    QLabel* m_volumeValue = nullptr;
    QLabel* m_speedValue = nullptr;
    QLabel* m_pitchValue = nullptr;
    QLabel* m_keepPitchLine = nullptr;
    QLabel* m_savedLength = nullptr;
    QLabel* m_historyLine = nullptr;
    QPushButton* m_backToRecording = nullptr;
    QWidget* m_outputBody = nullptr;
    int m_playLook = -1;
    std::optional<bool> m_selectAllShowsNone;
    bool m_keysOpen = false;
    bool m_toldSilent = false;
    // The samples shown or asked for: of which file and view; one read at a time.
    QString m_samplesFile;
    TimeSpan m_samplesAsked;
    bool m_samplesReading = false;
    // Spectrograms measured, by file, so Undo and Redo show theirs at once; the picture shown,
    // of which file and in which theme; one measurement at a time.
    QHash<QString, std::shared_ptr<const Spectrogram>> m_spectra;
    QString m_spectrumShown;
    int m_spectrumLook = -1;
    bool m_spectrumMeasuring = false;
};

} // namespace orvane::audio

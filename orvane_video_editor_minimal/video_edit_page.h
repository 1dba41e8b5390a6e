#pragma once
#include "orvane_ffmpeg/run_ffmpeg.h"
#include "orvane_ui/navigator.h"
#include "orvane_video_editor_minimal/core/caption_lines.h"
#include "orvane_video_editor_minimal/core/video_edit_state.h"
#include "platform/video_player/video_player.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSize>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QBoxLayout;
class QScrollArea;
class QSlider;
class QToolButton;
class QVBoxLayout;
class QStackedWidget;

namespace orvane::ui {
class OrvaneAppBar;
class OrvaneBarConfirm;
class ToggleSwitch;
class ElidedLabel;
} // namespace orvane::ui

namespace orvane::video {

class CaptionStrip;
class PictureBox;
class ToolTile;
class TrimSlider;
class VideoScrubber;

// The simple video editor: the playing video with every choice shown live on it, the trim,
// words, a song, mirror, turns and crop; the draft kept after every change; Done renders.
class VideoEditPage : public ui::Page {
    Q_OBJECT
public:
    struct State {
        VideoEditChoices choices;
        bool busy = false;
        std::optional<QString> error;
        // How much of Done's work is done, 0 to 1, once its first run tells.
        std::optional<double> progress;
        // The source's length once the video is open.
        TimeMs length{0};
    };

    explicit VideoEditPage(QString path, QWidget* parent = nullptr);
    ~VideoEditPage() override;

    const QString& path() const { return m_path; }
    const State& state() const { return m_state; }
    bool isOpen() const { return m_state.choices.trim.has_value(); }

    // What the controls do, also reached by keys and tests.
    void playPause();
    // A trim asked for by the slider or a key; refused below half a second.
    bool moveTrim(TimeSpan wanted);
    void setTrimStartHere();
    void setTrimEndHere();
    void stepFrame(int direction);
    void stepSecond(int direction);
    // Home and End: the first or the last frame of the video.
    void goToEnd(bool last);
    // The sheet of every key, also F1 and ?.
    QCoro::Task<> showKeys();
    QCoro::Task<> addText();
    QCoro::Task<> editWords(std::size_t index);
    void dragWords(std::size_t index, QPointF delta);
    QCoro::Task<> chooseSong();
    void removeSong();
    void setSongVolume(double volume);
    void setKeepSound(bool keep);
    void setMute(bool mute);
    void dropSpokenLines();
    // Caption lines: a new one at the play line whose words the text sheet asks for; a line's
    // words again (empty words remove it); its edges moved or nudged a frame; SubRip in and out.
    QCoro::Task<> addCaptionLine();
    QCoro::Task<> editCaptionLine(std::size_t index);
    void chooseCaptionLine(std::size_t index);
    bool moveCaptionEdge(std::size_t index, LineEdge edge, TimeMs to);
    void nudgeCaptionEdge(LineEdge edge, int frames);
    void removeCaptionLine();
    QCoro::Task<> importCaptions();
    QCoro::Task<> exportCaptions();
    QCoro::Task<> chooseMirror();
    QCoro::Task<> chooseRotation();
    QCoro::Task<> chooseCrop();
    QCoro::Task<> done();
    // Stop while Done runs: its runs end, what they made is removed, the choices stay.
    void stopDone();
    // Back while Done runs asks first; leaving stops Done.
    QCoro::Task<bool> mayLeave() override;
    // The draft as the page would keep it now.
    void keepDraft();

    // Parts, for tests and the gallery.
    platform::VideoPlayer* player() { return &m_player; }
    platform::SoundPlayer* songPlayer() { return &m_song; }
    ui::OrvaneBarConfirm* doneButton() const { return m_done; }
    PictureBox* picture() const { return m_picture; }
    TrimSlider* trimSlider() const { return m_trim; }
    ToolTile* tool(const QString& which) const;
    QLabel* errorLabel() const { return m_errorLine; }
    QLabel* centreMessage() const { return m_centreMessage; }
    QLabel* trimTimes() const { return m_trimTimes; }
    VideoScrubber* scrubber() const { return m_scrubber; }
    QWidget* controls() const { return m_panel; }
    QWidget* spokenRow() const { return m_spokenRow; }
    CaptionStrip* captionStrip() const { return m_captionStrip; }
    QWidget* captionsPanel() const { return m_captionsPanel; }
    QWidget* captionList() const { return m_lineList; }
    QLabel* captionsMessage() const { return m_captionsMessage; }
    std::optional<std::size_t> chosenLine() const { return m_line; }
    // The size the burn-in will get the picture at, which the preview draws for.
    QSize burntSize() const;
    QWidget* songRow() const { return m_songRow; }
    QWidget* keepSoundRow() const { return m_keepRow; }
    QLabel* muteLabel() const { return m_muteLabel; }
    QProgressBar* progressBar() const { return m_progress; }
    QLabel* progressText() const { return m_progressText; }
    QPushButton* stopButton() const { return m_stop; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void build();
    void installKeys();
    void refresh();
    // Under the picture or beside it, as the page's size and the controls shown ask.
    void placePanel();
    QCoro::Task<> open();
    void onPlayerChanged();
    void pauseAll();
    QCoro::Task<> startSong(TimeMs offset);
    std::function<void(double)> progressReporter();
    void buildCaptions(QVBoxLayout* panel);
    void refreshCaptions();
    void showCaptionAtPlayLine();
    void sayAboutCaptions(const std::optional<QString>& sentence);
    TimeMs frameLength() const;

    QString m_path;
    State m_state;
    platform::VideoPlayer m_player;
    platform::SoundPlayer m_song;
    QString m_songLoaded;
    bool m_wasPlaying = false;
    bool m_toldNoSound = false;
    bool m_keysOpen = false;

    ui::OrvaneAppBar* m_appBar = nullptr;
    ui::OrvaneBarConfirm* m_done = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_centreMessage = nullptr;
    PictureBox* m_picture = nullptr;
    VideoScrubber* m_scrubber = nullptr;
    // Done's runs while it goes on.
    ffmpeg::JobHandle m_job;
    QWidget* m_busyRow = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_progressText = nullptr;
    QPushButton* m_stop = nullptr;
    QLabel* m_errorLine = nullptr;
    QBoxLayout* m_split = nullptr;
    QWidget* m_viewColumn = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_panel = nullptr;
    QLabel* m_trimTimes = nullptr;
    TrimSlider* m_trim = nullptr;
    ToolTile* m_addText = nullptr;
    ToolTile* m_songButton = nullptr;
    ToolTile* m_mirror = nullptr;
    ToolTile* m_rotate = nullptr;
    ToolTile* m_crop = nullptr;
    QWidget* m_spokenRow = nullptr;
    QLabel* m_spokenText = nullptr;
    QLabel* m_wordsHint = nullptr;
    CaptionStrip* m_captionStrip = nullptr;
    QWidget* m_captionsPanel = nullptr;
    QWidget* m_lineList = nullptr;
    QVBoxLayout* m_lineRows = nullptr;
    // The rows of the list and the lines they were made for.
    std::vector<QPushButton*> m_rows;
    std::vector<TimedWords> m_listed;
    QWidget* m_lineTools = nullptr;
    QLabel* m_lineTimes = nullptr;
    QLabel* m_captionsHint = nullptr;
    QLabel* m_captionsMessage = nullptr;
    QPushButton* m_exportCaptions = nullptr;
    std::optional<std::size_t> m_line;
    // The source's picture size once known, and the caption the preview shows.
    QSize m_videoSize;
    std::optional<QString> m_previewText;
    QSize m_previewSize;
    QWidget* m_songRow = nullptr;
    ui::ElidedLabel* m_songName = nullptr;
    QSlider* m_volume = nullptr;
    QWidget* m_keepRow = nullptr;
    ui::ToggleSwitch* m_keepSound = nullptr;
    QLabel* m_muteLabel = nullptr;
    ui::ToggleSwitch* m_mute = nullptr;
};

} // namespace orvane::video

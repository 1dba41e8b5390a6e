#pragma once
#include "orvane_edit/job.h"
#include "orvane_ui/icons.h"
#include "orvane_ui/navigator.h"
#include "orvane_video_editor_advanced/core/media_edit_state.h"
#include "orvane_video_editor_advanced/core/media_placing.h"
#include "orvane_video_editor_advanced/core/timeline_playback.h"
#include "orvane_video_editor_advanced/core/timeline_view_rules.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QPointer>
#include <map>
#include <memory>

class QAbstractButton;
class QLabel;
class QProgressBar;
class QScrollArea;
class QSlider;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace orvane::platform {
class VideoPlayer;
} // namespace orvane::platform
namespace orvane::ui {
class BusyOverlay;
class ElidedLabel;
class OrvaneAppBar;
class OrvaneBarConfirm;
} // namespace orvane::ui

namespace orvane::timeline {

class MediaExport;
class MediaPreview;
class TimelineCanvas;
class TrackPictures;
class SoundMixer;

// The timeline editor: the preview and its transport above a zoomable timeline of the main
// video, the photo layers and the sounds, with a panel for the selected track or cut span and
// a bar of add buttons below.
class MediaEditPage : public ui::Page {
    Q_OBJECT
public:
    // `audioOutput` names the players' sound output; empty takes the system's (tests: "null").
    explicit MediaEditPage(QString audioOutput = {}, QWidget* parent = nullptr);
    ~MediaEditPage() override;

    const MediaEditState& state() const { return m_state; }
    // Shows `project` from its start, with a fresh preview player for its main video.
    void setProject(EditProject project);

    // Playback.
    void play();
    void stop();
    void togglePlay();
    void seek(double time);
    void skip(double seconds);
    // J, K and L: back, pause, forward; again the same way goes twice as fast. Any speed but
    // forward at 1x shows the picture only, sought along the playhead.
    void shuttle(ShuttleKey key);
    // The speed playing goes at (negative backwards); 0 when paused.
    double playRate() const { return m_state.playing ? m_rate : 0; }
    // One step of the playback timer (public for the benchmarks).
    void tick();

    // Zoom.
    void zoomIn();
    void zoomOut();
    void zoomToFit();
    void setZoom(double pixelsPerSecond);
    // Zooms by `factor` keeping the time under `viewportX` where it is.
    void zoomAround(double factor, double viewportX);
    // Rows at half height, so many tracks fit at once.
    void setCompact(bool compact);
    // Scrolls the timeline so the track's block is in view.
    void showTrack(const TrackPtr& track);

    // Selection and its panel.
    void selectTrack(TrackPtr track);
    void selectCut(SectionPtr cut);
    void setSelectedVolume(double volume);
    void separateSelected();
    void removeSelected();
    void addCut();

    // Back or forward one step of the project (Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y, the app bar's
    // arrows); playback stops and the players follow the project that comes back.
    void undo();
    void redo();

    // Crop mode.
    void toggleCrop();
    void setCropRect(CropRect crop);
    void resetCrop();
    void finishCrop();

    // The project draft: read once after the first frame, written after every change.
    QCoro::Task<> readDraft();
    // Asks, then empties the project (the id counter goes on).
    QCoro::Task<> newProject();
    // Back: at once with nothing unsaved, else after "Save your work?".
    QCoro::Task<bool> mayLeave() override;

    // Adding media.
    QCoro::Task<> pickVideo();
    QCoro::Task<> pickSound();
    QCoro::Task<> pickPhotos();
    QCoro::Task<> askLink();
    QCoro::Task<> addPath(QString path, QString name);
    QCoro::Task<> addPhotos(std::vector<PickedFile> photos);
    // Files dropped on the page: photos together, the others one by one.
    QCoro::Task<> addDropped(QStringList paths);

    // Saving: asks MP4 or MP3 and a name, exports, offers the file. True once the file is stored
    // where the user chose; only then is the work marked saved and its draft let go.
    QCoro::Task<bool> save();
    // Stops the export or download under way.
    void stopBusy();
    // Starts showing `job` and the page busy, and stops that; the caller then calls changed().
    edit::Job* beginBusy(QString label, bool stoppable);
    void endBusy(edit::Job* job);
    const std::shared_ptr<MediaExport>& exportRun() const { return m_export; }

    // The track sheet and the other editors.
    QCoro::Task<> editTrack(TrackPtr track);
    QCoro::Task<> openOwnEditor(TrackPtr track);

    // Parts, for tests, benchmarks and the gallery.
    TimelineCanvas* timeline() const { return m_canvas; }
    TrackPictures* pictures() const { return m_pictures; }
    QScrollArea* timelineScroll() const { return m_scroll; }
    MediaPreview* preview() const { return m_preview; }
    QLabel* timeLabel() const { return m_time; }
    QAbstractButton* bottomButton(const QString& label) const;
    QAbstractButton* playButton() const;
    QWidget* zoomRow() const { return m_zoomRow; }
    QAbstractButton* compactButton() const;
    QWidget* emptyView() const { return m_empty; }
    QWidget* busyOverlay() const;
    QAbstractButton* stopButton() const;
    QAbstractButton* newProjectButton() const;
    QAbstractButton* undoButton() const;
    QAbstractButton* redoButton() const;
    QWidget* trackPanel() const { return m_trackPanel; }
    QWidget* cutPanel() const { return m_cutPanel; }
    QLabel* cutText() const { return m_cutText; }
    ui::ElidedLabel* trackText() const { return m_trackText; }
    platform::VideoPlayer* videoPlayer() const { return m_video.get(); }
    // Every sound track plays through it.
    SoundMixer* mixer() const { return m_mixer; }
    // Plays the main video of `track` in the preview.
    QCoro::Task<> loadVideo(TrackPtr track);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // After an undo or redo: the players of tracks that went or changed their file go.
    void tookBack(const QString& videoBefore, const std::map<qint64, QString>& soundsBefore);
    void build();
    QWidget* buildTransport();
    QWidget* buildZoomRow();
    QWidget* buildSelectionPanel();
    QWidget* buildBottomBar();
    void installKeys();
    void zoomTo(double pixelsPerSecond, double viewportX);
    // A change of state: the screen follows, then the draft.
    void changed();
    void refresh();
    void refreshSelection();
    // What a tick changes: the playhead, the time, the picture.
    void refreshPlayhead();
    // A tick at any speed but forward at 1x.
    void shuttleTick();
    void keepDraft();
    void clearDraft();
    void say(const QString& text);
    void releaseAllSounds();

    QCoro::Task<> pick(bool video);
    QCoro::Task<> place(QString path, QString name, MediaProbe probe);
    QCoro::Task<> askLength(LengthPair pair);
    QCoro::Task<std::optional<double>> askPhotoLength(int count, QString fitTo);
    QCoro::Task<std::optional<int>> askPhotoLayer();
    QCoro::Task<std::optional<QString>> confirmLeave();
    // Offers the made file; true once it is stored where the user chose.
    QCoro::Task<bool> deliver(QString path);

    void sync();
    // Seeks again each running player that strayed from the playhead.
    void realign();
    // Whether playing from the playhead needs the main video running first.
    bool videoFirst() const;
    void pauseAll();
    void startVideo(qint64 positionMs);
    QCoro::Task<> seekThenPlay(qint64 positionMs, int turn);
    void startSound(const SyncStep& step);
    void releaseVideo();
    void releaseSound(qint64 id);

    QString m_audioOutput;
    MediaEditState m_state;
    std::unique_ptr<platform::VideoPlayer> m_video;
    int m_videoTurn = 0;
    SoundMixer* m_mixer = nullptr;
    QTimer* m_ticker = nullptr;
    double m_rate = 1;
    QElapsedTimer m_clock;
    // The playhead stands until the main video runs: its seek and start take a few hundred
    // milliseconds, and a clock running meanwhile leaves the picture that far behind.
    bool m_waitingForVideo = false;
    // How long each player's seeks take to run again, learnt from how far the last realigning
    // seek landed off: the next one goes that much ahead.
    struct SeekLead {
        double seconds = 0;
        bool sought = false; // the last look at the player sought it
    };
    std::map<qint64, SeekLead> m_seekLead; // by track id
    QSize m_iconKey;

    ui::OrvaneAppBar* m_appBar = nullptr;
    QToolButton* m_newProject = nullptr;
    QToolButton* m_undo = nullptr;
    QToolButton* m_redo = nullptr;
    ui::OrvaneBarConfirm* m_save = nullptr;
    MediaPreview* m_preview = nullptr;
    QToolButton* m_back5 = nullptr;
    QToolButton* m_play = nullptr;
    QToolButton* m_forward5 = nullptr;
    QLabel* m_time = nullptr;
    QWidget* m_zoomRow = nullptr;
    QSlider* m_zoom = nullptr;
    QToolButton* m_compact = nullptr;
    QStackedWidget* m_timelineStack = nullptr;
    QWidget* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    TimelineCanvas* m_canvas = nullptr;
    TrackPictures* m_pictures = nullptr;
    QWidget* m_selection = nullptr;
    QWidget* m_nothingPanel = nullptr;
    QWidget* m_trackPanel = nullptr;
    ui::ElidedLabel* m_trackText = nullptr;
    ui::IconView* m_volumeIcon = nullptr;
    QSlider* m_volume = nullptr;
    QLabel* m_volumeText = nullptr;
    QWidget* m_volumeRow = nullptr;
    QAbstractButton* m_separate = nullptr;
    QWidget* m_cutPanel = nullptr;
    QLabel* m_cutText = nullptr;
    std::vector<QToolButton*> m_bottom;
    ui::BusyOverlay* m_busy = nullptr;
    // The long work going on (an export, a download, a slideshow, a file being read): the overlay
    // shows it, and the page's rules see the page busy (busyText) while it runs.
    QPointer<edit::Job> m_job;
    std::shared_ptr<MediaExport> m_export;
    bool m_draftAsked = false;
    QWidget* m_body = nullptr;
};

} // namespace orvane::timeline

#pragma once
#include "orvane_ui/dialogs.h"
#include "orvane_ui/icons.h"
#include "orvane_video_editor_advanced/core/track_sheet_rules.h"

#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;

namespace orvane::timeline {

// The sheet that sets one track's start, length, level and, for a photo, its layer; times are
// shown from `origin`. It closes with a TrackAnswer, or with nothing on Cancel. Layer moves
// happen at once, each a step of the page's `state` (then `onChange` runs), and stay even after
// Cancel.
class TrackEditSheet : public QWidget {
    Q_OBJECT
public:
    TrackEditSheet(TrackPtr track, double origin, std::function<MediaEditState*()> state,
                   std::function<void()> onChange, QWidget* parent = nullptr);

    TrackAnswer answer(bool openEditor) const;
    QLineEdit* startField() const { return m_start; }
    QLineEdit* endField() const { return m_end; }
    QLineEdit* lengthField() const { return m_length; }
    QSlider* levelSlider() const { return m_slider; }
    QLabel* levelText() const { return m_levelText; }
    QToolButton* lowerButton() const { return m_lower; }
    QToolButton* higherButton() const { return m_higher; }
    QPushButton* editorButton() const { return m_editor; }
    QPushButton* doneButton() const { return m_done; }
    QLabel* layerText() const { return m_layerText; }

private:
    void refresh();
    void moveLayer(bool up);

    TrackPtr m_track;
    std::function<MediaEditState*()> m_state; // nothing once the page is gone
    std::function<void()> m_onChange;
    TrackSheetFields m_fields;
    double m_level = 1;
    QLineEdit* m_start = nullptr;
    QLineEdit* m_end = nullptr;
    QLineEdit* m_length = nullptr;
    ui::IconView* m_levelIcon = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_levelText = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_layerText = nullptr;
    QToolButton* m_lower = nullptr;
    QToolButton* m_higher = nullptr;
    QPushButton* m_editor = nullptr;
    QPushButton* m_done = nullptr;
};

// How long added photos show: a length in seconds, or until the end of what they fit to
// (`fitTo`: "the video" or "the sound"). Closes with the seconds, or -1 for until the end.
class PhotoLengthDialog : public ui::OrvaneDialogFrame {
    Q_OBJECT
public:
    PhotoLengthDialog(int count, const QString& fitTo, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QRadioButton* lengthChoice() const { return m_forLength; }
    QRadioButton* untilEndChoice() const { return m_untilEnd; }
    QPushButton* nextButton() const { return m_next; }
    QLabel* errorLabel() const { return m_error; }
    void next();

private:
    struct Parts;
    PhotoLengthDialog(Parts parts, int count, const QString& fitTo, QWidget* parent);
    void refresh();

    QLineEdit* m_field = nullptr;
    QRadioButton* m_forLength = nullptr;
    QRadioButton* m_untilEnd = nullptr;
    QPushButton* m_next = nullptr;
    QLabel* m_error = nullptr;
};

} // namespace orvane::timeline

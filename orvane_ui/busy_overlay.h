#pragma once
#include "orvane_edit/job.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace orvane::ui {

// The one busy overlay: shows any job (its label, a bar of its progress, moving while that is
// unknown, and its Stop), and "Cancelling…" once it is stopping. Hidden while it shows no job.
// `row` is a line inside a page's column (the sound editor's); `shade` darkens the widget it
// is laid over, with a card in the middle (the timeline's), and follows that widget's size.
class BusyOverlay : public QWidget {
    Q_OBJECT
public:
    enum class Look { row, shade };
    // `stopText` names the Stop button ("Cancel", "Stop"). A shade is laid over `parent`.
    BusyOverlay(Look look, QString stopText, QWidget* parent = nullptr);

    // Shows `job` until it finishes or another is shown; nothing hides the overlay.
    void show(edit::Job* job);
    edit::Job* job() const { return m_job; }

    QLabel* label() const { return m_label; }
    QProgressBar* progressBar() const { return m_progress; }
    QPushButton* stopButton() const { return m_stop; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    Look m_look;
    QPointer<edit::Job> m_job;
    QMetaObject::Connection m_changed;
    QMetaObject::Connection m_finished;
    QLabel* m_label = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_stop = nullptr;
};

} // namespace orvane::ui

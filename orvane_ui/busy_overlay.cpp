/*
 * Shows a running job's label, progress and stop button, either as a row inside a page or as a
 * shade over its parent with a card in the middle. show() ties the overlay to one job; from then
 * on the job's signals drive refresh(), which rereads the job's state and decides whether the
 * overlay is visible at all. When the job finishes, the pointer is cleared and the overlay hides.
 */
#include "orvane_ui/busy_overlay.h"

#include "orvane_ui/dialogs.h"
#include "orvane_ui/theme.h"
#include "orvane_ui/typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace orvane::ui {

BusyOverlay::BusyOverlay(Look look, QString stopText, QWidget* parent)
    : QWidget(parent), m_look(look) {
    m_progress = new QProgressBar;
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_label = new QLabel;
    m_stop = textButton(stopText);
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_job)
            m_job->stop();
    });
    if (look == Look::row) {
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        m_progress->setFixedHeight(4);
        m_progress->setFixedWidth(120);
        line->addWidget(m_progress);
        m_label->setWordWrap(true);
        Typography::style(m_label, TextRole::bodyMedium);
        line->addWidget(m_label, 1);
        line->addWidget(m_stop);
    } else {
        // A QWidget subclass does not paint a stylesheet background unless this is set.
        setAttribute(Qt::WA_StyledBackground);
        setObjectName(QStringLiteral("busyShade"));
        setStyleSheet(QStringLiteral("#busyShade { background: rgba(0, 0, 0, 138); }"));
        auto* column = new QVBoxLayout(this);
        column->addStretch(1);
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("busyCard"));
        card->setAttribute(Qt::WA_StyledBackground);
        // Each rule for its own widget: a rule without a selector reaches every child, and
        // painted the progress bar's track in the card's colour, so a bar at 0 % showed nothing.
        followTheme(card, [card] {
            card->setStyleSheet(QStringLiteral("#busyCard { background: %1; border-radius: 12px; }")
                                    .arg(Theme::scheme().surfaceContainerHigh.name()));
        });
        auto* cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(24, 20, 24, 20);
        m_label->setAlignment(Qt::AlignCenter);
        m_label->setStyleSheet(QStringLiteral("background: transparent;"));
        cardColumn->addWidget(m_label);
        m_progress->setFixedWidth(240);
        cardColumn->addWidget(m_progress, 0, Qt::AlignCenter);
        cardColumn->addWidget(m_stop, 0, Qt::AlignCenter);
        column->addWidget(card, 0, Qt::AlignCenter);
        column->addStretch(1);
        // The shade is sized by hand, not by a layout, so it watches its parent's resize events to
        // keep covering it.
        if (parent)
            parent->installEventFilter(this);
    }
    QWidget::hide();
}

void BusyOverlay::show(edit::Job* job) {
    // The old job's signals go first: otherwise its finish would clear m_job while a newer job
    // runs, and showing the same job twice would connect it twice. A null job just hides the
    // overlay.
    disconnect(m_changed);
    disconnect(m_finished);
    m_job = job;
    if (job) {
        m_changed = connect(job, &edit::Job::changed, this, &BusyOverlay::refresh);
        m_finished = connect(job, &edit::Job::finished, this, [this] {
            m_job = nullptr;
            refresh();
        });
    }
    refresh();
}

bool BusyOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void BusyOverlay::refresh() {
    const bool busy = m_job && m_job->isRunning();
    setVisible(busy);
    if (!busy)
        return;
    if (m_look == Look::shade) {
        if (parentWidget())
            setGeometry(parentWidget()->rect());
        // Puts the shade above siblings added or raised since it was last on top.
        raise();
    }
    const bool stopping = m_job->isStopping();
    m_label->setText(stopping ? QStringLiteral("Cancelling…") : m_job->label());
    // A known fraction, taken as 0 to 1, is shown in thousandths: 0.4567 gives 456.7, rounded to
    // 457. The range is set on each pass because progress may turn from unknown to known; 0 to 0
    // makes the bar a moving busy indicator.
    if (const std::optional<double> fraction = m_job->progress()) {
        m_progress->setRange(0, 1000);
        m_progress->setValue(int(std::lround(*fraction * 1000)));
    } else {
        m_progress->setRange(0, 0);
    }
    m_stop->setVisible(m_job->canStop());
    // Once a stop has been asked for, it cannot be asked for again from here.
    m_stop->setEnabled(!stopping);
}

} // namespace orvane::ui

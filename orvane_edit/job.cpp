#include "orvane_edit/job.h"

namespace orvane::edit {

namespace {
thread_local RunGroupHandle currentGroup;

QCoro::Task<Done> withNothing(QCoro::Task<> work) {
    co_await std::move(work);
    co_return Done{};
}
} // namespace

void RunGroup::stop() {
    m_stopped = true;
    // Stopping a run may end it at once and reach back here: go through a copy.
    const std::vector<Member> runs = m_runs;
    for (const Member& run : runs)
        if (!run.alive.expired())
            run.stop();
}

void RunGroup::add(std::weak_ptr<void> alive, std::function<void()> stopRun) {
    std::erase_if(m_runs, [](const Member& m) { return m.alive.expired(); });
    m_runs.push_back({std::move(alive), std::move(stopRun)});
    // Stopped while the program was starting.
    if (m_stopped)
        m_runs.back().stop();
}

RunGroup::Scope::Scope(RunGroupHandle group) : m_previous(std::move(currentGroup)) {
    currentGroup = std::move(group);
}

RunGroup::Scope::~Scope() {
    currentGroup = std::move(m_previous);
}

RunGroupHandle RunGroup::current() {
    if (currentGroup && currentGroup->isClosed())
        return {};
    return currentGroup;
}

Job::Job(QString label, QObject* parent)
    : QObject(parent), m_label(std::move(label)), m_runs(std::make_shared<RunGroup>()) {}

void Job::setLabel(QString label) {
    if (label == m_label)
        return;
    m_label = std::move(label);
    emit changed();
}

void Job::setProgress(std::optional<double> fraction) {
    if (fraction == m_progress)
        return;
    m_progress = fraction;
    emit changed();
}

void Job::setCanStop(bool can) {
    if (can == m_canStop)
        return;
    m_canStop = can;
    emit changed();
}

void Job::stop() {
    if (!m_running || m_runs->isStopped())
        return;
    QPointer<Job> guard(this);
    m_runs->stop();
    emit changed();
    if (guard)
        emit stopRequested();
}

void Job::begin() {
    m_running = true;
    emit changed();
}

void Job::end() {
    m_running = false;
    emit finished();
}

QCoro::Task<JobEnd<>> Job::run(std::function<QCoro::Task<>()> work) {
    // The template's, with nothing for a value; not a coroutine itself, so the work still
    // starts inside the job's scope.
    std::function<QCoro::Task<Done>()> valued = [work = std::move(work)] {
        return withNothing(work());
    };
    return run<Done>(std::move(valued));
}

} // namespace orvane::edit

#pragma once
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace orvane::edit {

class RunGroup;
using RunGroupHandle = std::shared_ptr<RunGroup>;

// The runs one job started: stopping the group stops them and no others. A run (the FFmpeg
// runner's, orvane_ffmpeg/ffmpeg_runner.h) joins the group current on its thread when it is asked
// for: set by a Scope while a job's work starts, and again by the runner while a wait for one of
// the group's runs resumes its waiter, so the runs a job's work starts one after another stay
// its own without the group being handed down. Work that starts a run after another kind
// of wait (a file read on a worker) makes it its own with a Scope of Job::runs().
class RunGroup {
public:
    // Stops the group's runs and refuses its later ones: the runner throws "Stopped.".
    void stop();
    bool isStopped() const { return m_stopped; }
    // The job has ended: what its last run's end sets going afterwards is no longer its.
    void close() { m_closed = true; }
    bool isClosed() const { return m_closed; }
    // A run of the group, stopped by `stop` while `alive` is.
    void add(std::weak_ptr<void> alive, std::function<void()> stopRun);

    // Makes `group` current on this thread while the scope lives.
    class Scope {
    public:
        explicit Scope(RunGroupHandle group);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        RunGroupHandle m_previous;
    };
    // The open group a run asked for now would join, if any.
    static RunGroupHandle current();

private:
    struct Member {
        std::weak_ptr<void> alive;
        std::function<void()> stop;
    };
    std::vector<Member> m_runs;
    bool m_stopped = false;
    bool m_closed = false;
};

// The value of a job whose work gives none.
struct Done {};

// What a job ended with: its value, or the sentence saying why there is none. `stopped` when the
// user stopped it, whatever its work threw then.
template <typename T = Done> struct JobEnd {
    std::optional<T> value;
    QString sentence;
    bool stopped = false;
    bool ok() const { return value.has_value(); }
};

// Long work the user waits on: an export, a download, a step of an editor. Its label and its
// progress, when known, are what the kit's busy overlay shows; its Stop cancels the FFmpeg runs
// its work started and no others (a page's Stop never ends another page's run). Work that is no
// run (a download) hears the Stop through stopRequested, or asks isStopping after a wait.
class Job : public QObject {
    Q_OBJECT
public:
    explicit Job(QString label, QObject* parent = nullptr);

    const QString& label() const { return m_label; }
    void setLabel(QString label);
    // From 0 to 1, or nothing while unknown.
    std::optional<double> progress() const { return m_progress; }
    void setProgress(std::optional<double> fraction);
    // Whether the overlay offers Stop.
    bool canStop() const { return m_canStop; }
    void setCanStop(bool can);

    bool isRunning() const { return m_running; }
    bool isStopping() const { return m_runs->isStopped(); }
    // Asks the work to stop: its runs are cancelled and its later runs refused. Once is enough.
    void stop();
    const RunGroupHandle& runs() const { return m_runs; }

    // Runs `work` as this job and completes with its value, or the sentence of what it threw.
    // The runs it starts are the job's. A Job runs its work once.
    template <typename T> QCoro::Task<JobEnd<T>> run(std::function<QCoro::Task<T>()> work);
    QCoro::Task<JobEnd<>> run(std::function<QCoro::Task<>()> work);

signals:
    // The label, the progress, Stop offered or stopping changed.
    void changed();
    void stopRequested();
    void finished();

private:
    void begin();
    void end();

    QString m_label;
    std::optional<double> m_progress;
    RunGroupHandle m_runs;
    bool m_canStop = true;
    bool m_running = false;
};

template <typename T> QCoro::Task<JobEnd<T>> Job::run(std::function<QCoro::Task<T>()> work) {
    QPointer<Job> guard(this);
    const RunGroupHandle runs = m_runs;
    begin();
    JobEnd<T> result;
    try {
        std::optional<QCoro::Task<T>> working;
        {
            // The work starts now, up to its first wait: its first run joins the group here.
            const RunGroup::Scope inJob(runs);
            working.emplace(work());
        }
        result.value.emplace(co_await std::move(*working));
    } catch (const std::exception& e) {
        result.sentence = QString::fromUtf8(e.what());
    }
    result.stopped = runs->isStopped();
    runs->close();
    if (guard)
        end();
    co_return result;
}

} // namespace orvane::edit

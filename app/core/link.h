#pragma once
// The one owner of the link to the meter: every exchange runs through it.
//
// In the program the link works on a thread of its own (threaded mode): the
// driver is called from that thread only, so a meter that is slow, silent or
// unplugged never holds the window. The window hands it jobs with run(); the
// caller waits with the window's events going on (repaints, input, Cancel),
// and a job that asks the window something (a message, a question, the
// progress panel, the measurement display) reaches it through OnWindow() and
// waits for the answer on the link's side. A job is never re-entered: a
// caller on the window waits its turn, a measurement tick is skipped
// (tryRun); a job the window starts while it answers a running job (a setup
// dialog shown by start-up connects the meter) runs as part of that job.
//
// Without threaded mode (dlv7418-cli, most tests) a job runs at once on the
// caller's thread, exactly as a plain call would.
//
// Whether the link is lost is kept by the keeper (app/core/reconnect.h) and
// said by Session().linkLostChanged(); this owner says when a job runs.

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

class QThread;

namespace dlv {

class Mailbox;

class MeterLink final : public QObject {
    Q_OBJECT

  public:
    enum class Job { Short, Long };

    MeterLink();
    ~MeterLink() override;

    // Threaded mode on: a thread of the link's own is started and every job
    // runs there. Off: the thread ends (after the job that runs). The driver
    // must have no session open when this changes.
    void setThreaded(bool on);
    bool threaded() const { return thread_ != nullptr; }

    // Runs the job on the link and returns when it is done. On the window's
    // thread the window's events go on meanwhile; a Long job dims what starts
    // another (busyChanged). Called on the link's thread, it runs at once.
    void run(const std::function<void()>& job, Job kind = Job::Short);
    // The same, but only when no job runs; false when skipped (a tick that
    // arrives while the previous one still waits on the meter).
    bool tryRun(const std::function<void()>& job);

    // A job runs (any kind).
    bool busy() const { return busy_.load(); }
    // A Long job runs: the menu entries that start another are dimmed.
    bool longJobRunning() const { return longJobs_ > 0; }

    // Asks the running job to stop between two commands (the progress
    // panel's Cancel says the same); forgotten when the next job starts.
    void requestCancel() { cancel_.store(true); }
    bool cancelRequested() const { return cancel_.load(); }

    // Waits, with the window's events going on, until no job runs.
    void waitIdle();

    // True on the thread that calls the driver (the caller's, unthreaded).
    bool onLinkThread() const;

    // Runs f on the window's thread and returns when it is done; at once
    // when called there, or when there is no separate link thread.
    void onWindow(const std::function<void()>& f);

  signals:
    // A Long job began or ended.
    void busyChanged(bool busy);
    // A job the window handed to the link's thread began or ended (threaded
    // mode only): the window dims the dialog that waits for it.
    void jobStarted();
    void jobEnded();

  private:
    // Runs the job on the link's thread and waits for it; freeLink: the
    // job claimed the link and frees it as it ends.
    void dispatch(const std::function<void()>& job, bool freeLink);
    void waitUntil(const std::function<bool()>& done);

    QThread* thread_ = nullptr;
    Mailbox* toLink_ = nullptr;    // lives on thread_
    Mailbox* toWindow_ = nullptr;  // lives on the window's thread
    std::atomic<bool> busy_{false};
    std::atomic<bool> cancel_{false};
    int longJobs_ = 0;
    int windowCalls_ = 0;  // window's thread: answering a job now
    int inlineDepth_ = 0;  // unthreaded: jobs running on the caller's stack
};

// The program's one link.
MeterLink& Link();

// Runs f on the window's thread (see MeterLink::onWindow).
void OnWindow(const std::function<void()>& f);
// True when the caller is on the window's thread (always, unthreaded).
bool OnWindowThread();

// A value computed on the window's thread.
template <class T, class F>
T OnWindowValue(F f) {
    if (OnWindowThread()) return f();
    T value{};
    OnWindow([&] { value = f(); });
    return value;
}

}  // namespace dlv

#include "app/core/link.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

namespace dlv {

namespace {

// Counts a call up for as long as it runs, exceptions included.
class Depth {
  public:
    explicit Depth(int& depth) : depth_(depth) { ++depth_; }
    ~Depth() { --depth_; }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;

  private:
    int& depth_;
};

// Wakes the thread of `context` (its event queue gets an empty call).
void wake(QObject* context) {
    QMetaObject::invokeMethod(
        context, [] {}, Qt::QueuedConnection);
}

}  // namespace

MeterLink::MeterLink() {
    if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
}

MeterLink::~MeterLink() {
    if (thread_ != nullptr) {
        thread_->quit();
        thread_->wait();
        delete worker_;
        delete thread_;
    }
}

void MeterLink::setThreaded(bool on) {
    if (on == threaded()) return;
    if (on) {
        if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
        thread_ = new QThread;
        thread_->setObjectName("meter link");
        worker_ = new QObject;
        worker_->moveToThread(thread_);
        thread_->start();
        return;
    }
    waitIdle();
    thread_->quit();
    thread_->wait();
    delete worker_;
    delete thread_;
    worker_ = nullptr;
    thread_ = nullptr;
}

bool MeterLink::onLinkThread() const {
    return thread_ == nullptr || QThread::currentThread() == thread_;
}

void MeterLink::waitUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void MeterLink::dispatch(const std::function<void()>& job) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(
        worker_,
        [this, &job, done] {
            job();
            done->store(true);
            wake(this);
        },
        Qt::QueuedConnection);
    waitUntil([&] { return done->load(); });
}

void MeterLink::run(const std::function<void()>& job, Job kind) {
    if (thread_ == nullptr || !OnWindowThread()) {
        if (thread_ != nullptr || inlineDepth_ > 0) {
            job();  // on the link's thread, or part of a job that runs
            return;
        }
        const Depth depth(inlineDepth_);
        busy_.store(true);
        cancel_.store(false);
        struct Idle {
            std::atomic<bool>& busy;
            ~Idle() { busy.store(false); }
        } idle{busy_};
        job();
        return;
    }
    if (windowCalls_ > 0) {
        // The window answers a running job (a dialog it showed): this job is
        // part of that one and runs while it waits.
        dispatch(job);
        return;
    }
    waitUntil([this] { return !busy_.load(); });
    busy_.store(true);
    cancel_.store(false);
    if (kind == Job::Long && longJobs_++ == 0) emit busyChanged(true);
    emit jobStarted();
    auto done = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(
        worker_,
        [this, &job, done] {
            job();
            // Free for the next job before the caller hears of it: a caller
            // waiting its turn deeper in the window's stack goes on.
            busy_.store(false);
            done->store(true);
            wake(this);
        },
        Qt::QueuedConnection);
    waitUntil([&] { return done->load(); });
    emit jobEnded();
    if (kind == Job::Long && --longJobs_ == 0) emit busyChanged(false);
}

bool MeterLink::tryRun(const std::function<void()>& job) {
    if (busy_.load()) return false;
    run(job);
    return true;
}

void MeterLink::waitIdle() {
    if (thread_ == nullptr || !OnWindowThread()) return;
    waitUntil([this] { return !busy_.load(); });
}

void MeterLink::onWindow(const std::function<void()>& f) {
    if (thread_ == nullptr || OnWindowThread()) {
        f();
        return;
    }
    // The job waits for the window's answer; a job the window starts meanwhile
    // (as part of this one) runs here while it waits.
    auto done = std::make_shared<std::atomic<bool>>(false);
    QObject* worker = worker_;
    QMetaObject::invokeMethod(
        this,
        [this, &f, done, worker] {
            {
                const Depth depth(windowCalls_);
                f();
            }
            done->store(true);
            wake(worker);
        },
        Qt::QueuedConnection);
    while (!done->load()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

MeterLink& Link() {
    static MeterLink link;
    return link;
}

void OnWindow(const std::function<void()>& f) {
    Link().onWindow(f);
}

bool OnWindowThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !Link().threaded() || app == nullptr || QThread::currentThread() == app->thread();
}

}  // namespace dlv

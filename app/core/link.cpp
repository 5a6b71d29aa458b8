#include "app/core/link.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <deque>
#include <mutex>
#include <utility>

namespace dlv {

// Calls handed to the thread a mailbox lives on. The calls go through a
// queue under a mutex of the standard library (so what a call carries is
// handed over in a way every tool sees), and an empty event wakes the thread;
// it runs every waiting call on any event it gets.
class Mailbox final : public QObject {
  public:
    void post(std::function<void()> call) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            calls_.push_back(std::move(call));
        }
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }

  protected:
    bool event(QEvent* event) override {
        for (;;) {
            std::function<void()> call;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (calls_.empty()) break;
                call = std::move(calls_.front());
                calls_.pop_front();
            }
            call();
        }
        return QObject::event(event);
    }

  private:
    std::mutex mutex_;
    std::deque<std::function<void()>> calls_;
};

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

// Runs the events of the calling thread until done() holds.
void processUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

MeterLink::MeterLink() {
    if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
}

MeterLink::~MeterLink() {
    if (thread_ != nullptr) {
        thread_->quit();
        thread_->wait();
        delete toWindow_;
        delete thread_;
    }
}

void MeterLink::setThreaded(bool on) {
    if (on == threaded()) return;
    if (on) {
        QCoreApplication* app = QCoreApplication::instance();
        if (app != nullptr) moveToThread(app->thread());
        thread_ = new QThread;
        thread_->setObjectName("meter link");
        toLink_ = new Mailbox;
        toLink_->moveToThread(thread_);
        // The link's mailbox ends on its own thread, as the thread ends.
        connect(thread_, &QThread::finished, toLink_, &QObject::deleteLater);
        toWindow_ = new Mailbox;
        if (app != nullptr) toWindow_->moveToThread(app->thread());
        thread_->start();
        return;
    }
    waitIdle();
    thread_->quit();
    thread_->wait();
    delete toWindow_;
    delete thread_;
    toLink_ = nullptr;
    toWindow_ = nullptr;
    thread_ = nullptr;
}

bool MeterLink::onLinkThread() const {
    return thread_ == nullptr || QThread::currentThread() == thread_;
}

void MeterLink::waitUntil(const std::function<bool()>& done) {
    processUntil(done);
}

void MeterLink::dispatch(const std::function<void()>& job, bool freeLink) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    toLink_->post([this, &job, done, freeLink] {
        job();
        // Free for the next job before the caller hears of it: a caller
        // waiting its turn deeper in the window's stack goes on.
        if (freeLink) busy_.store(false);
        done->store(true);
        toWindow_->post([] {});  // wakes the window
    });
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
        dispatch(job, false);
        return;
    }
    waitUntil([this] { return !busy_.load(); });
    busy_.store(true);
    cancel_.store(false);
    if (kind == Job::Long && longJobs_++ == 0) emit busyChanged(true);
    emit jobStarted();
    dispatch(job, true);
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
    toWindow_->post([this, &f, done] {
        {
            const Depth depth(windowCalls_);
            f();
        }
        done->store(true);
        toLink_->post([] {});  // wakes the link's thread
    });
    processUntil([&] { return done->load(); });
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

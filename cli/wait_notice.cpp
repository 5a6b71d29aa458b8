/*
 * Adds up the silent time inside measurement ticks and says it through say_ once it reaches
 * after_. One mutex guards every member, because WaitWatcher's thread calls check while the loop
 * calls the tick methods.
 */
#include "wait_notice.h"

#include <utility>

namespace cli {

WaitNotice::WaitNotice(Clock::duration after, Say say)
    : after_(after), say_(std::move(say)), lastLine_(QDateTime::currentDateTime()) {}

void WaitNotice::tickBegins(Clock::time_point now) {
    const std::lock_guard<std::mutex> lock(mutex_);
    inTick_ = true;
    counting_ = now;
}

void WaitNotice::tickEnds(Clock::time_point now) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (inTick_) waited_ += now - counting_;
    inTick_ = false;
}

void WaitNotice::answered() {
    const std::lock_guard<std::mutex> lock(mutex_);
    waited_ = Clock::duration::zero();
}

void WaitNotice::heard(Clock::time_point now, const QDateTime& at) {
    const std::lock_guard<std::mutex> lock(mutex_);
    waited_ = Clock::duration::zero();
    counting_ = now;
    lastLine_ = at;
}

bool WaitNotice::check(Clock::time_point now) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Due when the closed ticks plus the open one reach after_: with after_ at 5 s, waited_ at 3 s
    // and 2 s into the tick, it speaks.
    if (!inTick_ || waited_ + (now - counting_) < after_) return false;
    say_("measure: waiting for the meter since " +
         lastLine_.toString("HH:mm:ss.zzz").toStdString());
    // The count restarts, so the next notice needs a further after_.
    waited_ = Clock::duration::zero();
    counting_ = now;
    return true;
}

WaitWatcher::WaitWatcher(WaitNotice& notice)
    : notice_(notice), thread_([this] {
          std::unique_lock<std::mutex> lock(mutex_);
          // Returns true once stop_ is set; each 100 ms timeout runs a check.
          while (!wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop_; }))
              notice_.check(WaitNotice::Clock::now());
      }) {}

WaitWatcher::~WaitWatcher() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

}  // namespace cli

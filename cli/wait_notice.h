#pragma once
// measure: a word on stderr while the loop waits long for the meter.

#include <QDateTime>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace cli {

// Counts the time the measurement loop spends in its exchanges with the meter
// since the last line it printed, and says so once that reaches a session
// timeout: a slow answer, then an exchange that runs into its timeout and the
// driver's second asking would otherwise keep the terminal silent for two or
// three timeouts before the loss is said. "measure: waiting for the meter
// since 10:15:02.345" (the last line's time), again after each further
// timeout. Only silence counts: the time inside the ticks since the meter
// last answered. A slow measurement whose meter answers "not ready" at once
// owes nothing, nor does a meter that answers at once with a refusal. While
// the link is lost the attempt lines speak: the loop ends the count while
// one is open.
class WaitNotice {
  public:
    using Clock = std::chrono::steady_clock;
    using Say = std::function<void(const std::string&)>;

    WaitNotice(Clock::duration after, Say say);

    void tickBegins(Clock::time_point now);
    void tickEnds(Clock::time_point now);
    // The meter answered in the tick that ended: the wait so far was no
    // silence, the count starts again.
    void answered();
    // A line went out at wall time `at`: the wait so far is told.
    void heard(Clock::time_point now, const QDateTime& at);
    // Says the wait when it is due; true when it did.
    bool check(Clock::time_point now);

  private:
    const Clock::duration after_;
    const Say say_;
    std::mutex mutex_;
    bool inTick_ = false;
    Clock::duration waited_ = Clock::duration::zero();  // in the ticks before this one
    Clock::time_point counting_{};                      // this tick's count runs from here
    QDateTime lastLine_;
};

// Checks a notice every 100 ms on a thread of its own, while it lives.
class WaitWatcher {
  public:
    explicit WaitWatcher(WaitNotice& notice);
    ~WaitWatcher();
    WaitWatcher(const WaitWatcher&) = delete;
    WaitWatcher& operator=(const WaitWatcher&) = delete;

  private:
    WaitNotice& notice_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace cli

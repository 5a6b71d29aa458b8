/*
 * RealClock reads the steady clock in whole milliseconds, so its time never goes back; waitUntil
 * sleeps only when the target lies ahead.
 */
#include "metersim/clock.h"

#include <chrono>
#include <thread>

namespace metersim {

std::int64_t RealClock::nowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void RealClock::waitUntil(std::int64_t ms) {
    std::int64_t now = nowMs();
    if (ms > now) std::this_thread::sleep_for(std::chrono::milliseconds(ms - now));
}

}  // namespace metersim

/*
 * Reads the monotonic clock in nanoseconds and sleeps to an absolute point on it. Windows uses
 * std::chrono's steady_clock; elsewhere the code uses clock_gettime and clock_nanosleep on
 * CLOCK_MONOTONIC. Callers form the deadline as MonotonicNs() + SecondsToNs(seconds).
 */
#include "platform/deadline_sleep.h"

#include <cmath>

#if defined(_WIN32)
#include <chrono>
#include <thread>
#else
#include <errno.h>
#include <time.h>
#endif

namespace dlv {

namespace {

constexpr std::int64_t NS_PER_S = 1000000000;

}  // namespace

#if defined(_WIN32)

std::int64_t MonotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SleepUntilMonotonicNs(std::int64_t deadline) {
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::nanoseconds(deadline))));
}

#else

std::int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * NS_PER_S + ts.tv_nsec;
}

void SleepUntilMonotonicNs(std::int64_t deadline) {
    if (deadline <= 0) return;
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(deadline / NS_PER_S);
    ts.tv_nsec = static_cast<long>(deadline % NS_PER_S);
    // With TIMER_ABSTIME, a sleep cut short by a signal restarts toward the same deadline.
    // clock_nanosleep returns its error number instead of setting errno.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

#endif

std::int64_t SecondsToNs(double seconds) {
    return static_cast<std::int64_t>(std::llround(seconds * static_cast<double>(NS_PER_S)));
}

}  // namespace dlv

#pragma once
// The monotonic clock in nanoseconds and a sleep to an absolute deadline on
// it. A pause that sleeps to the deadline computed at its start ends on time
// however it is cut up: the lateness of one wake-up is not carried into the
// next sleep, as it is with relative sleeps.

#include <cstdint>

namespace dlv {

// Nanoseconds of the monotonic clock (never goes back).
std::int64_t MonotonicNs();
// Sleeps until MonotonicNs() reaches the deadline; returns at once when it
// has passed.
void SleepUntilMonotonicNs(std::int64_t deadline);
// Seconds as nanoseconds, rounded to the nearest.
std::int64_t SecondsToNs(double seconds);

}  // namespace dlv
